#pragma once
// The last good text of each subscription with its validators, kept on disk so that a start shows the events before
// the network answers and an unreachable server costs nothing but freshness.

#include "providers/ics/icssource.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

struct IcsStored {
    std::string Text;
    IcsValidators Validators;
};

class IcsStore {
public:
    // The folder is created only when a text is saved.
    explicit IcsStore(std::filesystem::path folder)
        : folder_(std::move(folder)) {}
    // "ical" in the folder of the stored Google events.
    static std::filesystem::path DefaultFolder();

    // Nothing when none is stored, when it was fetched from another source, or when it cannot be read or is another
    // calendar's (then it is logged).
    std::optional<IcsStored> Load(const std::string& calendarId, const std::string& source) const;
    // Written atomically, private; the source is kept only as a digest (an address may hold a private key). Throws
    // std::runtime_error naming the file.
    void Save(const std::string& calendarId, const std::string& source, const IcsStored& stored) const;
    // Removes the texts of every calendar but those.
    void KeepOnly(const std::vector<std::string>& calendarIds) const;

private:
    std::filesystem::path folder_;
};

} // namespace pellmara
