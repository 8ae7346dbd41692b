/*
 * Reads single members of an nlohmann::json object without throwing over a missing or mistyped
 * one. Each reader gets the member through Member, tests its JSON type and gives the fallback or
 * nullptr when either step fails; nothing is converted between types except numbers to int.
 */
#include "platform/jsonmembers.h"

#include <cmath>
#include <limits>

namespace pellmara::json_read {
namespace {

// The result points into holder, as do those of Object and Array: it is valid only while holder
// lives and the member stays in place.
const Json* Member(const Json& holder, const char* name) {
    if (!holder.is_object()) {
        return nullptr;
    }
    const auto found = holder.find(name);
    return found == holder.end() ? nullptr : &*found;
}

} // namespace

std::string Text(const Json& holder, const char* name, const char* fallback) {
    const Json* member = Member(holder, name);
    return member != nullptr && member->is_string() ? member->get_ref<const std::string&>() : std::string(fallback);
}

bool Flag(const Json& holder, const char* name, bool fallback) {
    const Json* member = Member(holder, name);
    return member != nullptr && member->is_boolean() ? member->get<bool>() : fallback;
}

int Integer(const Json& holder, const char* name, int fallback) {
    const Json* member = Member(holder, name);
    if (member == nullptr) {
        return fallback;
    }
    constexpr auto kMin = std::numeric_limits<int>::min();
    constexpr auto kMax = std::numeric_limits<int>::max();
    // Unsigned comes first because is_number_integer is true for it as well, and a value above the
    // int64_t range read as signed would wrap to a negative one.
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(kMax) ? static_cast<int>(value) : fallback;
    }
    if (member->is_number_integer()) {
        const auto value = member->get<std::int64_t>();
        return value >= kMin && value <= kMax ? static_cast<int>(value) : fallback;
    }
    if (member->is_number_float()) {
        // Cutting before the range test lets 2147483647.9 through as 2147483647.
        const double value = std::trunc(member->get<double>());
        return value >= kMin && value <= kMax ? static_cast<int>(value) : fallback; // false for NaN
    }
    return fallback;
}

const Json* Object(const Json& holder, const char* name) {
    const Json* member = Member(holder, name);
    return member != nullptr && member->is_object() ? member : nullptr;
}

const Json* Array(const Json& holder, const char* name) {
    const Json* member = Member(holder, name);
    return member != nullptr && member->is_array() ? member : nullptr;
}

} // namespace pellmara::json_read
