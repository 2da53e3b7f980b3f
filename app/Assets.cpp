// app/Assets.cpp
#include "app/Assets.h"

#include <vector>

namespace fs = std::filesystem;

namespace {
// The error_code overload turns a missing or unreadable directory into false instead of an
// exception, so the search can go on to the next place.
bool HoldsAssets(const fs::path& dir) {
    std::error_code error;
    return fs::is_directory(dir / "scenes", error);
}

// Whether the executable was built here and not installed: it lies inside the build directory.
bool InBuildTree(const fs::path& executable) {
    std::error_code error;
    const fs::path build = fs::weakly_canonical(PULLSTAR_BUILD_DIR, error);
    if (error) {
        return false;
    }
    // A path that climbs out starts with "..": for build /b, /b/app/x gives app/x (inside), while
    // /c/x gives ../c/x (outside). An empty result means the two have no relative path.
    const fs::path relative = executable.lexically_relative(build);
    return !relative.empty() && *relative.begin() != "..";
}
} // namespace

std::string FindAssetsFor(const fs::path& executable, const std::string& requested) {
    // A directory asked for by name is returned as given, without looking for scenes in it.
    if (!requested.empty()) {
        return requested;
    }
    std::vector<fs::path> looked;
    const fs::path installed = (executable.parent_path() / PULLSTAR_INSTALLED_ASSETS).lexically_normal();
    looked.push_back(installed);
    if (HoldsAssets(installed)) {
        return installed.string();
    }
    if (InBuildTree(executable)) {
        const fs::path source = PULLSTAR_SOURCE_ASSETS;
        looked.push_back(source);
        if (HoldsAssets(source)) {
            return source.string();
        }
    }
    std::string places;
    for (const fs::path& place : looked) {
        places += (places.empty() ? "" : ", ") + place.string();
    }
    throw AssetsNotFound("no game assets found (looked in " + places + "); --assets DIR names them");
}

std::string FindAssetsDir(const std::string& executablePath, const std::string& requested) {
    std::error_code error;
    // canonical follows the link to the real path, which the purely textual comparison in
    // InBuildTree needs.
    fs::path executable = fs::canonical("/proc/self/exe", error);
    if (error) {
        executable = fs::weakly_canonical(executablePath, error);
    }
    return FindAssetsFor(executable, requested);
}
