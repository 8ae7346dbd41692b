/*
 * Drives GoogleOAuth through consent, code exchange and token refresh against one fake Google
 * server shared by the tests, and checks with tables how JSON members and URL values are read and
 * written. A test gets an authorization code by fetching the consent URL and reading the redirect,
 * then passes that code to the same GoogleOAuth object, because the proof key made with the
 * consent must match at the exchange. The fake logs the requests it receives and TakeRequests
 * empties that log, so a test that counts requests drains it just before the call it examines.
 * Special refresh tokens such as "rotate" or "close" select the fake's answer.
 */
#include "fakes/google/fakegoogle.h"
#include "fakes/tablerows.h"
#include "platform/httpclient.h"
#include "platform/urlencoding.h"
#include "providers/google/googleoauth.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace pellmara {
namespace {

using nlohmann::json;
using test::FakeGoogle;

// No test here listens on this port: the redirect is read from the 302 answer and not followed.
// The expected URL and request body below spell the address out, so a change here must be made
// there too.
constexpr const char* kRedirectUri = "http://127.0.0.1:8765";

OAuthClient FakeClient(const std::string& secret = test::kFakeClientSecret) {
    return {test::kFakeClientId, secret, kRedirectUri, kCalendarReadOnlyScope};
}

// The value of a query parameter in a URL (decoded); empty when absent.
std::string QueryValue(const std::string& url, const std::string& name) {
    // The variable at stands on the separator before the next field. For "u?a=1&b=2" and the name
    // b it starts at 1, reads "a=1", moves to the & at 5, reads "b=2" and returns "2". A URL
    // without a question mark skips the loop.
    const auto query = url.find('?');
    std::size_t at = query;
    while (at != std::string::npos) {
        const std::size_t start = at + 1;
        const std::size_t end = url.find('&', start);
        const std::string field = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Comparing with the equals sign included keeps the name code from matching
        // code_challenge=abc. The rfind from position 0 is a starts-with test.
        if (field.rfind(name + "=", 0) == 0) {
            return DecodeQueryValue(field.substr(name.size() + 1));
        }
        // After the last field end is npos, which ends the loop.
        at = end;
    }
    return {};
}

class GoogleOAuth2Test : public ::testing::Test {
protected:
    // The fake outlives a single test, so requests logged by an earlier one are dropped here.
    void SetUp() override { google_.TakeRequests(); }

    // What a browser gets from the consent page: the code in the redirect to the loopback address.
    std::string ConsentCode(const GoogleOAuth& oauth) {
        HttpRequest request;
        request.url = oauth.GetConsentUrl();
        const HttpResponse response = HttpClient().Send(request);
        // These checks are EXPECT because ASSERT cannot be used in a function that returns a
        // value. After a failure the method still returns, possibly with an empty code.
        EXPECT_EQ(response.status, 302) << response.body;
        const std::string location = response.Header("Location").value_or("");
        // The redirect URI has no path, so the answer carries a slash between the port and the
        // query.
        EXPECT_EQ(location.rfind(std::string(kRedirectUri) + "/?", 0), 0u) << location;
        // The state ties the redirect to this object, whose verifier is needed to exchange the
        // returned code.
        EXPECT_EQ(QueryValue(location, "state"), oauth.Pkce().State);
        return QueryValue(location, "code");
    }

