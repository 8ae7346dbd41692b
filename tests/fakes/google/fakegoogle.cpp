/*
 * Runs the Python fake of Google's servers for tests and, through three environment variables,
 * points the program's sign-in, token and API addresses at it. Tests steer the running server over
 * HTTP below its /fake/ path, reading the requests it received or posting JSON to change how it
 * behaves. Both calls throw when the server does not answer with 200, so a broken helper is not
 * mistaken for a fault in the code under test.
 */
#include "fakes/google/fakegoogle.h"

#include "platform/httpclient.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pellmara::test {
namespace {

std::vector<std::string> ServerArguments(std::vector<std::string> extra) {
    std::vector<std::string> arguments{"--data",      GoogleDataFolder(), "--client-id",
                                       kFakeClientId, "--client-secret",  kFakeClientSecret};
    // The caller's arguments come last, after the data folder and the client's credentials.
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

} // namespace

// Started on the first call and kept until the process ends, so what one test sets on it is still
// there for the next.
FakeGoogle& FakeGoogle::Shared() {
    static FakeGoogle google;
    return google;
}

// The address variables are built from the server's base address, so server_ must be declared
// before them in the class: members are initialised in that order, whatever the order here.
FakeGoogle::FakeGoogle(std::vector<std::string> extraArguments)
    : server_("fake_google.py", ServerArguments(std::move(extraArguments)))
    , authUrl_("PELLMARA_GOOGLE_AUTH_URL", (server_.BaseUrl() + "/o/oauth2/v2/auth").c_str())
    , tokenUrl_("PELLMARA_GOOGLE_TOKEN_URL", (server_.BaseUrl() + "/token").c_str())
    , apiUrl_("PELLMARA_GOOGLE_API_URL", server_.BaseUrl().c_str()) {}

nlohmann::json FakeGoogle::TakeRequests() const {
    HttpRequest request;
    request.url = server_.BaseUrl() + "/fake/requests";
    const HttpResponse response = HttpClient().Send(request);
    if (!response.transportOk || response.status != 200) {
        throw std::runtime_error("cannot read the fake Google's requests: " + response.resultText);
    }
    return nlohmann::json::parse(response.body);
}

// The name is appended to the path unescaped, so it must be fit for a URL as it is.
void FakeGoogle::Drive(const std::string& what, const nlohmann::json& body) const {
    HttpRequest request;
    request.method = "POST";
    request.url = server_.BaseUrl() + "/fake/" + what;
    request.contentType = "application/json";
    request.body = body.dump();
    const HttpResponse response = HttpClient().Send(request);
    if (!response.transportOk || response.status != 200) {
        throw std::runtime_error("cannot drive the fake Google (" + what + "): " + response.resultText);
    }
}

std::string GoogleDataFolder() {
    return PELLMARA_GOOGLE_TEST_DATA;
}

std::string GoogleDataFile(const std::string& name) {
    const std::string path = GoogleDataFolder() + "/" + name;
    // Binary mode keeps line ends as they are in the file.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace pellmara::test
