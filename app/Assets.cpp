// app/Assets.cpp
#include "app/Assets.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string FindAssetsDir(const std::string& executablePath, const std::string& requested) {
    if (!requested.empty()) {
        return requested;
    }
    std::error_code error;
    const fs::path exe = fs::canonical("/proc/self/exe", error);
    const fs::path beside = (error ? fs::path(executablePath) : exe).parent_path() / "assets";
    if (fs::is_directory(beside / "scenes")) {
        return beside.string();
    }
    return PULLSTAR_SOURCE_ASSETS;
}
