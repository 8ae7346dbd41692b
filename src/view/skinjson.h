#pragma once
// Reads the members of one skin.json object in the three ways the format knows: with a default (a missing member or
// one of another JSON type gives the default), required (a missing member fails; text and numbers convert into each
// other where they can), and as nested objects and arrays that must be present. Every failure names the member by
// its path in the file, such as calendar.buttons[2].left.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pellmara {

class SkinError : public std::runtime_error {
public:
    // file: the file that failed, when it is not the skin.json being read (a picture), or when no skin.json could be
    // read at all.
    explicit SkinError(const std::string& message, std::string file = {})
        : std::runtime_error(message)
        , File(std::move(file)) {}

    const std::string File;
};

class SkinNode {
public:
    // object must be a JSON object; path names it in messages ("" for the root).
    SkinNode(const nlohmann::json& object, std::string path);

    const std::string& Path() const { return path_; }
    std::string PathOf(std::string_view key) const;

    SkinNode Object(std::string_view key) const;
    // Whether the object has the member at all.
    bool Has(std::string_view key) const { return Find(key) != nullptr; }
    // The elements of a required array; each element must be an object.
    std::vector<SkinNode> ObjectArray(std::string_view key) const;

    std::string Text(std::string_view key, std::string_view fallback) const;
    std::string RequiredText(std::string_view key) const;
    std::int32_t Integer(std::string_view key, std::int32_t fallback) const;
    std::int32_t RequiredInteger(std::string_view key) const;
    bool Boolean(std::string_view key, bool fallback) const;

private:
    const nlohmann::json* Find(std::string_view key) const;
    const nlohmann::json& Require(std::string_view key, std::string_view kind) const;
    std::int32_t NumberToInteger(const nlohmann::json& value, std::string_view key) const;

    const nlohmann::json& object_;
    std::string path_;
};

} // namespace pellmara
