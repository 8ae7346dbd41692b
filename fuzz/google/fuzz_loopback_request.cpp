// A loopback redirect request's head, any bytes: an answer with a status the receiver sends, and a redirect only for
// a GET to "/" that carries the expected state and a code or an error.
#include "providers/google/loopbackreceiver.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    const pellmara::LoopbackAnswer answer = pellmara::AnswerLoopbackRequest(head, "fuzz-state");
    const bool known = answer.Status == 200 || answer.Status == 400 || answer.Status == 404 || answer.Status == 405;
    if (!known || answer.Message.empty() || answer.Redirect.has_value() != (answer.Status == 200) ||
        (answer.Redirect && (head.substr(0, 6) != "GET /?" || head.find("fuzz-state") == std::string_view::npos))) {
        __builtin_trap();
    }
    return 0;
}
