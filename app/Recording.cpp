// app/Recording.cpp
#include "app/Recording.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/Services.h"
#include "platform/engine/EngineHost.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {
const char* const kStoreFiles[] = {"settings.db", "settings.db-wal", "leaderboard.db", "leaderboard.db-wal"};
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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

std::string FromBase64(const std::string& text) {
    std::string out;
    unsigned value = 0;
    int bits = -8;
    for (const char c : text) {
        if (c == '=') {
            break;
        }
        const char* at = std::strchr(kAlphabet, c);
        if (!at || c == '\0') {
            throw RecordingError("the recorded store is not valid base64");
        }
        value = (value << 6) + static_cast<unsigned>(at - kAlphabet);
        bits += 6;
        if (bits >= 0) {
            out.push_back(static_cast<char>((value >> bits) & 0xff));
            bits -= 8;
        }
    }
    return out;
}

json WithLeaderboard(json doc, const LeaderboardTape& tape) {
    doc["leaderboard"] = json::parse(tape.ToJson());
    return doc;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

std::string Recording::HashOf(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

std::map<std::string, std::string> Recording::ReadStore(const std::string& dataDir) {
    std::map<std::string, std::string> files;
    for (const char* name : kStoreFiles) {
        const fs::path path = fs::path(dataDir) / name;
        if (fs::is_regular_file(path)) {
            files[name] = Slurp(path);
        }
    }
    return files;
}

void Recording::WriteStore(const std::string& dataDir) const {
    fs::create_directories(dataDir);
    for (const auto& [name, bytes] : storeFiles) {
        std::ofstream(fs::path(dataDir) / name, std::ios::binary) << bytes;
    }
}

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
    if (frame >= 1 && frame <= static_cast<long long>(frameTicks.size())) {
        return frameTicks[frame - 1];
    }
    return Time::kTicksPerSecond / 30;
}

bool Recording::LostFocusBefore(long long frame) const {
    return std::find(focusLost.begin(), focusLost.end(), frame) != focusLost.end();
}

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
    const auto [first, last] = byFrame.equal_range(frame);
    InputFeed input = engine.Feed();
    for (auto it = first; it != last; ++it) {
        const Event& e = events[it->second];
        e.back ? input.QueueBack() : input.QueuePress(e.at);
    }
}

std::string Recording::Text() const {
    json store = json::object();
    for (const auto& [name, bytes] : storeFiles) {
        store[name] = Base64(bytes);
    }
    json list = json::array();
    for (const Event& e : events) {
        list.push_back(e.back ? json{{"frame", e.frame}, {"back", true}}
                              : json{{"frame", e.frame}, {"press", {e.at.x, e.at.y}}});
    }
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
    return (leaderboard ? WithLeaderboard(doc, *leaderboard) : doc).dump() + '\n';
}

Recording Recording::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw RecordingError(path + ": cannot open the recording");
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(text, path);
}

Recording Recording::Parse(const std::string& text, const std::string& path) {
    Recording r;
    try {
        const json doc = json::parse(text);
        if (!doc.is_object() || doc.value("pullstarRecording", 0) != 1) {
            throw RecordingError(path + ": not a pullstar recording");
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
            if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
                throw RecordingError(path + ": store file name \"" + name + "\" is not a plain file name");
            }
            r.storeFiles[name] = FromBase64(bytes.get<std::string>());
        }
        r.frameTicks = doc.value("frameTicks", std::vector<std::int64_t>{});
        r.focusLost = doc.value("focusLost", std::vector<long long>{});
        if (doc.contains("leaderboard")) {
            r.leaderboard =
                std::make_shared<LeaderboardTape>(LeaderboardTape::FromJson(doc["leaderboard"].dump(), path));
        }
        for (const std::int64_t ticks : r.frameTicks) {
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
            r.byFrame.emplace(event.frame, r.events.size());
            r.events.push_back(event);
        }
    } catch (const json::exception& e) {
        throw RecordingError(path + ": not a readable recording: " + e.what());
    }
    return r;
}

void Recording::CheckFits(const std::string& buildVersion, const std::string& currentSceneHash) const {
    if (version != buildVersion) {
        throw RecordingError("the recording was made by pullstar " + version + ", this is " + buildVersion);
    }
    if (sceneHash != currentSceneHash) {
        throw RecordingError("the recording was made with another scene file (scene hash " + sceneHash +
                             ", this scene's is " + currentSceneHash + ")");
    }
}

RunOptions Recording::Apply(RunOptions options) const {
    options.seed = seed;
    options.player = player;
    options.offline = offline;
    options.leaderboardUrl.clear(); // a replay is told what the service told, and asks it nothing
    options.leaderboardCa.clear();
    options.adDelay = adDelay;
    options.noAds = noAds;
    options.frames = frames;
    options.autoplay = false;
    options.inputScript.clear();
    options.settingsToSet.clear();
    return options;
}
