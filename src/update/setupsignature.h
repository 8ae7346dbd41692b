#pragma once
// The publisher's signature of the setup program: an Ed25519 signature of the program file's bytes, stored as the 64
// raw bytes of a file beside it ("<setup>.sig", as `openssl pkeyutl -sign -rawin` writes it), checked against the
// publisher's public key (PEM) that the program is built with.

#include <cstdint>
#include <filesystem>
#include <string>

namespace pellmara {

enum class SignatureCheck {
    Valid,
    NoPublisherKey, // the build holds no usable key: nothing can be trusted
    NoSignature,    // no signature file beside the program
    Invalid,        // the signature does not fit the program and the key
};

// Reads at most maxProgramBytes of the program; a larger, missing or unreadable program is Invalid.
SignatureCheck CheckSetupSignature(const std::filesystem::path& program, const std::filesystem::path& signature,
                                   const std::string& publicKeyPem,
                                   std::uint64_t maxProgramBytes = 512ull * 1024 * 1024);

} // namespace pellmara