    FakeGoogle& google_ = FakeGoogle::Shared();
};

TEST(GoogleOAuth2ConsentTest, UrlCarriesTheClientLoopbackRedirectScopeAndProofKey) {
    // Set before the object is built and before the URL is requested, so the address applies
    // whichever of the two steps reads it.
    test::ScopedEnv authUrl("PELLMARA_GOOGLE_AUTH_URL", "https://accounts.example/o/oauth2/v2/auth");
    const GoogleOAuth oauth(FakeClient());
    const PkceChallenge& pkce = oauth.Pkce();

    EXPECT_EQ(oauth.GetConsentUrl(),
              "https://accounts.example/o/oauth2/v2/auth?client_id=fake-client.apps.googleusercontent.com"
              "&redirect_uri=http://127.0.0.1:8765&scope=https://www.googleapis.com/auth/calendar.readonly"
              "&response_type=code&code_challenge=" +
                  pkce.CodeChallenge + "&code_challenge_method=S256&state=" + pkce.State);
    EXPECT_EQ(pkce.CodeVerifier.size(), 43u);
    // S256 gives a 32-byte digest. Its 256 bits at 6 bits per base64url character need 43
    // characters without padding.
    EXPECT_EQ(pkce.CodeChallenge.size(), 43u);
    EXPECT_NE(pkce.State, GoogleOAuth(FakeClient()).Pkce().State) << "every authorization has its own state";
}

TEST(GoogleOAuth2ConsentTest, ValuesCannotAddParameters) {
    OAuthClient auth = FakeClient();
    // Unescaped, the & would start a new parameter and the # would cut off the rest of the URL as
    // a fragment.
    auth.ClientId = "id&scope=https://evil/#x";
    const GoogleOAuth oauth(auth);

    const std::string url = oauth.GetConsentUrl();

    EXPECT_NE(url.find("client_id=id%26scope%3Dhttps://evil/%23x&"), std::string::npos) << url;
    // QueryValue returns the first match, and client_id stands before scope in the URL. A scope
    // slipped in through the client id would therefore be found ahead of the real one.
    EXPECT_EQ(QueryValue(url, "scope"), kCalendarReadOnlyScope);
}

TEST_F(GoogleOAuth2Test, ExchangeSendsTheCodeWithTheProofKeyAndFillsTheRecord) {
    GoogleOAuth oauth(FakeClient());
    const std::string code = ConsentCode(oauth);
    // Fetching the consent page was logged as well. Dropping it lets the count below cover the
    // exchange alone.
    google_.TakeRequests();
    TokenGrant access;

    oauth.ExchangeCode(access, code);

    EXPECT_EQ(access.Error, "");
    EXPECT_EQ(access.AccessToken.rfind("ya29.fake-access-", 0), 0u) << access.AccessToken;
    EXPECT_EQ(access.RefreshToken.rfind("1//fake-refresh-", 0), 0u) << access.RefreshToken;
    EXPECT_EQ(access.ExpiresIn, "3599");
    EXPECT_EQ(access.TokenType, "Bearer");
    EXPECT_EQ(json::parse(access.Response).at("access_token"), access.AccessToken);
    const json requests = google_.TakeRequests();
    // This has to be ASSERT: indexing a const JSON array past its end is undefined.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("method"), "POST");
    EXPECT_EQ(requests[0].at("target"), "/token");
    EXPECT_EQ(requests[0].at("contentType"), "application/x-www-form-urlencoded");
    // The whole body is compared, so the order of the fields matters too. The code is inserted as
    // received, which relies on its characters passing through query encoding unchanged.
    EXPECT_EQ(requests[0].at("body"), "client_id=fake-client.apps.googleusercontent.com&client_secret=fake-secret"
                                      "&code=" +
                                          code +
                                          "&redirect_uri=http://127.0.0.1:8765"
                                          "&grant_type=authorization_code&code_verifier=" +
                                          oauth.Pkce().CodeVerifier);
}

// The name becomes part of the test's name, so it may hold only characters GoogleTest accepts
// there.
struct ExchangeFailureRow {
    const char* name;
    const char* secret;
    bool ownVerifier; // false: exchanged by another object, whose proof key does not match the consent
    const char* codeSuffix;
    const char* error;
};

// GoogleOAuth2Test already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class GoogleOAuth2ExchangeFailureTest : public GoogleOAuth2Test,
                                        public ::testing::WithParamInterface<ExchangeFailureRow> {};

TEST_P(GoogleOAuth2ExchangeFailureTest, RaisesTheErrorCodeAndKeepsTheTokens) {
    const ExchangeFailureRow& row = GetParam();
    const GoogleOAuth consented(FakeClient());
    const std::string code = ConsentCode(consented) + row.codeSuffix;
    // A copy of the consented object keeps its verifier, while a newly built one has its own and
    // cannot redeem the code.
    GoogleOAuth oauth = row.ownVerifier ? consented : GoogleOAuth(FakeClient());
    // Replaced only after the consent, so that step runs alike for all rows.
    oauth.Auth.ClientSecret = row.secret;
    TokenGrant access;
    access.AccessToken = "previous";

    try {
        oauth.ExchangeCode(access, code);
        // FAIL returns from the test, so the checks after the try block run only when AuthError
        // was caught.
        FAIL() << "no error raised";
    } catch (const AuthError& error) {
        EXPECT_STREQ(error.what(), row.error);
    }
    // The same code must show up in three places: the exception text, the record's Error and the
    // error member of the raw answer.
    EXPECT_EQ(access.Error, row.error);
    EXPECT_EQ(json::parse(access.Response).at("error"), row.error);
    EXPECT_EQ(access.AccessToken, "previous");
}

INSTANTIATE_TEST_SUITE_P(Rows, GoogleOAuth2ExchangeFailureTest,
                         ::testing::Values(ExchangeFailureRow{"WrongSecret", "not-the-secret", true, "",
                                                              "invalid_client"},
                                           ExchangeFailureRow{"VerifierOfAnotherAuthorization", test::kFakeClientSecret,
                                                              false, "", "invalid_grant"},
                                           // A pasted code cannot smuggle in a verifier of its own.
                                           ExchangeFailureRow{"CodeWithExtraParameter", test::kFakeClientSecret, false,
                                                              "&code_verifier=x", "invalid_grant"}),
                         [](const auto& info) { return std::string(info.param.name); });

class GoogleOAuth2RefreshTest : public GoogleOAuth2Test {
protected:
    // A refresh token the fake has issued.
    std::string IssuedRefreshToken() {
        // Runs a full consent and exchange, which leaves requests in the log; a caller that counts
        // requests must drain it afterwards.
        GoogleOAuth oauth(FakeClient());
        TokenGrant access;
        oauth.ExchangeCode(access, ConsentCode(oauth));
        return access.RefreshToken;
    }
};

TEST_F(GoogleOAuth2RefreshTest, SendsTheRefreshTokenAndKeepsTheCallersOne) {
    const std::string refreshToken = IssuedRefreshToken();
    google_.TakeRequests();
    GoogleOAuth oauth(FakeClient());
    TokenGrant access;
    // Deliberately different from the token sent, to show that a refresh does not overwrite the
    // caller's field with its argument. The object's own Access does take the token sent.
    access.RefreshToken = "kept by the caller";

    oauth.RefreshAccessToken(access, refreshToken);

    EXPECT_EQ(access.Error, "");
    EXPECT_EQ(access.AccessToken.rfind("ya29.fake-access-", 0), 0u) << access.AccessToken;
    EXPECT_EQ(access.ExpiresIn, "3599");
    EXPECT_EQ(access.TokenType, "Bearer");
    EXPECT_EQ(access.RefreshToken, "kept by the caller");
    EXPECT_EQ(oauth.Access.RefreshToken, refreshToken);
    const json requests = google_.TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("body"), "client_id=fake-client.apps.googleusercontent.com&client_secret=fake-secret"
                                      "&refresh_token=" +
                                          refreshToken + "&grant_type=refresh_token");
}

