#pragma once
// The IANA zone of a Windows time zone name, as Outlook and Exchange write it in TZID ("W. Europe Standard Time").

#include <optional>
#include <string>
#include <string_view>

namespace pellmara {

// The zone of the name's main region (the CLDR mapping's "001" row); nothing for a name not in the table.
std::optional<std::string> IanaZoneOfWindowsName(std::string_view windowsName);

} // namespace pellmara
