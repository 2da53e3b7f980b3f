// app/ScratchDataDirectory.h — a data directory of the run's own under the system's temporary
// directory, gone when the run ends: where a replay restores its recorded store and where the
// bot plays when no --data-dir was given, so its games never count in the player's own store.
#pragma once
#include <string>

class ScratchDataDirectory {
public:
    // `label` names it ("replay", "bot"); Path() is empty when none could be made.
    explicit ScratchDataDirectory(const std::string& label);
    ~ScratchDataDirectory();
    ScratchDataDirectory(const ScratchDataDirectory&) = delete;
    ScratchDataDirectory& operator=(const ScratchDataDirectory&) = delete;

    const std::string& Path() const { return path; }

private:
    std::string path;
};