TEST_F(GoogleOAuth2RefreshTest, KeepsARotatedRefreshToken) {
    GoogleOAuth oauth(FakeClient());
    TokenGrant access;
    // The fake answers this value with a new refresh token, which must replace the old one both in
    // the caller's record and in the object's Access.
    access.RefreshToken = "rotate";

    oauth.RefreshAccessToken(access, "rotate");

    EXPECT_EQ(access.RefreshToken.rfind("1//fake-refresh-", 0), 0u) << access.RefreshToken;
    EXPECT_EQ(oauth.Access.RefreshToken, access.RefreshToken);
    EXPECT_FALSE(access.AccessToken.empty());
}

TEST_F(GoogleOAuth2RefreshTest, ErrorAnswerRaisesTheWholeAnswerAndLeavesExpiryAtZero) {
    GoogleOAuth oauth(FakeClient());
    TokenGrant access;
    access.AccessToken = "previous";

    try {
        oauth.RefreshAccessToken(access, "revoked");
        FAIL() << "no error raised";
    } catch (const AuthError& error) {
        // Unlike a failed exchange, which throws just the error code, a failed refresh throws the
        // full answer text.
        EXPECT_EQ(error.what(), access.Response);
    }
    EXPECT_EQ(access.Error, "invalid_grant");
    EXPECT_EQ(json::parse(access.Response).at("error_description"), "Token has been expired or revoked.");
    EXPECT_EQ(access.ExpiresIn, "0");
    EXPECT_EQ(access.AccessToken, "previous");
}

TEST_F(GoogleOAuth2RefreshTest, HtmlErrorPageFailsAsNotJson) {
    GoogleOAuth oauth(FakeClient());
    TokenGrant access;

    try {
        oauth.RefreshAccessToken(access, "html");
        FAIL() << "no error raised";
    } catch (const AuthError&) {
        FAIL() << "an HTML page is no error answer of the endpoint";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("not JSON"), std::string::npos) << error.what();
    }
    // The raw answer is stored even though parsing it fails, so a caller can still look at the
    // page.
    EXPECT_NE(access.Response.find("<html>"), std::string::npos);
}

