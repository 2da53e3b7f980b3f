/*
 * Serves the leaderboard over HTTP or HTTPS. The constructor prepares the server and its routes;
 * Bind must succeed before Serve, which handles requests on worker threads until Stop. ApplyCors
 * sees a request before its route does. The handlers then check what they need of token, board and
 * body, and a helper that finds a fault has already written the refusal, so the handler just
 * returns. What passes goes through ConnectionPool::Run to ScoreStore, and DatabaseUnavailable
 * becomes a 503. Handlers run at the same time and share the pool, the limiter and the CORS
 * policy.
 */
#include "server/LeaderboardService.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

#include "server/ConnectionPool.h"
#include "server/InputRules.h"
#include "server/ScoreStore.h"
#include "server/ServiceLog.h"
#include "server/Token.h"

using nlohmann::json;

namespace {

// cpp-httplib listens with a backlog of 5, which drops the connections of a burst of clients
// arriving together; listening again on the bound socket widens the queue.
template <class Base> class WideBacklogServer : public Base {
public:
    using Base::Base;
    // Needs a socket that is already bound. The socket is a protected member of the base, which is
    // why this is a subclass.
    void WidenBacklog() { ::listen(this->svr_sock_, SOMAXCONN); }
};

using PlainServer = WideBacklogServer<httplib::Server>;
using TlsServer = WideBacklogServer<httplib::SSLServer>;

// dump throws on a string that is not valid UTF-8, which from a handler would end as a 500.
void Answer(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

// Every refusal is a status and a one-line reason.
void Refuse(httplib::Response& response, int status, const std::string& reason) {
    Answer(response, status, json{{"error", reason}});
}

// HTTP requires a 401 to name the scheme the client should use.
void RefuseToken(httplib::Response& response, const std::string& reason) {
    response.set_header("WWW-Authenticate", "Bearer");
    Refuse(response, 401, reason);
}

void Unavailable(httplib::Response& response) {
    response.set_header("Retry-After", "1");
    Refuse(response, 503, "the database is unavailable");
}

// Repeats the limits of InputRules::IsBoardName in words, so the two must change together.
const std::string boardRule = "board names are 1 to 32 of A-Z, a-z, 0-9 and _";

// The token's hash, or nothing with the 401 already answered.
std::optional<std::string> AuthenticatedHash(const httplib::Request& request, httplib::Response& response) {
    if (!request.has_header("Authorization")) {
        RefuseToken(response, "missing bearer token");
        return std::nullopt;
    }
    const std::string header = request.get_header_value("Authorization");
    const auto token = Token::FromAuthorization(header);
    // A header without a usable token and a token that cannot be hashed get the same refusal.
    // Whether the token belongs to a player is found out later, by the store.
    const auto hash = token ? Token::HashOf(*token) : std::nullopt;
    if (!hash)
        RefuseToken(response, "malformed bearer token");
    return hash;
}

// The body, held to 4 KiB however it comes: cpp-httplib holds only a Content-Length to its limit,
// and would read a chunked body, or inflate a compressed one, whole. What is past the limit is read
// and dropped, so the connection stays in step with the requests that follow on it. Nothing, with
// the refusal answered, when it is too long or compressed.
std::optional<std::string> ReadBody(const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader& reader) {
    std::string body;
    bool tooLong = false;
    const bool complete = reader([&](const char* data, size_t length) {
        // Once set it stays set: after 4000 bytes, a piece of 200 passes 4096 and is dropped, and
        // a following piece of 50 must not be appended after the gap.
        tooLong = tooLong || body.size() + length > InputRules::maxBodyBytes;
        if (!tooLong)
            body.append(data, length);
        // Returning false would stop the reading and leave the rest of the body on the connection.
        return true;
    });
    const std::string encoding = request.get_header_value("Content-Encoding");
    // cpp-httplib sets 413 itself when Content-Length is over its limit; that failed read belongs
    // to the next branch, not to this 400.
    if (!complete && response.status != 413)
        Refuse(response, 400, "the body could not be read");
    else if (tooLong || !complete)
        Refuse(response, 413, "the body is over 4096 bytes");
    else if (!encoding.empty() && encoding != "identity")
        Refuse(response, 415, "Content-Encoding is not accepted");
    else
        return body;
    return std::nullopt;
}

// The body as a JSON object, or nothing with the 400 already answered.
std::optional<json> JsonBody(const httplib::Request& request, const std::string& text,
                             httplib::Response& response) {
    // A missing header reads as an empty string, which is refused here as well.
    if (!InputRules::IsJsonContentType(request.get_header_value("Content-Type"))) {
        Refuse(response, 400, "Content-Type must be application/json");
        return std::nullopt;
    }
    try {
        json body = json::parse(text);
        // Valid JSON such as [1] gets this far, but the handlers look up members by key.
        if (!body.is_object()) {
            Refuse(response, 400, "the body must be a JSON object");
            return std::nullopt;
        }
        return body;
    } catch (const json::parse_error& error) {
        Refuse(response, 400, "the body is not valid JSON (at byte " + std::to_string(error.byte) + ")");
        return std::nullopt;
    }
}

std::optional<int64_t> ScoreOf(const json& body) {
    const auto found = body.find("score");
    if (found == body.end())
        return std::nullopt;
    // The library stores non-negative integers as unsigned, and is_number_integer is true for
    // those too, so this case has to come first. Otherwise 9223372036854775808, one past the int64
    // maximum, would turn negative in the conversion.
    if (found->is_number_unsigned()) {
        const auto value = found->get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return static_cast<int64_t>(value);
    }
    // Negative integers arrive here. 10.5 and 10.0 are both floating point to the parser and are
    // refused, as is an integer too large for 64 bits.
    if (found->is_number_integer())
        return found->get<int64_t>();
    return std::nullopt;
}

} // namespace

LeaderboardService::LeaderboardService(const ServiceOptions& options, ConnectionPool& pool)
    : options(options), pool(pool), cors(options.allowedOrigins) {
    // A certificate or key that fails to load does not throw; it leaves the server invalid, which
    // Bind reports.
    if (options.UsesTls())
        server = std::make_unique<TlsServer>(options.tlsCertificate.c_str(), options.tlsKey.c_str());
    else
        server = std::make_unique<PlainServer>();
    const size_t threads = static_cast<size_t>(options.threads);
    // The lambda runs when listening starts, after this constructor has returned, so it holds its
    // own copy of the count. The server takes ownership of the queue.
    server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Small answers leave at once instead of waiting to be joined with more data.
    server->set_tcp_nodelay(true);
    // cpp-httplib's own choice, SO_REUSEPORT, lets a second service bind the port this one holds
    // and take half its connections, to whatever database it was given; SO_REUSEADDR alone still
    // allows a restart on the port while old connections linger, and refuses a second listener.
    server->set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->set_keep_alive_max_count(10000);
    // An open connection occupies a worker thread, so this limit, in seconds, bounds how long a
    // silent client can hold one.
    server->set_keep_alive_timeout(5);
    server->set_read_timeout(5);
    server->set_write_timeout(5);
    // The same constant as in ReadBody, so both checks refuse at the same size.
    server->set_payload_max_length(InputRules::maxBodyBytes);
    Routes();
}

LeaderboardService::~LeaderboardService() = default;

// Returns the port in use, or -1 after logging the reason.
int LeaderboardService::Bind() {
    if (!server->is_valid()) {
        ServiceLog::Line("cannot load the TLS certificate " + options.tlsCertificate + " and key " +
                         options.tlsKey);
        return -1;
    }
    int port = options.port;
    // With port 0 the system picks a free one, so the caller must use the returned number and not
    // options.port.
    if (port == 0)
        port = server->bind_to_any_port(options.host);
    else if (!server->bind_to_port(options.host, port))
        port = -1;
    if (port < 0) {
        ServiceLog::Line("cannot listen on " + options.Url(options.port) + ": " + std::strerror(errno));
        return -1;
    }
    // The cast must follow the same condition as the constructor, since it is unchecked and the
    // wrong type would be undefined behaviour. It comes after binding because listen needs a bound
    // socket.
    if (options.UsesTls())
        static_cast<TlsServer&>(*server).WidenBacklog();
    else
        static_cast<PlainServer&>(*server).WidenBacklog();
    return port;
}

// Blocks until Stop is called from elsewhere, and relies on Bind having succeeded.
void LeaderboardService::Serve() {
    server->listen_after_bind();
}

void LeaderboardService::Stop() {
    server->stop();
}

void LeaderboardService::Routes() {
    // Runs ahead of route matching, so the CORS headers are on refusals and unknown paths too, and
    // a page can read the reason.
    server->set_pre_routing_handler(
        [this](const Request& request, Response& response) { return ApplyCors(request, response); });
    // Taking a ContentReader keeps cpp-httplib from reading the body beforehand. ReadBody then
    // goes first, so the body is consumed even if the handler refuses the request for another
    // reason.
    server->Post("/v1/players",
                 [this](const Request& request, Response& response, const ContentReader& reader) {
                     if (const auto body = ReadBody(request, response, reader))
                         RegisterPlayer(request, *body, response);
                 });
    // The pattern lets an empty or odd board name through, so it reaches IsBoardName and gets a
    // 400 with the rule instead of a 404.
    server->Post(R"(/v1/boards/([^/]*)/scores)",
                 [this](const Request& request, Response& response, const ContentReader& reader) {
                     if (const auto body = ReadBody(request, response, reader))
                         ReportScore(request, *body, response);
                 });
    server->Get(R"(/v1/boards/([^/]*)/scores/me)",
                [this](const Request& request, Response& response) { FindOwnScore(request, response); });
    server->Get(R"(/v1/boards/([^/]*)/top)",
                [this](const Request& request, Response& response) { ListTop(request, response); });
    server->Get("/healthz",
                [this](const Request& request, Response& response) { CheckHealth(request, response); });

    // what cpp-httplib answers by itself (unknown paths, oversized bodies, broken requests)
    // gets a reason too; answers that already carry one keep it
    server->set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& response) {
        if (!response.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        const std::string reason = response.status == 404   ? "no such resource"
                                   : response.status == 413 ? "the body is over 4096 bytes"
                                   : response.status == 414 ? "the request line is too long"
                                                            : "malformed request";
        // Keeps the status the library chose and adds just the body.
        Refuse(response, response.status, reason);
        return httplib::Server::HandlerResponse::Handled;
    }));
    // The handlers catch DatabaseUnavailable themselves, so what arrives here is something else,
    // such as an SQL error. Its text goes to the log and the client gets a fixed phrase.
    server->set_exception_handler([](const Request&, Response& response, std::exception_ptr thrown) {
        std::string what = "unknown exception";
        try {
            // An exception_ptr can be inspected only by throwing it again; something not derived
            // from std::exception keeps the text set above.
            std::rethrow_exception(thrown);
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
        }
        // Cut at the first line break, so one error stays one log line.
        ServiceLog::Line("internal error: " + what.substr(0, what.find('\n')));
        Refuse(response, 500, "internal error");
    });
}

