// platform/backends/http/LeaderboardProtocol.cpp
#include "platform/backends/http/LeaderboardProtocol.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

using json = nlohmann::json;

namespace {
// The service takes at most this many requests queued per player; older look-ups give way.
constexpr std::size_t kMostQueued = 16;
// Used twice: as the limit in the request and as the cap applied to the reply, so a service that
// sends more rows still yields ten.
constexpr int kTopRows = 10;
// Counted in characters, not bytes: 32 characters of four bytes each make a name of 128 bytes.
constexpr std::size_t kLongestName = 32;

// Board names go into the request path without escaping, so the letters, digits and underscore
// allowed here keep a name from adding a slash, a query or a space. The cast to unsigned char is
// needed because std::isalnum is undefined for negative char values.
bool IsBoardName(const std::string& board) {
    return !board.empty() && board.size() <= 32 && std::all_of(board.begin(), board.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// The name as the service takes it: valid UTF-8 without control characters, 1 to 32 characters.
std::string RegisteredName(const std::string& wanted) {
    // Builds the name one character at a time. A byte that does not start a valid sequence becomes
    // one "?" and the scan moves on by that single byte, so the bytes after it are judged afresh.
    // For example C0 AF decodes to 2F, which is below the least value for two bytes, so C0 gives
    // "?"; AF then cannot be a lead byte and gives another "?".
    std::string name;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < wanted.size() && characters < kLongestName;) {
        const auto lead = static_cast<unsigned char>(wanted[i]);
        // The high bits of the lead byte give the length: C3 >> 5 is 6, so two bytes. A
        // continuation byte such as A9 matches no case and gets length 0, which marks it invalid.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xe  ? 3
                                   : (lead >> 3) == 0x1e ? 4
                                                         : 0;
        // The bounds check comes first, so a sequence cut off at the end of the string is rejected
        // before its missing bytes would be read.
        bool valid = length > 0 && i + length <= wanted.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(wanted[i + k]) & 0xc0) == 0x80;
        }
        if (valid && length == 1 && (lead < 0x20 || lead == 0x7f)) {
            valid = false;
        }
        if (valid && length > 1) {
            // no overlong forms, surrogates or code points beyond U+10FFFF, and no C1 controls
            const std::string sequence = wanted.substr(i, length);
            const std::u32string decoded = [&] {
                // Takes the payload bits of the lead byte, then shifts in six bits from each
                // continuation byte. For C3 A9 that is 03, then (03 << 6) | 29 = E9.
                char32_t c = length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
                for (std::size_t k = 1; k < length; ++k) {
                    c = (c << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3f);
                }
                return std::u32string(1, c);
            }();
            const char32_t c = decoded[0];
            // The smallest code point that needs this many bytes; a lower value is an overlong
            // form. One-byte characters skip this block, having been checked for control
            // characters above.
            const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            valid = c >= least && c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff) && !(c >= 0x80 && c <= 0x9f);
        }
        name += valid ? wanted.substr(i, length) : "?";
        i += valid ? length : 1;
        ++characters;
    }
    // Only an empty input ends up empty here, since each rejected byte leaves a "?" behind.
    return name.empty() ? "player" : name;
}

// Parses with exceptions turned off, so a malformed body comes back as a discarded value and is
// turned into nullopt instead of throwing through the caller.
std::optional<json> JsonOf(const std::string& body) {
    json doc = json::parse(body, nullptr, false);
    return doc.is_discarded() ? std::nullopt : std::optional<json>(std::move(doc));
}

bool IsInt64(const json& value) {
    return value.is_number_integer();
}

