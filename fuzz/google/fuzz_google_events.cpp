// The events mapping on any text: it maps, or fails with a parser or date-time error; ToJson reads back.
#include "google/googleevent.h"
#include "platform/jsondepth.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const pellmara::TmoGoogleEventList events(text);
        for (const auto& event : events) {
            const pellmara::TmoGoogleEvent copy(event->ToJson());
            if (copy.Id != event->Id || copy.Sequence != event->Sequence) {
                __builtin_trap(); // the round trip lost a written field
            }
        }
    } catch (const nlohmann::json::exception&) {
    } catch (const std::invalid_argument&) {
    } catch (const pellmara::JsonTooDeep&) {
        // Nesting beyond the bound is refused before anything walks it.
    }
    return 0;
}
