#pragma once
// Update archives and publisher keys made at test time: nothing signed or private is committed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pellmara::test {

struct ZipEntry {
    std::string name;
    std::string content;
    std::uint32_t unixMode = 0100644; // file type and permissions as a Unix zip tool stores them
};

// Writes a ZIP archive of the entries (deflated) to path.
void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// A fresh Ed25519 key pair.
class PublisherKey {
public:
    PublisherKey();
    ~PublisherKey();
    PublisherKey(const PublisherKey&) = delete;
    PublisherKey& operator=(const PublisherKey&) = delete;

    std::string PublicPem() const;
    std::string Sign(const std::string& data) const; // the 64 raw signature bytes

    // An RSA public key, which the program does not take.
    static std::string RsaPublicPem();

private:
    struct Key;
    std::unique_ptr<Key> key_;
};

// Bytes that do not compress, so an archive of them is as large as they are.
std::string RandomBytes(std::size_t size);

} // namespace pellmara::test
