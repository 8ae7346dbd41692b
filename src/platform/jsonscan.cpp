#include "platform/jsonscan.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace pellmara {

void ThrowUnlessMistyped(simdjson::error_code error) {
    if (error != simdjson::SUCCESS && error != simdjson::INCORRECT_TYPE && error != simdjson::NO_SUCH_FIELD) {
        throw simdjson::simdjson_error(error);
    }
}

std::optional<ondemand::object> TopLevelObject(ondemand::document& document, std::string_view text) {
    ondemand::object object;
    const simdjson::error_code error = document.get_object().get(object);
    ThrowUnlessMistyped(error);
    if (error != simdjson::SUCCESS) {
        return std::nullopt;
    }
    const std::string_view whole = object.raw_json();
    const std::size_t end = static_cast<std::size_t>(whole.data() - text.data()) + whole.size();
    if (text.find_first_not_of(" \t\r\n", end) != std::string_view::npos) {
        throw simdjson::simdjson_error(simdjson::TRAILING_CONTENT);
    }
    object.reset();
    return object;
}

JsonFields JsonFields::Of(ondemand::value value) {
    ondemand::object object;
    const simdjson::error_code error = value.get_object().get(object);
    ThrowUnlessMistyped(error);
    return error == simdjson::SUCCESS ? JsonFields(object) : JsonFields();
}

std::optional<ondemand::value> JsonFields::Member(std::string_view name) {
    if (!object_) {
        return std::nullopt;
    }
    ondemand::value value;
    const simdjson::error_code error = object_->find_field_unordered(name).get(value);
    ThrowUnlessMistyped(error);
    return error == simdjson::SUCCESS ? std::optional(value) : std::nullopt;
}

std::string JsonFields::Text(std::string_view name, const char* fallback) {
    std::optional<ondemand::value> member = Member(name);
    std::string_view text;
    if (!member) {
        return fallback;
    }
    const simdjson::error_code error = member->get_string().get(text);
    ThrowUnlessMistyped(error);
    return error == simdjson::SUCCESS ? std::string(text) : std::string(fallback);
}

bool JsonFields::Flag(std::string_view name, bool fallback) {
    std::optional<ondemand::value> member = Member(name);
    bool flag = fallback;
    if (member) {
        const simdjson::error_code error = member->get_bool().get(flag);
        ThrowUnlessMistyped(error);
        return error == simdjson::SUCCESS ? flag : fallback;
    }
    return fallback;
}

int JsonFields::Integer(std::string_view name, int fallback) {
    std::optional<ondemand::value> member = Member(name);
    ondemand::number number;
    if (!member) {
        return fallback;
    }
    const simdjson::error_code error = member->get_number().get(number);
    ThrowUnlessMistyped(error);
    if (error != simdjson::SUCCESS) {
        return fallback;
    }
    constexpr auto kMin = std::numeric_limits<int>::min();
    constexpr auto kMax = std::numeric_limits<int>::max();
    switch (number.get_number_type()) {
    case ondemand::number_type::unsigned_integer:
        return number.get_uint64() <= static_cast<std::uint64_t>(kMax) ? static_cast<int>(number.get_uint64())
                                                                       : fallback;
    case ondemand::number_type::signed_integer:
        return number.get_int64() >= kMin && number.get_int64() <= kMax ? static_cast<int>(number.get_int64())
                                                                        : fallback;
    default: {
        const double value = std::trunc(number.get_double());
        return value >= kMin && value <= kMax ? static_cast<int>(value) : fallback; // false for NaN
    }
    }
}

std::string JsonFields::NumberOrText(std::string_view name) {
    std::optional<ondemand::value> member = Member(name);
    if (!member) {
        return {};
    }
    ondemand::json_type type;
    if (const simdjson::error_code error = member->type().get(type)) {
        throw simdjson::simdjson_error(error);
    }
    if (type == ondemand::json_type::string) {
        return std::string(member->get_string().value());
    }
    if (type != ondemand::json_type::number) {
        return {};
    }
    ondemand::number number = member->get_number().value();
    switch (number.get_number_type()) {
    case ondemand::number_type::unsigned_integer:
        return std::to_string(number.get_uint64());
    case ondemand::number_type::signed_integer:
        return std::to_string(number.get_int64());
    default:
        return std::string(member->raw_json_token());
    }
}

std::optional<JsonFields> JsonFields::Object(std::string_view name) {
    std::optional<ondemand::value> member = Member(name);
    ondemand::object object;
    if (!member) {
        return std::nullopt;
    }
    const simdjson::error_code error = member->get_object().get(object);
    ThrowUnlessMistyped(error);
    return error == simdjson::SUCCESS ? std::optional(JsonFields(object)) : std::nullopt;
}

std::optional<ondemand::array> JsonFields::Array(std::string_view name) {
    std::optional<ondemand::value> member = Member(name);
    ondemand::array array;
    if (!member) {
        return std::nullopt;
    }
    const simdjson::error_code error = member->get_array().get(array);
    ThrowUnlessMistyped(error);
    return error == simdjson::SUCCESS ? std::optional(array) : std::nullopt;
}

simdjson::padded_string_view PaddedText::Of(std::string_view text) {
    buffer_.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    buffer_.assign(text);
    return simdjson::padded_string_view(buffer_.data(), buffer_.size(), buffer_.capacity());
}

std::optional<ondemand::object> JsonTextWalk::TopObject(std::string_view text) {
    const simdjson::padded_string_view json = padded_.Of(text);
    // Reading on demand checks only what it reads, and a broken part it skipped breaks a later search for a field
    // from the object's start (undefined behaviour in simdjson): the whole text is checked first.
    if (const simdjson::error_code error = checker_.parse(json.data(), json.length(), false).error()) {
        throw simdjson::simdjson_error(error);
    }
    if (const simdjson::error_code error = parser_.iterate(json).get(document_)) {
        throw simdjson::simdjson_error(error);
    }
    return TopLevelObject(document_, json);
}

} // namespace pellmara
