/*
 * Turns the command line into checked options: CLI11 fills the fields, then the listen address is
 * split and the rules that span several options are tested. Parse returns nothing when the program
 * may go on, otherwise the exit code to end with. Url takes the port as an argument because port 0
 * leaves the choice to the system, so the real one is known only after binding.
 */
#include "server/ServiceOptions.h"

#include <CLI/CLI.hpp>
#include <arpa/inet.h>
#include <charconv>

#include "server/ServiceLog.h"

namespace {

// "HOST:PORT", "[V6]:PORT"; false when malformed
bool SplitListen(const std::string& text, std::string& host, int& port) {
    // The last colon is the separator, so "[::1]:8080" splits into "[::1]" and "8080".
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return false;
    host = text.substr(0, colon);
    // inet_pton wants the bare address, so the brackets come off; "[]" leaves an empty host, which
    // the final test refuses.
    if (host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, port);
    // Requiring end == last refuses trailing text such as "80x".
    return error == std::errc() && end == last && port >= 0 && port <= 65535 && !host.empty();
}

} // namespace

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string ServiceOptions::Url(int boundPort) const {
    // Only an IPv6 address has a colon in it, and a URL needs brackets around it.
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(UsesTls() ? "https://" : "http://") + shownHost + ":" + std::to_string(boundPort);
}

std::optional<int> ServiceOptions::Parse(int argc, char** argv) {
    CLI::App app{"pullstar-leaderboard: the online leaderboard service of Pullstar, on PostgreSQL"};
    std::string listen = "127.0.0.1:8080";
    app.add_option("--listen", listen,
                   "HOST:PORT to listen on (port 0: any free port); without TLS only a "
                   "loopback address")
        ->capture_default_str();
    app.add_option("--database", database, "libpq connection string (default: the PG* environment)");
    app.add_option("--threads", threads, "request threads, each holding one connection at a time")
        ->check(CLI::Range(1, 4096))
        ->capture_default_str();
    app.add_option("--database-connections", databaseConnections,
                   "database connections the threads share (default: one per thread)")
        ->check(CLI::Range(1, 4096));
    app.add_option(
        "--allow-origin", allowedOrigins,
        "browser origin allowed to call the service (repeatable; \"http://127.0.0.1:*\": any port)");
    app.add_option("--tls-cert", tlsCertificate, "PEM certificate chain: serve HTTPS")
        ->check(CLI::ExistingFile);
    app.add_option("--tls-key", tlsKey, "PEM private key of --tls-cert")->check(CLI::ExistingFile);
    app.add_flag("--migrate-only", migrateOnly, "bring the schema up to date and exit");
    app.add_option("--show-statement", showStatement,
                   "print the SQL of a statement (register, report, find, top)");
    // CallForHelp derives from ParseError, so it must be caught first or --help would end as an
    // error with code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        ServiceLog::Line(error.what());
        return 2;
    }
    if (!SplitListen(listen, host, port)) {
        ServiceLog::Line("--listen " + listen + ": expected HOST:PORT");
        return 2;
    }
    // True when exactly one of the two is given.
    if (tlsCertificate.empty() != tlsKey.empty()) {
        ServiceLog::Line("--tls-cert and --tls-key go together");
        return 2;
    }
    // Needs the host that SplitListen has just filled in.
    if (!UsesTls() && !IsLoopbackHost(host)) {
        ServiceLog::Line("--listen " + listen +
                         ": plain HTTP only on a loopback address; give --tls-cert and --tls-key, or put a "
                         "TLS-terminating proxy in front");
        return 2;
    }
    return std::nullopt;
}
