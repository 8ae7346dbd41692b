// Any text as a WebDAV answer: read into responses or refused with DavError, never a crash, a hang or an entity
// expanded; what reads is looked at the way discovery and sync look at it.
#include "providers/caldav/davmultistatus.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellmara;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadDavErrorConditions(text);
    try {
        for (const DavResource& resource : ReadDavMultistatus(text).Responses) {
            resource.HoldsEvents();
        }
    } catch (const DavError&) {
    }
    return 0;
}
