/*
 * Checks a detached Ed25519 signature over a file's bytes with OpenSSL. CheckSetupSignature parses
 * the PEM key first, then looks for the signature file, and only then reads both files into memory
 * and hands them to Verifies. The order decides the answer: with neither a usable key nor a
 * signature file the result is NoPublisherKey. The OpenSSL objects sit in unique_ptrs with their
 * own deleters, so early returns and exceptions free them.
 */
#include "update/setupsignature.h"

#include "platform/log.h"
#include "platform/paths.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace pellmara {

namespace {

constexpr std::size_t kEd25519SignatureBytes = 64;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// An empty PEM gives null without a log entry, while text that does not parse or holds another
// kind of key, such as RSA, is logged first.
std::unique_ptr<EVP_PKEY, KeyFree> ReadPublisherKey(const std::string& pem) {
    if (pem.empty()) {
        return nullptr;
    }
    const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    std::unique_ptr<EVP_PKEY, KeyFree> key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        GetLog().Error("the publisher key of this build is no Ed25519 public key");
        return nullptr;
    }
    return key;
}

bool Verifies(EVP_PKEY& key, const std::string& program, const std::string& signature) {
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // The digest is null because Ed25519 hashes the message itself, and OpenSSL offers it only as
    // a one-shot call, so the whole program must be in memory. Failure may be 0 or negative, hence
    // the comparison with 1.
    return context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, &key) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(program.data()), program.size()) == 1;
}

} // namespace

SignatureCheck CheckSetupSignature(const std::filesystem::path& program, const std::filesystem::path& signature,
                                   const std::string& publicKeyPem, std::uint64_t maxProgramBytes) {
    const auto key = ReadPublisherKey(publicKeyPem);
    if (!key) {
        return SignatureCheck::NoPublisherKey;
    }
    if (IsMissing(signature)) {
        return SignatureCheck::NoSignature;
    }
    try {
        const std::string signatureBytes = ReadRegularFile(signature, kEd25519SignatureBytes);
        const std::string programBytes = ReadRegularFile(program, maxProgramBytes);
        // A signature file of 63 bytes is Invalid by this size test, without a call to OpenSSL.
        return signatureBytes.size() == kEd25519SignatureBytes && Verifies(*key, programBytes, signatureBytes)
                   ? SignatureCheck::Valid
                   : SignatureCheck::Invalid;
    } catch (const std::exception& error) {
        GetLog().Error(std::string("the setup signature cannot be checked: ") + error.what());
        return SignatureCheck::Invalid;
    }
}

} // namespace pellmara
