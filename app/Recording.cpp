// app/Recording.cpp
#include "app/Recording.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "app/Services.h"
#include "platform/core/RegularFile.h"
#include "platform/engine/EngineHost.h"
#include "platform/scene/JsonMessage.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {
// Far beyond any real store or recording (a settings file is a few kilobytes; an hour in the
// window records about a megabyte of frame times).
constexpr std::size_t kMaxStoreFile = 16 * 1024 * 1024;
constexpr std::size_t kMaxRecording = 256 * 1024 * 1024;
// The -wal files are SQLite's write-ahead logs, which can hold commits not yet in the .db file, so
// both are kept.
const char* const kStoreFiles[] = {"settings.db", "settings.db-wal", "leaderboard.db", "leaderboard.db-wal"};
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// bits is the number of waiting bits less 6, so -6 means none and 0 or more means a character is
// ready. For "A" (65) the first character is 65 >> 2 = 16, 'Q'; the two bits left are padded with
// zeros to 16 again, and '=' fills the group: "QQ==".
std::string Base64(const std::string& bytes) {
    std::string out;
    unsigned value = 0;
    int bits = -6;
    for (const unsigned char c : bytes) {
        value = (value << 8) + c;
        bits += 8;
        while (bits >= 0) {
            out.push_back(kAlphabet[(value >> bits) & 0x3f]);
            bits -= 6;
        }
    }
    if (bits > -6) {
        out.push_back(kAlphabet[((value << 8) >> (bits + 8)) & 0x3f]);
    }
    while (out.size() % 4) {
        out.push_back('=');
    }
    return out;
}

int Sextet(char c) {
    // strchr also finds the terminating zero, which would give index 64, so that character is
    // ruled out first.
    const char* at = c == '\0' ? nullptr : std::strchr(kAlphabet, c);
    return at ? static_cast<int>(at - kAlphabet) : -1;
}

// Exactly what Base64 writes: groups of four, '=' only as the last one or two characters, and
// no bits left over in the last group. Anything else was not written by a recording.
std::optional<std::string> FromBase64(const std::string& text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    // Only the last one or two '=' are set aside. One anywhere else reaches Sextet, which does not
    // know it, and the text is refused.
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const int sextet = Sextet(text[i]);
        if (sextet < 0) {
            return std::nullopt;
        }
        // Fewer than 8 bits wait between characters, so the mask drops only bits already written
        // out and keeps value from growing.
        value = ((value << 6) | static_cast<unsigned>(sextet)) & 0xffffff;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    // "QQ==" leaves four zero bits and passes as "A"; "QR==" would decode to the same byte but
    // leaves a 1, so it is refused. Each byte string thus has one accepted spelling.
    if ((value & ((1u << bits) - 1)) != 0) {
        return std::nullopt; // the last character carries bits no byte holds
    }
    return out;
}

// The tape's text is parsed so that it nests as JSON instead of as a quoted string; Parse dumps it
// back to text for FromJson.
json WithLeaderboard(json doc, const LeaderboardTape& tape) {
    doc["leaderboard"] = json::parse(tape.ToJson());
    return doc;
}

// The checksum closes the file: TEXT,"checksum":"HASH"} where HASH is taken over TEXT} (the
// whole recording as it would read without it), so no byte of it can change unnoticed.
const std::string kChecksumKey = ",\"checksum\":\"";
} // namespace