// {"score": int64, "rank": n}, or {"best": ..., "rank": ...} for a report's answer
std::optional<ScoreRecord> RecordOf(const std::string& body, const char* scoreKey) {
    // A missing key reads as null through value(), and null is not an integer, so absent and
    // wrongly typed fields fail the same test. The object check has to come first because value()
    // throws on other JSON types. A rank below 1 also makes the whole record unreadable.
    const std::optional<json> doc = JsonOf(body);
    if (!doc || !doc->is_object() || !IsInt64(doc->value(scoreKey, json())) ||
        !IsInt64(doc->value("rank", json()))) {
        return std::nullopt;
    }
    ScoreRecord record{(*doc)[scoreKey].get<std::int64_t>(), (*doc)["rank"].get<std::int64_t>(), {}};
    return record.rank >= 1 ? std::optional<ScoreRecord>(record) : std::nullopt;
}

std::optional<std::vector<LeaderboardRow>> RowsOf(const std::string& body) {
    const std::optional<json> doc = JsonOf(body);
    // An empty array is a valid answer and gives an empty list, while more than 100 entries are
    // refused outright. One bad entry rejects the whole list, so a screen is never built from part
    // of a reply.
    if (!doc || !doc->is_array() || doc->size() > 100) {
        return std::nullopt;
    }
    std::vector<LeaderboardRow> rows;
    for (const json& entry : *doc) {
        if (!entry.is_object() || !IsInt64(entry.value("rank", json())) ||
            !entry.value("name", json()).is_string() || !IsInt64(entry.value("score", json())) ||
            entry["rank"].get<std::int64_t>() < 1) {
            return std::nullopt;
        }
        rows.push_back({entry["rank"].get<std::int64_t>(), entry["name"].get<std::string>(),
                        entry["score"].get<std::int64_t>()});
    }
    return rows;
}

std::optional<ServiceAccount> AccountOf(const std::string& body, const std::string& name) {
    const std::optional<json> doc = JsonOf(body);
    if (!doc || !doc->is_object() || !doc->contains("player") || !doc->value("token", json()).is_string()) {
        return std::nullopt;
    }
    // The id may be a number or a string. dump() keeps it as JSON text, so 17 becomes 17 and "abc"
    // keeps its quotes, and the two kinds stay distinct in the account file. The name stored is
    // the one that was sent, not one read from the reply.
    const json& player = (*doc)["player"];
    const std::string token = (*doc)["token"].get<std::string>();
    if ((!player.is_number_integer() && !player.is_string()) || !AccountFile::IsSoundToken(token)) {
        return std::nullopt;
    }
    return ServiceAccount{player.dump(), name, token};
}

std::string Seconds(std::chrono::milliseconds timeout) {
    // Formatted with %g so that trailing zeros vanish: 2500 ms reads "2.5" and 3000 ms reads "3".
    const double seconds = static_cast<double>(timeout.count()) / 1000.0;
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}
} // namespace

LeaderboardProtocol::LeaderboardProtocol(HttpLeaderboardOptions o)
    : options(std::move(o)), service(options.url.Text()), accounts(options.dataDirectory),
      outbox(options.dataDirectory) {}

// Sends nothing itself; it makes the sign-in due, and the next call to Next() starts it.
void LeaderboardProtocol::SignIn(Clock::time_point now) {
    started = true;
    nextSignIn = now;
}

void LeaderboardProtocol::LookUp(std::uint64_t request, const std::string& board) {
    if (stopping) {
        Post({Answer::Kind::Dropped, request, {}, {}, {}, {}});
        return;
    }
    // The front is the oldest request. Its Dropped answer matters: HttpLeaderboard uses it to
    // release the stored callback without calling it, and would otherwise hold the look-up for the
    // rest of the run.
    if (requests.size() >= kMostQueued) {
        Post({Answer::Kind::Dropped, requests.front().id, {}, {}, {}, {}});
        requests.pop_front();
    }
    requests.push_back({false, request, board});
}

void LeaderboardProtocol::Report(const std::string& board, std::int64_t score) {
    // The score is stored before anything is sent, so it outlasts a failed send. Both flags are
    // needed: unsentWaiting starts a pass, and reportedDuringPass keeps a pass already under way
    // from clearing unsentWaiting when it ends, since that pass works from a list taken before
    // this score.
    Keep({board, score});
    unsentWaiting = true;
    reportedDuringPass = true;
}

