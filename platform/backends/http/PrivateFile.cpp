// platform/backends/http/PrivateFile.cpp
#include "platform/backends/http/PrivateFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace fs = std::filesystem;

namespace {
// Owner read and write only, that is 0600. Write uses it to create the file and again in fchmod,
// because the umask or an existing file can leave other bits than those asked for at open.
constexpr mode_t kPrivate = S_IRUSR | S_IWUSR;

std::string Why() {
    return std::strerror(errno);
}

// One write() may take only part of the bytes, so the loop goes on from where the last call
// stopped: of 10000 bytes with 4096 taken, the next call offers the remaining 5904. An empty
// string succeeds without a call. On false, errno is still the one the failed write set, and Write
// reports it.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// A rename lives in the directory, not in the file, so syncing the file alone would not make the
// new name last through a crash. Failure is not reported: by then the new file is already in
// place.
void SyncDirectory(const fs::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

std::optional<std::string> PrivateFile::Read(std::string& problem) const {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A file that does not exist leaves `problem` untouched, which is how a caller tells it
        // from a file that could not be read.
        if (errno != ENOENT) {
            problem = path.string() + ": " + Why();
        }
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::fchmod(fd, kPrivate);
    }
    std::string bytes;
    char buffer[4096];
    ssize_t n = 0;
    // Goes round on data and on an interrupted call; it ends with n at 0 for the end of the file
    // or below 0 for a real error, and the check after the loop relies on that last value.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    const bool failed = n < 0;
    if (failed) {
        problem = path.string() + ": " + Why();
    }
    ::close(fd);
    return failed ? std::nullopt : std::optional<std::string>(std::move(bytes));
}

bool PrivateFile::Write(const std::string& bytes, std::string& problem) const {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    // In the same directory, so that the rename stays within one file system, where it swaps the
    // old file for the new in one step.
    const fs::path temporary = path.string() + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kPrivate);
    if (fd < 0) {
        problem = temporary.string() + ": " + Why();
        return false;
    }
    ::fchmod(fd, kPrivate); // a leftover .new from before keeps its old mode otherwise
    // The bytes must be on disk before the rename, or a crash could leave the final name on a file
    // whose contents never arrived.
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (!written) {
        problem = temporary.string() + ": " + Why();
    }
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        if (written) {
            problem = path.string() + ": " + Why();
        }
        ::unlink(temporary.c_str());
        return false;
    }
    SyncDirectory(path.parent_path());
    return true;
}

fs::path PrivateFile::SetAside() const {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string stem = path.stem().string() + ".damaged-" + stamp;
    fs::path aside = path.parent_path() / (stem + path.extension().string());
    // rename() replaces an existing target without a word, so a free name is looked for first: a
    // second file set aside in the same second gets "-2" before its extension, a third "-3".
    for (int n = 2; fs::exists(aside); ++n) {
        aside = path.parent_path() / (stem + "-" + std::to_string(n) + path.extension().string());
    }
    return ::rename(path.c_str(), aside.c_str()) == 0 ? aside : fs::path();
}

void PrivateFile::Locked(const std::function<void()>& change) const {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    // The lock is on a file of its own because Write replaces the real one: a lock on that would
    // stay with the old file while the next process locked the new one.
    const fs::path lockPath = path.string() + ".lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivate);
    // without a lock file (a read-only directory) the change goes ahead alone, and fails there
    struct Held {
        // Releases the lock however `change` ends, by return or by exception. `change` must not
        // call Locked on the same file: flock treats the second open as another holder, and the
        // call would wait for itself.
        int fd;
        ~Held() {
            if (fd >= 0) {
                ::flock(fd, LOCK_UN);
                ::close(fd);
            }
        }
    } held{fd};
    if (fd >= 0) {
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    change();
}
