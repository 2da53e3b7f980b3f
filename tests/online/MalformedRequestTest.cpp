// tests/online/MalformedRequestTest.cpp — what a broken, hostile or oversized request gets: its
// status and a one-line reason, nothing stored, and the service serving on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include "online/OnlineClient.h"
#include "support/LeaderboardDatabase.h"
#include "support/OnlineService.h"

namespace {

// Drives a service over its own database by three routes: a table of requests sent by the HTTP
// client, bodies streamed in chunks or gzipped, and raw sockets for bytes that client would not
// send. Each test gets a fresh fixture with one registered player, Owner. Requests that may cost
// their connection go out on a client or socket of their own, so the fixture's client stays usable
// for the checks that follow. Those checks query the database directly as well as asking the
// service.
class MalformedRequests : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the service needs the database,
    // the client needs the service's URL, and the token comes from a registration the client
    // sends.
    LeaderboardDatabase database;
    OnlineService service{database};
    OnlineClient client{service.Url()};
    std::string token = client.Register("Owner");

    // Fits only a test that has stored no score: Owner must have none on HighScore, and the count
    // covers every board.
    void ExpectStillServing() {
        EXPECT_EQ(client.Health().status, 200);
        EXPECT_EQ(client.Mine(token, "HighScore").status, 404); // nothing got stored
        EXPECT_EQ(database.Sql("SELECT count(*) FROM scores"), "0");
    }
};

// Rows fill the fields in order and may stop early, so a row of four values is sent as JSON and
// expects 400. A row expecting another status has to write out the content type before it.
struct BadRequest {
    const char* label;
    std::string method;
    std::string path;
    std::string body;
    std::string contentType = "application/json";
    int status = 400;
};

TEST_F(MalformedRequests, EachGetsItsStatusAndAOneLineReason) {
    const std::string scores = "/v1/boards/HighScore/scores";
    // Limits are tried just outside their range: 33 characters where the names test below stores
    // 32, limit=101 where that test uses 100, and 9223372036854775808 where int64 ends at
    // 9223372036854775807.
    const std::vector<BadRequest> table = {
        {"register as text", "POST", "/v1/players", R"({"name":"A"})", "text/plain"},
        {"register as a form", "POST", "/v1/players", "name=A", "application/x-www-form-urlencoded"},
        {"register without a type", "POST", "/v1/players", R"({"name":"A"})", ""},
        {"broken JSON", "POST", "/v1/players", R"({"name": "A")"},
        {"empty body", "POST", "/v1/players", ""},
        {"JSON but no object", "POST", "/v1/players", R"(["A"])"},
        {"no name", "POST", "/v1/players", R"({"nick":"A"})"},
        {"empty name", "POST", "/v1/players", R"({"name":""})"},
        {"33 characters", "POST", "/v1/players", R"({"name":")" + std::string(33, 'x') + "\"}"},
        {"a control character", "POST", "/v1/players", R"({"name":"A\u0007B"})"},
        {"a newline", "POST", "/v1/players", R"({"name":"A\nB"})"},
        {"a C1 control", "POST", "/v1/players", R"({"name":"A\u0085"})"},
        {"a lone surrogate", "POST", "/v1/players", R"({"name":"A\ud800"})"},
        {"invalid UTF-8", "POST", "/v1/players", "{\"name\":\"A\xff\xfe\"}"},
        {"overlong UTF-8", "POST", "/v1/players", "{\"name\":\"\xc0\xaf\"}"},
        {"a name that is a number", "POST", "/v1/players", R"({"name":7})"},
        {"score as text", "POST", scores, R"({"score":"12"})"},
        {"a fraction", "POST", scores, R"({"score":1.5})"},
        {"an exponent", "POST", scores, R"({"score":1e3})"},
        {"past int64", "POST", scores, R"({"score":9223372036854775808})"},
        {"below int64", "POST", scores, R"({"score":-9223372036854775809})"},
        {"no score", "POST", scores, R"({"points":1})"},
        {"score null", "POST", scores, R"({"score":null})"},
        {"board with a dash", "POST", "/v1/boards/High-Score/scores", R"({"score":1})"},
        {"board of 33", "POST", "/v1/boards/" + std::string(33, 'b') + "/scores", R"({"score":1})"},
        {"board with a quote", "POST", "/v1/boards/x%27%3B--/scores", R"({"score":1})"},
        {"board with UTF-8", "GET", "/v1/boards/H%C3%A9/top", ""},
        {"empty board", "GET", "/v1/boards//top", ""},
        {"limit 0", "GET", "/v1/boards/HighScore/top?limit=0", ""},
        {"limit 101", "GET", "/v1/boards/HighScore/top?limit=101", ""},
        {"limit -1", "GET", "/v1/boards/HighScore/top?limit=-1", ""},
        {"limit text", "GET", "/v1/boards/HighScore/top?limit=ten", ""},
        {"limit 1e2", "GET", "/v1/boards/HighScore/top?limit=1e2", ""},
        {"unknown path", "GET", "/v2/boards/HighScore/top", "", "", 404},
        {"root", "GET", "/", "", "", 404},
        {"players by GET", "GET", "/v1/players", "", "", 404},
        {"a body of 4097 bytes", "POST", "/v1/players",
         R"({"name":"A","pad":")" + std::string(4097, 'p') + "\"}", "application/json", 413},
        {"a body of 10 MB", "POST", "/v1/players", std::string(10 << 20, ' '), "application/json", 413},
    };
    for (const BadRequest& row : table) {
        // Every row carries a valid token, so a bad score cannot be turned down merely for want of
        // a player.
        httplib::Headers headers = {{"Authorization", "Bearer " + token}};
        if (!row.contentType.empty())
            headers.emplace("Content-Type", row.contentType);
        OnlineClient fresh(service.Url()); // a refusal may close the connection
        httplib::Request request;
        request.method = row.method;
        request.path = row.path;
        request.headers = headers;
        request.body = row.body;
        // Send would add application/json to a POST that lacks a type, turning the row without one
        // into a valid registration.
        const OnlineAnswer answer = fresh.SendAsIs(request);
        EXPECT_EQ(answer.status, row.status) << row.label;
        // A reply that is not JSON parses to a value that is no object, and value() below would
        // throw on it, so the test stops here first.
        ASSERT_TRUE(answer.body.is_object()) << row.label;
        const std::string reason = answer.body.value("error", "");
        EXPECT_FALSE(reason.empty()) << row.label;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << row.label;
    }
    ExpectStillServing();
    // The one player is Owner; a second would mean that a refused registration was stored.
    EXPECT_EQ(database.Sql("SELECT count(*) FROM players"), "1");
}

