// app/PageOptions.cpp
#include "app/PageOptions.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <set>

#include "platform/core/FloatText.h"
#include "platform/services/SettingsStore.h"

namespace {
// Turns the query part of a page address into run options. Parse cuts the query into pairs,
// decodes both halves and hands them to QueryReader::Take, which writes into the PageOptions it
// was given. A refused value does not stop the reading: the option keeps what it had and a message
// joins the page's list. The default player name and the burst rule are applied after the last
// pair, so they do not depend on the order of the pairs.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

template <class T> std::optional<T> WholeNumber(std::string_view text) {
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no spaces and no leading plus, and the pointer test refuses trailing
    // characters, so "12x" and "" give nothing, as does "-1" for an unsigned type.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> Flag(std::string_view text) {
    // Empty counts as true, so a bare name such as "autoplay", without '=', switches the option
    // on.
    if (text == "1" || text == "true" || text.empty()) {
        return true;
    }
    if (text == "0" || text == "false") {
        return false;
    }
    return std::nullopt;
}

// The command line's file options: a page has no files to read or write.
const std::set<std::string, std::less<>> kFileOptions = {
    "dump",     "dump-frame", "record", "replay",   "log",        "summary",
    "path-png", "scene",      "assets", "data-dir", "screenshot", "leaderboard-ca"};

// Keeps a reference to the page, which must outlive it. When an option is repeated, a later good
// value replaces the earlier one, while settings and messages add up in the order of the address.
class QueryReader {
public:
    explicit QueryReader(PageOptions& o) : page(o) {}

    void Take(const std::string& name, const std::string& value) {
        RunOptions& run = page.run;
        if (name == "seed") {
            Number<unsigned long long>(name, value, [&run](auto v) { run.seed = v; });
        } else if (name == "frames") {
            // Number calls the lambda before it returns, so the captures by reference stay valid.
            // A count of 0 is let through.
            Number<long long>(name, value, [&run, this, &name](long long v) {
                if (v < 0) {
                    Refuse(name, "must not be negative");
                } else {
                    run.frames = v;
                }
            });
        } else if (name == "games") {
            Number<int>(name, value, [&run, this, &name](int v) {
                if (v < 1) {
                    Refuse(name, "must be at least 1");
                } else {
                    run.games = v;
                }
            });
        } else if (name == "autoplay") {
            Boolean(name, value, run.autoplay);
        } else if (name == "draw") {
            Boolean(name, value, page.draw);
        } else if (name == "burst") {
            Boolean(name, value, page.burst);
        } else if (name == "stats") {
            Boolean(name, value, run.stats);
        } else if (name == "offline") {
            Boolean(name, value, run.offline);
        } else if (name == "no-ads") {
            Boolean(name, value, run.noAds);
        } else if (name == "ad-delay") {
            const std::optional<float> seconds = FloatText::Parse(value);
            // Written as a negated >= so that NaN, for which >= is false, is refused along with
            // negative numbers.
            if (!seconds || !(*seconds >= 0.0f)) {
                Refuse(name, "must be a number of seconds, 0 or more, got '" + value + "'");
            } else {
                run.adDelay = *seconds;
            }
        } else if (name == "input") {
            page.inputScriptText = value;
            // Being non-empty, this name makes Scripted() true even when the script text itself is
            // empty.
            run.inputScript = "input"; // the page's own file, written before the run
        } else if (name == "player") {
            run.player = value;
        } else if (name == "leaderboard-url") {
            run.leaderboardUrl = value; // checked as the command line's is when the services start
        } else if (kFileOptions.contains(name)) {
            page.messages.push_back("pullstar: the page keeps no files, so '" + name +
                                    "=' is not available in the browser");
        } else {
            Setting(name, value);
        }
    }

private:
    template <class T, class Use> void Number(const std::string& name, const std::string& value, Use use) {
        if (const std::optional<T> v = WholeNumber<T>(value)) {
            use(*v);
        } else {
            Refuse(name, "must be a whole number, got '" + value + "'");
        }
    }

    void Boolean(const std::string& name, const std::string& value, bool& target) {
        if (const std::optional<bool> v = Flag(value)) {
            target = *v;
        } else {
            Refuse(name, "must be 1 or 0, got '" + value + "'");
        }
    }

    // Anything else is a setting written before the game starts, as --set KEY=VALUE.
    void Setting(const std::string& name, const std::string& value) {
        const std::string assignment = name + "=" + value;
        std::string error;
        if (ParseSettingAssignment(assignment, error)) {
            page.run.settingsToSet.push_back(assignment);
        } else {
            Refuse(name, error);
        }
    }

    void Refuse(const std::string& name, const std::string& why) {
        page.messages.push_back("pullstar: the address's '" + name + "' is ignored: " + why);
    }

    PageOptions& page;
};
} // namespace

std::string DecodeQueryComponent(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, a '+', while "%2" at the end of the text is copied as
            // it stands. The result is a raw byte, so a UTF-8 letter is put together from several
            // escapes.
            decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += c; // a stray '%' stands for itself
        }
    }
    return decoded;
}

bool PageOptions::Scripted() const {
    // frames=0 counts as scripted too, since the test is whether a count was given and not how
    // large it is.
    return run.frames.has_value() || !run.inputScript.empty() || run.autoplay;
}

PageOptions PageOptions::Parse(std::string_view query) {
    PageOptions page;
    if (!query.empty() && query.front() == '?') {
        query.remove_prefix(1);
    }
    QueryReader reader(page);
    while (!query.empty()) {
        // Without a further '&', find gives npos and min turns it into the rest of the query. For
        // "?seed=7&draw" the second pair is "draw", where end + 1 = 5 is cut back to the 4
        // characters left.
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        query.remove_prefix(std::min(end + 1, query.size()));
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        // Decoding comes after the cuts, so an escaped "%26" or "%3D" stays part of its name or
        // value. The first '=' is the one that splits: "a=b=c" gives "a" and "b=c".
        const std::string name = DecodeQueryComponent(pair.substr(0, equals));
        const std::string value =
            equals == std::string_view::npos ? std::string() : DecodeQueryComponent(pair.substr(equals + 1));
        reader.Take(name, value);
    }
    // A browser has no login name to sign in with: the runtime answers every page with the same
    // placeholder account ("web_user"), which is no name of the player's.
    if (page.run.player.empty()) {
        page.run.player = "player";
    }
    // This has to wait for the last pair, because the option that makes the page scripted may
    // follow burst in the address.
    if (page.burst && !page.Scripted()) {
        page.burst = false; // a played page follows the display
        page.messages.push_back("pullstar: the address's 'burst' is ignored: only a scripted page (frames=, "
                                "input= or autoplay=1) runs its frames back to back");
    }
    return page;
}
