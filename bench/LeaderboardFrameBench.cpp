// bench/LeaderboardFrameBench.cpp — what an online leaderboard that is down or slow costs a frame:
// whole autoplayed games headless, seeds 1, 2, 3, ..., each frame timed on its own, with the
// embedded board, with --leaderboard-url at a port where nothing listens, and at a service (in
// this process, on loopback) that takes 1.5 s over every answer, or 3 s, past the client's 2 s
// timeout. The same games, the same frames: only the leaderboard differs.
//
// Target: the median and the 99th percentile frame no slower than with the embedded board
// (a ratio of 1 within the noise of the machine).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "bench/BenchScene.h"
#include "bench/BotGame.h"

namespace {

// Speaks just enough of the protocol, each answer `delay` late.
class SlowService {
public:
    explicit SlowService(std::chrono::milliseconds delay) {
        const auto late = [delay](const httplib::Request& request, httplib::Response& response) {
            std::this_thread::sleep_for(delay);
            if (request.path == "/v1/players") {
                response.status = 201;
                response.set_content(R"({"player": 1, "token": "bench-token"})", "application/json");
            } else if (request.path.ends_with("/top")) {
                response.set_content("[]", "application/json");
            } else if (request.method == "POST") {
                response.set_content(R"({"best": 1, "rank": 1})", "application/json");
            } else {
                response.status = 404;
            }
        };
        server.Get(".*", late);
        server.Post(".*", late);
        server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~SlowService() {
        server.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

private:
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

// A loopback port where nothing listens (bound for a moment, then let go).
std::string DownUrl() {
    httplib::Server probe;
    const int port = probe.bind_to_any_port("127.0.0.1");
    return "http://127.0.0.1:" + std::to_string(port);
}

// The frame times of one game of the bot on `seed`, launch to reload, against `url` (none: the
// embedded board).
void PlayOneGame(unsigned long long seed, const std::string& url, std::vector<double>& frames) {
    RunOptions options;
    options.leaderboardUrl = url;
    bench::PlayBotGame(seed, options, [&frames](EngineHost& engine) {
        frames.push_back(bench::Seconds([&] { engine.RunFrame(); }));
    });
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[static_cast<std::size_t>(p * double(values.size() - 1))];
}

// Each seed is played against every board in turn, so that whatever else the machine is doing
// weighs on all of them alike.
void LeaderboardFrame(benchmark::State& state) {
    SlowService late(std::chrono::milliseconds(1500));
    SlowService timingOut(std::chrono::milliseconds(3000));
    const std::string urls[] = {"", DownUrl(), late.Url(), timingOut.Url()};
    const char* const names[] = {"embedded", "down", "late", "timeout"};
    std::vector<double> frames[4];
    unsigned long long seed = 0;
    for (auto _ : state) {
        ++seed;
        double seconds = 0.0;
        for (int board = 0; board < 4; ++board) {
            const std::size_t before = frames[board].size();
            PlayOneGame(seed, urls[board], frames[board]);
            for (std::size_t i = before; i < frames[board].size(); ++i) {
                seconds += frames[board][i];
            }
        }
        state.SetIterationTime(seconds);
    }
    const double embeddedMedian = Percentile(frames[0], 0.5);
    const double embeddedP99 = Percentile(frames[0], 0.99);
    for (int board = 0; board < 4; ++board) {
        const std::string name = names[board];
        state.counters[name + "_median_us"] = Percentile(frames[board], 0.5) * 1e6;
        state.counters[name + "_p99_us"] = Percentile(frames[board], 0.99) * 1e6;
        if (board > 0) {
            state.counters[name + "/embedded_median"] = Percentile(frames[board], 0.5) / embeddedMedian;
            state.counters[name + "/embedded_p99"] = Percentile(frames[board], 0.99) / embeddedP99;
        }
    }
    state.SetLabel(std::to_string(frames[0].size()) + " frames per board, seeds 1.." + std::to_string(seed) +
                   "; late: 1.5 s, timeout: 3 s against the client's 2 s");
}
BENCHMARK(LeaderboardFrame)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
