// app/Assets.h — where the game's assets are: --assets, the data directory installed beside the
// executable's bin/ (share/pullstar), or, for a run from the build tree only, the source tree. An
// installed game never falls back to the sources, so a broken install shows as one.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

class AssetsNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The assets directory for the running executable (`executablePath` is only used where
// /proc/self/exe cannot be read). Throws AssetsNotFound naming every place it looked.
std::string FindAssetsDir(const std::string& executablePath, const std::string& requested);
// The same for an executable at `executable` (its real path).
std::string FindAssetsFor(const std::filesystem::path& executable, const std::string& requested);
