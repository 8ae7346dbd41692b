#pragma once
// Saves what a window shows to a PNG file for review, after the pending events have laid it out.

#include <filesystem>

class QWidget;

namespace pellmara::test {

// Prints the file's path; throws std::runtime_error when the file cannot be written.
void SaveWindowShot(QWidget& window, const std::filesystem::path& file);

} // namespace pellmara::test
