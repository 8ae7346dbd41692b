#pragma once
// Starting the program when the user logs on: an XDG autostart entry "Pellmara.desktop" in
// $XDG_CONFIG_HOME/autostart (default ~/.config/autostart) whose Exec line is the program's full path.

#include <filesystem>
#include <optional>
#include <string>

namespace pellmara {

class Autostart {
public:
    // autostartFolder defaults to UserConfigHome()/autostart.
    explicit Autostart(std::filesystem::path programPath, std::optional<std::filesystem::path> autostartFolder = {});

    // Writes the entry (creating the folder), reads it back and returns whether the Exec path read back equals the
    // program path exactly. False, with nothing changed, when the folder cannot be written.
    bool Enable() const;
    // Removes the entry; false when there was none or it could not be removed.
    bool Disable() const;
    // True when an entry exists, is not hidden and starts exactly this program.
    bool IsEnabled() const;

    const std::filesystem::path& EntryPath() const { return entryPath_; }

private:
    std::filesystem::path programPath_;
    std::filesystem::path entryPath_;
};

// The program path an autostart entry's text starts, or nothing when the text is not a desktop entry with an Exec
// key in its [Desktop Entry] group or is marked Hidden=true. Exec values are unquoted per the desktop entry rules.
std::optional<std::filesystem::path> ReadAutostartProgram(const std::string& entryText);

}  // namespace pellmara
