// platform/backends/http/PrivateFile.h — a small file of the player's that only they may read
// (mode 0600), replaced whole and synced, so a crash or a full disk leaves the old one or the new
// one, never half of either; changes from two games on one data directory are made one at a time.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class PrivateFile {
public:
    explicit PrivateFile(std::filesystem::path path) : path(std::move(path)) {}

    const std::filesystem::path& Path() const { return path; }

    // The file's bytes, or nothing when it does not exist. A file others may read is made
    // private first. On failure `problem` says why and nothing is returned.
    std::optional<std::string> Read(std::string& problem) const;
    // Replaces the file (creating its directory); false with `problem` when it could not.
    bool Write(const std::string& bytes, std::string& problem) const;
    // Renames a file that cannot be read as ours to NAME.damaged-YYYYmmdd-HHMMSS.EXT beside it,
    // and returns the new path (empty when even that failed). Nothing is deleted.
    std::filesystem::path SetAside() const;
    // Runs `change` holding a lock that other processes' Locked() calls on this file wait for.
    void Locked(const std::function<void()>& change) const;

private:
    std::filesystem::path path;
};
