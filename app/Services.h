// app/Services.h — the settings store, leaderboard and advertising clients a run uses.
#pragma once
#include "app/RunOptions.h"

class Engine;

// Puts the run's store and clients into the engine (the data directory from the options).
void InstallServices(Engine& engine, const RunOptions& options);
