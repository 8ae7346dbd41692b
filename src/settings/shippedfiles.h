#pragma once
// The program's own files in the data folder (the locale files, the skin) follow the program: at each start those the
// user never changed become the ones the running program ships, and a changed JSON file is kept with the keys it
// lacks added from the shipped one. A record in the data folder holds the digest of what was last shipped under each
// name, so a self-update, which replaces only the shipped files, needs nothing more. settings.json is never touched.

#include "settings/jsonread.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pellmara {

class ShippedFiles {
public:
    ShippedFiles(std::filesystem::path seedFolder, std::filesystem::path dataFolder);

    // Brings every seed file the data folder holds up to date, then writes the record. Returns the changed files
    // that could not take the new keys (not JSON, unreadable, not writable), each only the first time for a shipped
    // version; the reasons are logged. A file that cannot be replaced, or a record that cannot be written, is logged
    // and tried again at the next start. Throws std::runtime_error naming the seed folder when it cannot be listed.
    std::vector<std::filesystem::path> Update();

    // The seed's double-size pictures ("name@2x.png") that the data folder lacks while it holds the user's own
    // "name.png": put beside it, they would show the shipped look instead of the user's on a screen above 1 device
    // pixel per window unit. Relative to the seed folder, for CopyMissingFiles to leave out.
    std::set<std::filesystem::path> WithheldFiles();

    // The record's name in the data folder.
    static std::filesystem::path RecordName() { return ".shipped.json"; }

private:
    void ReadRecord();
    // Brings one file up to date; false when the user's changed file could not be merged.
    bool UpdateFile(const std::filesystem::path& relative);
    // Whether content of digest at name is a version some build shipped there: the seed's, the recorded one or an
    // earlier one.
    bool IsShippedVersion(const std::string& name, const std::string& digest, const std::string& seedDigest) const;

    std::filesystem::path seedFolder_;
    std::filesystem::path dataFolder_;
    std::map<std::string, std::string> record_; // relative name → digest of the version last shipped there
};

// kept with the members of shipped it lacks, recursively through objects; what kept has (other values, other types,
// members the shipped file does not know) stays. The shipped members come first, in the shipped order.
Json MergeShippedMembers(const Json& kept, const Json& shipped);

} // namespace pellmara
