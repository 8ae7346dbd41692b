#pragma once
// Opening an address in the user's browser.

#include <string>

namespace pellmara {

// The first command of $BROWSER when it is set (the address replaces its "%s" or is appended as the last argument;
// no shell sees the address), else the desktop's default browser. False when nothing could be started.
bool OpenUrlInBrowser(const std::string& url);

} // namespace pellmara
