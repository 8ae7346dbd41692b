// The events on any text, every way the program reads them: the mapping of a document maps, or fails with a parser
// or date-time error, and gives each event's details; a page taken by the events store is kept, or refused with an
// error that names what failed, and the store's file text reads back to the same events, also when they are built
// during that one read.
#include "model/eventdetails.h"
#include "model/jsonevent.h"
#include "platform/jsondepth.h"
#include "providers/google/googleeventstore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

void MapDocument(const std::string& text) {
    try {
        const pellmara::JsonEventList events(text);
        for (const auto& event : events) {
            const pellmara::EventDetails details = pellmara::DetailsOf(*event);
            if (details.Title != event->Summary || details.Start.has_value() != (event->Start != nullptr)) {
                __builtin_trap(); // the details lost a field of the event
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
    std::unique_ptr<pellmara::JsonEventList> fromTexts;
    try {
        fromTexts = store.Events();
    } catch (const std::runtime_error&) {
        return;
    } catch (const nlohmann::json::exception&) {
        return;
    }
    pellmara::JsonEventList fromFile;
    (void)pellmara::GoogleEventStore::FromFileText(file, "fuzz@calendar", &fromFile);
    if (fromFile.Count() != fromTexts->Count()) {
        __builtin_trap(); // the one read of the file built other events than the kept texts give
    }
    for (int at = 0; at < fromFile.Count(); ++at) {
        if (fromFile.Items(at).Id != fromTexts->Items(at).Id ||
            fromFile.Items(at).Summary != fromTexts->Items(at).Summary) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MapDocument(text);
    StorePage(text);
    return 0;
}