void LeaderboardProtocol::FetchScreen(const std::string& board) {
    if (stopping) {
        return;
    }
    // one fresh screen is all the game can show
    std::erase_if(requests, [](const Request& r) { return r.screen; });
    // Screen requests carry id 0, which no look-up has, because HttpLeaderboard counts its ids
    // from 1.
    requests.push_back({true, 0, board});
}

void LeaderboardProtocol::Stop() {
    if (stopping) {
        return;
    }
    // Set before the queue is emptied; from here on LookUp() answers Dropped at once and
    // FetchScreen() does nothing, so the queue stays empty. An exchange already in flight is not
    // cancelled, and its reply still goes through Answered().
    stopping = true;
    // look-ups that were never served are answered with nothing, as they would have been
    for (const Request& request : requests) {
        if (!request.screen) {
            Post({Answer::Kind::Dropped, request.id, {}, {}, {}, {}});
        }
    }
    requests.clear();
    if (followUp && followUp->first != Step::Send) {
        followUp.reset(); // a report on its way is finished; nothing else is
    }
}

// Hands out at most one request at a time: once it returns one, step stays set and further calls
// give nothing until Answered() has taken the reply. The order of the tests is the priority: a
// follow-up, then the last send when stopping, then the sign-in, then reports, then queued
// requests.
std::optional<ServiceRequest> LeaderboardProtocol::Next(Clock::time_point now) {
    if (step != Step::None) {
        return std::nullopt;
    }
    if (followUp) {
        // A follow-up belongs to the exchange just finished and relies on its state, such as
        // serving and screenRows, or sending. It must therefore go out before NextRequest() or
        // NextSend() can overwrite them.
        auto [nextStep, request] = std::move(*followUp);
        followUp.reset();
        return Begin(nextStep, std::move(request));
    }
    if (stopping) {
        // a score reported just before quitting gets one try, unless the service is failing
        if (signedIn && unsentWaiting && !sentAtStop && now >= nextSend) {
            // Set before the attempt, so whether the pass sends something, finds nothing or fails,
            // a later call does not start another and falls through to ended.
            sentAtStop = true;
            if (std::optional<ServiceRequest> request = NextSend(now)) {
                return request;
            }
        }
        ended = true;
        return std::nullopt;
    }
    if (started && !signedIn) {
        return now >= nextSignIn ? NextSignIn() : std::nullopt;
    }
    if (!signedIn) {
        return std::nullopt;
    }
    // reports go before the look-ups asked after them, whose answers must hold them
    if (unsentWaiting && now >= nextSend) {
        // NextSend() gives nothing when the outbox turns out empty, which is usual just after a
        // sign-in; control then falls through to the queued requests in the same call.
        if (std::optional<ServiceRequest> request = NextSend(now)) {
            return request;
        }
    }
    return NextRequest();
}

void LeaderboardProtocol::Answered(const ServiceReply& reply, Clock::time_point now) {
    // The step is cleared before the handler runs, so that Next() can take the follow-up the
    // handler may leave. A reply that arrives when no step is open is ignored.
    const Step answered = std::exchange(step, Step::None);
    switch (answered) {
    case Step::None:
        return;
    case Step::CheckToken:
        CheckedToken(reply, now);
        return;
    case Step::Register:
        Registered(reply, now);
        return;
    case Step::LookUp:
        ServedLookUp(reply, now);
        return;
    case Step::ScreenRows:
        ServedRows(reply);
        return;
    case Step::ScreenOwn:
        ServedOwn(reply, now);
        return;
    case Step::Send:
        Sent(reply, now);
        return;
    }
}