httplib::Server::HandlerResponse LeaderboardService::ApplyCors(const Request& request,
                                                               Response& response) const {
    const std::string origin = request.get_header_value("Origin");
    const bool allowed = !origin.empty() && cors.Allows(origin);
    // Set even when the origin is refused or absent, because a cache must not hand an answer made
    // for one origin to another.
    if (!cors.IsEmpty())
        response.set_header("Vary", "Origin");
    if (allowed) {
        response.set_header("Access-Control-Allow-Origin", origin);
        // Scripts cannot read Retry-After across origins unless it is exposed, and the 429 and 503
        // answers carry it.
        response.set_header("Access-Control-Expose-Headers", "Retry-After");
    }
    // Other methods go on to their route even from an origin not on the list; without the allow
    // header, the browser withholds the answer from the page.
    if (request.method != "OPTIONS")
        return httplib::Server::HandlerResponse::Unhandled;
    if (!origin.empty() && !allowed) {
        Refuse(response, 403, "origin not allowed");
        return httplib::Server::HandlerResponse::Handled;
    }
    // Routing has not happened yet, so OPTIONS gets this answer on unknown paths too.
    response.status = 204;
    response.set_header("Allow", "GET, POST, OPTIONS");
    // Browsers ask first when a request carries Authorization or a JSON body; they may reuse this
    // permission for 600 seconds.
    if (allowed) {
        response.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        response.set_header("Access-Control-Max-Age", "600");
    }
    return httplib::Server::HandlerResponse::Handled;
}

