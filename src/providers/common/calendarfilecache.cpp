#include "providers/common/calendarfilecache.h"

#include "platform/log.h"
#include "platform/paths.h"

#include <array>
#include <openssl/sha.h>
#include <set>
#include <system_error>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileSuffix = ".events.json";

std::string HexDigest(const std::string& text) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0f];
    }
    return hex;
}

} // namespace

CalendarFileCache::CalendarFileCache(fs::path folder)
    : folder_(std::move(folder)) {}

fs::path CalendarFileCache::DefaultFolder() {
    return UserCacheHome() / "pellmara";
}

fs::path CalendarFileCache::FileOf(const std::string& calendarId) const {
    return folder_ / (HexDigest(calendarId) + kFileSuffix);
}

void CalendarFileCache::Save(const std::string& calendarId, const nlohmann::json& document) const {
    CreatePrivateFolder(folder_);
    WriteFileAtomically(FileOf(calendarId), document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                        FileAccess::Private);
}

std::optional<nlohmann::json> CalendarFileCache::Load(const std::string& calendarId, std::size_t maxBytes) const {
    const fs::path file = FileOf(calendarId);
    if (IsMissing(file)) {
        return std::nullopt;
    }
    nlohmann::json document = nlohmann::json::parse(ReadRegularFile(file, maxBytes));
    if (document.value("calendarid", "") != calendarId) {
        throw std::runtime_error("it belongs to another calendar");
    }
    return document;
}

void CalendarFileCache::KeepOnly(const std::vector<std::string>& calendarIds) const {
    std::set<fs::path> kept;
    for (const std::string& calendarId : calendarIds) {
        kept.insert(FileOf(calendarId).filename());
    }
    std::error_code error;
    fs::directory_iterator entries(folder_, error);
    if (error) {
        return; // nothing stored yet
    }
    // What a crash left of a write is of no calendar.
    RemoveStrandedTemporaries(folder_);
    for (const fs::directory_entry& entry : entries) {
        const fs::path name = entry.path().filename();
        if (!name.string().ends_with(kFileSuffix) || kept.contains(name)) {
            continue;
        }
        if (!fs::remove(entry.path(), error) && error) {
            GetLog().Warning("cannot remove the stored events " + entry.path().string() + ": " + error.message());
        }
    }
}

} // namespace pellmara
