// platform/backends/http/ServiceConnection.cpp
#include "platform/backends/http/ServiceConnection.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <signal.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {
// Far beyond any answer of the service (a top-100 list is a few KiB).
constexpr std::size_t kLargestAnswer = 64 * 1024;

using Clock = std::chrono::steady_clock;

// TLS writes to a connection the other end has closed raise SIGPIPE, which would end the game:
// while one is alive the calling thread holds it back, and a SIGPIPE it caused is taken away
// before it lets it through again.
class SigpipeHeldBack {
public:
    SigpipeHeldBack() {
        // The signal mask belongs to the calling thread, so other threads keep theirs. The old
        // mask is remembered rather than assumed: where SIGPIPE was already blocked, it stays
        // blocked afterwards.
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &before);
    }
    ~SigpipeHeldBack() {
        // A zero timeout makes sigtimedwait look without waiting. The pending signal has to be
        // taken before the mask is restored, because unblocking would deliver it at once.
        const timespec now{0, 0};
        while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

private:
    sigset_t pipe{};
    sigset_t before{};
};

// The client takes whole seconds and the rest in microseconds: 2500 ms becomes 2 s and 500000 µs.
// Each limit covers a single step, so an answer arriving in small pieces could outlast them all;
// the watchdog bounds the sum.
void SetTimeouts(httplib::Client& client, std::chrono::milliseconds timeout) {
    const auto seconds = static_cast<time_t>(timeout.count() / 1000);
    const auto microseconds = static_cast<time_t>((timeout.count() % 1000) * 1000);
    client.set_connection_timeout(seconds, microseconds);
    client.set_read_timeout(seconds, microseconds);
    client.set_write_timeout(seconds, microseconds);
}

// Takes only the form in plain digits: "120" gives 120.0, while a date, a sign or an empty header
// gives nothing. The limit of six digits also keeps stod far from any value it would throw on.
std::optional<double> RetryAfterSeconds(const httplib::Response& response) {
    const std::string text = response.get_header_value("Retry-After");
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stod(text);
}
} // namespace

// The client, and the watchdog that closes its socket when an exchange outlives its timeout.
struct ServiceConnection::Impl {
    // Null until the first attempt and again after a failed one. The pointer changes only under
    // the mutex while the watchdog runs, since that thread calls stop() through it.
    std::unique_ptr<httplib::Client> client;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t exchange = 0;           // counts exchanges, so a late wake-up stops no later one
    std::optional<Clock::time_point> due; // the running exchange's deadline
    // Set by the watchdog when it stops an exchange; Attempt clears it at the start and reads it
    // at the end, because the client's own error does not say who closed the socket.
    bool fired = false;
    bool ending = false;
    std::thread watchdog;

    // Sleeps without a limit while no exchange runs, otherwise until its deadline. The mutex is
    // held during stop(), so Attempt cannot destroy the client in the middle of that call.
    void Watch() {
        const SigpipeHeldBack held; // its stop() may write a TLS close to a closed socket
        std::unique_lock lock(mutex);
        while (!ending) {
            if (!due) {
                changed.wait(lock);
                continue;
            }
            const std::uint64_t watched = exchange;
            const Clock::time_point deadline = *due;
            // A wake-up by notify only leads back to the top, where `due` is read afresh. After a
            // timeout the lock is taken again before this test, and the exchange may have ended or
            // a new one begun by then, so both are checked.
            if (changed.wait_until(lock, deadline) == std::cv_status::timeout && due && exchange == watched) {
                // again and again until it ends: a stop during the connect has no socket to close yet
                fired = true;
                due = Clock::now() + std::chrono::milliseconds(20);
                client->stop();
            }
        }
    }
};

ServiceConnection::ServiceConnection(ServiceUrl url, std::string caFile, std::chrono::milliseconds timeout)
    : url(std::move(url)), caFile(std::move(caFile)), timeout(timeout), impl(std::make_unique<Impl>()) {
    // Started in the body, when `impl` is already in place, because Watch uses it from its first
    // line.
    impl->watchdog = std::thread([this] { impl->Watch(); });
}

ServiceConnection::~ServiceConnection() {
    {
        // Set under the lock, so that the watchdog cannot check `ending`, miss the notification
        // and then sleep for good.
        const std::lock_guard lock(impl->mutex);
        impl->ending = true;
    }
    impl->changed.notify_all();
    // The watchdog may still be inside client->stop(), so it has to be gone before the client is
    // destroyed.
    impl->watchdog.join();
    const SigpipeHeldBack held; // closing a TLS connection writes to it
    impl->client.reset();
}

ServiceReply ServiceConnection::Exchange(const std::string& method, const std::string& path,
                                         const std::string& jsonBody, const std::string& token) {
    // A kept-alive connection the service has closed meanwhile fails at once; the request goes
    // again, once, on a fresh one (every request of the protocol may be repeated).
    const bool reused = impl->client != nullptr;
    const auto start = Clock::now();
    ServiceReply reply = Attempt(method, path, jsonBody, token);
    const bool stale =
        reply.outcome == ServiceReply::Outcome::Broken || reply.outcome == ServiceReply::Outcome::TlsFailed;
    // Only a quick failure looks like a connection that had gone stale. With a timeout of 10 s,
    // one after 200 ms is tried again and one after 6 s is returned as it is. Timeouts and refused
    // certificates are not repeated.
    if (reused && stale && Clock::now() - start < timeout / 2) {
        reply = Attempt(method, path, jsonBody, token);
    }
    return reply;
}

