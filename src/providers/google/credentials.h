#pragma once
// The Google client id and secret of the build, kept enciphered: Base64 of Blowfish (ECB, 64-bit blocks) over a
// 32-bit little-endian length, that many bytes of UTF-8 text and zero padding to a whole block.

#include "providers/google/googleoauth.h"

#include <string>

namespace pellmara {

// The plain text of an enciphered credential under the build's credential key.
std::string DecryptCredential(const std::string& cipherText);

// The same with an explicit key; throws std::invalid_argument when the text does not decipher to a credential.
std::string DecipherCredential(const std::string& key, const std::string& cipherText);
// The enciphered Base64 form of a credential, as the build settings hold it.
std::string EncipherCredential(const std::string& key, const std::string& plainText);

// The authorization information of this build: the deciphered client id and secret, the given loopback redirect
// URI and the read-only calendar scope.
OAuthClient BuildAuthInformation(const std::string& redirectUri);

// Whether this build carries a Google client whose credentials decipher; without one every Google calendar needs
// the user's own client.
bool BuildHasGoogleClient();

} // namespace pellmara
