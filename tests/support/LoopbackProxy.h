// tests/support/LoopbackProxy.h — a TCP proxy on a fixed loopback port in front of a service
// whose own port may change (a service killed and started again), and that can misbehave the
// way a proxy or a network does: refuse everything, hold every answer back, or answer junk.
#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackProxy {
public:
    enum class Mode {
        Forward, // to the target, byte for byte
        Refuse,  // every connection closed at once (no target: the service is down)
        Slow,    // forwards, but every answer only after `delay`
        Junk,    // answers every request with bytes that are not HTTP
    };

    LoopbackProxy(); // on a free port of 127.0.0.1, refusing until given a target
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    int Port() const { return port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
    void Forward(int targetPort);
    void SetMode(Mode mode, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    int Connections() const { return connections; }

private:
    void Accept();
    void Serve(int client, Mode now, int to);

    int listener = -1;
    int port = 0;
    std::atomic<int> target{0};
    std::atomic<Mode> mode{Mode::Refuse};
    std::atomic<long long> delayMs{0};
    std::atomic<bool> ending{false};
    std::atomic<int> connections{0};
    std::thread acceptor;
    std::mutex mutex;
    std::vector<std::thread> served;
};
