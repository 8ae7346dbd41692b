#pragma once
// OAuth 2.0 for an installed application against Google: the consent URL with a loopback redirect and PKCE, the
// exchange of the authorization code and the refresh of access tokens.

#include "providers/google/googlerequest.h"

#include <stdexcept>
#include <string>

namespace pellmara {

// The read-only Google Calendar scope.
inline constexpr const char* kCalendarReadOnlyScope = "https://www.googleapis.com/auth/calendar.readonly";

struct OAuthClient {
    std::string ClientId;
    std::string ClientSecret;
    std::string RedirectUri; // the loopback receiver's "http://127.0.0.1:<port>"
    std::string Scope;
};

// One answer of the token endpoint.
struct TokenGrant {
    std::string Error; // empty when the request succeeded
    std::string AccessToken;
    std::string ExpiresIn; // seconds, as decimal text
    std::string RefreshToken;
    std::string TokenType;
    std::string Response; // the whole answer text
};

// An error answer of the token endpoint.
class AuthError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The proof key of one authorization (RFC 7636) and the state that ties the redirect to it.
struct PkceChallenge {
    std::string CodeVerifier;  // 43 characters of base64url
    std::string CodeChallenge; // base64url of the verifier's SHA-256
    std::string State;

    // Fresh random values.
    static PkceChallenge Generate();
};

class GoogleOAuth {
public:
    // Generates the PKCE verifier and the state of this authorization.
    explicit GoogleOAuth(OAuthClient auth);

    // The consent page: the authorization endpoint with client_id, redirect_uri, scope, response_type=code,
    // code_challenge, code_challenge_method=S256 and state, every value percent-encoded.
    std::string GetConsentUrl() const;

    // Trades the authorization code (sent with this object's PKCE verifier) for tokens. Throws AuthError with
    // the error code on an error answer. Without an answer the record's token fields come back empty.
    void ExchangeCode(TokenGrant& access, const std::string& code);

    // Trades a refresh token for a new access token. Throws AuthError with the whole answer on an error
    // answer, leaving access.ExpiresIn at "0". A rotated refresh token in the answer replaces access.RefreshToken;
    // without one the record's refresh token is left as it was.
    void RefreshAccessToken(TokenGrant& access, const std::string& refreshToken);

    // One form POST; the answer's body whatever its status, the empty text when no answer came.
    std::string PostForm(const std::string& method, const std::string& url, const std::string& body) const;

    const PkceChallenge& Pkce() const { return pkce_; }

    OAuthClient Auth;
    TokenGrant Access; // only RefreshToken is kept: the one of the last refresh
    RequestLimits Limits{std::chrono::milliseconds(15000), std::chrono::milliseconds(60000), 1024u * 1024u, {}};

private:
    // Posts the form to the token endpoint and fills Response and Error.
    void AskTokenEndpoint(TokenGrant& access, const std::string& body) const;

    PkceChallenge pkce_;
};

// The member of a JSON object text, as text: a string as it stands, a number as its digits, null as the empty
// text, any other value as JSON. The empty text and a missing member give the empty text; text that is not JSON
// throws nlohmann::json::parse_error.
std::string ReadJsonMember(const std::string& name, const std::string& jsonText);

} // namespace pellmara
