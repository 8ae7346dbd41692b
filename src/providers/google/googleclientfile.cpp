/*
 * Turns the text of an OAuth client file into its id and secret, checking each level before it is
 * read, so that a fault ends in a message naming it.
 */
#include "providers/google/googleclientfile.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace pellmara {

namespace {

std::string RequiredText(const nlohmann::json& installed, const char* name) {
    const auto member = installed.find(name);
    // The type is tested before get, which on a number would throw nlohmann's own type_error
    // instead of std::invalid_argument.
    if (member == installed.end() || !member->is_string() || member->get_ref<const std::string&>().empty()) {
        throw std::invalid_argument(std::string("\"installed\" has no text \"") + name + "\"");
    }
    return member->get<std::string>();
}

} // namespace

GoogleClientFile ReadGoogleClientFile(const std::string& text) {
    // The false turns parse exceptions off: bad text gives a discarded value.
    const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
    if (file.is_discarded()) {
        throw std::invalid_argument("not JSON");
    }
    if (!file.is_object() || !file.contains("installed") || !file["installed"].is_object()) {
        throw std::invalid_argument("no object \"installed\"");
    }
    const nlohmann::json& installed = file["installed"];
    return {RequiredText(installed, "client_id"), RequiredText(installed, "client_secret")};
}

} // namespace pellmara
