// tests/support/FakeLeaderboardService.cpp
#include "support/FakeLeaderboardService.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

using json = nlohmann::json;

// Serves the leaderboard protocol from maps in memory on a background thread. The constructor
// binds the port, starts the thread and returns only once the server is running, so a test can
// connect at once. Handle records each request, offers it to the current fault, and otherwise
// answers from the maps. One mutex guards the log, the fault and the maps, since the server's
// threads and the test's thread both use them.
FakeLeaderboardService::FakeLeaderboardService(int wanted, const std::string& certificate,
                                               const std::string& key)
    : secure(!certificate.empty()) {
    if (secure) {
        server = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
    } else {
        server = std::make_unique<httplib::Server>();
    }
    // An SSLServer built from an unusable certificate or key reports it only here, so this check
    // has to come before binding.
    if (!server->is_valid()) {
        throw std::runtime_error("the fake service cannot use its certificate");
    }
    server->set_keep_alive_max_count(1000);
    server->set_keep_alive_timeout(1); // a stop waits for the connections kept open
    server->set_read_timeout(1, 0);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    };
    server->Get(".*", handler);
    server->Post(".*", handler);
    if (wanted == 0) {
        port = server->bind_to_any_port("127.0.0.1");
    } else {
        // bind_to_port gives only success or failure, so the result is turned into a port number
        // or -1, the value bind_to_any_port also gives on failure. One test then covers both ways.
        port = server->bind_to_port("127.0.0.1", wanted) ? wanted : -1;
    }
    if (port <= 0) {
        throw std::runtime_error("the fake service cannot listen on 127.0.0.1:" + std::to_string(wanted));
    }
    thread = std::thread([this] { server->listen_after_bind(); });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!server->is_running()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            // The destructor does not run for an object whose constructor throws, and destroying a
            // joinable std::thread ends the process, so the thread is joined before the throw.
            Stop();
            throw std::runtime_error("the fake service did not start serving within 60 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakeLeaderboardService::~FakeLeaderboardService() {
    Stop();
}

std::string FakeLeaderboardService::Url() const {
    return (secure ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port);
}

void FakeLeaderboardService::Stop() {
    // After the join the thread is no longer joinable, so a second call, such as the destructor's
    // after a test has stopped the service itself, does nothing.
    if (thread.joinable()) {
        server->stop();
        thread.join();
    }
}

void FakeLeaderboardService::SetFault(Fault f) {
    const std::lock_guard lock(mutex);
    // Handle works on its own copy of the fault, so a request that has already taken its copy
    // finishes with the old one.
    fault = std::move(f);
}

std::vector<FakeLeaderboardService::Seen> FakeLeaderboardService::Requests() const {
    const std::lock_guard lock(mutex);
    return seen;
}

int FakeLeaderboardService::CountOf(const std::string& method, const std::string& pathStart) const {
    const std::lock_guard lock(mutex);
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const Seen& s) {
        // Matches by prefix: a count for "/v1/boards/HighScore/scores" with GET includes requests
        // for "/v1/boards/HighScore/scores/me".
        return s.method == method && s.path.rfind(pathStart, 0) == 0;
    }));
}

std::map<std::string, std::int64_t> FakeLeaderboardService::Bests(const std::string& board) const {
    const std::lock_guard lock(mutex);
    std::map<std::string, std::int64_t> bests;
    if (const auto found = boards.find(board); found != boards.end()) {
        for (const auto& [id, best] : found->second) {
            // Ids are visited in ascending order, so when two players share a name the one
            // registered later supplies the score. The lookup by id cannot miss, because names are
            // never erased, not even by ForgetPlayers.
            bests[names.at(id)] = best.score;
        }
    }
    return bests;
}

void FakeLeaderboardService::AddPlayer(const std::string& name, std::int64_t score) {
    const std::lock_guard lock(mutex);
    const std::int64_t id = nextId++;
    names[id] = name;
    byToken["seeded-" + std::to_string(id)] = {id, name};
    // Seeding takes its order number from the same counter as posted scores, so of two equal
    // seeded scores the one added first ranks higher.
    boards["HighScore"][id] = {score, nextOrder++};
}

void FakeLeaderboardService::ForgetPlayers() {
    const std::lock_guard lock(mutex);
    // Ids and names stay, so a new player never gets an old id, while a token handed out earlier
    // now meets a 401.
    byToken.clear();
    boards.clear();
}

