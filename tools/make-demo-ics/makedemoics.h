#pragma once
// make-demo-ics [--language CODE] [--at YYYY-MM-DDTHH:MM:SSZ] [--locale-folder DIR] OUTPUT
// Writes the sample calendar for the moment (default: now) in the local zone (TZ) to OUTPUT ("-": standard output),
// named in the texts of locale_CODE.json (default: the language of the locale, LC_ALL, LC_MESSAGES or LANG) of the
// locale folder (default: the data folder's seed). Returns 0, or 2 with a message on err for a wrong command line
// and 1 when the file cannot be read or written.

#include <ostream>
#include <string>
#include <vector>

namespace pellmara {

int RunMakeDemoIcs(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace pellmara
