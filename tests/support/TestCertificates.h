// tests/support/TestCertificates.h — a certificate authority made for one test (`openssl req`),
// and a server certificate it signed, for HTTPS on loopback.
#pragma once
#include <string>
#include <vector>

struct TestCertificates {
    std::string directory;
    std::string authority;   // the CA's certificate (PEM): what a client trusts
    std::string certificate; // the server's certificate (PEM), signed by the CA
    std::string key;         // the server's private key (PEM)

    // Makes a fresh CA and a certificate for `names` (DNS names, or IP addresses such as
    // 127.0.0.1) in a new temporary directory; throws std::runtime_error when openssl fails.
    static TestCertificates Make(const std::vector<std::string>& names = {"localhost", "127.0.0.1"});
};
