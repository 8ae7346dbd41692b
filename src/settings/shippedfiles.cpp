/*
 * Keeps the program's own files in a data folder in step with a seed folder, telling the user's
 * changes apart by SHA-256 digest. Update walks the seed's files in name order; for each one whose
 * recorded digest differs from the seed's, UpdateFile leaves the copy, replaces it or merges JSON
 * members into it, and the new digest goes into record_. WithheldFiles uses the same record to
 * name double-size pictures that are not to be copied. Both load the record first through
 * ReadRecord. WithheldFiles has to be asked before missing files are copied, because it looks only
 * at doubles the data folder lacks.
 */
#include "settings/shippedfiles.h"

#include "platform/encoding.h"
#include "platform/jsondepth.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "settings/earliershippedfiles.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

// Far above any picture or text the program ships; a bound so an odd file cannot fill the memory.
constexpr std::size_t kMaxShippedFileSize = 16 * 1024 * 1024;
// The seed's files lie at most this deep.
constexpr int kSeedDepth = 3;
constexpr const char* kFilesMember = "files";

bool IsJsonFile(const fs::path& file) {
    return file.extension() == ".json";
}

// The seed's regular files below its top, relative and "/"-separated, settings.json left out: it is the user's.
std::vector<fs::path> SeedFiles(const fs::path& seedFolder) {
    std::vector<fs::path> files;
    std::error_code error;
    fs::recursive_directory_iterator entry(seedFolder, error);
    for (const fs::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
        // depth() is 0 for entries directly in the seed folder, so with a limit of 3 a file
        // a/b/c/d.png (depth 3) is still listed, while a folder at that depth is not entered.
        if (entry.depth() >= kSeedDepth) {
            entry.disable_recursion_pending();
        }
        const fs::path relative = entry->path().lexically_relative(seedFolder);
        // The whole relative path is compared, so only a settings.json at the top is left out;
        // locale/settings.json would be listed.
        if (entry->is_regular_file(error) && relative != "settings.json") {
            files.push_back(relative);
        }
    }
    // Throwing here keeps a list cut short by a failed step from passing for the whole seed.
    if (error) {
        throw std::runtime_error("cannot list folder " + seedFolder.string() + ": " + error.message());
    }
    // Directory iteration has no defined order; sorting gives the log lines and the returned lists
    // a steady one.
    std::sort(files.begin(), files.end());
    return files;
}

// The single-size picture of a double-size one ("a/b@2x.png" gives "a/b.png"); empty for any other file.
fs::path SingleSizePicture(const fs::path& relative) {
    constexpr std::string_view kDoubleSuffix = "@2x";
    const std::string stem = relative.stem().string();
    if (relative.extension() != ".png" || stem.size() <= kDoubleSuffix.size() || !stem.ends_with(kDoubleSuffix)) {
        return {};
    }
    return relative.parent_path() / (stem.substr(0, stem.size() - kDoubleSuffix.size()) + ".png");
}

std::string FileDigest(const fs::path& file) {
    return Sha256Hex(ReadRegularFile(file, kMaxShippedFileSize));
}

} // namespace

// For example kept {"a":1,"x":{"p":5}} and shipped {"x":{"p":1,"q":2},"b":3} give
// {"x":{"p":5,"q":2},"b":3,"a":1}. The recursion goes on only while both sides are objects; any
// other pair, such as two arrays, ends it with the kept value whole.
Json MergeShippedMembers(const Json& kept, const Json& shipped) {
    if (!kept.is_object() || !shipped.is_object()) {
        return kept;
    }
    Json merged = Json::object();
    for (const auto& [name, value] : shipped.items()) {
        const auto own = kept.find(name);
        merged[name] = own == kept.end() ? value : MergeShippedMembers(*own, value);
    }
    for (const auto& [name, value] : kept.items()) {
        if (!merged.contains(name)) {
            merged[name] = value;
        }
    }
    return merged;
}

ShippedFiles::ShippedFiles(fs::path seedFolder, fs::path dataFolder)
    : seedFolder_(std::move(seedFolder))
    , dataFolder_(std::move(dataFolder)) {}

// Names read here overwrite those in record_, which is not cleared first, so one object can serve
// WithheldFiles and then Update.
void ShippedFiles::ReadRecord() {
    const fs::path file = dataFolder_ / RecordName();
    if (IsMissing(file)) {
        return;
    }
    try {
        const std::string text = ReadRegularFile(file, kMaxShippedFileSize);
        RequireJsonNesting(text, "the record " + file.string());
        // With exceptions off, text that is not JSON gives a discarded value, which is no object,
        // so the one check below covers bad JSON, a wrong top level and a missing member.
        const Json record = Json::parse(text, nullptr, false);
        const auto files = record.is_object() ? record.find(kFilesMember) : record.end();
        if (files == record.end() || !files->is_object()) {
            throw std::runtime_error("the record " + file.string() + " holds no \"files\" object");
        }
        for (const auto& [name, digest] : files->items()) {
            if (digest.is_string()) {
                record_[name] = digest.get<std::string>();
            }
        }
    } catch (const std::runtime_error& error) {
        // Without it a file of an earlier build is taken for the user's and merged: nothing is lost.
        GetLog().Warning(std::string(error.what()) + "; it is made anew");
    }
}

bool ShippedFiles::IsShippedVersion(const std::string& name, const std::string& digest,
                                    const std::string& seedDigest) const {
    // The recorded digest covers the version last brought in by Update, even when the list of
    // earlier files does not have it. Update's lookup can leave an empty digest under a name,
    // which no SHA-256 text equals.
    const auto recorded = record_.find(name);
    return digest == seedDigest || (recorded != record_.end() && recorded->second == digest) ||
           IsEarlierShippedFile(name, digest);
}

