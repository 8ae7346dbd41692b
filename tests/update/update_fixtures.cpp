/*
 * Makes the zip archives, signing keys and random content that the update tests use, on top of
 * libzip and OpenSSL. PublisherKey holds an Ed25519 key pair: Sign gives the raw signature of some
 * bytes, PublicPem the key to check it with, and WriteZip can pack both program and signature.
 * Failures are thrown as std::runtime_error, so a broken fixture is not mistaken for a result of
 * the tested code.
 */
#include "update/update_fixtures.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <zip.h>

namespace pellmara::test {

namespace {

std::string PublicPemOf(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (bio == nullptr || PEM_write_bio_PUBKEY(bio, key) != 1) {
        BIO_free(bio);
        throw std::runtime_error("cannot write a public key");
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The pointer leads into the BIO's own memory, so the text is copied before the BIO is freed.
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

} // namespace

void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot create the archive " + path.string());
    }
    for (const ZipEntry& entry : entries) {
        // The final 0 tells libzip not to free the buffer. It does not copy it either, so the
        // entries must stay alive until zip_close has read them.
        zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // The Unix mode belongs in the upper 16 bits of the attributes: 0100755 is 0x81ED and
        // becomes 0x81ED0000. The file type travels with it, which is how tests make links and
        // pipes.
        if (index < 0 || zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                          entry.unixMode << 16) != 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + entry.name + " to " + path.string());
        }
    }
    // The archive is written only here. On failure zip_close leaves it open, so it still has to be
    // discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write the archive " + path.string());
    }
}

struct PublisherKey::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

PublisherKey::PublisherKey()
    : key_(std::make_unique<Key>()) {
    key_->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (key_->pkey == nullptr) {
        throw std::runtime_error("cannot make an Ed25519 key");
    }
}

// Defined here because the unique_ptr can delete a Key only where the struct is complete.
PublisherKey::~PublisherKey() = default;

std::string PublisherKey::PublicPem() const {
    return PublicPemOf(key_->pkey);
}

std::string PublisherKey::Sign(const std::string& data) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::string signature(64, '\0');
    std::size_t size = signature.size();
    // Ed25519 takes no separate digest, hence the null one, and signs all data in a single call.
    const bool signed_ = context != nullptr &&
                         EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_->pkey) == 1 &&
                         EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                                        reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(context);
    if (!signed_ || size != signature.size()) {
        throw std::runtime_error("cannot sign");
    }
    return signature;
}

// Gives a readable public key of the wrong kind. The private half is dropped, so nothing can be
// signed with it.
std::string PublisherKey::RsaPublicPem() {
    EVP_PKEY* rsa = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048));
    if (rsa == nullptr) {
        throw std::runtime_error("cannot make an RSA key");
    }
    std::string pem = PublicPemOf(rsa);
    EVP_PKEY_free(rsa);
    return pem;
}

// The size must fit an int, which is what RAND_bytes takes.
std::string RandomBytes(std::size_t size) {
    std::string bytes(size, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(size)) != 1) {
        throw std::runtime_error("no random bytes");
    }
    return bytes;
}

} // namespace pellmara::test
