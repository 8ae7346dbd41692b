#pragma once
// The fake Google of tests/fakes/fake_google.py, with the endpoint variables pointing at it.

#include "fakes/https_server.h"
#include "fakes/temp_dir.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pellmara::test {

inline constexpr const char* kFakeClientId = "fake-client.apps.googleusercontent.com";
inline constexpr const char* kFakeClientSecret = "fake-secret";
inline constexpr const char* kFixtureAccessToken = "ya29.fixture";

class FakeGoogle {
public:
    explicit FakeGoogle(std::vector<std::string> extraArguments = {});
    // One server for the whole test program, started on first use (so a failing start fails a test, never skips
    // one).
    static FakeGoogle& Shared();

    std::string BaseUrl() const { return server_.BaseUrl(); }
    // The requests the fake received since the last call: method, target, authorization, contentType, body.
    nlohmann::json TakeRequests() const;
    // Drives the fake: POSTs the body to one of its /fake/ paths ("changes", "expire", "faults").
    void Drive(const std::string& what, const nlohmann::json& body) const;

private:
    FakeHttpsServer server_;
    ScopedEnv authUrl_;
    ScopedEnv tokenUrl_;
    ScopedEnv apiUrl_;
};

// The folder of the Google test data.
std::string GoogleDataFolder();
// A file of that folder as text.
std::string GoogleDataFile(const std::string& name);

} // namespace pellmara::test