std::set<fs::path> ShippedFiles::WithheldFiles() {
    std::set<fs::path> withheld;
    if (IsMissing(seedFolder_)) {
        return withheld;
    }
    ReadRecord();
    for (const fs::path& relative : SeedFiles(seedFolder_)) {
        const fs::path picture = SingleSizePicture(relative);
        std::error_code error;
        // Passes over everything but a double the data folder lacks whose single lies in both
        // folders. Without a single in the data folder there is no picture of the user's for the
        // double to clash with.
        if (picture.empty() || !IsMissing(dataFolder_ / relative) || !fs::exists(seedFolder_ / picture, error) ||
            fs::symlink_status(dataFolder_ / picture, error).type() != fs::file_type::regular) {
            continue;
        }
        try {
            if (!IsShippedVersion(picture.generic_string(), FileDigest(dataFolder_ / picture),
                                  FileDigest(seedFolder_ / picture))) {
                withheld.insert(relative);
            }
        } catch (const std::runtime_error& failure) {
            // An unreadable picture is the user's business; the double one is left out with it.
            GetLog().Error(std::string(failure.what()) + "; " + relative.generic_string() + " is not added");
            withheld.insert(relative);
        }
    }
    return withheld;
}

std::vector<fs::path> ShippedFiles::Update() {
    std::vector<fs::path> unmerged;
    if (IsMissing(seedFolder_)) {
        return unmerged;
    }
    ReadRecord();
    const auto before = record_;
    for (const fs::path& relative : SeedFiles(seedFolder_)) {
        const std::string seedDigest = FileDigest(seedFolder_ / relative);
        const std::string name = relative.generic_string();
        // operator[] adds an empty digest for a name not yet recorded; it differs from every real
        // digest, so a new name goes on to UpdateFile.
        if (record_[name] == seedDigest) {
            continue; // brought to this version before, or the user's change kept for it and told once
        }
        try {
            // After false the digest is still recorded below, so the file is reported once for
            // this version. An exception skips that line, and the old digest makes the next start
            // try again.
            if (!UpdateFile(relative)) {
                unmerged.push_back(dataFolder_ / relative);
            }
            record_[name] = seedDigest;
        } catch (const std::runtime_error& error) {
            // Left as it was and tried again at the next start; the old file still serves.
            GetLog().Error(std::string(error.what()) + "; the file of the earlier version stays for now");
        }
    }
    if (record_ != before) {
        Json files = Json::object();
        for (const auto& [name, digest] : record_) {
            // An empty digest remains where UpdateFile threw for a name that had no record; no
            // version was brought in, so none is written down.
            if (!digest.empty()) {
                files[name] = digest;
            }
        }
        try {
            WriteFileAtomically(dataFolder_ / RecordName(), Json{{kFilesMember, files}}.dump(2) + "\n",
                                FileAccess::Private);
        } catch (const std::runtime_error& error) {
            GetLog().Error(std::string(error.what()) + "; the shipped files are compared again at the next start");
        }
    }
    return unmerged;
}

// For example with digest A recorded and B in the seed, a copy with A is overwritten, one with B
// is left, and an edited one with C is merged if it is JSON and kept if not. True means there is
// nothing to report, not that the file now equals the seed's.
bool ShippedFiles::UpdateFile(const fs::path& relative) {
    const fs::path target = dataFolder_ / relative;
    const std::string shipped = ReadRegularFile(seedFolder_ / relative, kMaxShippedFileSize);
    // Anything but a regular file under the name (a link, a folder) is the user's and stays.
    std::error_code error;
    // symlink_status does not follow links, so a link is seen as one and what it points to is not
    // written. A missing file also ends here: its name gets recorded, but the file is not created.
    if (fs::symlink_status(target, error).type() != fs::file_type::regular) {
        return true;
    }
    std::string present;
    try {
        present = ReadRegularFile(target, kMaxShippedFileSize);
    } catch (const std::runtime_error& failure) {
        GetLog().Error(std::string(failure.what()) + "; it is kept as it is");
        return false;
    }
    const std::string digest = Sha256Hex(present);
    const std::string name = relative.generic_string();
    const std::string seedDigest = Sha256Hex(shipped);
    if (digest == seedDigest) {
        return true;
    }
    if (IsShippedVersion(name, digest, seedDigest)) {
        WriteFileAtomically(target, shipped);
        GetLog().Info("updated " + target.string() + " to the version this build ships");
        return true;
    }
    if (!IsJsonFile(relative)) {
        return true; // the user's own picture stays as it is
    }
    // A failure in this block, the write included, returns false and is not retried for this
    // version, unlike a failed replacement above, which throws to Update. The catch takes
    // std::exception because the JSON library's parse errors are not std::runtime_error.
    try {
        RequireJsonNesting(present, target.string());
        const Json kept = Json::parse(present, nullptr, false);
        if (!kept.is_object()) {
            throw std::runtime_error(target.string() + " is not a JSON object");
        }
        const Json merged = MergeShippedMembers(kept, Json::parse(shipped));
        // With nothing to add the file is not rewritten, so the user's own layout and indentation
        // survive.
        if (merged != kept) {
            WriteFileAtomically(target, merged.dump(2) + "\n");
            GetLog().Info("added the new members of the shipped " + name + " to the changed " + target.string());
        }
        return true;
    } catch (const std::exception& failure) {
        GetLog().Error("cannot add the new members of the shipped " + name + " to the changed " + target.string() +
                       ": " + failure.what() + "; it is kept as it is");
        return false;
    }
}

} // namespace pellmara