void FakeLeaderboardService::Handle(const httplib::Request& request, httplib::Response& response) {
    Fault current;
    {
        const std::lock_guard lock(mutex);
        std::string target = request.path;
        if (!request.params.empty()) {
            target += "?";
            for (const auto& [k, v] : request.params) {
                target += k + "=" + v;
            }
        }
        // Logged before the fault runs, so a request the fault answers or spoils is still seen by
        // the test.
        seen.push_back({request.method, target, request.get_header_value("Authorization"), request.body});
        current = fault;
    }
    // Called without the mutex held: a fault may wait for a long time, or call Requests or
    // SetFault, which would deadlock on this non-recursive mutex.
    if (current && current(request, response)) {
        return;
    }
    const std::lock_guard lock(mutex);
    const auto answer = [&](int status, const json& body) {
        response.status = status;
        response.set_content(body.dump(), "application/json");
    };
    const std::string bearer = request.get_header_value("Authorization");
    // The token starts after the seven characters of "Bearer ". A missing header, another scheme
    // and an unknown token all end up as end(), which matters only to the routes below the 401
    // check.
    const auto player = bearer.rfind("Bearer ", 0) == 0 ? byToken.find(bearer.substr(7)) : byToken.end();
    // The rank is one plus the number of players ahead, where an equal score is ahead if it was
    // reached earlier. With 500 (order 1), 700 (order 2) and 500 (order 3), the last player has
    // rank 3. The player must already have a score on the board, as at() throws otherwise; both
    // callers see to that first.
    const auto rankOf = [&](const std::string& board, std::int64_t id) {
        const auto& scores = boards[board];
        const Best& mine = scores.at(id);
        std::int64_t rank = 1;
        for (const auto& [other, best] : scores) {
            if (other != id &&
                (best.score > mine.score || (best.score == mine.score && best.order < mine.order))) {
                ++rank;
            }
        }
        return rank;
    };
    // "/v1/boards/BOARD/REST": the board and the rest, or nothing
    std::string board;
    std::string rest;
    const std::string prefix = "/v1/boards/";
    if (request.path.rfind(prefix, 0) == 0) {
        const std::string tail = request.path.substr(prefix.size());
        const std::size_t slash = tail.find('/');
        // "/v1/boards/HighScore/scores/me" splits into "HighScore" and "scores/me". Without a
        // second slash the whole tail is the board and the rest is empty.
        board = tail.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : tail.substr(slash + 1);
        const bool named =
            !board.empty() && board.size() <= 32 && std::all_of(board.begin(), board.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            });
        if (!named) {
            // An empty board matches none of the board routes, so a bad name falls through to the
            // 401 or the final 404.
            board.clear();
        }
    }
    if (request.method == "POST" && request.path == "/v1/players") {
        // With exceptions turned off, malformed JSON becomes a discarded value that is not an
        // object, so it gets the same 400 as a missing or non-string name.
        const json body = json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.value("name", json()).is_string()) {
            return answer(400, {{"error", "name"}});
        }
        const std::int64_t id = nextId++;
        const std::string token = "token-" + std::to_string(id) + "-secret";
        names[id] = body["name"].get<std::string>();
        byToken[token] = {id, names[id]};
        return answer(201, {{"player", id}, {"token", token}});
    }
    if (request.method == "GET" && request.path == "/healthz") {
        return answer(200, {{"ok", true}});
    }
    if (request.method == "GET" && !board.empty() && rest == "top") {
        // The map is ordered by player id, so the rows are copied out to be sorted. The sort
        // follows the same rule as rankOf, which keeps the ranks here equal to those given to a
        // single player.
        std::vector<std::pair<std::int64_t, Best>> rows(boards[board].begin(), boards[board].end());
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.second.score != b.second.score ? a.second.score > b.second.score
                                                    : a.second.order < b.second.order;
        });
        json list = json::array();
        for (std::size_t i = 0; i < rows.size() && i < 10; ++i) {
            list.push_back(
                {{"rank", i + 1}, {"name", names[rows[i].first]}, {"score", rows[i].second.score}});
        }
        return answer(200, list);
    }
    // Everything below needs a known player, so an unknown path without a valid token gets 401
    // rather than 404.
    if (player == byToken.end()) {
        return answer(401, {{"error", "token"}});
    }
    const std::int64_t id = player->second.id;
    if (request.method == "GET" && !board.empty() && rest == "scores/me") {
        if (!boards[board].contains(id)) {
            return answer(404, {{"error", "no score"}});
        }
        return answer(200, {{"score", boards[board][id].score}, {"rank", rankOf(board, id)}});
    }
    if (request.method == "POST" && !board.empty() && rest == "scores") {
        const json body = json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.value("score", json()).is_number_integer()) {
            return answer(400, {{"error", "score"}});
        }
        const std::int64_t score = body["score"].get<std::int64_t>();
        auto& scores = boards[board];
        // Only a strictly higher score replaces the best. After 700, posting 650 or 700 again
        // leaves both score and order alone, so a player keeps the place in a tie, and the answer
        // still says 700.
        if (!scores.contains(id) || scores[id].score < score) {
            scores[id] = {score, nextOrder++};
        }
        return answer(200, {{"best", scores[id].score}, {"rank", rankOf(board, id)}});
    }
    answer(404, {{"error", "no such path"}});
}
