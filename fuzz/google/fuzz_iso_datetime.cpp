// IsoTextToDateTime on any text: a moment, or std::invalid_argument; what it reads, DateTimeToIsoText writes back
// to the same moment.
#include "platform/isodatetime.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pellmara::TDateTime moment = 0;
    try {
        moment = pellmara::IsoTextToDateTime(text);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (!std::isfinite(moment)) {
        __builtin_trap();
    }
    const pellmara::DateParts date = pellmara::DecodeDate(moment);
    if (moment != 0 && date.year > 1 && date.year < 9999 &&
        std::fabs(pellmara::IsoTextToDateTime(pellmara::DateTimeToIsoText(moment)) - moment) > 1e-8) {
        __builtin_trap();
    }
    return 0;
}
