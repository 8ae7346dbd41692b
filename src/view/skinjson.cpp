/*
 * Reads typed members out of a parsed JSON object and turns bad data into SkinError messages that
 * name the member's path. Optional readers test what Find returns themselves, while required ones
 * go through Require, which throws when the member is absent. Object and ObjectArray build child
 * nodes whose path extends the parent's, so a nested failure still shows its full location. A node
 * keeps a reference to its JSON value, so the parsed document must outlive the nodes made from it.
 */
#include "view/skinjson.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace pellmara {

namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A value as a message shows it: scalars as written, shortened; objects and arrays by their type.
std::string Describe(const nlohmann::json& value) {
    constexpr std::size_t kLongest = 60;
    if (value.is_structured()) {
        return std::string("a JSON ") + value.type_name();
    }
    std::string text = value.dump();
    if (text.size() > kLongest) {
        text = text.substr(0, kLongest) + "...";
    }
    return text;
}

} // namespace

// The type check sits here, so Object and ObjectArray need none for their children: one that is a
// number or null fails as soon as its node is built.
SkinNode::SkinNode(const nlohmann::json& object, std::string path)
    : object_(object)
    , path_(std::move(path)) {
    if (!object_.is_object()) {
        throw SkinError((path_.empty() ? std::string("the root") : path_) + " is not a JSON object");
    }
}

std::string SkinNode::PathOf(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

// A member whose value is JSON null counts as found; the optional readers then give their fallback
// because of its type, and the required ones fail on it.
const nlohmann::json* SkinNode::Find(std::string_view key) const {
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
}

const nlohmann::json& SkinNode::Require(std::string_view key, std::string_view kind) const {
    const nlohmann::json* value = Find(key);
    if (value == nullptr) {
        throw SkinError((path_.empty() ? std::string("the root") : path_) + ": " + std::string(kind) + " " +
                        Quoted(key) + " is missing");
    }
    return *value;
}

SkinNode SkinNode::Object(std::string_view key) const {
    return SkinNode(Require(key, "object"), PathOf(key));
}

std::vector<SkinNode> SkinNode::ObjectArray(std::string_view key) const {
    const nlohmann::json& array = Require(key, "array");
    if (!array.is_array()) {
        throw SkinError(PathOf(key) + " is not a JSON array");
    }
    std::vector<SkinNode> elements;
    elements.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        elements.emplace_back(array[i], PathOf(key) + "[" + std::to_string(i) + "]");
    }
    return elements;
}

std::string SkinNode::Text(std::string_view key, std::string_view fallback) const {
    const nlohmann::json* value = Find(key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string(fallback);
}

std::string SkinNode::RequiredText(std::string_view key) const {
    const nlohmann::json& value = Require(key, "member");
    if (value.is_string()) {
        return value.get<std::string>();
    }
    // dump() gives the JSON spelling, so 12 becomes "12" and true becomes "true"; null, objects
    // and arrays fall through to the error.
    if (value.is_number() || value.is_boolean()) {
        return value.dump();
    }
    throw SkinError(PathOf(key) + ": " + Describe(value) + " cannot be read as text");
}

std::int32_t SkinNode::NumberToInteger(const nlohmann::json& value, std::string_view key) const {
    constexpr auto kLowest = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr auto kHighest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    // Fractions round to the nearest integer, halves to even.
    const double number = value.is_number_float() ? std::nearbyint(value.get<double>()) : 0.0;
    // The unsigned test must come first: is_number_integer() is also true for unsigned values, and
    // reading 2^63 or more as int64 would wrap to a negative number.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return static_cast<std::int32_t>(unsignedValue);
        }
    } else if (value.is_number_integer()) {
        const auto signedValue = value.get<std::int64_t>();
        if (signedValue >= std::numeric_limits<std::int32_t>::min() &&
            signedValue <= std::numeric_limits<std::int32_t>::max()) {
            return static_cast<std::int32_t>(signedValue);
        }
    } else if (number >= kLowest && number <= kHighest) {
        // The range is tested after rounding: 2147483647.4 becomes 2147483647 and fits,
        // 2147483647.5 becomes 2147483648 and fails. Casting an out-of-range double would be
        // undefined.
        return static_cast<std::int32_t>(number);
    }
    throw SkinError(PathOf(key) + ": " + Describe(value) + " is out of the integer range");
}

// The fallback covers a missing member or another type, including the text "12"; a number outside
// the int32 range still throws.
std::int32_t SkinNode::Integer(std::string_view key, std::int32_t fallback) const {
    const nlohmann::json* value = Find(key);
    return value != nullptr && value->is_number() ? NumberToInteger(*value, key) : fallback;
}

std::int32_t SkinNode::RequiredInteger(std::string_view key) const {
    const nlohmann::json& value = Require(key, "member");
    if (value.is_number()) {
        return NumberToInteger(value, key);
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::int32_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // from_chars stops at the first character it can't use, so the end test refuses "12px" and
        // "1.5"; overflow is reported through error. "-5" is accepted, "+5" and " 5" are not.
        if (error == std::errc() && end == text.data() + text.size()) {
            return number;
        }
    }
    throw SkinError(PathOf(key) + ": " + Describe(value) + " cannot be read as an integer");
}

bool SkinNode::Boolean(std::string_view key, bool fallback) const {
    const nlohmann::json* value = Find(key);
    return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

} // namespace pellmara
