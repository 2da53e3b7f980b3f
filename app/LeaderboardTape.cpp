// app/LeaderboardTape.cpp
#include "app/LeaderboardTape.h"

#include <nlohmann/json.hpp>

#include "app/Recording.h"
#include "platform/scene/JsonMessage.h"

using json = nlohmann::json;

namespace {
// Stores a run's leaderboard events as JSON text and reads them back. ToJson writes the fields
// common to all entries and then those the entry's kind uses; FromJson goes the same way in
// reverse and turns a failure into a RecordingError. Both name enum values through the two tables
// here, whose order must match the enumerators: kAt[2] is "press" because Press is third in At.
// Same compares two leaderboard screens and does not touch a tape.
const char* const kAt[] = {"update", "show", "press", "back"};
const char* const kKind[] = {"signedIn", "signInRaised", "answer", "overlay"};

// A name's position in the table is the enumerator's value, so "answer" at index 2 gives
// Kind::Answer. An unknown name throws, which FromJson's catch turns into a RecordingError.
template <class Enum, std::size_t N> Enum Named(const std::string& name, const char* const (&names)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (name == names[i]) {
            return static_cast<Enum>(i);
        }
    }
    throw std::out_of_range(name);
}

json RowJson(const LeaderboardRow& row) {
    return {{"rank", row.rank}, {"player", row.player}, {"score", row.score}};
}

LeaderboardRow RowOf(const json& j) {
    return {j.at("rank").get<std::int64_t>(), j.at("player").get<std::string>(),
            j.at("score").get<std::int64_t>()};
}

bool SameRow(const LeaderboardRow& a, const LeaderboardRow& b) {
    return a.rank == b.rank && a.player == b.player && a.score == b.score;
}
} // namespace

std::string LeaderboardTape::ToJson() const {
    // Made an array from the start, so that a tape without entries writes [] and not null.
    json list = json::array();
    for (const Entry& e : entries) {
        json j = {{"updates", e.updates},
                  {"at", kAt[static_cast<int>(e.at)]},
                  {"kind", kKind[static_cast<int>(e.kind)]}};
        switch (e.kind) {
        case Entry::Kind::SignedIn:
            j["signedIn"] = e.signedIn;
            break;
        case Entry::Kind::SignInRaised:
            break;
        case Entry::Kind::Answer:
            j["lookUp"] = e.lookUp;
            j["board"] = e.board;
            // A missing score is written as null and the key is kept, because FromJson reads it
            // with at(), which throws when a key is absent.
            j["score"] =
                e.score
                    ? json{{"value", e.score->value}, {"rank", e.score->rank}, {"player", e.score->player}}
                    : json();
            break;
        case Entry::Kind::Overlay: {
            json top = json::array();
            for (const LeaderboardRow& row : e.screen.top) {
                top.push_back(RowJson(row));
            }
            j["open"] = e.overlayOpen;
            j["title"] = e.screen.title;
            j["top"] = top;
            j["user"] = e.screen.user ? RowJson(*e.screen.user) : json();
            break;
        }
        }
        list.push_back(j);
    }
    return json{{"entries", list}}.dump();
}

LeaderboardTape LeaderboardTape::FromJson(const std::string& text, const std::string& path) {
    LeaderboardTape tape;
    try {
        const json doc = json::parse(text);
        for (const json& j : doc.at("entries")) {
            Entry e;
            e.updates = j.at("updates").get<long long>();
            e.at = Named<At>(j.at("at").get<std::string>(), kAt);
            e.kind = Named<Entry::Kind>(j.at("kind").get<std::string>(), kKind);
            // Fields the kind does not use keep their defaults, whatever the JSON holds for them.
            switch (e.kind) {
            case Entry::Kind::SignedIn:
                e.signedIn = j.at("signedIn").get<bool>();
                break;
            case Entry::Kind::SignInRaised:
                break;
            case Entry::Kind::Answer:
                e.lookUp = j.at("lookUp").get<std::uint64_t>();
                e.board = j.at("board").get<std::string>();
                if (!j.at("score").is_null()) {
                    // Using [] on a const json requires that the key exists; the at() above has
                    // already thrown if it does not.
                    const json& s = j["score"];
                    e.score = ScoreRecord{s.at("value").get<std::int64_t>(), s.at("rank").get<std::int64_t>(),
                                          s.at("player").get<std::string>()};
                }
                break;
            case Entry::Kind::Overlay:
                e.overlayOpen = j.at("open").get<bool>();
                e.screen.title = j.at("title").get<std::string>();
                for (const json& row : j.at("top")) {
                    e.screen.top.push_back(RowOf(row));
                }
                if (!j.at("user").is_null()) {
                    e.screen.user = RowOf(j["user"]);
                }
                break;
            }
            tape.entries.push_back(std::move(e));
        }
    } catch (const std::exception& e) {
        // Bad syntax, absent keys, wrong types and unknown names all end here, so the caller gets
        // a complete tape or none.
        throw RecordingError(
            path + ": the recorded leaderboard answers cannot be read: " + JsonMessage::Readable(e.what()));
    }
    return tape;
}

bool LeaderboardTape::Same(const LeaderboardScreen& a, const LeaderboardScreen& b) {
    // Equal sizes let the loop index both lists with one counter, and equal has_value() lets the
    // last line test a.user alone before it reads both.
    if (a.title != b.title || a.top.size() != b.top.size() || a.user.has_value() != b.user.has_value()) {
        return false;
    }
    for (std::size_t i = 0; i < a.top.size(); ++i) {
        if (!SameRow(a.top[i], b.top[i])) {
            return false;
        }
    }
    return !a.user || SameRow(*a.user, *b.user);
}
