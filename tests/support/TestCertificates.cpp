// tests/support/TestCertificates.cpp
#include "support/TestCertificates.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/Cli.h"
#include "support/LeaderboardDatabase.h"

namespace {

void Openssl(const std::string& arguments, const std::string& directory) {
    // Running inside the directory lets the arguments use bare file names. Output of the
    // successive commands is appended to one log, which the exception points to.
    const std::string command =
        "cd " + ShellQuoted(directory) + " && openssl " + arguments + " >>openssl.log 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("openssl " + arguments + " failed; see " + directory + "/openssl.log");
}

bool IsAddress(const std::string& name) {
    // 16 bytes hold an IPv6 address, the larger of the two forms.
    unsigned char address[16];
    return inet_pton(AF_INET, name.c_str(), address) == 1 || inet_pton(AF_INET6, name.c_str(), address) == 1;
}

} // namespace

TestCertificates TestCertificates::Make(const std::vector<std::string>& names) {
    TestCertificates made;
    made.directory = MakeTempDir("tls");
    made.authority = made.directory + "/ca.pem";
    made.certificate = made.directory + "/server.pem";
    made.key = made.directory + "/server.key";
    std::string alternatives;
    for (const std::string& name : names)
        alternatives +=
            (alternatives.empty() ? "" : ",") + std::string(IsAddress(name) ? "IP:" : "DNS:") + name;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(made.directory + "/server.ext") << "subjectAltName=" << alternatives << "\n"
                                                  << "basicConstraints=CA:FALSE\n"
                                                  << "extendedKeyUsage=serverAuth\n";
    // The authority comes first, as its key and certificate sign the server's request below.
    // -nodes leaves the keys without a passphrase, so nothing prompts.
    Openssl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
            "/CN=Pullstar-test-CA -keyout ca.key -out ca.pem",
            made.directory);
    // The first name becomes the subject, so `names` must not be empty.
    Openssl("req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=" + names.front() +
                " -keyout server.key -out server.csr",
            made.directory);
    // The alternative names and usage limits enter the certificate here, through the extension
    // file; the request does not carry them.
    Openssl("x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext "
            "-out server.pem",
            made.directory);
    return made;
}