// Tells the caller when Next() is worth calling again, so its tests have to mirror those in
// Next(). The earliest time point means at once, and nullopt means nothing is due until a reply or
// a new request comes.
std::optional<LeaderboardProtocol::Clock::time_point> LeaderboardProtocol::WakeAt() const {
    if (step != Step::None) {
        return std::nullopt; // the reply wakes it
    }
    if (followUp) {
        return Clock::time_point::min();
    }
    if (stopping) {
        return ended ? std::nullopt : std::optional(Clock::time_point::min());
    }
    if (started && !signedIn) {
        return nextSignIn;
    }
    // Queued requests are tested before unsent scores: they can be served now, even while nextSend
    // is still some way off after a failed report.
    if (signedIn && !requests.empty()) {
        return Clock::time_point::min();
    }
    if (signedIn && unsentWaiting) {
        return nextSend;
    }
    return std::nullopt;
}

bool LeaderboardProtocol::Ended() const {
    return ended;
}

std::vector<LeaderboardProtocol::Answer> LeaderboardProtocol::TakeAnswers() {
    return std::exchange(answers, {});
}

ServiceRequest LeaderboardProtocol::Begin(Step next, ServiceRequest request) {
    step = next;
    return request;
}

void LeaderboardProtocol::Post(Answer answer) {
    answers.push_back(std::move(answer));
}

void LeaderboardProtocol::Tell(const std::string& kind, const std::string& text) {
    // One line per kind for the life of this object, so a service that stays down does not fill
    // the log with each retry. The first text of a kind wins: after a 503 has been told, a later
    // 500 is silent because both are "5xx".
    if (told.insert(kind).second) {
        Answer line;
        line.line = "pullstar: leaderboard: " + service + ": " + text;
        answers.push_back(std::move(line));
    }
}

// Only words the log line for a failed exchange. Backoff, signing out and dropping requests are
// left to the caller.
void LeaderboardProtocol::TellFailure(const ServiceReply& reply, const std::string& what) {
    using Outcome = ServiceReply::Outcome;
    switch (reply.outcome) {
    case Outcome::Answered:
        if (reply.status >= 500) {
            Tell("5xx", "the service answered " + std::to_string(reply.status) + " to " + what);
        } else if (reply.status == 401) {
            Tell("401", "the service does not know this player's token (" + what + ")");
        } else if (reply.status == 429) {
            Tell("429", "the service asks to report less often (" + what + ")");
        } else {
            Tell("answer", "the service answered " + what + " with something this game cannot read (status " +
                               std::to_string(reply.status) + ")");
        }
        return;
    case Outcome::Unreachable:
        Tell("unreachable", "cannot be reached; trying again later");
        return;
    case Outcome::TimedOut:
        Tell("timeout",
             "no answer within " + Seconds(options.timeout) + " s to " + what + "; trying again later");
        return;
    case Outcome::CertificateRefused:
        Tell("certificate", "the service's certificate is refused: " + reply.detail + "; nothing was sent");
        return;
    case Outcome::TlsFailed:
        Tell("tls", "the TLS handshake failed (" + reply.detail + "); nothing was sent");
        return;
    case Outcome::Broken:
        Tell("broken", "the connection broke during " + what + " (" + reply.detail + ")");
        return;
    }
}

std::string LeaderboardProtocol::BoardPath(const std::string& board) {
    return "/v1/boards/" + board;
}