void LeaderboardService::RegisterPlayer(const Request& request, const std::string& text, Response& response) {
    const auto body = JsonBody(request, text, response);
    if (!body)
        return;
    const auto name = body->find("name");
    // The order matters: end() must not be dereferenced, and get_ref throws when the value is not
    // a string.
    if (name == body->end() || !name->is_string() ||
        !InputRules::IsPlayerName(name->get_ref<const std::string&>())) {
        Refuse(response, 400, "name must be 1 to 32 characters of UTF-8 without control characters");
        return;
    }
    // Made outside the lambda, because Run may call that a second time on a fresh connection and
    // both attempts must use the same hash. The store is given the hash; the token itself goes out
    // in the answer.
    const std::string token = Token::New();
    const std::string hash = *Token::HashOf(token);
    try {
        const int64_t player = pool.Run([&](pqxx::connection& connection) {
            return ScoreStore::Register(connection, name->get<std::string>(), hash);
        });
        Answer(response, 201, json{{"player", player}, {"token", token}});
    } catch (const DatabaseUnavailable&) {
        Unavailable(response);
    }
}

void LeaderboardService::ReportScore(const Request& request, const std::string& text, Response& response) {
    const auto hash = AuthenticatedHash(request, response);
    if (!hash)
        return;
    const std::string board = request.matches[1];
    if (!InputRules::IsBoardName(board)) {
        Refuse(response, 400, boardRule);
        return;
    }
    const auto body = JsonBody(request, text, response);
    if (!body)
        return;
    const auto score = ScoreOf(*body);
    if (!score) {
        Refuse(response, 400, "score must be an integer in the int64 range");
        return;
    }
    // Asked after the other checks, so malformed requests do not reach the limiter, and before the
    // database, so a refused score costs no connection. The key is the hash, whether or not a
    // player has it.
    const auto wait = limiter.Admit(*hash);
    if (wait > RateLimiter::Clock::duration::zero()) {
        const auto seconds = std::chrono::duration<double>(wait).count();
        // Retry-After takes whole seconds: a wait of 0.03 s becomes 1 and 1.2 s becomes 2.
        // Rounding down could send a client back too early.
        response.set_header("Retry-After", std::to_string(std::max(1, static_cast<int>(std::ceil(seconds)))));
        Refuse(response, 429, "at most 10 scores a second");
        return;
    }
    try {
        const auto standing = pool.Run([&](pqxx::connection& connection) {
            return ScoreStore::Report(connection, *hash, board, *score);
        });
        // An empty result means that no player has this hash.
        if (!standing)
            RefuseToken(response, "unknown bearer token");
        else
            Answer(response, 200, json{{"best", standing->score}, {"rank", standing->rank}});
    } catch (const DatabaseUnavailable&) {
        Unavailable(response);
    }
}

