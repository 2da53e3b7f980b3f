// app/OutputFile.cpp
#include "app/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {
// Writes a run's file through POSIX calls. Open picks one of three ways: a temporary file to be
// renamed over the target, an append to a regular file, or writing in place to something that is
// not a regular file. Write gathers blocks of this size for Replace and sends text straight on for
// Append; Finish flushes, syncs, closes and renames, in that order. The first failure is kept,
// after which Write refuses more text and Finish removes the temporary.
constexpr std::size_t kBlock = 64 * 1024;

std::string Reason(int code) {
    return std::strerror(code);
}

// A name beside `path` that no other file has yet: ".NAME.tmp-PID-N" in the same directory, so
// the final rename stays on one file system.
std::string TemporaryBeside(const std::string& path, int attempt) {
    // Shared by the whole process and raised at each call, so two files open for the same path get
    // different names; the process id keeps separate processes apart.
    static std::atomic<int> counter{0};
    const std::filesystem::path target(path);
    const std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(attempt);
    return (target.parent_path() / name).string();
}
} // namespace

OutputFile::OutputFile(std::string p, Mode m, std::string w)
    : path(std::move(p)), mode(m), what(std::move(w)) {}

OutputFile::~OutputFile() {
    // An open fd means that neither Finish nor Abandon has run. After a failed Open it is -1, so a
    // temporary name already taken by another file is not unlinked.
    if (fd >= 0) {
        Abandon();
    }
}

std::unique_ptr<OutputFile> OutputFile::Open(const std::string& path, Mode mode, const std::string& what,
                                             std::string& error) {
    std::unique_ptr<OutputFile> file(new OutputFile(path, mode, what));
    const std::string cannot = "cannot write " + what + " " + path + ": ";
    struct stat link {};
    const bool exists = ::lstat(path.c_str(), &link) == 0;
    if (exists && S_ISDIR(link.st_mode)) {
        error = cannot + "it is a directory";
        return nullptr;
    }
    if (exists && S_ISLNK(link.st_mode)) {
        struct stat target {};
        if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
            error = cannot + "it is a directory";
            return nullptr;
        }
    }
    file->inPlace = exists && !S_ISREG(link.st_mode);
    // opened without blocking (a pipe nobody reads fails at once instead of waiting for a reader)
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    std::string opened = path;
    if (mode == Mode::Append) {
        flags |= O_APPEND | (file->inPlace ? 0 : O_CREAT);
    } else if (file->inPlace) {
        flags |= S_ISLNK(link.st_mode) ? O_TRUNC : 0; // a link to a regular file starts it afresh
    } else {
        flags |= O_CREAT | O_EXCL;
    }
    for (int attempt = 0; file->fd < 0; ++attempt) {
        if (mode == Mode::Replace && !file->inPlace) {
            file->temporary = TemporaryBeside(path, attempt);
            opened = file->temporary;
        }
        file->fd = ::open(opened.c_str(), flags, 0666);
        // A temporary name that is taken is replaced by a new one, for at most 17 opens in all;
        // other errors end the attempt at once.
        if (file->fd < 0 && !(errno == EEXIST && !file->temporary.empty() && attempt < 16)) {
            error = cannot + (errno == ENXIO ? std::string("no process reads this pipe") : Reason(errno));
            return nullptr;
        }
    }
    ::fcntl(file->fd, F_SETFL, ::fcntl(file->fd, F_GETFL) & ~O_NONBLOCK);
    if (exists && !file->temporary.empty()) {
        ::fchmod(file->fd, link.st_mode & 07777); // the replacement keeps the old file's permissions
    }
    return file;
}

bool OutputFile::Fail(const char* doing) {
    // Later failures do not replace the first message. errno is read here, so nothing that may
    // change it can come between the failed call and this one.
    if (error.empty()) {
        error = "cannot write " + what + " " + path + " (" + doing + "): " + Reason(errno);
    }
    return false;
}

bool OutputFile::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for the message.
            if (written == 0) {
                errno = EIO;
            }
            return Fail("write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool OutputFile::Write(std::string_view text) {
    if (Failed() || fd < 0) {
        return false;
    }
    if (mode == Mode::Replace) {
        // Text waits here until 64 KiB have gathered, so true can mean accepted but not yet
        // written; Finish brings out the rest.
        pending.append(text);
        return pending.size() < kBlock || Flush();
    }
    struct stat before {};
    const bool regular = !inPlace && ::fstat(fd, &before) == 0;
    if (WriteAll(text)) {
        return true;
    }
    if (regular) {
        const int cause = errno;
        [[maybe_unused]] const int ignored = ::ftruncate(fd, before.st_size); // no part of a line stays
        errno = cause;
    }
    return false;
}

bool OutputFile::Flush() {
    const bool written = WriteAll(pending);
    pending.clear();
    return written;
}

void OutputFile::Close() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

bool OutputFile::Finish() {
    if (fd < 0) {
        return !Failed();
    }
    if (!Failed()) {
        Flush();
    }
    // Synced before the rename, so that the path does not come to name data that has not reached
    // the disk. Pipes and terminals cannot be synced, hence the inPlace test.
    if (!Failed() && !inPlace && ::fsync(fd) != 0) {
        Fail("sync");
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && !Failed()) {
        Fail("close");
    }
    if (temporary.empty()) {
        return !Failed();
    }
    if (!Failed() && ::rename(temporary.c_str(), path.c_str()) != 0) {
        Fail("rename");
    }
    if (Failed()) {
        ::unlink(temporary.c_str());
    }
    temporary.clear();
    return !Failed();
}

void OutputFile::Abandon() {
    // Text still in pending is dropped, not flushed. What was already appended or written in place
    // stays, as there is no temporary to remove.
    Close();
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
}
