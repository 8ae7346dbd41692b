/*
 * Translates Windows time zone names into IANA names with a binary search over a table fixed at
 * compile time. The search relies on the rows being in ascending byte order of the Windows name,
 * which a static_assert checks, so a misplaced row stops the build instead of making lookups fail
 * at run time. Names must match exactly, including case and spaces. IcsTimes::Resolve uses the
 * result as one candidate among several, so a name without a row is an ordinary outcome and not an
 * error.
 */
#include "providers/common/windowszones.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pellmara {
namespace {

using ZoneRow = std::pair<std::string_view, std::string_view>;

// The common names of the CLDR windowsZones table, sorted by Windows name for the binary search.
constexpr std::array kWindowsZones = {
    ZoneRow{"AUS Central Standard Time", "Australia/Darwin"},
    ZoneRow{"AUS Eastern Standard Time", "Australia/Sydney"},
    ZoneRow{"Alaskan Standard Time", "America/Anchorage"},
    ZoneRow{"Arab Standard Time", "Asia/Riyadh"},
    ZoneRow{"Arabian Standard Time", "Asia/Dubai"},
    ZoneRow{"Argentina Standard Time", "America/Argentina/Buenos_Aires"},
    ZoneRow{"Atlantic Standard Time", "America/Halifax"},
    ZoneRow{"Belarus Standard Time", "Europe/Minsk"},
    ZoneRow{"Canada Central Standard Time", "America/Regina"},
    ZoneRow{"Cen. Australia Standard Time", "Australia/Adelaide"},
    ZoneRow{"Central America Standard Time", "America/Guatemala"},
    ZoneRow{"Central Asia Standard Time", "Asia/Almaty"},
    ZoneRow{"Central Europe Standard Time", "Europe/Budapest"},
    ZoneRow{"Central European Standard Time", "Europe/Warsaw"},
    ZoneRow{"Central Standard Time", "America/Chicago"},
    ZoneRow{"Central Standard Time (Mexico)", "America/Mexico_City"},
    ZoneRow{"China Standard Time", "Asia/Shanghai"},
    ZoneRow{"E. Africa Standard Time", "Africa/Nairobi"},
    ZoneRow{"E. Australia Standard Time", "Australia/Brisbane"},
    ZoneRow{"E. Europe Standard Time", "Europe/Chisinau"},
    ZoneRow{"E. South America Standard Time", "America/Sao_Paulo"},
    ZoneRow{"Eastern Standard Time", "America/New_York"},
    ZoneRow{"Egypt Standard Time", "Africa/Cairo"},
    ZoneRow{"Ekaterinburg Standard Time", "Asia/Yekaterinburg"},
    ZoneRow{"FLE Standard Time", "Europe/Kiev"},
    ZoneRow{"GMT Standard Time", "Europe/London"},
    ZoneRow{"GTB Standard Time", "Europe/Bucharest"},
    ZoneRow{"Georgian Standard Time", "Asia/Tbilisi"},
    ZoneRow{"Greenwich Standard Time", "Atlantic/Reykjavik"},
    ZoneRow{"Hawaiian Standard Time", "Pacific/Honolulu"},
    ZoneRow{"India Standard Time", "Asia/Kolkata"},
    ZoneRow{"Iran Standard Time", "Asia/Tehran"},
    ZoneRow{"Israel Standard Time", "Asia/Jerusalem"},
    ZoneRow{"Kaliningrad Standard Time", "Europe/Kaliningrad"},
    ZoneRow{"Korea Standard Time", "Asia/Seoul"},
    ZoneRow{"Mountain Standard Time", "America/Denver"},
    ZoneRow{"N. Central Asia Standard Time", "Asia/Novosibirsk"},
    ZoneRow{"New Zealand Standard Time", "Pacific/Auckland"},
    ZoneRow{"North Asia East Standard Time", "Asia/Irkutsk"},
    ZoneRow{"North Asia Standard Time", "Asia/Krasnoyarsk"},
    ZoneRow{"Pacific SA Standard Time", "America/Santiago"},
    ZoneRow{"Pacific Standard Time", "America/Los_Angeles"},
    ZoneRow{"Pakistan Standard Time", "Asia/Karachi"},
    ZoneRow{"Romance Standard Time", "Europe/Paris"},
    ZoneRow{"Russian Standard Time", "Europe/Moscow"},
    ZoneRow{"SA Pacific Standard Time", "America/Bogota"},
    ZoneRow{"SE Asia Standard Time", "Asia/Bangkok"},
    ZoneRow{"Samara Standard Time", "Europe/Samara"},
    ZoneRow{"Singapore Standard Time", "Asia/Singapore"},
    ZoneRow{"South Africa Standard Time", "Africa/Johannesburg"},
    ZoneRow{"Taipei Standard Time", "Asia/Taipei"},
    ZoneRow{"Tokyo Standard Time", "Asia/Tokyo"},
    ZoneRow{"Turkey Standard Time", "Europe/Istanbul"},
    ZoneRow{"US Eastern Standard Time", "America/Indiana/Indianapolis"},
    ZoneRow{"US Mountain Standard Time", "America/Phoenix"},
    ZoneRow{"UTC", "Etc/UTC"},
    ZoneRow{"Vladivostok Standard Time", "Asia/Vladivostok"},
    ZoneRow{"W. Australia Standard Time", "Australia/Perth"},
    ZoneRow{"W. Central Africa Standard Time", "Africa/Lagos"},
    ZoneRow{"W. Europe Standard Time", "Europe/Berlin"},
    ZoneRow{"West Asia Standard Time", "Asia/Tashkent"},
    ZoneRow{"Yakutsk Standard Time", "Asia/Yakutsk"},
};

// The order is that of plain character codes, not of a dictionary: capitals sort before small
// letters, so "AUS Eastern Standard Time" stands before "Alaskan Standard Time" and "GTB" before
// "Georgian". A name that is the beginning of another comes first, as "Central Standard Time" does
// before "Central Standard Time (Mexico)". A new row has to be inserted by the same rule.
static_assert(std::is_sorted(kWindowsZones.begin(), kWindowsZones.end(),
                             [](const ZoneRow& a, const ZoneRow& b) { return a.first < b.first; }));

} // namespace

std::optional<std::string> IanaZoneOfWindowsName(std::string_view windowsName) {
    // Finds the first row whose name is not less than the one asked for, using the same ordering
    // as the assertion above. That row is only where the name would stand, not yet a match.
    const auto row = std::lower_bound(kWindowsZones.begin(), kWindowsZones.end(), windowsName,
                                      [](const ZoneRow& row, std::string_view name) { return row.first < name; });
    // The end test has to come first, since the end iterator must not be dereferenced: "Zulu"
    // sorts after the last row and stops there. "W. Europe" lands on the row of "W. Europe
    // Standard Time" and is turned away by the comparison, as is an empty name, which lands on the
    // first row.
    if (row == kWindowsZones.end() || row->first != windowsName) {
        return std::nullopt;
    }
    // The caller gets its own string, which Resolve moves into its list of candidates.
    return std::string(row->second);
}

} // namespace pellmara
