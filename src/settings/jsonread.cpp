/*
 * Looks up one member of a parsed JSON object and converts it only when its JSON type is the
 * wanted one. The readers share one lookup, which reports absence as a null pointer, and each
 * tests the type before calling get, so a wrong type leads to the fallback and not to an
 * exception. Nothing is kept between calls.
 */
#include "settings/jsonread.h"

#include <algorithm>

namespace pellmara {
namespace {

// The pointer leads into the object itself, not to a copy, so it holds only while the object lives
// unchanged. A member set to JSON null is found and gives a non-null pointer; the caller's type
// test then turns it down.
const Json* FindMember(const Json& object, const char* name) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

std::string ReadText(const Json& object, const char* name, const std::string& fallback) {
    const Json* member = FindMember(object, name);
    return member != nullptr && member->is_string() ? member->get<std::string>() : fallback;
}

bool ReadBoolean(const Json& object, const char* name, bool fallback) {
    const Json* member = FindMember(object, name);
    return member != nullptr && member->is_boolean() ? member->get<bool>() : fallback;
}

std::uint64_t ReadInteger(const Json& object, const char* name, std::uint64_t fallback) {
    const Json* member = FindMember(object, name);
    // A number written as 15.0 is stored as floating point and so gets the fallback, though its
    // value is whole.
    if (member == nullptr || !member->is_number_integer()) {
        return fallback;
    }
    if (member->is_number_unsigned()) {
        return member->get<std::uint64_t>();
    }
    // A signed value keeps its bits: -1 becomes 2^64 - 1, and a caller that narrows it to 8 bits
    // gets 255.
    return static_cast<std::uint64_t>(member->get<std::int64_t>());
}

std::int64_t ReadClampedInteger(const Json& object, const char* name, std::int64_t fallback, std::int64_t low,
                                std::int64_t high) {
    const Json* member = FindMember(object, name);
    if (member == nullptr || !member->is_number_integer()) {
        // The fallback is clamped as well, so one that marks absence has to lie inside the range,
        // as -1 does when low is -1.
        return std::clamp(fallback, low, high);
    }
    if (member->is_number_unsigned()) {
        // The upper bound is tested while the value is still unsigned: 2^64 - 1 read as signed
        // would be -1 and end at low instead of high. The cast requires high to be zero or more.
        return member->get<std::uint64_t>() > static_cast<std::uint64_t>(high)
                   ? high
                   : std::max(member->get<std::int64_t>(), low);
    }
    return std::clamp(member->get<std::int64_t>(), low, high);
}

} // namespace pellmara
