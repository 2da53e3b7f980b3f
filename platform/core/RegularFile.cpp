// platform/core/RegularFile.cpp
#include "platform/core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Callers pass results of stat or fstat, which describe a link's target, so links need no case
// here.
RegularFile::Kind KindOf(const struct stat& st) {
    if (S_ISREG(st.st_mode)) {
        return RegularFile::Kind::Regular;
    }
    if (S_ISDIR(st.st_mode)) {
        return RegularFile::Kind::Directory;
    }
    if (S_ISFIFO(st.st_mode)) {
        return RegularFile::Kind::Fifo;
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        return RegularFile::Kind::Device;
    }
    if (S_ISSOCK(st.st_mode)) {
        return RegularFile::Kind::Socket;
    }
    return RegularFile::Kind::Other;
}

std::string NotRegular(const std::string& path, RegularFile::Kind kind) {
    return path + ": not a regular file (" + RegularFile::Describe(kind) + ")";
}

} // namespace

const char* RegularFile::Describe(Kind kind) {
    switch (kind) {
    case Kind::Missing:
        return "missing";
    case Kind::Regular:
        return "a regular file";
    case Kind::DanglingLink:
        return "a symbolic link to nothing";
    case Kind::Directory:
        return "a directory";
    case Kind::Fifo:
        return "a FIFO";
    case Kind::Device:
        return "a device";
    case Kind::Socket:
        return "a socket";
    case Kind::Other:
        break;
    }
    return "not a file";
}

// stat follows links, so a link to a regular file counts as Regular. Other failures, such as a
// directory that may not be searched, are reported as Missing too.
RegularFile::Kind RegularFile::Probe(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return KindOf(st);
    }
    // stat fails for a link whose target is missing; lstat still finds the link itself
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        return Kind::DanglingLink;
    }
    return Kind::Missing;
}

// An empty result means no problem. A missing path passes, so this does not show that the file
// exists.
std::string RegularFile::ProblemWith(const std::string& path) {
    const Kind kind = Probe(path);
    if (kind == Kind::Missing || kind == Kind::Regular) {
        return {};
    }
    if (kind == Kind::DanglingLink) {
        return path + ": " + Describe(kind);
    }
    return NotRegular(path, kind);
}

// Gives either the whole file or an error with no bytes. The type and size are checked on the open
// descriptor, not on the path, so they describe the very file that is read even if the path is
// replaced meanwhile.
RegularFile::Contents RegularFile::Read(const std::string& path, std::size_t maxBytes, Links links) {
    Contents result;
    // O_NONBLOCK: opening a FIFO with no writer, or a device that waits, returns at once
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refuse) {
        // Refuses a link only as the last part of the path; links among its directories are still
        // followed.
        flags |= O_NOFOLLOW;
    }
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        // Saved at once, because the calls inside Probe can overwrite errno.
        const int error = errno;
        const Kind kind = Probe(path);
        // Tested before the kind, since a refused link may also be dangling and should still be
        // reported as refused.
        if (error == ELOOP && links == Links::Refuse) {
            result.error = path + ": a symbolic link, not read";
        } else if (kind == Kind::DanglingLink) {
            result.error = path + ": " + Describe(kind);
        } else if (kind != Kind::Missing && kind != Kind::Regular) {
            result.error = NotRegular(path, kind); // a socket cannot be opened at all
        } else {
            // Reached for a missing path, or for a regular file that could not be opened, for
            // example for want of permission.
            result.error = path + ": cannot open (" + std::strerror(error) + ")";
        }
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // The second fstat tells the two failures apart: if it works, the real kind is named,
        // otherwise Other.
        result.error = NotRegular(path, ::fstat(fd, &st) == 0 ? KindOf(st) : Kind::Other);
        ::close(fd);
        return result;
    }
    // Rejects an oversized file before reading any of it; one of exactly maxBytes is accepted.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        result.error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
        ::close(fd);
        return result;
    }
    // a regular file never blocks; the bound holds even if the file grows while it is read
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any data arrived, so it is simply tried again.
            if (errno == EINTR) {
                continue;
            }
            result.error = path + ": cannot be read (" + std::strerror(errno) + ")";
            break;
        }
        if (got == 0) {
            break;
        }
        // Checked before appending, so bytes never grows past the limit. With maxBytes 100000, a
        // first read of 65536 fits, and a second of 40000 would make 105536 and stops here.
        if (result.bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            result.error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
            break;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // Drops what was read before the failure, so a caller never mistakes a partial file for a
    // whole one.
    if (!result.error.empty()) {
        result.bytes.clear();
    }
    return result;
}
