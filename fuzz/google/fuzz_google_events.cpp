// The events on any text, both ways the program reads them: the mapping of a document maps, or fails with a parser
// or date-time error, and ToJson reads back; a page taken by the events store is kept, or refused with an error that
// names what failed, and the store's file text reads back to the same events.
#include "model/jsonevent.h"
#include "platform/jsondepth.h"
#include "providers/google/googleeventstore.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

void MapDocument(const std::string& text) {
    try {
        const pellmara::JsonEventList events(text);
        for (const auto& event : events) {
            const pellmara::JsonEvent copy(event->ToJson());
            if (copy.Id != event->Id || copy.Sequence != event->Sequence) {
                __builtin_trap(); // the round trip lost a written field
            }
        }
    } catch (const nlohmann::json::exception&) {
    } catch (const std::invalid_argument&) {
    } catch (const std::runtime_error&) {
        // Nesting beyond the bound is refused before anything walks it; simdjson's findings are named.
    }
}

void StorePage(const std::string& text) {
    pellmara::GoogleEventStore store;
    try {
        store.ApplyPage(text);
    } catch (const std::runtime_error&) {
        return;
    } catch (const nlohmann::json::exception&) {
        return; // a calendar member that only simdjson let pass
    }
    const std::string file = store.ToFileText("fuzz@calendar");
    const pellmara::GoogleEventStore read = pellmara::GoogleEventStore::FromFileText(file, "fuzz@calendar");
    if (read.DocumentText() != store.DocumentText() || read.Count() != store.Count()) {
        __builtin_trap(); // the stored file does not give back what was kept
    }
    try {
        (void)store.Events();
    } catch (const std::runtime_error&) {
    } catch (const nlohmann::json::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MapDocument(text);
    StorePage(text);
    return 0;
}
