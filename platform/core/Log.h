// platform/core/Log.h — the game's diagnostic log: plain lines, in the order written.
#pragma once
#include <functional>
#include <string>
#include <vector>

class Log {
public:
    enum class Level { Info, Warning, Error };
    struct Line {
        Level level;
        std::string text;
    };
    using Sink = std::function<void(const Line&)>;

    void Info(const std::string& text) { Write(Level::Info, text); }
    void Warning(const std::string& text) { Write(Level::Warning, text); }
    void Error(const std::string& text) { Write(Level::Error, text); }

    // Where lines go: stdout in the runner, a list in tests. Every line is also kept.
    void SetSink(Sink s) { sink = std::move(s); }
    const std::vector<Line>& Lines() const { return lines; }
    void KeepLines(bool keep) { keepLines = keep; }
    bool Contains(const std::string& text) const;
    int Count(const std::string& text) const;

private:
    void Write(Level level, const std::string& text);

    Sink sink;
    std::vector<Line> lines;
    bool keepLines = true;
};

// Messages of the engine itself (never the game's log): stderr.
void EngineMessage(const std::string& text);
