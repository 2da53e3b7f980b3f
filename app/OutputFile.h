// app/OutputFile.h — a file a run writes (log, dump, summary, recording, picture), opened before
// the first frame so that a bad path stops the run at once, and checked at every write.
//
// A regular file (or one not there yet) that is replaced is written under a temporary name beside
// it and renamed over it only when complete, so a failed run never leaves it cut short. A file
// appended to gets whole lines only: a write that does not go through is taken back. Devices,
// pipes and links (/dev/stdout) are written in place and never renamed over.
#pragma once
#include <memory>
#include <string>
#include <string_view>

class OutputFile {
public:
    enum class Mode { Replace, Append };

    // The file ready for writing, or null with `error` saying why. `what` names it in messages
    // ("the log file").
    static std::unique_ptr<OutputFile> Open(const std::string& path, Mode mode, const std::string& what,
                                            std::string& error);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appended files take whole lines: `text` should end with a line break. False once anything
    // failed; the first failure stays in Error().
    bool Write(std::string_view text);
    // Everything out, synced, closed and (for a replaced regular file) renamed into place. False
    // with Error() set when any of it failed; the file at the path is then left as it was.
    bool Finish();
    // Drops what was written under the temporary name (a run that failed).
    void Abandon();

    bool Failed() const { return !error.empty(); }
    const std::string& Error() const { return error; }
    const std::string& Path() const { return path; }

private:
    OutputFile(std::string path, Mode mode, std::string what);
    bool Flush();
    bool WriteAll(std::string_view bytes);
    bool Fail(const char* what);
    void Close();

    std::string path;
    Mode mode;
    std::string what;
    std::string temporary; // where a replaced regular file is written until it is complete
    int fd = -1;
    bool inPlace = false; // a device, pipe or link: no temporary, no rename, nothing taken back
    std::string pending;  // replaced files are written in blocks
    std::string error;
};
