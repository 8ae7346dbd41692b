#pragma once
// Typed reads of one member of a JSON object, as the Google mappings take them: a member counts only when it has
// the field's JSON type; absent or mistyped it gives the field's default. A holder that is no object has no members.

#include <nlohmann/json.hpp>
#include <string>

namespace pellmara::json_read {

using Json = nlohmann::json;

std::string Text(const Json& holder, const char* name, const char* fallback = "");
bool Flag(const Json& holder, const char* name, bool fallback = false);
// A JSON number in the 32-bit range, a fraction cut off; anything else gives the fallback.
int Integer(const Json& holder, const char* name, int fallback = 0);
// The member when it is an object (Object) or an array (Array); nullptr otherwise.
const Json* Object(const Json& holder, const char* name);
const Json* Array(const Json& holder, const char* name);

} // namespace pellmara::json_read