std::string Recording::HashOf(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    // Read as unsigned so that bytes above 127 enter the hash as 128 to 255, whatever the sign of
    // char on the platform.
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    // Sixteen digits and the terminator; leading zeros are kept, so the hash has a fixed length.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

std::map<std::string, std::string> Recording::ReadStore(const std::string& dataDir) {
    std::map<std::string, std::string> files;
    for (const char* name : kStoreFiles) {
        // only regular files, never through a link: what lies elsewhere stays out of a recording
        const std::string path = (fs::path(dataDir) / name).string();
        struct stat st {};
        // lstat describes a link itself and not its target, so links are skipped here along with
        // missing files. Links::Refuse covers a file replaced between this test and the read.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        RegularFile::Contents contents = RegularFile::Read(path, kMaxStoreFile, RegularFile::Links::Refuse);
        // A file that exists but cannot be read stops the recording: leaving it out would make the
        // replay start from a different store.
        if (!contents.Ok()) {
            throw RecordingError(contents.error + "; the run cannot be recorded");
        }
        files[name] = std::move(contents.bytes);
    }
    return files;
}

void Recording::WriteStore(const std::string& dataDir) const {
    // Writes only the recorded files; others already in the directory stay as they are.
    for (const auto& [name, bytes] : storeFiles) {
        const fs::path path = fs::path(dataDir) / name;
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        // Closed before the test, because a failed write may show only when the buffer is flushed.
        out.close();
        if (!out) {
            throw RecordingError("cannot restore the recorded store file " + path.string());
        }
    }
}

// Call it before the run touches its store, since the files are read as they stand at this moment.
// The frame count, events and frame times are not set here.
void Recording::Begin(const Engine& engine, const RunOptions& options, const std::string& sceneText,
                      unsigned long long runSeed) {
    version = PULLSTAR_VERSION;
    sceneHash = HashOf(sceneText);
    seed = runSeed;
    player = LocalPlayerName(options);
    offline = options.offline;
    adDelay = options.adDelay;
    noAds = options.noAds;
    screen = const_cast<Engine&>(engine).GetInput().ScreenSize();
    storeFiles = ReadStore(DataDirectory(options).string());
}

std::int64_t Recording::FrameTicks(long long frame) const {
    // Frames count from 1, so frame 1 is frameTicks[0]. Frames outside the list, which for a
    // headless recording means all of them, last 1/30 s.
    if (frame >= 1 && frame <= static_cast<long long>(frameTicks.size())) {
        return frameTicks[frame - 1];
    }
    return Time::kTicksPerSecond / 30;
}

bool Recording::LostFocusBefore(long long frame) const {
    return std::find(focusLost.begin(), focusLost.end(), frame) != focusLost.end();
}

// Notes at most one press and one back per call, the press first. It adds to events but not to
// byFrame, so Deliver finds these events only after the recording has gone through Text and Parse.
void Recording::Capture(EngineHost& engine, long long frame) {
    const InputFeed input = engine.Feed();
    if (input.QueuedPress()) {
        events.push_back({frame, false, input.QueuedPosition()});
    }
    if (input.QueuedBack()) {
        events.push_back({frame, true, {}});
    }
}

void Recording::Deliver(EngineHost& engine, long long frame) const {
    // Entries with equal keys keep their insertion order in a multimap, so the events of a frame
    // are queued in the order they were recorded.
    const auto [first, last] = byFrame.equal_range(frame);
    InputFeed input = engine.Feed();
    for (auto it = first; it != last; ++it) {
        const Event& e = events[it->second];
        e.back ? input.QueueBack() : input.QueuePress(e.at);
    }
}

std::string Recording::Text() const {
    // Store files hold arbitrary bytes, while JSON strings must be valid UTF-8, hence the Base64.
    json store = json::object();
    for (const auto& [name, bytes] : storeFiles) {
        store[name] = Base64(bytes);
    }
    json list = json::array();
    for (const Event& e : events) {
        // A back event carries no position. Parse reads "press" only when "back" is absent or
        // false, so the two forms must stay in step with it.
        list.push_back(e.back ? json{{"frame", e.frame}, {"back", true}}
                              : json{{"frame", e.frame}, {"press", {e.at.x, e.at.y}}});
    }
    // Parse refuses any value but 1 for the first key. Most keys are required there too;
    // frameTicks, focusLost and leaderboard may be missing.
    const json doc = {{"pullstarRecording", 1},
                      {"version", version},
                      {"sceneHash", sceneHash},
                      {"seed", seed},
                      {"player", player},
                      {"offline", offline},
                      {"adDelay", adDelay},
                      {"noAds", noAds},
                      {"screen", {screen.x, screen.y}},
                      {"frames", frames},
                      {"store", store},
                      {"events", list},
                      {"frameTicks", frameTicks},
                      {"focusLost", focusLost}};
    return Sealed((leaderboard ? WithLeaderboard(doc, *leaderboard) : doc).dump());
}

std::string Recording::Sealed(const std::string& body) {
    // Swaps the closing brace for the checksum and a new brace: {"a":1} becomes
    // {"a":1,"checksum":"HASH"} and a newline, with HASH taken over {"a":1}. The body must end in
    // its brace and hold at least one member, or the comma would break the JSON.
    return body.substr(0, body.size() - 1) + kChecksumKey + HashOf(body) + "\"}\n";
}

Recording Recording::Load(const std::string& path) {
    const RegularFile::Contents contents = RegularFile::Read(path, kMaxRecording);
    if (!contents.Ok()) {
        throw RecordingError(contents.error);
    }
    return Parse(contents.bytes, path);
}

Recording Recording::Parse(const std::string& text, const std::string& path) {
    Recording r;
    try {
        // The text is checked from the outside in: valid JSON, the right kind of document, the
        // checksum, and only then the fields.
        const json doc = json::parse(text);
        if (!doc.is_object() || doc.value("pullstarRecording", 0) != 1) {
            throw RecordingError(path + ": not a pullstar recording");
        }
        // The last occurrence is the one that closes the file; an earlier one could belong to a
        // nested object.
        const std::size_t at = text.rfind(kChecksumKey);
        if (at == std::string::npos) {
            throw RecordingError(path + ": the recording has no checksum");
        }
        // Undoes Sealed: cuts at the key, puts the brace back, hashes that and builds the ending
        // the file should have. The final newline may be missing, but nothing else may follow.
        const std::string sealed = kChecksumKey + HashOf(text.substr(0, at) + "}") + "\"}";
        const std::string_view end = std::string_view(text).substr(at);
        if (end != sealed && end != sealed + "\n") {
            throw RecordingError(path +
                                 ": the recording does not match its checksum (it was changed or cut)");
        }
        r.version = doc.at("version").get<std::string>();
        r.sceneHash = doc.at("sceneHash").get<std::string>();
        r.seed = doc.at("seed").get<unsigned long long>();
        r.player = doc.at("player").get<std::string>();
        r.offline = doc.at("offline").get<bool>();
        r.adDelay = doc.at("adDelay").get<double>();
        r.noAds = doc.at("noAds").get<bool>();
        r.screen = {doc.at("screen").at(0).get<float>(), doc.at("screen").at(1).get<float>()};
        r.frames = doc.at("frames").get<long long>();
        for (const auto& [name, bytes] : doc.at("store").items()) {
            // WriteStore joins these names to the data directory, so a name must not lead out of
            // it.
            if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
                throw RecordingError(path + ": store file name \"" + name + "\" is not a plain file name");
            }
            const std::optional<std::string> decoded = FromBase64(bytes.get<std::string>());
            if (!decoded) {
                throw RecordingError(path + ": the recorded store file " + name + " is not valid base64");
            }
            r.storeFiles[name] = *decoded;
        }
        r.frameTicks = doc.value("frameTicks", std::vector<std::int64_t>{});
        r.focusLost = doc.value("focusLost", std::vector<long long>{});
        if (doc.contains("leaderboard")) {
            r.leaderboard =
                std::make_shared<LeaderboardTape>(LeaderboardTape::FromJson(doc["leaderboard"].dump(), path));
        }
        for (const std::int64_t ticks : r.frameTicks) {
            // A frame must last at least one tick and at most a second, as FrameTicks hands these
            // values on unchanged.
            if (ticks <= 0 || ticks > Time::kTicksPerSecond) {
                throw RecordingError(path + ": a recorded frame lasts " + std::to_string(ticks) + " ticks");
            }
        }
        for (const json& e : doc.at("events")) {
            Event event;
            event.frame = e.at("frame").get<long long>();
            event.back = e.value("back", false);
            if (!event.back) {
                event.at = {e.at("press").at(0).get<float>(), e.at("press").at(1).get<float>()};
            }
            // The size before push_back is the index the event is about to get, so this line must
            // stay ahead of it.
            r.byFrame.emplace(event.frame, r.events.size());
            r.events.push_back(event);
        }
    } catch (const json::exception& e) {
        // Covers malformed text as well as missing keys and wrong types. The RecordingErrors
        // thrown above are not json exceptions and pass through unchanged.
        throw RecordingError(path + ": not a readable recording: " + JsonMessage::Readable(e.what()));
    }
    return r;
}

void Recording::CheckFits(const std::string& buildVersion, const std::string& currentSceneHash) const {
    // Both comparisons are exact, and the build is checked first, so a recording that differs in
    // both is reported as another build's.
    if (version != buildVersion) {
        throw RecordingError("the recording was made by pullstar " + version + ", this is " + buildVersion);
    }
    if (sceneHash != currentSceneHash) {
        throw RecordingError("the recording was made with another scene file (scene hash " + sceneHash +
                             ", this scene's is " + currentSceneHash + ")");
    }
}

// Replaces what shaped the recorded run and leaves the other options as the replay gave them.
RunOptions Recording::Apply(RunOptions options) const {
    options.seed = seed;
    options.player = player;
    options.offline = offline;
    options.leaderboardUrl.clear(); // a replay is told what the service told, and asks it nothing
    options.leaderboardCa.clear();
    options.adDelay = adDelay;
    options.noAds = noAds;
    options.frames = frames;
    // Autoplay and the input script are switched off so that they add no input to the recorded
    // events, and settingsToSet is emptied so that it changes nothing in the recorded settings.
    options.autoplay = false;
    options.inputScript.clear();
    options.settingsToSet.clear();
    return options;
}
