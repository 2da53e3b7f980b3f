// app/Services.cpp
#include "app/Services.h"

#include "platform/Engine.h"
#include "platform/MemorySettingsStore.h"

void InstallServices(Engine& engine, const RunOptions& options) {
    (void)options;
    engine.SetSettings(std::make_unique<MemorySettingsStore>());
}
