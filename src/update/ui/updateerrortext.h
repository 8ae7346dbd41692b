#pragma once
// What the user is told of a failed update check or download, in the current language: the kind of failure and the
// host asked, never the technical detail (that is logged).

#include "update/updater.h"

#include <string>

namespace pellmara {

class Translations;

std::string UpdateErrorText(const Translations& localization, const UpdateError& error);

} // namespace pellmara
