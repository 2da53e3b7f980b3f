// app/Assets.h — where the game's assets are: --assets, beside the executable, or the source tree.
#pragma once
#include <string>

std::string FindAssetsDir(const std::string& executablePath, const std::string& requested);
