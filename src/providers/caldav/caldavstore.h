#pragma once
// The members and tokens of each CalDAV calendar, kept on disk so that a start shows the events before the network
// answers, an unreachable server costs nothing but freshness, and the first pass after a start asks only for what
// changed meanwhile.

#include "providers/caldav/caldavcollection.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

class CalDavStore {
public:
    // The folder is created only when a calendar is saved.
    explicit CalDavStore(std::filesystem::path folder)
        : folder_(std::move(folder)) {}
    // "caldav" in the folder of the stored Google events.
    static std::filesystem::path DefaultFolder();

    // Nothing when none is stored, when it was read from another collection address, or when it cannot be read or is
    // another calendar's (then it is logged).
    std::optional<CalDavCollection> Load(const std::string& calendarId, const std::string& collectionUrl) const;
    // Written atomically, private. Throws std::runtime_error naming the file.
    void Save(const std::string& calendarId, const std::string& collectionUrl,
              const CalDavCollection& collection) const;
    // Removes the files of every calendar but those.
    void KeepOnly(const std::vector<std::string>& calendarIds) const;

private:
    std::filesystem::path folder_;
};

} // namespace pellmara
