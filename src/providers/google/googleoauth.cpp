/*
 * Builds the consent URL, posts forms to the token endpoint and picks single members out of its
 * JSON answers. The constructor draws the PKCE values once per object, so the consent URL carries
 * the challenge and the later code exchange the matching verifier. Both token requests go through
 * AskTokenEndpoint, which keeps the raw answer and its "error" member; the caller throws on a
 * non-empty error before it reads any token. Auth.RedirectUri must be set before GetConsentUrl and
 * stay the same until ExchangeCode, since both send it.
 */
#include "providers/google/googleoauth.h"

#include "platform/endpoints.h"
#include "platform/jsondepth.h"
#include "platform/log.h"
#include "platform/urlencoding.h"

#include <array>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <string_view>
#include <utility>

namespace pellmara {
namespace {

// Collects bytes in bits and emits a character for every six bits; older bits stay above bitCount
// and are masked off. The single byte 0xFF gives 63 ('_') with two bits left over, then those as
// 48 ('w'): "_w".
std::string Base64Url(const unsigned char* bytes, std::size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (std::size_t i = 0; i < size; ++i) {
        bits = (bits << 8) | bytes[i];
        bitCount += 8;
        while (bitCount >= 6) {
            bitCount -= 6;
            text += kAlphabet[(bits >> bitCount) & 0x3F];
        }
    }
    // The last 2 or 4 bits are filled up with zeros on the right, and no '=' padding follows. So
    // 32 bytes (256 bits) give 42 full characters and one for the last 4 bits, 43 in all.
    if (bitCount > 0) {
        text += kAlphabet[(bits << (6 - bitCount)) & 0x3F];
    }
    return text;
}

// Draws at most 64 bytes, the size of the buffer; a larger count or a failing generator throws
// instead of giving a weaker value.
std::string RandomBase64Url(std::size_t bytes) {
    std::array<unsigned char, 64> random{};
    if (bytes > random.size() || RAND_bytes(random.data(), static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("cannot draw " + std::to_string(bytes) + " random bytes for an authorization");
    }
    return Base64Url(random.data(), bytes);
}

// Hashes the verifier's base64url characters as they are sent, not the random bytes they encode.
std::string S256(const std::string& verifier) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    return Base64Url(digest.data(), digest.size());
}

// "name=value&..." with every value percent-encoded.
std::string FormOf(std::initializer_list<std::pair<const char*, std::string_view>> fields) {
    std::string form;
    for (const auto& [name, value] : fields) {
        if (!form.empty()) {
            form += '&';
        }
        form += name;
        form += '=';
        form += EncodeQueryValue(std::string(value));
    }
    return form;
}

// Turns a parse error into a std::runtime_error that says whose answer was bad. Each call parses
// the whole answer again. AskTokenEndpoint asks for "error" first, so an answer that is not JSON
// already throws there.
std::string TokenAnswerMember(const std::string& name, const std::string& answer) {
    try {
        return ReadJsonMember(name, answer);
    } catch (const nlohmann::json::parse_error& error) {
        throw std::runtime_error(std::string("the token endpoint's answer is not JSON: ") + error.what());
    }
}

} // namespace

PkceChallenge PkceChallenge::Generate() {
    PkceChallenge pkce;
    pkce.CodeVerifier = RandomBase64Url(32);
    pkce.CodeChallenge = S256(pkce.CodeVerifier);
    pkce.State = RandomBase64Url(24);
    return pkce;
}

GoogleOAuth::GoogleOAuth(OAuthClient auth)
    : Auth(std::move(auth))
    , pkce_(PkceChallenge::Generate()) {}

std::string GoogleOAuth::GetConsentUrl() const {
    return GoogleAuthUrl() + "?" +
           FormOf({{"client_id", Auth.ClientId},
                   {"redirect_uri", Auth.RedirectUri},
                   {"scope", Auth.Scope},
                   {"response_type", "code"},
                   {"code_challenge", pkce_.CodeChallenge},
                   {"code_challenge_method", "S256"},
                   {"state", pkce_.State}});
}

void GoogleOAuth::AskTokenEndpoint(TokenGrant& access, const std::string& body) const {
    access.Response = PostForm("POST", GoogleTokenUrl(), body);
    // Stays empty without an answer too, so the callers then go on and read empty token fields.
    access.Error = TokenAnswerMember("error", access.Response);
}

void GoogleOAuth::ExchangeCode(TokenGrant& access, const std::string& code) {
    AskTokenEndpoint(access, FormOf({{"client_id", Auth.ClientId},
                                     {"client_secret", Auth.ClientSecret},
                                     {"code", code},
                                     {"redirect_uri", Auth.RedirectUri},
                                     {"grant_type", "authorization_code"},
                                     {"code_verifier", pkce_.CodeVerifier}}));
    if (!access.Error.empty()) {
        throw AuthError(access.Error);
    }
    access.AccessToken = TokenAnswerMember("access_token", access.Response);
    access.ExpiresIn = TokenAnswerMember("expires_in", access.Response);
    access.RefreshToken = TokenAnswerMember("refresh_token", access.Response);
    access.TokenType = TokenAnswerMember("token_type", access.Response);
}

void GoogleOAuth::RefreshAccessToken(TokenGrant& access, const std::string& refreshToken) {
    // Set before the request so that a throw leaves it at "0"; past the error check the answer's
    // value replaces it.
    access.ExpiresIn = "0";
    // Access is this object's own record, access the caller's: the token in use is kept here,
    // while the caller's record gets a refresh token only when the answer brings one.
    Access.RefreshToken = refreshToken;
    AskTokenEndpoint(access, FormOf({{"client_id", Auth.ClientId},
                                     {"client_secret", Auth.ClientSecret},
                                     {"refresh_token", Access.RefreshToken},
                                     {"grant_type", "refresh_token"}}));
    if (!access.Error.empty()) {
        throw AuthError(access.Response);
    }
    access.AccessToken = TokenAnswerMember("access_token", access.Response);
    access.ExpiresIn = TokenAnswerMember("expires_in", access.Response);
    access.TokenType = TokenAnswerMember("token_type", access.Response);
    // Google may rotate refresh tokens (RFC 6749, 6): the new one replaces the old, which may stop working.
    if (std::string rotated = TokenAnswerMember("refresh_token", access.Response); !rotated.empty()) {
        Access.RefreshToken = rotated;
        access.RefreshToken = std::move(rotated);
    }
}

// The HTTP status is dropped: the callers tell a refusal by the answer's "error" member alone.
std::string GoogleOAuth::PostForm(const std::string& method, const std::string& url, const std::string& body) const {
    GoogleAnswer answer = SendGoogleRequest(method, url, {}, body, Limits);
    if (!answer.Received) {
        GetLog().Warning("no answer from the token endpoint: " + answer.FailureReason);
    }
    // A member of a local is not moved implicitly, so without std::move the text would be copied.
    return std::move(answer.Text);
}

std::string ReadJsonMember(const std::string& name, const std::string& jsonText) {
    if (jsonText.empty()) {
        return {};
    }
    RequireJsonNesting(jsonText, "the token endpoint's answer");
    const nlohmann::json document = nlohmann::json::parse(jsonText);
    if (!document.is_object()) {
        return {};
    }
    const auto member = document.find(name);
    if (member == document.end() || member->is_null()) {
        return {};
    }
    // dump would put quotes around a string, so strings are taken directly; the number 3599
    // becomes "3599".
    return member->is_string() ? member->get<std::string>() : member->dump();
}

} // namespace pellmara
