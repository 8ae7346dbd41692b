/*
 * Reads JSON with simdjson's on-demand parser in two passes over one index.
 * JsonTextWalk::TopObject has CheckDocument walk the whole text, rewinds the document and returns
 * its top-level object; JsonFields then looks members up in such an object. An absent or mistyped
 * member gives a fallback or an empty result, while malformed JSON throws simdjson_error. The
 * objects, arrays and values handed out are cursors into the walk's parser, document and text, so
 * they must be used up before the next TopObject call on the same walk.
 */
#include "platform/jsonscan.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace pellmara {

// Lets the two errors through that mean "not there" or "another type". A caller must therefore
// still compare with SUCCESS before it uses what it read.
void ThrowUnlessMistyped(simdjson::error_code error) {
    if (error != simdjson::SUCCESS && error != simdjson::INCORRECT_TYPE && error != simdjson::NO_SUCH_FIELD) {
        throw simdjson::simdjson_error(error);
    }
}

namespace {

// Throws TRAILING_CONTENT when anything but white space follows the top-level value whole within text.
void RequireNothingAfter(std::string_view whole, std::string_view text) {
    // The subtraction needs whole to be a view into text's own buffer. For {"a":1} x the value is
    // 7 characters long, so the search starts at 7 and finds the x at 8.
    const std::size_t end = static_cast<std::size_t>(whole.data() - text.data()) + whole.size();
    if (text.find_first_not_of(" \t\r\n", end) != std::string_view::npos) {
        throw simdjson::simdjson_error(simdjson::TRAILING_CONTENT);
    }
}

} // namespace

std::optional<ondemand::object> TopLevelObject(ondemand::document& document, std::string_view text) {
    ondemand::object object;
    const simdjson::error_code error = document.get_object().get(object);
    ThrowUnlessMistyped(error);
    if (error != simdjson::SUCCESS) {
        return std::nullopt;
    }
    // raw_json runs through the object to find its closing brace, which uses it up; without the
    // reset the caller could not read its fields from the start.
    RequireNothingAfter(object.raw_json(), text);
    object.reset();
    return object;
}

JsonFields JsonFields::Of(ondemand::value value) {
    ondemand::object object;
    const simdjson::error_code error = value.get_object().get(object);
    ThrowUnlessMistyped(error);
    // A value of another type gives a JsonFields without an object, in which Member finds nothing,
    // so its readers give their fallbacks.
    return error == simdjson::SUCCESS ? JsonFields(object) : JsonFields();
}

std::optional<ondemand::value> JsonFields::Member(std::string_view name) {
    if (!object_) {
        return std::nullopt;
    }
    ondemand::value value;
    // The search goes on from the last field read and wraps round to the object's start, so
    // members may be asked for in any order, but reading them in the document's order is the
    // cheapest.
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
    // Copied because the view lies in the parser's string buffer, which later parsing reuses.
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
    // Compared as 64-bit before the cast, so that a number too large for int gives the fallback
    // instead of wrapping.
    case ondemand::number_type::unsigned_integer:
        return number.get_uint64() <= static_cast<std::uint64_t>(kMax) ? static_cast<int>(number.get_uint64())
                                                                       : fallback;
    case ondemand::number_type::signed_integer:
        return number.get_int64() >= kMin && number.get_int64() <= kMax ? static_cast<int>(number.get_int64())
                                                                        : fallback;
    default: {
        // The fraction goes before the range test: -2.7 gives -2, and 2147483647.9 still fits as
        // 2147483647.
        const double value = std::trunc(number.get_double());
        return value >= kMin && value <= kMax ? static_cast<int>(value) : fallback; // false for NaN
    }
    }
}

// An absent member and one of another type, null included, give the empty text, which a caller
// cannot tell from an empty string in the JSON.
std::string JsonFields::NumberOrText(std::string_view name) {
    std::optional<ondemand::value> member = Member(name);
    if (!member) {
        return {};
    }
    ondemand::json_type type;
    // No error is let through here: the member exists, so a failure to tell its type means broken
    // JSON and not a mismatch.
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

// The result shares the document's one cursor with this object, so read what is needed from it
// before looking up the next member here. The same holds for Array.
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
    // simdjson reads past the end of the text, so the buffer needs spare capacity. Reserving first
    // means that assign does not reallocate and capacity() covers the padding. The text must not
    // lie in buffer_ itself, and the next call overwrites what an earlier view shows.
    buffer_.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    buffer_.assign(text);
    return simdjson::padded_string_view(buffer_.data(), buffer_.size(), buffer_.capacity());
}

