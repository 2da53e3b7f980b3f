// platform/backends/web/FetchLeaderboardWorker.cpp
#include "platform/backends/web/FetchLeaderboardWorker.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <map>
#include <utility>

#include "platform/backends/web/PageFiles.h"

namespace {
// The most of an answer that is read, as on the desktop; a longer one is a broken exchange.
constexpr int kLongestAnswer = 64 * 1024;

// Each fetch's worker, kept alive until its answer has been handled.
std::map<int, std::shared_ptr<FetchLeaderboardWorker>>& InFlight() {
    // The page script knows a fetch only by its number; this map leads from that number back to
    // the worker. Pump adds an entry and Fetched removes it.
    static std::map<int, std::shared_ptr<FetchLeaderboardWorker>> inFlight;
    return inFlight;
}
} // namespace

// fetch() with the desktop client's rules: the whole exchange within `timeout` ms, no redirect
// followed (a token goes nowhere but the service), no cookies, nothing from a cache, at most
// `longest` bytes read. The outcome goes to PullstarFetchDone as ServiceReply::Outcome numbers:
// 0 answered, 1 unreachable, 2 timed out, 5 broken.
// clang-format off
EM_JS(void, PullstarFetchStart, (int id, const char* url, const char* method, const char* body,
                                 const char* token, int timeout, int longest), {
    const fetched = Module.pullstarFetched || (Module.pullstarFetched = {});
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(function() { timedOut = true; controller.abort(); }, timeout);
    const done = function(outcome, status, retryAfter, bytes, detail) {
        clearTimeout(timer);
        // Stored before the call below, because PullstarFetchDone collects it through
        // PullstarFetchTake before returning.
        fetched[id] = {bytes: bytes, detail: detail};
        Module._PullstarFetchDone(id, outcome, status, retryAfter, bytes.length, lengthBytesUTF8(detail));
    };
    const headers = {};
    const text = UTF8ToString(body);
    const bearer = UTF8ToString(token);
    if (text.length) headers["Content-Type"] = "application/json";
    if (bearer.length) headers["Authorization"] = "Bearer " + bearer;
    const init = {method: UTF8ToString(method), headers: headers, redirect: "manual", credentials: "omit",
                  cache: "no-store", mode: "cors", signal: controller.signal};
    if (text.length) init.body = text;
    fetch(UTF8ToString(url), init).then(async function(response) {
        // With redirect set to "manual" the browser hides the real status and reports 0, so this
        // must be caught before it passes for an answer.
        if (response.type === "opaqueredirect") {
            done(5, 0, -1, new Uint8Array(0), "a redirect, which is not followed");
            return;
        }
        const chunks = [];
        let length = 0;
        // An answer may have no body at all, as with status 204; the result is then an empty
        // array.
        if (response.body) {
            const reader = response.body.getReader();
            for (;;) {
                const part = await reader.read();
                if (part.done) break;
                length += part.value.length;
                // Checked before the chunk is kept: with 65000 bytes held, a chunk of 1000 makes
                // 66000, over the 65536 allowed, and the download is aborted.
                if (length > longest) {
                    controller.abort();
                    done(5, 0, -1, new Uint8Array(0), "an answer longer than " + longest + " bytes");
                    return;
                }
                chunks.push(part.value);
            }
        }
        const bytes = new Uint8Array(length);
        let at = 0;
        for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }
        // A missing header gives Number(null), which is 0, so has() is asked as well. "120" gives
        // 120, while a date gives NaN, which fails the comparison and becomes -1.
        const retry = Number(response.headers.get("Retry-After"));
        done(0, response.status, response.headers.has("Retry-After") && retry >= 0 ? retry : -1, bytes, "");
    }).catch(function(error) {
        // An abort by the timer also arrives as an error; only the flag tells it from an
        // unreachable service.
        done(timedOut ? 2 : 1, 0, -1, new Uint8Array(0), timedOut ? "" : String(error));
    });
});

