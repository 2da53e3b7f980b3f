// platform/core/RegularFile.h — reading a file that came from outside the game: opened without
// blocking, used only when it is a regular file, and read up to a bound.
//
// A FIFO, a device, a directory or a socket in place of a file would block the game in open(),
// feed it for ever, or read as empty; each is refused here with a message naming what it is.
#pragma once
#include <cstddef>
#include <string>

class RegularFile {
public:
    // What stands at a path.
    enum class Kind { Missing, Regular, DanglingLink, Directory, Fifo, Device, Socket, Other };
    enum class Links { Follow, Refuse };

    struct Contents {
        std::string bytes;
        std::string error; // empty when the bytes are the whole file
        bool Ok() const { return error.empty(); }
    };

    // Reads the whole file, at most maxBytes of it. The error names the path and what was
    // wrong: missing, not a regular file (and what it is instead), unreadable or too large.
    static Contents Read(const std::string& path, std::size_t maxBytes, Links links = Links::Follow);

    // Looks without opening. A link is followed; one that leads nowhere is a DanglingLink.
    static Kind Probe(const std::string& path);
    // For a file the game may create or open: empty when the path is missing or a regular file,
    // else "<path>: <what it is instead>".
    static std::string ProblemWith(const std::string& path);
    // "a FIFO", "a directory", ... for messages.
    static const char* Describe(Kind kind);
};