namespace {

// Stricter than ThrowUnlessMistyped: the checking walk asks for the type first, so even a type
// mismatch is an error here.
void ThrowIf(simdjson::error_code error) {
    if (error != simdjson::SUCCESS) {
        throw simdjson::simdjson_error(error);
    }
}

// A token starting with 'n' that is no null is no JSON.
void RequireNull(simdjson::simdjson_result<bool> null) {
    bool isNull = false;
    ThrowIf(std::move(null).get(isNull));
    if (!isNull) {
        throw simdjson::simdjson_error(simdjson::N_ATOM_ERROR);
    }
}

// Reads a scalar of the given type off a value or a document (simdjson gives a scalar document no value of its own).
template <typename Source> void CheckScalar(Source& source, ondemand::json_type type) {
    switch (type) {
    case ondemand::json_type::string: {
        // Decoding is the check: it finds a bad escape, and the text itself is dropped.
        std::string_view read;
        ThrowIf(source.get_string().get(read));
        break;
    }
    case ondemand::json_type::number: {
        ondemand::number number;
        ThrowIf(source.get_number().get(number));
        break;
    }
    case ondemand::json_type::boolean: {
        bool flag = false;
        ThrowIf(source.get_bool().get(flag));
        break;
    }
    case ondemand::json_type::null:
        RequireNull(source.is_null());
        break;
    default:
        break;
    }
}

// Reads every token of the value in order, as a full parse would, so that malformed JSON anywhere in it is refused.
void CheckValue(ondemand::value value) {
    ondemand::json_type type;
    ThrowIf(value.type().get(type));
    if (type == ondemand::json_type::object) {
        ondemand::object object;
        ThrowIf(value.get_object().get(object));
        for (auto field : object) {
            ondemand::field member;
            ThrowIf(std::move(field).get(member));
            std::string_view key;
            // The key is decoded too, so a bad escape in a member's name is refused like one in a
            // value. It is read before the value because the cursor only moves forward.
            ThrowIf(member.unescaped_key().get(key));
            CheckValue(member.value());
        }
    } else if (type == ondemand::json_type::array) {
        ondemand::array array;
        ThrowIf(value.get_array().get(array));
        for (auto element : array) {
            ondemand::value item;
            ThrowIf(std::move(element).get(item));
            CheckValue(item);
        }
    } else {
        CheckScalar(value, type);
    }
}

// The same for the document's top level, whatever its type; nothing may follow it. The texts read go to the parser's
// string buffer, which a rewind gives back.
void CheckDocument(ondemand::document& document, std::string_view text) {
    ondemand::json_type type;
    ThrowIf(document.type().get(type));
    if (type != ondemand::json_type::object && type != ondemand::json_type::array) {
        // A well-formed scalar passes this check; TopLevelObject then returns nothing for it, as
        // it does for an array.
        CheckScalar(document, type);
        return;
    }
    if (type == ondemand::json_type::array) { // TopLevelObject refuses what follows an object
        ondemand::array array;
        ThrowIf(document.get_array().get(array));
        std::string_view whole;
        // Finding the array's end uses the array up, so the document must be rewound before
        // get_value can start the walk at its first element.
        ThrowIf(array.raw_json().get(whole));
        RequireNothingAfter(whole, text);
        document.rewind();
    }
    ondemand::value value;
    // Works only for an object or array, which is why scalars were dealt with above.
    ThrowIf(document.get_value().get(value));
    CheckValue(value);
}

} // namespace

// The text is copied into padded_, so the caller's own need not outlive the call. With the other
// overload the caller must keep the padded buffer alive as long as it reads from the object.
std::optional<ondemand::object> JsonTextWalk::TopObject(std::string_view text) {
    return TopObject(padded_.Of(text));
}

std::optional<ondemand::object> JsonTextWalk::TopObject(simdjson::padded_string_view json) {
    // Indexes the whole text; one without any token, such as the empty text, already throws here
    // instead of giving an empty result.
    ThrowIf(parser_.iterate(json).get(document_));
    // Reading on demand checks only what it reads, and a broken part it skipped breaks a later search for a field
    // from the object's start (undefined behaviour in simdjson): one walk over every token checks the whole text
    // first, from the same index of the text the reads then use.
    CheckDocument(document_, json);
    // The check has moved the cursor to the end, so the document must go back to its start before
    // the object can be opened again.
    document_.rewind();
    return TopLevelObject(document_, json);
}

} // namespace pellmara