// Sends one request, on the client left by the last answered one or on a new one. An answer of any
// status keeps the client for reuse; every other ending drops it, as its connection can be in an
// unknown state.
ServiceReply ServiceConnection::Attempt(const std::string& method, const std::string& path,
                                        const std::string& jsonBody, const std::string& token) {
    if (!impl->client) {
        // An IPv6 address needs its brackets back, or its colons would run into the port: "::1"
        // with port 8080 becomes "[::1]:8080".
        const std::string shownHost =
            url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
        auto client = std::make_unique<httplib::Client>((url.secure ? "https://" : "http://") + shownHost +
                                                        ":" + std::to_string(url.port));
        SetTimeouts(*client, timeout);
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        client->set_follow_location(false);
        client->set_decompress(false);
        // Changes only the address connected to; the client still goes by the name in url.host.
        if (const std::string pinned = url.PinnedAddress(); !pinned.empty()) {
            client->set_hostname_addr_map({{url.host, pinned}});
        }
        if (url.secure) {
            client->enable_server_certificate_verification(true);
            // The private CA is added to the system's authorities and does not replace them, so
            // certificates from either are accepted.
            X509_STORE* store = X509_STORE_new();
            X509_STORE_set_default_paths(store);
            if (!caFile.empty()) {
                X509_STORE_load_file(store, caFile.c_str());
            }
            client->set_ca_cert_store(store); // the client's TLS context owns it from here
        }
        const std::lock_guard lock(impl->mutex);
        impl->client = std::move(client);
    }

    httplib::Request request;
    request.method = method;
    request.path = url.basePath + path;
    request.set_header("Accept", "application/json");
    if (!token.empty()) {
        request.set_header("Authorization", "Bearer " + token);
    }
    if (!jsonBody.empty() || method == "POST") {
        request.body = jsonBody;
        request.set_header("Content-Type", "application/json");
    }
    std::string received;
    bool tooLarge = false;
    request.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
        // Checked before appending, so `received` never passes 65536 bytes: with 60000 in hand, a
        // piece of 6000 ends the exchange. Returning false makes send() fail, and `tooLarge` later
        // tells this from a broken connection.
        if (received.size() + length > kLargestAnswer) {
            tooLarge = true;
            return false;
        }
        received.append(data, length);
        return true;
    };

    {
        const std::lock_guard lock(impl->mutex);
        // Number, flag and deadline change under one lock, so the watchdog cannot pair the new
        // deadline with the previous exchange.
        ++impl->exchange;
        impl->fired = false;
        impl->due = Clock::now() + timeout;
    }
    impl->changed.notify_all();
    const Clock::time_point start = Clock::now();
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    bool answered = false;
    {
        const SigpipeHeldBack held;
        answered = impl->client->send(request, response, error);
    }
    bool fired = false;
    {
        const std::lock_guard lock(impl->mutex);
        // With `due` cleared, the watchdog leaves the client alone. `fired` is read under the same
        // lock, so it cannot change between the two.
        impl->due.reset();
        fired = impl->fired;
    }
    impl->changed.notify_all();

    ServiceReply reply;
    // Once the watchdog has fired, even an answer that seems complete is not used, since stop()
    // may have cut it short. A 404 or 500 is still Answered; judging the status is left to the
    // caller.
    if (answered && !fired) {
        reply.outcome = ServiceReply::Outcome::Answered;
        reply.status = response.status;
        reply.body = std::move(received);
        reply.retryAfter = RetryAfterSeconds(response);
        return reply;
    }
    // A socket closed by the watchdog shows up as an ordinary connection, TLS or read error, so
    // the elapsed time decides whether it is reported as TimedOut.
    const bool outlived = fired || Clock::now() - start >= timeout;
    reply.detail = httplib::to_string(error);
    using Error = httplib::Error;
    switch (error) {
    case Error::Connection:
        reply.outcome = outlived ? ServiceReply::Outcome::TimedOut : ServiceReply::Outcome::Unreachable;
        break;
    case Error::ConnectionTimeout:
        reply.outcome = ServiceReply::Outcome::TimedOut;
        break;
    case Error::SSLServerVerification: {
        reply.outcome = ServiceReply::Outcome::CertificateRefused;
        // Has to be read before the client is dropped below. When the chain itself verified, what
        // remains is a certificate for another name.
        const long verified = impl->client->get_openssl_verify_result();
        reply.detail = verified != X509_V_OK ? X509_verify_cert_error_string(verified)
                                             : "the certificate is not for " + url.host;
        break;
    }
    case Error::SSLConnection:
    case Error::SSLLoadingCerts:
        reply.outcome = outlived ? ServiceReply::Outcome::TimedOut : ServiceReply::Outcome::TlsFailed;
        break;
    default:
        reply.outcome = outlived ? ServiceReply::Outcome::TimedOut : ServiceReply::Outcome::Broken;
        if (tooLarge) {
            reply.detail = "an answer of more than " + std::to_string(kLargestAnswer / 1024) + " KiB";
        }
        break;
    }
    // the next exchange starts on a fresh connection
    const SigpipeHeldBack held;
    const std::lock_guard lock(impl->mutex);
    impl->client.reset();
    return reply;
}

// Reads only the first certificate and frees it again; neither its dates nor its signature are
// looked at.
std::string ServiceConnection::CheckCaFile(const std::string& file) {
    BIO* in = BIO_new_file(file.c_str(), "r");
    if (!in) {
        return "cannot be read";
    }
    X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    if (!certificate) {
        return "holds no PEM certificate";
    }
    X509_free(certificate);
    return {};
}