TEST_F(GoogleOAuth2RefreshTest, NoAnswerLeavesTheTokenFieldsEmptyWithoutRaising) {
    GoogleOAuth oauth(FakeClient());
    // The values follow the member order Error, AccessToken, ExpiresIn, RefreshToken, TokenType,
    // Response. All but RefreshToken are expected to be cleared, and since nothing is thrown, a
    // caller must look at the record to notice the failure.
    TokenGrant access{"old error", "old token", "3600", "refresh", "Bearer", "old answer"};

    oauth.RefreshAccessToken(access, "close");

    EXPECT_EQ(access.Error, "");
    EXPECT_EQ(access.AccessToken, "");
    EXPECT_EQ(access.ExpiresIn, "");
    EXPECT_EQ(access.TokenType, "");
    EXPECT_EQ(access.Response, "");
    EXPECT_EQ(access.RefreshToken, "refresh");
}

struct MemberRow {
    const char* name;
    const char* member;
    const char* text;
    const char* value;
};

class ReadJsonMemberTest : public ::testing::TestWithParam<MemberRow> {};

TEST_P(ReadJsonMemberTest, GivesTheMemberAsText) {
    EXPECT_EQ(ReadJsonMember(GetParam().member, GetParam().text), GetParam().value);
}

// An absent member, a null, a non-object and empty text give the same result, so callers cannot
// tell them apart. An object comes back as compact JSON: {"code": 401} loses its space.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadJsonMemberTest,
    ::testing::Values(MemberRow{"NumberAsDigits", "expires_in", R"({"expires_in": 3600})", "3600"},
                      MemberRow{"String", "token_type", R"({"token_type": "Bearer"})", "Bearer"},
                      MemberRow{"Absent", "error", R"({"access_token": "x"})", ""},
                      MemberRow{"NestedIsNotTopLevel", "error", R"({"a": {"error": "x"}})", ""},
                      MemberRow{"Null", "error", R"({"error": null})", ""},
                      MemberRow{"ObjectAsJson", "error", R"({"error": {"code": 401}})", R"({"code":401})"},
                      MemberRow{"EmptyText", "error", "", ""}, MemberRow{"NotAnObject", "error", R"(["error"])", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty text is accepted as having no members, but other text that does not parse throws.
TEST(ReadJsonMemberFailureTest, TextThatIsNotJsonRaisesTheParserError) {
    EXPECT_THROW(ReadJsonMember("error", "<html>502</html>"), nlohmann::json::parse_error);
}

struct EncodingRow {
    const char* name;
    const char* value;
    const char* query;
    const char* segment;
};

class UrlEncodingTest : public ::testing::TestWithParam<EncodingRow> {};

// One decoder serves both encodings. It reads + as a space, so both encoders have to write a
// literal plus as %2B.
TEST_P(UrlEncodingTest, EncodesAndDecodesBack) {
    EXPECT_EQ(EncodeQueryValue(GetParam().value), GetParam().query);
    EXPECT_EQ(EncodePathSegment(GetParam().value), GetParam().segment);
    EXPECT_EQ(DecodeQueryValue(GetParam().query), GetParam().value);
    EXPECT_EQ(DecodeQueryValue(GetParam().segment), GetParam().value);
}

// The two encodings differ for colon and slash, which a query keeps and a path segment escapes. A
// space becomes %20, and UTF-8 is escaped byte by byte, so the two bytes C3 B6 give %C3%B6.
INSTANTIATE_TEST_SUITE_P(Rows, UrlEncodingTest,
                         ::testing::Values(EncodingRow{"Unreserved", "aZ09-._~", "aZ09-._~", "aZ09-._~"},
                                           EncodingRow{"UriKeepsColonAndSlashInQueries", "http://127.0.0.1:80/",
                                                       "http://127.0.0.1:80/", "http%3A%2F%2F127.0.0.1%3A80%2F"},
                                           EncodingRow{"CalendarId", "en.german#holiday@group.v.calendar.google.com",
                                                       "en.german%23holiday%40group.v.calendar.google.com",
                                                       "en.german%23holiday%40group.v.calendar.google.com"},
                                           EncodingRow{"ParameterBreakers", "a&b=c+d?e%f g",
                                                       "a%26b%3Dc%2Bd%3Fe%25f%20g", "a%26b%3Dc%2Bd%3Fe%25f%20g"},
                                           EncodingRow{"Utf8", "K\xC3\xB6ln", "K%C3%B6ln", "K%C3%B6ln"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UrlDecodingTest, RejectsABrokenEscape) {
    // One case has a single digit after the percent sign, the other has two characters that are
    // not hex digits.
    EXPECT_THROW(DecodeQueryValue("abc%2"), std::invalid_argument);
    EXPECT_THROW(DecodeQueryValue("abc%zz"), std::invalid_argument);
    EXPECT_EQ(DecodeQueryValue("a+b"), "a b");
}

} // namespace
} // namespace pellmara