TEST_F(MalformedRequests, NamesAreStoredExactlyAsSent) {
    // Names that look like SQL, a placeholder, a format or an escape are plain text here: "\\x00"
    // is four characters, not a zero byte.
    const std::vector<std::string> names = {
        "Robert'); DROP TABLE players;--",
        "\" OR 1=1 --",
        "$1",
        "\\x00",
        "%s%n",
        "Zoë 🌟 星",
        std::string(32, 'x'),
        "ééééééééééééééééééééééééééééééé€", // 32 characters, 65 bytes
    };
    for (const std::string& name : names) {
        const std::string player = client.Register(name);
        ASSERT_EQ(client.Report(player, "Names", 1).status, 200) << name;
    }
    const nlohmann::json top = client.Top("Names", "?limit=100").body;
    ASSERT_EQ(top.size(), names.size());
    // All players report the same score, and a tie goes to whoever reached it first, so the board
    // follows the order of registration and entry i belongs to names[i].
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(top[i]["name"], names[i]);
    // The extra one is Owner: eight names make nine players.
    EXPECT_EQ(database.Sql("SELECT count(*) FROM players"), std::to_string(names.size() + 1));
}

// `text` gzip-compressed
std::string Gzipped(const std::string& text) {
    // Zeroed allocator fields make zlib use its default allocation functions.
    z_stream stream{};
    // 15 is the largest window, 32 KB, and adding 16 asks for a gzip header and trailer instead of
    // zlib's own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. Its worst-case size gives the single Z_FINISH
    // call below room to complete.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts off the unused part of the worst-case buffer, which would otherwise follow the gzip
    // data as zero bytes.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// cpp-httplib holds only a Content-Length to the limit by itself: a chunked body, or a
// compressed one once inflated, is held to it by the service.
TEST_F(MalformedRequests, BodiesAreHeldToTheLimitHoweverTheyCome) {
    // Posts through a provider with no known length, which makes the client use chunked encoding.
    // With an empty `text` it sends `bytes` spaces; otherwise it sends `text` whole, and `bytes`
    // only has to be between 1 and its length for it to go out once.
    const auto chunked = [&](size_t bytes, const std::string& text) {
        OnlineClient fresh(service.Url());
        size_t sent = 0;
        const auto result = fresh.Http().Post(
            "/v1/players",
            [&](size_t, httplib::DataSink& sink) {
                // Ends the body, and also keeps `bytes - sent` below from wrapping round: 10 MB
                // goes out as 160 pieces of 65536 bytes, and the next call lands here.
                if (sent >= bytes) {
                    sink.done();
                    return true;
                }
                const std::string piece =
                    text.empty() ? std::string(std::min<size_t>(65536, bytes - sent), ' ') : text;
                sent += piece.size();
                // A failed write returns false, which stops the upload once the service has hung
                // up.
                return sink.write(piece.data(), piece.size());
            },
            "application/json");
        // No answer becomes 0, so a connection dropped without a status fails the comparison with
        // 413.
        return result ? result->status : 0;
    };
    EXPECT_EQ(chunked(10 << 20, ""), 413);
    EXPECT_EQ(chunked(1, R"({"name":"In chunks"})"), 201);

    const std::string bomb = Gzipped(R"({"name":"Bomb","pad":")" + std::string(2 << 20, 'a') + "\"}");
    ASSERT_LT(bomb.size(), 4096u); // under the limit as sent
    // Both inflate to well-formed registrations: the first is refused for its inflated size, the
    // second, though small, for being compressed.
    const std::vector<std::pair<std::string, int>> compressed = {{bomb, 413},
                                                                 {Gzipped(R"({"name":"Zip"})"), 415}};
    for (const auto& [body, status] : compressed) {
        OnlineClient fresh(service.Url());
        httplib::Request request;
        request.method = "POST";
        request.path = "/v1/players";
        request.headers = {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}};
        request.body = body;
        EXPECT_EQ(fresh.SendAsIs(request).status, status);
    }
    // Listing names rather than counting them shows which body got through if Bomb or Zip was
    // stored.
    EXPECT_EQ(database.Sql("SELECT string_agg(name, ',' ORDER BY id) FROM players"), "Owner,In chunks");
    EXPECT_EQ(client.Health().status, 200);
}

