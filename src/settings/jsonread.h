#pragma once
// Typed reads of JSON members: a member that is absent or of the wrong JSON type reads as the default.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace pellmara {

using Json = nlohmann::ordered_json;

std::string ReadText(const Json& object, const char* name, const std::string& fallback = {});
bool ReadBoolean(const Json& object, const char* name, bool fallback);
// Integers wrap to the width the caller keeps them in (a 16-bit field keeps the value modulo 65536), so the raw
// 64-bit two's-complement value is returned; floating-point numbers are of the wrong type.
std::uint64_t ReadInteger(const Json& object, const char* name, std::uint64_t fallback);
// An integer brought into [low, high]: a value outside goes to the nearer bound.
std::int64_t ReadClampedInteger(const Json& object, const char* name, std::int64_t fallback, std::int64_t low,
                                std::int64_t high);

} // namespace pellmara
