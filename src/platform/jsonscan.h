#pragma once
// Typed reads of the members of one JSON object as simdjson's On-Demand parser walks it, for the events that arrive
// by the thousand: the reading rules of json_read (a member counts only with the field's JSON type; absent or
// mistyped it gives the default), without building a document first. A member is read at most once, nested objects
// and arrays before the next member of their holder. Malformed JSON met on the way raises simdjson::simdjson_error.

#include <optional>
#include <simdjson.h>
#include <string>
#include <string_view>

namespace pellmara {

namespace ondemand = simdjson::ondemand;

// One object being read, or none (a holder of another JSON type has no members).
class JsonFields {
public:
    JsonFields() = default;
    explicit JsonFields(ondemand::object object)
        : object_(object) {}
    // The value as an object; none when it is of another type.
    static JsonFields Of(ondemand::value value);

    std::string Text(std::string_view name, const char* fallback = "");
    bool Flag(std::string_view name, bool fallback = false);
    // A JSON number in the 32-bit range, a fraction cut off; anything else gives the fallback.
    int Integer(std::string_view name, int fallback = 0);
    // The number's text as it stands or the string, whichever the member is; empty otherwise.
    std::string NumberOrText(std::string_view name);
    std::optional<JsonFields> Object(std::string_view name);
    std::optional<ondemand::array> Array(std::string_view name);

private:
    std::optional<ondemand::value> Member(std::string_view name);

    std::optional<ondemand::object> object_;
};

// Throws simdjson_error for an error other than the type or absence a reading rule turns into a default.
void ThrowUnlessMistyped(simdjson::error_code error);

// The top-level object of the document iterated over the text, when it is one; nothing for a text whose top level is of
// another JSON type. Throws simdjson_error (TRAILING_CONTENT) when anything but white space follows the object.
std::optional<ondemand::object> TopLevelObject(ondemand::document& document, std::string_view text);

// A text with the padding simdjson reads past its end, in a buffer kept between texts.
class PaddedText {
public:
    simdjson::padded_string_view Of(std::string_view text);

private:
    std::string buffer_;
};

// JSON texts walked one after the other from their top-level objects, with one parser and one padded buffer.
class JsonTextWalk {
public:
    // The top-level object of text, valid until the next call; nothing for a text whose top level is of another JSON
    // type. Throws simdjson_error as TopLevelObject does, and for a text that is not JSON as a whole.
    std::optional<ondemand::object> TopObject(std::string_view text);
    // The same for a text whose padding is there already: it is read where it lies.
    std::optional<ondemand::object> TopObject(simdjson::padded_string_view text);

private:
    ondemand::parser parser_;
    PaddedText padded_;
    ondemand::document document_;
};

} // namespace pellmara