LeaderboardProtocol::Clock::time_point LeaderboardProtocol::After(double seconds,
                                                                  Clock::time_point now) const {
    // The cast is needed because seconds may be fractional and a floating-point duration does not
    // convert implicitly to the clock's whole ticks.
    return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

double LeaderboardProtocol::Longer(double backoff) const {
    // Zero means no failure since the last success. With a first retry of 5 s and a longest of 60
    // s, failures in a row wait 5, 10, 20, 40, 60 and then 60 s again.
    return backoff == 0.0 ? options.firstRetry : std::min(backoff * 2, options.longestRetry);
}

// --- signing in ---

std::optional<ServiceRequest> LeaderboardProtocol::NextSignIn() {
    // The file is read only while no account is held in memory, so after a 401 in mid-run the same
    // token is checked again before a new registration is considered.
    if (!account) {
        std::string problem;
        account = accounts.Find(service, problem);
        if (!problem.empty()) {
            Tell("account file", problem);
        }
    }
    if (!account) {
        return Begin(Step::Register, RegisterRequest());
    }
    // a known token: the service must still know it
    return Begin(Step::CheckToken, {"GET", BoardPath(options.shownBoard) + "/scores/me", {}, account->token});
}

ServiceRequest LeaderboardProtocol::RegisterRequest() const {
    // dump() escapes quotes and backslashes in the name. RegisteredName() has already made it
    // valid UTF-8, without which dump() would throw.
    return {"POST", "/v1/players", json{{"name", RegisteredName(options.player)}}.dump(), {}};
}

void LeaderboardProtocol::CheckedToken(const ServiceReply& reply, Clock::time_point now) {
    const bool answered = reply.outcome == ServiceReply::Outcome::Answered;
    // A 404 counts as success too: OwnRecord() reads the same answer from the same path as a
    // player without a score on the board, so the token itself was accepted.
    if (answered && (reply.status == 200 || reply.status == 404)) {
        SignedIn(now);
    } else if (answered && reply.status == 401 && !reRegistered) {
        Forgotten();
        followUp.emplace(Step::Register, RegisterRequest());
    } else {
        TellFailure(reply, "the sign-in");
        SignInFailed(now);
    }
}

void LeaderboardProtocol::Registered(const ServiceReply& reply, Clock::time_point now) {
    if (reply.outcome != ServiceReply::Outcome::Answered || reply.status != 201) {
        TellFailure(reply, "the registration");
        SignInFailed(now);
        return;
    }
    std::optional<ServiceAccount> registered = AccountOf(reply.body, RegisteredName(options.player));
    if (!registered) {
        Tell("answer", "the service answered the registration with something this game cannot read");
        SignInFailed(now);
        return;
    }
    // KeepFirst() may replace *registered with the account another game stored first, so account
    // must be taken from it only after this call. If the file cannot be written, the run goes on
    // with the account in memory.
    std::string problem;
    // a game started beside this one on the same data directory may have registered first
    if (accounts.KeepFirst(service, *registered, problem)) {
        ++fileWrites;
    } else {
        Tell("account file", problem + "; the account lasts for this run only");
    }
    account = std::move(registered);
    SignedIn(now);
}

void LeaderboardProtocol::SignInFailed(Clock::time_point now) {
    signInBackoff = Longer(signInBackoff);
    nextSignIn = After(signInBackoff, now);
}

void LeaderboardProtocol::SignedIn(Clock::time_point now) {
    // Also reached when signing in again after a 401 in mid-run. Resetting nextSend lets waiting
    // scores go out at once instead of sitting out an old backoff.
    signInBackoff = 0.0;
    signedIn = true;
    nextSend = now;
    unsentWaiting = true; // whatever an earlier run left
    Answer signedInAnswer;
    signedInAnswer.kind = Answer::Kind::SignedIn;
    // Only the name is real here; score and rank are zeros because nothing has been looked up yet.
    signedInAnswer.record = ScoreRecord{0, 0, account->name};
    Post(std::move(signedInAnswer));
    // the leaderboard screen opens on fresh rows
    requests.push_back({true, 0, options.shownBoard});
}

void LeaderboardProtocol::Forgotten() {
    reRegistered = true;
    std::string problem;
    if (accounts.Forget(service, problem)) {
        ++fileWrites;
    } else if (!problem.empty()) {
        Tell("account file", problem);
    }
    Tell("forgotten", "the service no longer knows this player; registering again");
    // With the account gone from memory, NextSignIn() consults the file again if the registration
    // that follows fails.
    account.reset();
}

// --- look-ups and the screen ---

std::optional<ServiceRequest> LeaderboardProtocol::NextRequest() {
    // Loops past requests whose board name is unusable, answering look-ups with Dropped so that
    // their callbacks are released, until one can be sent or the queue is empty.
    while (!requests.empty()) {
        // Kept as a member because the reply carries neither the board nor the id; ServedLookUp(),
        // ServedRows() and ServedOwn() take them from here.
        serving = requests.front();
        requests.pop_front();
        if (!IsBoardName(serving.board)) {
            Tell("board", "\"" + serving.board + "\" cannot be a board's name");
            if (!serving.screen) {
                Post({Answer::Kind::Dropped, serving.id, {}, {}, {}, {}});
            }
            continue;
        }
        if (serving.screen) {
            return Begin(
                Step::ScreenRows,
                {"GET", BoardPath(serving.board) + "/top?limit=" + std::to_string(kTopRows), {}, {}});
        }
        return Begin(Step::LookUp, {"GET", BoardPath(serving.board) + "/scores/me", {}, account->token});
    }
    return std::nullopt;
}

std::optional<ScoreRecord> LeaderboardProtocol::OwnRecord(const ServiceReply& reply, bool& noScore,
                                                          Clock::time_point now) {
    // An empty result has two meanings, and noScore tells them apart: true for a 404, where the
    // player has no score on the board, and false where the look-up failed and nothing is known.
    noScore = false;
    const bool answered = reply.outcome == ServiceReply::Outcome::Answered;
    if (answered && reply.status == 404) {
        noScore = true;
        return std::nullopt;
    }
    if (answered && reply.status == 200) {
        if (std::optional<ScoreRecord> record = RecordOf(reply.body, "score")) {
            record->player = account->name;
            return record;
        }
        Tell("answer", "the service answered a score look-up with something this game cannot read");
        return std::nullopt;
    }
    TellFailure(reply, "a score look-up");
    if (answered && reply.status == 401) {
        // Requests still queued are kept and wait, as Next() does not serve them until the sign-in
        // has succeeded again.
        signedIn = false; // signs in again, registering anew if the token is gone for good
        nextSignIn = now;
    }
    return std::nullopt;
}

void LeaderboardProtocol::ServedLookUp(const ServiceReply& reply, Clock::time_point now) {
    bool noScore = false;
    const std::optional<ScoreRecord> record = OwnRecord(reply, noScore, now);
    Answer answer;
    // A board without a score is still an answer: it goes out as Score with an empty record and
    // the callback runs. A failed look-up goes out as Dropped and the callback is not called.
    answer.kind = record || noScore ? Answer::Kind::Score : Answer::Kind::Dropped;
    answer.request = serving.id;
    answer.board = serving.board;
    answer.record = record;
    Post(std::move(answer));
}

void LeaderboardProtocol::ServedRows(const ServiceReply& reply) {
    if (reply.outcome != ServiceReply::Outcome::Answered || reply.status != 200) {
        TellFailure(reply, "the leaderboard");
        // No Screen answer is posted on failure, so HttpLeaderboard goes on showing the rows it
        // had.
        return;
    }
    std::optional<std::vector<LeaderboardRow>> rows = RowsOf(reply.body);
    if (!rows) {
        Tell("answer", "the service answered the leaderboard with something this game cannot read");
        return;
    }
    // The rows are parked here while the player's own row is fetched; ServedOwn() joins the two
    // into one Screen answer, so the top rows are not shown without knowing whether the player has
    // a row.
    screenRows = std::move(*rows);
    if (screenRows.size() > kTopRows) {
        screenRows.resize(kTopRows);
    }
    // the player's own row, from the same moment as near as can be
    followUp.emplace(Step::ScreenOwn,
                     ServiceRequest{"GET", BoardPath(serving.board) + "/scores/me", {}, account->token});
}

void LeaderboardProtocol::ServedOwn(const ServiceReply& reply, Clock::time_point now) {
    bool noScore = false;
    const std::optional<ScoreRecord> own = OwnRecord(reply, noScore, now);
    // If the own row could not be fetched, the rows already in hand are not shown either. A player
    // without a score is no failure: the screen goes out with no user row.
    if (!own && !noScore) {
        return;
    }
    Answer answer;
    answer.kind = Answer::Kind::Screen;
    answer.board = serving.board;
    answer.screen.title = serving.board;
    answer.screen.top = std::exchange(screenRows, {});
    if (own) {
        answer.screen.user = LeaderboardRow{own->rank, own->player, own->value};
    }
    Post(std::move(answer));
}

// --- reports ---

void LeaderboardProtocol::Keep(const UnsentScore& score) {
    // Holds the best score per board. try_emplace leaves an existing entry alone, and the max then
    // raises it if needed: with 500 held, 300 leaves 500 and 800 makes it 800. This copy is made
    // before the file is touched, so a failed write does not lose the score for this run.
    std::int64_t& best = unsentInMemory.try_emplace(score.board, score.score).first->second;
    best = std::max(best, score.score);
    std::string problem;
    if (!outbox.Add(service, score, problem)) {
        Tell("outbox file", problem + "; unsent scores are kept for this run only");
        return;
    }
    ++fileWrites;
    if (!problem.empty()) {
        Tell("outbox file", problem);
    }
}

void LeaderboardProtocol::Remove(const UnsentScore& score) {
    // Erases the entry only if it is no better than what was sent. If 800 was reported while 500
    // was on its way, 800 stays for the next pass.
    if (const auto kept = unsentInMemory.find(score.board);
        kept != unsentInMemory.end() && kept->second <= score.score) {
        unsentInMemory.erase(kept);
    }
    std::string problem;
    if (outbox.Remove(service, score, problem)) {
        ++fileWrites;
    } else {
        Tell("outbox file", problem);
    }
}

std::vector<UnsentScore> LeaderboardProtocol::AllUnsent() {
    std::string problem;
    std::vector<UnsentScore> unsent = outbox.Unsent(service, problem);
    if (!problem.empty()) {
        Tell("outbox file", problem);
    }
    // Merges the memory copy into the file's list, which matters when the file could not be read
    // or written. The better score wins: 700 in the file and 900 in memory send 900.
    for (const auto& kept : unsentInMemory) {
        const std::string& board = kept.first;
        const auto same = std::find_if(unsent.begin(), unsent.end(),
                                       [&board](const UnsentScore& u) { return u.board == board; });
        if (same == unsent.end()) {
            unsent.push_back({board, kept.second});
        } else {
            same->score = std::max(same->score, kept.second);
        }
    }
    return unsent;
}

std::optional<ServiceRequest> LeaderboardProtocol::NextSend(Clock::time_point now) {
    // Cleared before the list is taken, so that a report arriving after this point is known to be
    // missing from the pass and causes another one.
    reportedDuringPass = false;
    sending = AllUnsent();
    if (std::optional<ServiceRequest> first = FirstSend()) {
        return Begin(Step::Send, std::move(*first));
    }
    // Nothing to send counts as a pass that went well, which clears unsentWaiting and stops Next()
    // from asking again.
    SendPassEnded(std::nullopt, now);
    return std::nullopt;
}

std::optional<ServiceRequest> LeaderboardProtocol::FirstSend() {
    // An unusable board name is skipped for this pass so that it does not hold up the scores
    // behind it. Remove() is not called for it.
    while (!sending.empty() && !IsBoardName(sending.front().board)) {
        Tell("board", "\"" + sending.front().board + "\" cannot be a board's name; its score is not sent");
        sending.erase(sending.begin());
    }
    if (sending.empty()) {
        return std::nullopt;
    }
    const UnsentScore& score = sending.front();
    return ServiceRequest{"POST", BoardPath(score.board) + "/scores", json{{"score", score.score}}.dump(),
                          account->token};
}

void LeaderboardProtocol::Sent(const ServiceReply& reply, Clock::time_point now) {
    // A copy, because the entry is erased from sending below. The list cannot be empty here: a
    // Send step begins only with a request built from its front, and nothing else changes the list
    // while the reply is awaited.
    const UnsentScore score = sending.front();
    const bool answered = reply.outcome == ServiceReply::Outcome::Answered;
    const bool refusedForGood =
        answered && (reply.status == 400 || reply.status == 413 || reply.status == 422);
    if (answered && reply.status == 200) {
        // An unreadable body with status 200 is only logged. The score still counts as delivered
        // and is removed below.
        if (!RecordOf(reply.body, "best")) {
            Tell("answer", "the service answered a report with something this game cannot read");
        }
    } else if (refusedForGood) {
        Tell("refused", "the service refuses the score " + std::to_string(score.score) + " on " +
                            score.board + " (status " + std::to_string(reply.status) +
                            "); it is not sent again");
    } else {
        TellFailure(reply, "a report");
        // Ends the pass at the first failure rather than trying the other boards. Nothing is lost,
        // since the scores leave the outbox and memory only through Remove().
        sending.clear();
        if (answered && reply.status == 401) {
            signedIn = false; // what is unsent waits for the new sign-in
            nextSignIn = now;
            return;
        }
        // The wait the service asks for is kept within the client's own limits: with limits of 5
        // and 300 s, 1 becomes 5 and 1000 becomes 300. It also becomes sendBackoff, so a later
        // ordinary failure doubles from there.
        SendPassEnded(answered && reply.status == 429 && reply.retryAfter
                          ? std::clamp(*reply.retryAfter, options.firstRetry, options.longestRetry)
                          : Longer(sendBackoff),
                      now);
        return;
    }
    // Reached both for a delivered score and for one refused for good. A refused score has to go
    // too, or it would be sent again in each later pass.
    Remove(score);
    sending.erase(sending.begin());
    if (std::optional<ServiceRequest> next = FirstSend()) {
        followUp.emplace(Step::Send, std::move(*next));
    } else {
        SendPassEnded(std::nullopt, now);
    }
}

// A value in wait means the pass failed: unsentWaiting stays set and the next pass starts after
// that many seconds. An empty wait means the list was worked through, and the backoff starts over.
void LeaderboardProtocol::SendPassEnded(std::optional<double> wait, Clock::time_point now) {
    sending.clear();
    if (wait) {
        sendBackoff = *wait;
        nextSend = After(*wait, now);
        return;
    }
    sendBackoff = 0.0;
    // reports that came in meanwhile set it again
    unsentWaiting = reportedDuringPass;
}

// --- the tools' top ten ---

ServiceRequest LeaderboardProtocol::TopTenRequest(const std::string& board) {
    // Carries no token, so the tools can ask without an account.
    return {"GET", BoardPath(board) + "/top?limit=" + std::to_string(kTopRows), {}, {}};
}

std::optional<std::vector<LeaderboardRow>>
LeaderboardProtocol::TopTenOf(const HttpLeaderboardOptions& options, const ServiceReply& reply,
                              const std::function<void(const std::string&)>& log) {
    const std::string prefix = "pullstar: leaderboard: " + options.url.Text() + ": ";
    if (reply.outcome != ServiceReply::Outcome::Answered) {
        log(prefix + (reply.outcome == ServiceReply::Outcome::CertificateRefused
                          ? "the service's certificate is refused: " + reply.detail + "; nothing was sent"
                      : reply.outcome == ServiceReply::Outcome::TimedOut
                          ? "no answer within " + Seconds(options.timeout) + " s"
                          : "cannot be reached"));
        return std::nullopt;
    }
    // Any status but 200 is treated like an unreadable body; the status in the log line tells the
    // two apart.
    std::optional<std::vector<LeaderboardRow>> rows = reply.status == 200 ? RowsOf(reply.body) : std::nullopt;
    if (!rows) {
        log(prefix + "the service answered the leaderboard with something this game cannot read (status " +
            std::to_string(reply.status) + ")");
        return std::nullopt;
    }
    if (rows->size() > kTopRows) {
        rows->resize(kTopRows);
    }
    return rows;
}