// Copies fetch `id`'s body and detail into the buffers given, and forgets them.
EM_JS(void, PullstarFetchTake, (int id, char* body, char* detail, int detailSize), {
    const fetched = Module.pullstarFetched[id];
    delete Module.pullstarFetched[id];
    HEAPU8.set(fetched.bytes, body);
    stringToUTF8(fetched.detail, detail, detailSize);
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void PullstarFetchDone(int id, int outcome, int status, double retryAfter,
                                                       int bodyLength, int detailLength) {
    ServiceReply reply;
    reply.outcome = static_cast<ServiceReply::Outcome>(outcome);
    reply.status = status;
    // -1 stands for no usable Retry-After and leaves the field unset; 0 is a real value and is
    // kept.
    if (retryAfter >= 0.0) {
        reply.retryAfter = retryAfter;
    }
    // Both buffers must have their full size before the script writes into them through raw
    // pointers.
    reply.body.resize(static_cast<std::size_t>(bodyLength));
    // One byte more for the terminator that stringToUTF8 writes: a detail of 5 bytes gets a buffer
    // of 6 and is cut back to 5 afterwards.
    std::string detail(static_cast<std::size_t>(detailLength) + 1, '\0');
    PullstarFetchTake(id, reply.body.data(), detail.data(), detailLength + 1);
    detail.resize(static_cast<std::size_t>(detailLength));
    reply.detail = std::move(detail);
    FetchLeaderboardWorker::Fetched(id, std::move(reply));
}

std::shared_ptr<LeaderboardWorker> LeaderboardWorker::Start(HttpLeaderboardOptions options) {
    return FetchLeaderboardWorker::Start(std::move(options));
}

std::optional<std::vector<LeaderboardRow>>
LeaderboardWorker::TopTen(const HttpLeaderboardOptions& options, const std::string&,
                          const std::function<void(const std::string&)>& log) {
    log("pullstar: leaderboard: " + options.url.Text() +
        ": the page shows the best ten on its leaderboard screen");
    return std::nullopt;
}

std::shared_ptr<FetchLeaderboardWorker> FetchLeaderboardWorker::Start(HttpLeaderboardOptions options) {
    // The constructor is private, out of reach of std::make_shared. A shared_ptr must own the
    // worker because Pump calls shared_from_this().
    return std::shared_ptr<FetchLeaderboardWorker>(new FetchLeaderboardWorker(std::move(options)));
}

// The protocol is built from the member, not from the moved-from parameter, which relies on
// options being declared before it.
FetchLeaderboardWorker::FetchLeaderboardWorker(HttpLeaderboardOptions o)
    : options(std::move(o)), protocol(options) {}

void FetchLeaderboardWorker::SignIn() {
    protocol.SignIn(std::chrono::steady_clock::now());
    Pump();
}

void FetchLeaderboardWorker::LookUp(std::uint64_t request, const std::string& board) {
    // As in the other calls, the protocol takes the request first and Pump then sends what is
    // next. If a fetch is under way, Pump does nothing and Fetched pumps again after the answer.
    protocol.LookUp(request, board);
    Pump();
}

void FetchLeaderboardWorker::Report(const std::string& board, std::int64_t score) {
    protocol.Report(board, score);
    // Done before Pump, which returns early while a fetch is in flight and would leave the write
    // uncopied until later.
    CopyOutIfWritten();
    Pump();
}

void FetchLeaderboardWorker::FetchScreen(const std::string& board) {
    protocol.FetchScreen(board);
    Pump();
}

std::vector<LeaderboardWorker::Answer> FetchLeaderboardWorker::TakeAnswers() {
    Pump(); // a retry that has come due
    return protocol.TakeAnswers();
}

bool FetchLeaderboardWorker::Stop(std::chrono::steady_clock::time_point) {
    protocol.Stop();
    Pump();
    stopped = true;
    // False while the protocol still has something to finish. The entry in InFlight() then keeps
    // this worker alive for a fetch under way, even if the game drops its own pointer.
    return protocol.Ended();
}

void FetchLeaderboardWorker::TellLateLines() {
    for (const Answer& answer : protocol.TakeAnswers()) {
        // Other kinds of answer are dropped, as no one is left to take them.
        if (answer.kind == Answer::Kind::Line) {
            std::fprintf(stderr, "%s\n", answer.line.c_str());
        }
    }
}

void FetchLeaderboardWorker::Pump() {
    if (inFlight) {
        return;
    }
    const std::optional<ServiceRequest> request = protocol.Next(std::chrono::steady_clock::now());
    // Next() can write a file without giving a request, so this comes before the early return.
    CopyOutIfWritten(); // an account file set aside, say
    if (!request) {
        return;
    }
    static int lastId = 0;
    // Numbers start at 1 and are shared by all workers, so no two fetches meet in the map.
    const int id = ++lastId;
    inFlight = true;
    InFlight()[id] = shared_from_this();
    // "localhost" is 127.0.0.1 here too, whatever else the browser would make of it
    const std::string pinned = options.url.PinnedAddress();
    const std::string origin = pinned.empty() ? options.url.Origin()
                                              : std::string(options.url.secure ? "https://" : "http://") +
                                                    pinned + ":" + std::to_string(options.url.port);
    const std::string url = origin + options.url.basePath + request->path;
    // The strings need to live only for this call, as the script copies them before it returns.
    PullstarFetchStart(id, url.c_str(), request->method.c_str(), request->body.c_str(),
                       request->token.c_str(), static_cast<int>(options.timeout.count()), kLongestAnswer);
}

void FetchLeaderboardWorker::Fetched(int id, ServiceReply reply) {
    const auto found = InFlight().find(id);
    if (found == InFlight().end()) {
        return;
    }
    // Taken out of the map before anything else runs, as Pump may add a new entry for the same
    // worker. This local pointer keeps the worker alive to the end of the function.
    const std::shared_ptr<FetchLeaderboardWorker> worker = std::move(found->second);
    InFlight().erase(found);
    // Must be cleared before Pump below, which would otherwise return at once and send nothing
    // more.
    worker->inFlight = false;
    worker->protocol.Answered(reply, std::chrono::steady_clock::now());
    worker->CopyOutIfWritten();
    worker->Pump();
    if (worker->stopped) {
        worker->TellLateLines();
    }
}

void FetchLeaderboardWorker::CopyOutIfWritten() {
    // Compares counts, so several writes since the last look cost one flush.
    if (protocol.FileWrites() != writesCopied) {
        writesCopied = protocol.FileWrites();
        PageFiles::FlushNow();
    }
}
