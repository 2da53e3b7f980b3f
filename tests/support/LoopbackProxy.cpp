// tests/support/LoopbackProxy.cpp
#include "support/LoopbackProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {
// Stands between a client and a server on the loopback address and can refuse, delay or garble
// what passes. One thread accepts connections, and each connection gets a thread of its own in
// Serve, which copies bytes between the two sockets. The mode and target are picked up as a
// connection is accepted. All loops wait in short steps and look at the ending flag, which lets
// the destructor join every thread.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool SendAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return, where SIGPIPE would end the whole test program.
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

LoopbackProxy::LoopbackProxy() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free port; getsockname then writes the chosen one into the
    // same address.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the proxy cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    acceptor = std::thread([this] { Accept(); });
}

LoopbackProxy::~LoopbackProxy() {
    ending = true;
    ::shutdown(listener, SHUT_RDWR);
    // Once the acceptor has ended nothing more is added to the list of threads. Serve never takes
    // the mutex, so holding it during the joins below cannot deadlock.
    acceptor.join();
    ::close(listener);
    const std::lock_guard lock(mutex);
    for (std::thread& thread : served) {
        thread.join();
    }
}

void LoopbackProxy::Forward(int targetPort) {
    // The target is stored before the mode, and Accept reads them the other way round, so
    // switching to Forward does not pair the new mode with the old target.
    target = targetPort;
    mode = Mode::Forward;
}

void LoopbackProxy::SetMode(Mode m, std::chrono::milliseconds delay) {
    // Stored ahead of the mode so that Slow is not switched on while the previous delay is still
    // in place.
    delayMs = delay.count();
    mode = m;
}

void LoopbackProxy::Accept() {
    while (!ending) {
        pollfd waiting{listener, POLLIN, 0};
        // The 50 ms timeout brings the loop back to the ending flag even when nobody connects.
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        // decided before it is counted: a test that changes the mode once it has seen a
        // connection never changes what that connection meets
        const Mode now = mode;
        const int to = target;
        ++connections;
        const std::lock_guard lock(mutex);
        served.emplace_back([this, client, now, to] { Serve(client, now, to); });
    }
}

// Pumps both ways until either side closes or the proxy ends; every wait is short, so the
// proxy's end is never held up.
void LoopbackProxy::Serve(int client, Mode now, int to) {
    // A target of 0 means none has been set, so the client sees its connection accepted and closed
    // at once. Junk needs no target, since it answers by itself.
    if (now == Mode::Refuse || (now != Mode::Junk && to == 0)) {
        ::close(client);
        return;
    }
    if (now == Mode::Junk) {
        // the request's first bytes, however late a loaded machine sends them
        char buffer[4096];
        pollfd readable{client, POLLIN, 0};
        int waited = 0;
        // At most 200 polls of 50 ms, about ten seconds. A client that closes also ends the wait,
        // but then recv returns 0 and nothing is sent.
        while (!ending && waited < 10000 && ::poll(&readable, 1, 50) == 0) {
            waited += 50;
        }
        if ((readable.revents & POLLIN) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
            const std::string junk = "\x16\x03\x01 this is no answer \xff\xfe\r\n\r\n{{{";
            SendAll(client, junk.data(), junk.size());
        }
        ::close(client);
        return;
    }
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(to);
    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        if (server >= 0) {
            ::close(server);
        }
        return;
    }
    pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buffer[16384];
    while (!ending) {
        if (::poll(ends, 2, 50) <= 0) {
            continue;
        }
        bool closed = false;
        for (int side = 0; side < 2 && !closed; ++side) {
            // A hang-up or error goes to recv as well, so data still queued is passed on before
            // recv reports the end.
            if (!(ends[side].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            const ssize_t n = ::recv(ends[side].fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed = true;
                break;
            }
            // Looks at the current mode, not the one from when the connection was accepted, so
            // Slow also takes hold on open connections. Only the server's bytes are held back, and
            // each chunk read waits the full delay: 250 ms is 25 sleeps of 10 ms.
            if (side == 1 && mode == Mode::Slow) {
                for (long long waited = 0; waited < delayMs && !ending; waited += 10) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            closed = !SendAll(ends[1 - side].fd, buffer, static_cast<std::size_t>(n));
        }
        // When one side closes, both sockets are closed, so a client that shuts down only its
        // sending half gets no further answer.
        if (closed) {
            break;
        }
    }
    ::close(client);
    ::close(server);
}