// a raw TCP connection to the service, for requests no HTTP client would send
class RawConnection {
public:
    // The leading :: is needed because the member `socket` hides the system function. A failed
    // connect only leaves `connected` false, so callers check it before sending.
    explicit RawConnection(int port) : socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // The object owns its descriptor, and a copy would close it a second time; the slow-client
    // test therefore keeps its connections behind unique_ptr.
    ~RawConnection() { ::close(socket); }
    bool Send(const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test program. A partial send also counts as failure.
        return ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Closes only the sending half, so the service sees the end of input while its answer can
    // still be read.
    void FinishSending() { ::shutdown(socket, SHUT_WR); }
    // everything until the service closes the connection
    std::string ReadToEnd() {
        std::string all;
        char buffer[4096];
        ssize_t got = 0;
        // Zero means the service closed and a negative value an error; both end the loop. There is
        // no time limit here, so the caller relies on the service to hang up.
        while ((got = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
            all.append(buffer, static_cast<size_t>(got));
        return all;
    }

    bool connected = false;

private:
    int socket;
};

TEST_F(MalformedRequests, SlowClientsHoldingPartialHeadersDoNotStopTheOthers) {
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawConnection>(service.Port()));
        ASSERT_TRUE(slow.back()->connected);
        // No blank line ends the headers, so each request stays incomplete and its connection
        // stays open.
        ASSERT_TRUE(slow.back()->Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
    }
    // Runs while all eight connections are held. If they blocked the service, these calls would
    // time out with status 0.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(client.Report(token, "Board" + std::to_string(i), i).status, 200);
        ASSERT_EQ(client.Top("Board" + std::to_string(i)).status, 200);
        ASSERT_EQ(client.RegisterAnswer("Other" + std::to_string(i)).status, 201);
    }
    // the read timeout ends them; nothing they sent is answered as a request
    for (auto& connection : slow)
        EXPECT_EQ(connection->ReadToEnd().find("200 OK"), std::string::npos);
    // ExpectStillServing would fail here, since the loop above stored scores.
    EXPECT_EQ(client.Health().status, 200);
}

TEST_F(MalformedRequests, GarbageOnTheWireIsRefused) {
    const std::vector<std::string> garbage = {
        "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not really TLS\r\n\r\n",
        "GET\r\n\r\n",
        "GET /healthz HTTP/9.9\r\n\r\n",
        "POST /v1/players HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        "POST /v1/players HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
        "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n",
        "GET /healthz HTTP/1.1\r\nX-Long: " + std::string(20000, 'h') + "\r\n\r\n",
    };
    for (const std::string& bytes : garbage) {
        RawConnection connection(service.Port());
        ASSERT_TRUE(connection.connected);
        // The result is ignored because the service may refuse and close before it has taken all
        // 20000 bytes.
        connection.Send(bytes);
        // Without this, a service still waiting for the rest of a request would keep ReadToEnd
        // blocked until its own timeout.
        connection.FinishSending();
        const std::string answer = connection.ReadToEnd();
        // Closing without a word is accepted as a refusal; any answer must be a 4xx.
        EXPECT_TRUE(answer.empty() || answer.starts_with("HTTP/1.1 4")) << answer.substr(0, 80);
    }
    ExpectStillServing();
}

} // namespace
