#pragma once
// One file per calendar in a private folder of the user's cache, named after a hash of the calendar's id so that no
// id can name a path. Providers keep there what a start shows before the network answers.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

class CalendarFileCache {
public:
    // The folder is created only by the provider that writes into it.
    explicit CalendarFileCache(std::filesystem::path folder);
    // $XDG_CACHE_HOME/pellmara, else ~/.cache/pellmara.
    static std::filesystem::path DefaultFolder();

    const std::filesystem::path& Folder() const { return folder_; }
    // The calendar's file: the folder, the hash of the id, ".events.json".
    std::filesystem::path FileOf(const std::string& calendarId) const;
    // Writes the calendar's file atomically and private, creating the folder (private) first; a text that is no
    // valid UTF-8 is written with replacement characters. Throws std::runtime_error naming the file.
    void Save(const std::string& calendarId, const nlohmann::json& document) const;
    // The calendar's document as Save wrote it, none when there is no file. Throws when the file is larger than
    // maxBytes, is no JSON, or names another calendar in "calendarid".
    std::optional<nlohmann::json> Load(const std::string& calendarId, std::size_t maxBytes) const;
    // Removes the files of every calendar but those, and what a crash left of a write; a file that cannot be removed
    // is logged and left.
    void KeepOnly(const std::vector<std::string>& calendarIds) const;

private:
    std::filesystem::path folder_;
};

} // namespace pellmara
