/*
 * Turns the text of an update manifest into a version and an archive path. The nesting limit is
 * checked before the parser sees the text. Text that is no JSON ends in ManifestError, while JSON
 * of an unexpected shape falls back to default values.
 */
#include "update/updatemanifest.h"

#include "platform/jsondepth.h"

#include <nlohmann/json.hpp>

namespace pellmara {

namespace {

// The manifest holds two members and a block; deeper nesting is no manifest.
constexpr std::size_t kMaxManifestNesting = 16;

std::string TextMember(const nlohmann::json& object, const char* name, const char* absent) {
    const auto member = object.find(name);
    return member != object.end() && member->is_string() ? member->get<std::string>() : std::string(absent);
}

} // namespace

UpdateManifest ReadUpdateManifest(const std::string& text, std::string_view platformKey) {
    try {
        RequireJsonNesting(text, "the update manifest", kMaxManifestNesting);
    } catch (const JsonTooDeep& error) {
        throw ManifestError(error.what());
    }
    // The last argument turns the parser's exceptions off, so bad text comes back as a discarded
    // value and is tested next.
    const nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
    if (manifest.is_discarded()) {
        throw ManifestError("the update manifest is not JSON");
    }
    UpdateManifest result{"0.0", {}};
    // A bare array or number is still JSON, so it gives "0.0" and no error.
    if (!manifest.is_object()) {
        return result;
    }
    result.Version = TextMember(manifest, "version", "0.0");
    result.Path = TextMember(manifest, "path", "");
    const auto platform = manifest.find(std::string(platformKey));
    if (platform != manifest.end() && platform->is_object()) {
        result.Path = TextMember(*platform, "path", "");
    }
    return result;
}

} // namespace pellmara
