// platform/backends/http/LeaderboardWorker.cpp
#include "platform/backends/http/LeaderboardWorker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

using json = nlohmann::json;

namespace {
// The service takes at most this many requests queued per player; older look-ups give way.
constexpr std::size_t kMostQueued = 16;
// This number is both asked for in the query and enforced on the reply. RowsOf accepts up to 100
// rows, so a service that sends 25 in spite of the limit still leaves ten to show.
constexpr int kTopRows = 10;
constexpr std::size_t kLongestName = 32;

// Board names are put into the request path without escaping, so this narrow alphabet keeps a
// slash, space or question mark from changing the path. "HighScore" passes, "high-score" does not.
// The cast is needed because isalnum is undefined for negative char values.
bool IsBoardName(const std::string& board) {
    return !board.empty() && board.size() <= 32 && std::all_of(board.begin(), board.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// The name as the service takes it: valid UTF-8 without control characters, 1 to 32 characters.
std::string RegisteredName(const std::string& wanted) {
    std::string name;
    std::size_t characters = 0;
    // Each pass consumes one whole UTF-8 sequence or one bad byte, so the limit counts characters,
    // not bytes: 32 characters of four bytes each give a name of 128 bytes.
    for (std::size_t i = 0; i < wanted.size() && characters < kLongestName;) {
        const auto lead = static_cast<unsigned char>(wanted[i]);
        // The lead byte alone gives the sequence length. A stray continuation byte such as 0x80,
        // or a lead of 0xf8 and above, gives 0 and counts as invalid.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xe  ? 3
                                   : (lead >> 3) == 0x1e ? 4
                                                         : 0;
        // The length test has to come before the continuation bytes are read, since a name may be
        // cut off in the middle of a sequence.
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
            // Joins the payload bits of the sequence, six from each continuation byte. For C3 A9
            // the lead gives 0x03, and (0x03 << 6) | 0x29 is 0xE9.
            const std::u32string decoded = [&] {
                char32_t c = length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
                for (std::size_t k = 1; k < length; ++k) {
                    c = (c << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3f);
                }
                return std::u32string(1, c);
            }();
            const char32_t c = decoded[0];
            // The smallest code point that needs this many bytes. C0 80 decodes to 0, which is
            // below 0x80, so it is refused as an overlong form.
            const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            valid = c >= least && c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff) && !(c >= 0x80 && c <= 0x9f);
        }
        name += valid ? wanted.substr(i, length) : "?";
        i += valid ? length : 1;
        ++characters;
    }
    // Bad bytes become question marks rather than vanish, so the result is empty only when the
    // wanted name was empty.
    return name.empty() ? "player" : name;
}

// Parsing with exceptions turned off makes a malformed body a discarded value, returned here as
// nothing. Callers can then treat it like any other unreadable answer.
std::optional<json> JsonOf(const std::string& body) {
    json doc = json::parse(body, nullptr, false);
    return doc.is_discarded() ? std::nullopt : std::optional<json>(std::move(doc));
}

bool IsInt64(const json& value) {
    return value.is_number_integer();
}

// {"score": int64, "rank": n}, or {"best": ..., "rank": ...} for a report's answer
std::optional<ScoreRecord> RecordOf(const std::string& body, const char* scoreKey) {
    const std::optional<json> doc = JsonOf(body);
    // The object test must come first, because value() throws on anything that is not an object. A
    // missing key yields null, which fails the integer test just as a wrong type does.
    if (!doc || !doc->is_object() || !IsInt64(doc->value(scoreKey, json())) ||
        !IsInt64(doc->value("rank", json()))) {
        return std::nullopt;
    }
    ScoreRecord record{(*doc)[scoreKey].get<std::int64_t>(), (*doc)["rank"].get<std::int64_t>(), {}};
    // Ranks count from 1, so {"score": 500, "rank": 0} is unreadable. The record's player is left
    // empty here; OwnRecord fills it in.
    return record.rank >= 1 ? std::optional<ScoreRecord>(record) : std::nullopt;
}

// All or nothing: one bad row refuses the whole list, so no leaderboard is shown with gaps. An
// empty array is a good answer and gives an empty vector, which callers must keep apart from no
// value.
std::optional<std::vector<LeaderboardRow>> RowsOf(const std::string& body) {
    const std::optional<json> doc = JsonOf(body);
    if (!doc || !doc->is_array() || doc->size() > 100) {
        return std::nullopt;
    }
    std::vector<LeaderboardRow> rows;
    for (const json& entry : *doc) {
        // These tests also guard the reads below: operator[] on a const JSON object requires the
        // key to exist.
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
    const json& player = (*doc)["player"];
    const std::string token = (*doc)["token"].get<std::string>();
    if ((!player.is_number_integer() && !player.is_string()) || !AccountFile::IsSoundToken(token)) {
        return std::nullopt;
    }
    // dump() keeps the id in its JSON form, so the number 7 is stored as 7 and the string "7" with
    // its quotes, and the two stay distinct.
    return ServiceAccount{player.dump(), name, token};
}

std::string Seconds(std::chrono::milliseconds timeout) {
    const double seconds = static_cast<double>(timeout.count()) / 1000.0;
    // %g drops trailing zeros: 2000 ms reads "2" and 1500 ms reads "1.5".
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}
} // namespace

// The detached thread holds its own reference, so the worker lives until Run() returns even if the
// caller has let go. There is no thread to join, which is why Stop() waits for `ended` instead.
std::shared_ptr<LeaderboardWorker> LeaderboardWorker::Start(HttpLeaderboardOptions options) {
    std::shared_ptr<LeaderboardWorker> worker(new LeaderboardWorker(std::move(options)));
    std::thread([worker] { worker->Run(); }).detach();
    return worker;
}

// The parameter has been moved from after the first initialiser, so the rest read the member
// `options`. Members are initialised in order of declaration, so `options` must stay declared
// before the others.
LeaderboardWorker::LeaderboardWorker(HttpLeaderboardOptions o)
    : options(std::move(o)), service(options.url.Text()),
      connection(options.url, options.caFile, options.timeout), accounts(options.dataDirectory),
      outbox(options.dataDirectory) {}

LeaderboardWorker::~LeaderboardWorker() = default;

void LeaderboardWorker::SignIn() {
    {
        const std::lock_guard lock(mutex);
        started = true;
        // Makes the sign-in due at once, even during the wait after a failure. The length of the
        // backoff is not reset, so another failure goes on doubling from where it was.
        nextSignIn = Clock::now();
    }
    wake.notify_all();
}

void LeaderboardWorker::LookUp(std::uint64_t request, const std::string& board) {
    {
        const std::lock_guard lock(mutex);
        // With sixteen entries waiting, the next look-up pushes out the one at the front, and its
        // id is posted as Dropped so that its fate is known.
        if (requests.size() >= kMostQueued) {
            answers.push_back({Answer::Kind::Dropped, requests.front().id, {}, {}, {}, {}});
            requests.pop_front();
        }
        requests.push_back({false, request, board});
    }
    wake.notify_all();
}

void LeaderboardWorker::Report(const std::string& board, std::int64_t score) {
    {
        const std::lock_guard lock(mutex);
        // Only queues the score; Run() writes it to the outbox on the worker's thread, so the
        // caller does not wait for the disk.
        reports.push_back({board, score});
    }
    wake.notify_all();
}

void LeaderboardWorker::FetchScreen(const std::string& board) {
    {
        const std::lock_guard lock(mutex);
        // one fresh screen is all the game can show
        std::erase_if(requests, [](const Request& r) { return r.screen; });
        requests.push_back({true, 0, board});
    }
    wake.notify_all();
}

std::vector<LeaderboardWorker::Answer> LeaderboardWorker::TakeAnswers() {
    const std::lock_guard lock(mutex);
    return std::exchange(answers, {});
}

bool LeaderboardWorker::Stop(Clock::time_point deadline) {
    std::unique_lock lock(mutex);
    stopping = true;
    wake.notify_all();
    // Waiting releases the mutex, which Run() needs in order to finish. A false result means only
    // that the deadline passed: the worker carries on and its thread keeps it alive.
    return endedChanged.wait_until(lock, deadline, [this] { return ended; });
}

// Takes the mutex itself, so callers must not hold it. Run() unlocks before it calls anything that
// ends up here or in Tell().
void LeaderboardWorker::Post(Answer answer) {
    const std::lock_guard lock(mutex);
    answers.push_back(std::move(answer));
}

void LeaderboardWorker::Tell(const std::string& kind, const std::string& text) {
    const std::lock_guard lock(mutex);
    // The kind, not the text, decides whether a line is new. Two different unreadable replies
    // share the kind "answer", so only the first is logged during the worker's life.
    if (told.insert(kind).second) {
        Answer line;
        line.line = "pullstar: leaderboard: " + service + ": " + text;
        answers.push_back(std::move(line));
    }
}

void LeaderboardWorker::TellFailure(const ServiceReply& reply, const std::string& what) {
    using Outcome = ServiceReply::Outcome;
    switch (reply.outcome) {
    case Outcome::Answered:
        // Statuses from 500 up share one kind, so a 503 followed by a 500 gives a single line.
        // What no branch names, such as a 404 for the leaderboard, ends in the last one.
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

std::string LeaderboardWorker::BoardPath(const std::string& board) {
    return "/v1/boards/" + board;
}

// The mutex is held except around disk and network work. Each pass does one thing and starts over,
// because the main thread may have changed the queues or asked for a stop meanwhile. The order of
// the tests is the order of priority, and every wait leads back to the top, so a spurious wake-up
// does no harm.
void LeaderboardWorker::Run() {
    std::unique_lock lock(mutex);
    while (true) {
        // a report is kept on disk before anything else, even on the way out
        if (!reports.empty()) {
            // Takes the whole batch in one go, so the main thread can add reports while these are
            // written. Any that arrive are found on the next pass, before `stopping` is looked at.
            const std::vector<UnsentScore> taken = std::exchange(reports, {});
            lock.unlock();
            for (const UnsentScore& score : taken) {
                Keep(score);
            }
            lock.lock();
            unsentWaiting = true;
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (stopping) {
            // a score reported just before quitting gets one try, unless the service is failing
            if (signedIn && unsentWaiting && !sentAtStop && now >= nextSend) {
                // Set before the try, so a failure on the way out cannot lead to a second one.
                sentAtStop = true;
                lock.unlock();
                SendUnsent();
                lock.lock();
                continue;
            }
            break;
        }
        if (started && !signedIn) {
            if (now >= nextSignIn) {
                lock.unlock();
                TrySignIn();
                lock.lock();
                continue;
            }
            // A notification ends this wait early too, so a score reported while the service is
            // down still reaches the outbox promptly.
            wake.wait_until(lock, nextSignIn);
            continue;
        }
        // reports go before the look-ups asked after them, whose answers must hold them
        if (signedIn && unsentWaiting && now >= nextSend) {
            lock.unlock();
            SendUnsent();
            lock.lock();
            continue;
        }
        if (signedIn && !requests.empty()) {
            // A copy, since pop_front destroys the queued entry and the request is served without
            // the lock.
            const Request request = requests.front();
            requests.pop_front();
            lock.unlock();
            Serve(request);
            lock.lock();
            continue;
        }
        // Reached only while a failed send is waiting for its time and no request is queued;
        // look-ups are served during that wait.
        if (signedIn && unsentWaiting) {
            wake.wait_until(lock, nextSend);
            continue;
        }
        wake.wait(lock);
    }
    // look-ups that were never served are answered with nothing, as they would have been
    for (const Request& request : requests) {
        if (!request.screen) {
            answers.push_back({Answer::Kind::Dropped, request.id, {}, {}, {}, {}});
        }
    }
    requests.clear();
    // Set under the lock, after the last answers are in place, so a caller whose Stop() returned
    // true can still collect them with TakeAnswers().
    ended = true;
    endedChanged.notify_all();
}

void LeaderboardWorker::TrySignIn() {
    std::string problem;
    // An account found earlier is kept across failed tries and signed-out spells, so the file is
    // read again only while there is none.
    if (!account) {
        account = accounts.Find(service, problem);
        if (!problem.empty()) {
            Tell("account file", problem);
        }
    }
    bool signedInNow = false;
    if (!account) {
        account = Register();
        signedInNow = account.has_value();
    } else {
        // a known token: the service must still know it
        const ServiceReply reply =
            connection.Exchange("GET", BoardPath(options.shownBoard) + "/scores/me", {}, account->token);
        const bool answered = reply.outcome == ServiceReply::Outcome::Answered;
        // A 404 is a success here: the service accepted the token, and the player merely has no
        // score on this board yet.
        signedInNow = answered && (reply.status == 200 || reply.status == 404);
        // Registering anew after a 401 is allowed once per worker. Without the flag, a service
        // that refused every token would be given a new player at each try.
        if (answered && reply.status == 401 && !reRegistered) {
            Forgotten();
            account = Register();
            signedInNow = account.has_value();
        } else if (!signedInNow) {
            TellFailure(reply, "the sign-in");
        }
    }
    const std::lock_guard lock(mutex);
    if (!signedInNow) {
        // With the default options the waits are 1, 2, 4, 8, 16 and then 30 seconds, since 32 is
        // cut to the longest. Success sets the backoff to 0, which stands for "no failure yet".
        signInBackoff =
            signInBackoff == 0.0 ? options.firstRetry : std::min(signInBackoff * 2, options.longestRetry);
        nextSignIn = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(signInBackoff));
        return;
    }
    signInBackoff = 0.0;
    signedIn = true;
    // Clears a wait left from before, so unsent scores go out right after the sign-in.
    nextSend = Clock::now();
    unsentWaiting = true; // whatever an earlier run left
    Answer signedInAnswer;
    signedInAnswer.kind = Answer::Kind::SignedIn;
    // Only the name matters in this answer; the two zeros are neither a score nor a rank.
    signedInAnswer.record = ScoreRecord{0, 0, account->name};
    answers.push_back(std::move(signedInAnswer));
    // the leaderboard screen opens on fresh rows
    requests.push_back({true, 0, options.shownBoard});
}

std::optional<ServiceAccount> LeaderboardWorker::Register() {
    // Besides suiting the service, the cleaned name is needed by dump() below, which throws on
    // invalid UTF-8. The account keeps this name, not the one in the options.
    const std::string name = RegisteredName(options.player);
    const ServiceReply reply = connection.Exchange("POST", "/v1/players", json{{"name", name}}.dump());
    if (reply.outcome != ServiceReply::Outcome::Answered || reply.status != 201) {
        TellFailure(reply, "the registration");
        return std::nullopt;
    }
    std::optional<ServiceAccount> registered = AccountOf(reply.body, name);
    if (!registered) {
        Tell("answer", "the service answered the registration with something this game cannot read");
        return std::nullopt;
    }
    std::string problem;
    // Failing to save does not fail the sign-in: the account is still returned and used from
    // memory.
    if (!accounts.Store(service, *registered, problem)) {
        Tell("account file", problem + "; the account lasts for this run only");
    }
    return registered;
}

void LeaderboardWorker::Forgotten() {
    reRegistered = true;
    std::string problem;
    // The file entry has to go as well as the one in memory, or the next look in the file would
    // bring the dead token back.
    if (!accounts.Forget(service, problem) && !problem.empty()) {
        Tell("account file", problem);
    }
    Tell("forgotten", "the service no longer knows this player; registering again");
    account.reset();
}

void LeaderboardWorker::Serve(const Request& request) {
    // Checked before a path is built from the name. A refused look-up is answered as Dropped; a
    // refused screen leaves only the log line.
    if (!IsBoardName(request.board)) {
        Tell("board", "\"" + request.board + "\" cannot be a board's name");
        if (!request.screen) {
            Post({Answer::Kind::Dropped, request.id, {}, {}, {}, {}});
        }
        return;
    }
    request.screen ? ServeScreen(request) : ServeLookUp(request);
}

// There are three outcomes: a record, nothing with `noScore` set for a 404, and nothing with
// `noScore` false for a failure. Callers must test both. It needs `account`, which is set whenever
// `signedIn` is.
std::optional<ScoreRecord> LeaderboardWorker::OwnRecord(const std::string& board, bool& noScore) {
    noScore = false;
    const ServiceReply reply =
        connection.Exchange("GET", BoardPath(board) + "/scores/me", {}, account->token);
    if (reply.outcome == ServiceReply::Outcome::Answered && reply.status == 404) {
        noScore = true;
        return std::nullopt;
    }
    if (reply.outcome == ServiceReply::Outcome::Answered && reply.status == 200) {
        if (std::optional<ScoreRecord> record = RecordOf(reply.body, "score")) {
            record->player = account->name;
            return record;
        }
        Tell("answer", "the service answered a score look-up with something this game cannot read");
        return std::nullopt;
    }
    TellFailure(reply, "a score look-up");
    if (reply.outcome == ServiceReply::Outcome::Answered && reply.status == 401) {
        const std::lock_guard lock(mutex);
        // Sends Run() back to its sign-in branch. The account is kept, so TrySignIn() tests the
        // token once more before giving it up. Queued requests stay and are served after the
        // sign-in.
        signedIn = false; // signs in again, registering anew if the token is gone for good
        nextSignIn = Clock::now();
    }
    return std::nullopt;
}

void LeaderboardWorker::ServeLookUp(const Request& request) {
    bool noScore = false;
    const std::optional<ScoreRecord> record = OwnRecord(request.board, noScore);
    Answer answer;
    // A Score without a record tells the game there is no score yet, while Dropped means the
    // look-up failed. It is not queued again.
    answer.kind = record || noScore ? Answer::Kind::Score : Answer::Kind::Dropped;
    answer.request = request.id;
    answer.board = request.board;
    answer.record = record;
    Post(std::move(answer));
}

void LeaderboardWorker::ServeScreen(const Request& request) {
    const ServiceReply reply =
        connection.Exchange("GET", BoardPath(request.board) + "/top?limit=" + std::to_string(kTopRows));
    if (reply.outcome != ServiceReply::Outcome::Answered || reply.status != 200) {
        TellFailure(reply, "the leaderboard");
        return;
    }
    std::optional<std::vector<LeaderboardRow>> rows = RowsOf(reply.body);
    if (!rows) {
        Tell("answer", "the service answered the leaderboard with something this game cannot read");
        return;
    }
    bool noScore = false;
    const std::optional<ScoreRecord> own = OwnRecord(request.board, noScore);
    // Rows alone are not posted: without knowing the player's own place, the screen would look as
    // if they had no score. Only a 404 leaves `user` empty.
    if (!own && !noScore) {
        return;
    }
    Answer answer;
    answer.kind = Answer::Kind::Screen;
    answer.board = request.board;
    answer.screen.title = request.board;
    answer.screen.top = std::move(*rows);
    if (answer.screen.top.size() > kTopRows) {
        answer.screen.top.resize(kTopRows);
    }
    if (own) {
        answer.screen.user = LeaderboardRow{own->rank, own->player, own->value};
    }
    Post(std::move(answer));
}

void LeaderboardWorker::Keep(const UnsentScore& score) {
    // Keeps the best score for each board: after 500, a report of 300 leaves 500. Memory is
    // updated before the file, so a failed write loses nothing during this run. Only the worker's
    // thread touches this map, so it needs no lock.
    std::int64_t& best = unsentInMemory.try_emplace(score.board, score.score).first->second;
    best = std::max(best, score.score);
    std::string problem;
    if (!outbox.Add(service, score, problem)) {
        Tell("outbox file", problem + "; unsent scores are kept for this run only");
    } else if (!problem.empty()) {
        Tell("outbox file", problem);
    }
}

void LeaderboardWorker::SendUnsent() {
    std::string problem;
    std::vector<UnsentScore> unsent = outbox.Unsent(service, problem);
    if (!problem.empty()) {
        Tell("outbox file", problem);
    }
    // Merges what the file could not take. With 300 in the file and 500 in memory for the same
    // board, one report of 500 is sent.
    for (const auto& kept : unsentInMemory) {
        const std::string& board = kept.first;
        const auto same = std::find_if(unsent.begin(), unsent.end(),
                                       [&](const UnsentScore& u) { return u.board == board; });
        if (same == unsent.end()) {
            unsent.push_back({board, kept.second});
        } else {
            same->score = std::max(same->score, kept.second);
        }
    }
    std::optional<double> wait;
    for (const UnsentScore& score : unsent) {
        if (!IsBoardName(score.board)) {
            Tell("board", "\"" + score.board + "\" cannot be a board's name; its score is not sent");
            // Skipped without being removed, so the entry stays in the outbox while the pass goes
            // on to the next board.
            continue;
        }
        const ServiceReply reply = connection.Exchange("POST", BoardPath(score.board) + "/scores",
                                                       json{{"score", score.score}}.dump(), account->token);
        const bool answered = reply.outcome == ServiceReply::Outcome::Answered;
        // The same score would be refused again, so these statuses fall through to the removal
        // below instead of holding up the scores behind them.
        const bool refusedForGood =
            answered && (reply.status == 400 || reply.status == 413 || reply.status == 422);
        if (answered && reply.status == 200) {
            // A 200 means the score was delivered even if the body is unreadable, so it is only
            // logged and the score is still removed.
            if (!RecordOf(reply.body, "best")) {
                Tell("answer", "the service answered a report with something this game cannot read");
            }
        } else if (refusedForGood) {
            Tell("refused", "the service refuses the score " + std::to_string(score.score) + " on " +
                                score.board + " (status " + std::to_string(reply.status) +
                                "); it is not sent again");
        } else {
            TellFailure(reply, "a report");
            if (answered && reply.status == 401) {
                const std::lock_guard lock(mutex);
                signedIn = false;
                nextSignIn = Clock::now();
                // `unsentWaiting` stays true, so a new pass starts after the next sign-in. What
                // this pass delivered is already out of the outbox.
                return;
            }
            // A Retry-After is kept within the two limits: by default 120 becomes 30 and 0 becomes
            // 1. Other failures double the previous wait.
            wait = answered && reply.status == 429 && reply.retryAfter
                       ? std::clamp(*reply.retryAfter, options.firstRetry, options.longestRetry)
                       : (sendBackoff == 0.0 ? options.firstRetry
                                             : std::min(sendBackoff * 2, options.longestRetry));
            // One failure ends the pass; this score and those after it stay in the outbox for the
            // next.
            break;
        }
        if (const auto kept = unsentInMemory.find(score.board);
            kept != unsentInMemory.end() && kept->second <= score.score) {
            unsentInMemory.erase(kept);
        }
        if (!outbox.Remove(service, score, problem)) {
            Tell("outbox file", problem);
        }
    }
    const std::lock_guard lock(mutex);
    if (wait) {
        // A wait the service asked for also becomes the base for doubling: after a Retry-After of
        // 5, a 503 gives 10 seconds.
        sendBackoff = *wait;
        nextSend =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*wait));
        return;
    }
    sendBackoff = 0.0;
    // reports that came in meanwhile set it again
    unsentWaiting = !reports.empty();
}

std::optional<std::vector<LeaderboardRow>>
LeaderboardWorker::TopTen(const HttpLeaderboardOptions& options, const std::string& board,
                          const std::function<void(const std::string&)>& log) {
    // Uses a connection of its own and blocks the calling thread; no worker is started and no
    // player is signed in.
    ServiceConnection connection(options.url, options.caFile, options.timeout);
    const ServiceReply reply =
        connection.Exchange("GET", "/v1/boards/" + board + "/top?limit=" + std::to_string(kTopRows));
    const std::string prefix = "pullstar: leaderboard: " + options.url.Text() + ": ";
    if (reply.outcome != ServiceReply::Outcome::Answered) {
        log(prefix + (reply.outcome == ServiceReply::Outcome::CertificateRefused
                          ? "the service's certificate is refused: " + reply.detail + "; nothing was sent"
                      : reply.outcome == ServiceReply::Outcome::TimedOut
                          ? "no answer within " + Seconds(options.timeout) + " s"
                          : "cannot be reached"));
        return std::nullopt;
    }
    // A status other than 200 and an unreadable body end in the same log line, which shows the
    // status. An empty board is a success with no rows.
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
