#pragma once
// Fake HTTPS servers for integration tests: a Python script from tests/fakes/ runs on 127.0.0.1 on a free port with
// a certificate of a throw-away CA made at test time with openssl. The test process trusts that CA through
// PELLMARA_CA_FILE while a server object lives.

#include "fakes/temp_dir.h"

#include <filesystem>
#include <optional>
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
    // Signed by the throw-away CA, but for another host name only (for host name checks).
    std::filesystem::path wrongHostCertificate;
    std::filesystem::path wrongHostKey;

    static const TestCertificates& Get();
};

// The certificate a fake server presents.
enum class ServerCertificate {
    Trusted,    // the throw-away CA's, for 127.0.0.1 and localhost
    Untrusted,  // the untrusted CA's
    WrongHost,  // the throw-away CA's, for another host name
};

class FakeHttpsServer {
public:
    // script: a file name in tests/fakes/ (e.g. "echo_server.py"), started as
    //   python3 -B <script> --port 0 --cert C --key K [extra arguments]
    // The script prints "PORT <n>" on its first line of standard output once it listens, and ends when its standard
    // input closes (so it never outlives a test process that crashed).
    explicit FakeHttpsServer(const std::string& script, std::vector<std::string> extraArguments = {},
                             ServerCertificate certificate = ServerCertificate::Trusted);
    ~FakeHttpsServer();  // stops the server process
    FakeHttpsServer(const FakeHttpsServer&) = delete;
    FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const;  // "https://127.0.0.1:<port>"

private:
    void Stop();

    int pid_ = -1;
    int lifeline_ = -1;  // the write end of the server's standard input
    int port_ = 0;
    std::optional<ScopedEnv> trustedCa_;
};

}  // namespace pellmara::test
