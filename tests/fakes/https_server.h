#pragma once
// Fake HTTPS servers for integration tests: a Python script from tests/fakes/ runs on 127.0.0.1 on a free port with
// a certificate of a throw-away CA made at test time with openssl. The test process trusts that CA through
// PELLMARA_CA_FILE while a server object lives.

#include <filesystem>
#include <string>
#include <vector>

namespace pellmara::test {

// The throw-away CA and a server certificate for 127.0.0.1 and localhost, made once per test process.
struct TestCertificates {
    std::filesystem::path caCertificate;
    std::filesystem::path serverCertificate;
    std::filesystem::path serverKey;
    // A second, self-made CA that nobody trusts, with its own server certificate (for "untrusted" tests).
    std::filesystem::path untrustedCertificate;
    std::filesystem::path untrustedKey;

    static const TestCertificates& Get();
};

class FakeHttpsServer {
public:
    // script: a file name in tests/fakes/ (e.g. "echo_server.py"), started as
    //   python3 <script> --port 0 --cert C --key K [extra arguments]
    // The script prints "PORT <n>" on its first line of standard output once it listens.
    explicit FakeHttpsServer(const std::string& script, std::vector<std::string> extraArguments = {},
                             bool untrustedCertificate = false);
    ~FakeHttpsServer();  // stops the server process
    FakeHttpsServer(const FakeHttpsServer&) = delete;
    FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const;  // "https://127.0.0.1:<port>"

private:
    int pid_ = -1;
    int port_ = 0;
    std::string previousCaFile_;
    bool hadCaFile_ = false;
};

}  // namespace pellmara::test