void LeaderboardService::FindOwnScore(const Request& request, Response& response) {
    const auto hash = AuthenticatedHash(request, response);
    if (!hash)
        return;
    const std::string board = request.matches[1];
    if (!InputRules::IsBoardName(board)) {
        Refuse(response, 400, boardRule);
        return;
    }
    try {
        const auto lookup = pool.Run(
            [&](pqxx::connection& connection) { return ScoreStore::Find(connection, *hash, board); });
        // Tested before the standing, so that an unknown token gets a 401 and a known player
        // without a score here a 404.
        if (!lookup.knownPlayer)
            RefuseToken(response, "unknown bearer token");
        else if (!lookup.standing)
            Refuse(response, 404, "no score on this board");
        else
            Answer(response, 200, json{{"score", lookup.standing->score}, {"rank", lookup.standing->rank}});
    } catch (const DatabaseUnavailable&) {
        Unavailable(response);
    }
}

// Needs no token: the list is open to callers without an account.
void LeaderboardService::ListTop(const Request& request, Response& response) {
    const std::string board = request.matches[1];
    if (!InputRules::IsBoardName(board)) {
        Refuse(response, 400, boardRule);
        return;
    }
    int limit = InputRules::defaultTopLimit;
    // A missing limit means 10, but "?limit=" with nothing after it is present and empty, and
    // TopLimit refuses that.
    if (request.has_param("limit")) {
        const auto given = InputRules::TopLimit(request.get_param_value("limit"));
        if (!given) {
            Refuse(response, 400, "limit must be a whole number from 1 to 100");
            return;
        }
        limit = *given;
    }
    try {
        const auto entries =
            pool.Run([&](pqxx::connection& connection) { return ScoreStore::Top(connection, board, limit); });
        // Created as an array, since a default json value is null and a board without scores would
        // be answered with null instead of [].
        json list = json::array();
        for (const auto& entry : entries)
            list.push_back(json{{"rank", entry.rank}, {"name", entry.name}, {"score", entry.score}});
        Answer(response, 200, list);
    } catch (const DatabaseUnavailable&) {
        Unavailable(response);
    }
}

void LeaderboardService::CheckHealth(const Request&, Response& response) {
    try {
        // Takes a slot like other requests, so it waits when the pool is busy, and its outcome
        // updates the pool's reachability. Run stores the result of the work in a variable, which
        // cannot be void, hence the 0.
        pool.Run([](pqxx::connection& connection) {
            ScoreStore::Ping(connection);
            return 0;
        });
        Answer(response, 200, json{{"status", "ok"}});
    } catch (const DatabaseUnavailable&) {
        // Written out instead of calling Unavailable, so that the reason stands under "status" as
        // in the healthy answer.
        response.set_header("Retry-After", "1");
        Answer(response, 503, json{{"status", "the database is unavailable"}});
    }
}
