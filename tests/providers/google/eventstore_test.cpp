/*
 * Exercises the store that keeps a calendar's events as JSON text, and the folder of files it is
 * saved in. Pages enter through ApplyPage, as changes to what is held or, between BeginFullSync
 * and EndFullSync, as a complete listing; TakeChanged then reports whether anything differed and
 * starts afresh. ReleaseTexts lets the texts go, after which DocumentText throws until
 * RestoreTexts or new pages have supplied them again. The cache tests save and load whole stores
 * in a temporary folder, also after a process was killed and over damaged files.
 */
#include "fakes/tablerows.h"
#include "fakes/temp_dir.h"
#include "model/jsonevent.h"
#include "providers/google/googleeventstore.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pellmara {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using ::testing::ElementsAre;

ordered_json Event(const std::string& id, const std::string& summary) {
    // A braced list of pairs that each begin with a string becomes a JSON object. ordered_json
    // writes the members in this order, so the same arguments give the same text, which the tests
    // for unchanged events rely on.
    return {{"id", id}, {"status", "confirmed"}, {"summary", summary}};
}

ordered_json Instance(const std::string& id, const std::string& summary, const std::string& series) {
    ordered_json event = Event(id, summary);
    event["recurringEventId"] = series;
    return event;
}

// With a series this is one cancelled occurrence, which the store keeps as an entry; without one
// it is the removal of the event with that id.
ordered_json Cancelled(const std::string& id, const std::string& series = {}) {
    ordered_json event = {{"id", id}, {"status", "cancelled"}};
    if (!series.empty()) {
        event["recurringEventId"] = series;
        event["originalStartTime"] = {{"dateTime", "2024-03-06T10:00:00+01:00"}};
    }
    return event;
}

// The text of an events page.
std::string Page(ordered_json items) {
    // The token is part of the page so that a test can check that it does not end up in the
    // store's document.
    const ordered_json page = {
        {"kind", "calendar#events"}, {"summary", "Work"}, {"items", std::move(items)}, {"nextSyncToken", "sync.1"}};
    return page.dump();
}

// "id summary" of every event of the store's document, in order.
std::vector<std::string> Events(const GoogleEventStore& store) {
    std::vector<std::string> events;
    // DocumentText throws once texts have been released, so this helper can be used only while the
    // store holds them all.
    const json document = json::parse(store.DocumentText());
    for (const json& event : document.at("items")) {
        // Cancelled instances have no summary; they are listed by their status, as in "s_20240306
        // cancelled".
        const json& label = event.contains("summary") ? event.at("summary") : event.at("status");
        events.push_back(event.at("id").get<std::string>() + " " + label.get<std::string>());
    }
    return events;
}

TEST(GoogleEventStoreTest, ChangesReplaceAddAndRemoveEventsWhileCancelledInstancesStay) {
    GoogleEventStore store;
    store.ApplyPage(Page({Event("a", "Standup"), Event("b", "Review"), Event("s", "Daily"),
                          Instance("s_20240305", "Moved daily", "s")}));
    ASSERT_TRUE(store.TakeChanged());

    // One page with every kind of change: b is replaced where it stands, c goes to the end, a is
    // removed and the unknown id is passed over. The cancelled instance is added, because it
    // records that this occurrence of the series does not take place.
    store.ApplyPage(Page({Event("b", "Review (moved)"), Event("c", "Lunch"), Cancelled("a"),
                          Cancelled("s_20240306", "s"), Cancelled("unknown")}));
    EXPECT_TRUE(store.TakeChanged());
    EXPECT_THAT(Events(store), ElementsAre("b Review (moved)", "s Daily", "s_20240305 Moved daily", "c Lunch",
                                           "s_20240306 cancelled"));

    // A cancelled series takes its instances with it.
    store.ApplyPage(Page({Cancelled("s")}));
    EXPECT_THAT(Events(store), ElementsAre("b Review (moved)", "c Lunch"));
    EXPECT_EQ(store.Count(), 2);
    const json document = json::parse(store.DocumentText());
    EXPECT_EQ(document.at("summary"), "Work");
    EXPECT_FALSE(document.contains("nextSyncToken"));
}

TEST(GoogleEventStoreTest, APageThatChangesNothingLeavesTheStoreUnchanged) {
    GoogleEventStore store;
    store.ApplyPage(Page({Event("a", "Standup")}));
    // Clears the mark left by the first page, so the check below speaks only for the pages in
    // between.
    store.TakeChanged();
    store.ApplyPage(Page({}));
    // Neither item has anything to act on: the cancelled id is not held, and the other item has no
    // id to be stored under.
    store.ApplyPage(Page({Cancelled("gone-long-ago"), ordered_json{{"summary", "no id"}}}));
    EXPECT_FALSE(store.TakeChanged());
    EXPECT_THAT(Events(store), ElementsAre("a Standup"));
}

// A full sync goes into the held store: what it lists as it was is no change, what it no longer lists goes.
TEST(GoogleEventStoreTest, FullSyncChangesOnlyWhatTheListingChanged) {
    GoogleEventStore store;
    store.ApplyPage(Page({Event("a", "Standup"), Event("b", "Review"), Event("c", "Lunch")}));
    store.ApplyPage(Page({Cancelled("a")}));
    store.ApplyPage(Page({Event("a", "Standup")})); // back, after an empty slot
    store.TakeChanged();

    store.BeginFullSync();
    // The listing is cut into pages differently from before, but its order, b, c, a, is the
    // store's own, as a went to the end when it came back.
    store.ApplyPage(Page({Event("b", "Review"), Event("c", "Lunch")}));
    store.ApplyPage(Page({Event("a", "Standup")}));
    store.EndFullSync();
    EXPECT_FALSE(store.TakeChanged()) << "the same events over other pages";
    EXPECT_THAT(Events(store), ElementsAre("b Review", "c Lunch", "a Standup"));

    store.BeginFullSync();
    // Built by hand because Page adds a summary to every page, and its absence from this listing
    // is checked below.
    store.ApplyPage(ordered_json{{"kind", "calendar#events"},
                                 {"items", {Event("a", "Standup"), Event("c", "Lunch (moved)"), Event("d", "Demo")}}}
                        .dump());
    store.EndFullSync();
    EXPECT_TRUE(store.TakeChanged());
    // Events that stay keep the store's order and not the listing's: a was listed before c, yet c
    // still comes first. b was not listed and is gone, and the new d is at the end.
    EXPECT_THAT(Events(store), ElementsAre("c Lunch (moved)", "a Standup", "d Demo"));
    EXPECT_EQ(store.Count(), 3);
    EXPECT_FALSE(json::parse(store.DocumentText()).contains("summary")) << "a calendar member no longer listed";

    // The events kept are still found by their ids.
    store.ApplyPage(Page({Cancelled("a"), Event("d", "Demo (moved)")}));
    EXPECT_THAT(Events(store), ElementsAre("c Lunch (moved)", "d Demo (moved)"));
}

TEST(GoogleEventStoreTest, AFullSyncThatFailedPartWayRemovesNothing) {
    GoogleEventStore store;
    store.ApplyPage(Page({Event("a", "Standup"), Event("b", "Review")}));
    store.TakeChanged();
    store.BeginFullSync();
    store.ApplyPage(Page({Event("b", "Review (moved)")}));
    // The event a has not been listed so far. If the sync were still under way, EndFullSync would
    // take it for an event that no longer exists and remove it.
    store.CancelFullSync();
    store.EndFullSync(); // no full sync is under way: nothing to end
    EXPECT_TRUE(store.TakeChanged()) << "the page that came is applied";
    EXPECT_THAT(Events(store), ElementsAre("a Standup", "b Review (moved)"));
}

// Texts let go once the file holds them: a listing as it was is still no change, and the file gives them back.
TEST(GoogleEventStoreTest, ReleasedTextsAreToldApartByFingerprintAndRestoredFromTheFile) {
    GoogleEventStore store;
    store.ApplyPage(Page({Event("a", "Standup"), Event("b", "Review"), Event("c", "Lunch")}));
    // Taken while the store still holds its texts; it is what they are restored from further down.
    const std::string fileText = store.ToFileText("work@fake");
    store.TakeChanged();
    store.ReleaseTexts();
    EXPECT_FALSE(store.HoldsAllTexts());
    EXPECT_THROW(store.DocumentText(), std::logic_error);

    store.BeginFullSync();
    store.ApplyPage(Page({Event("a", "Standup"), Event("b", "Review (moved)"), Event("c", "Lunch")}));
    store.EndFullSync();
    EXPECT_TRUE(store.TakeChanged()) << "b changed";
    // The file gives back a and c, whose fingerprints match. It still has the old b, which must
    // not overwrite the newer text that came with the listing.
    EXPECT_TRUE(store.RestoreTexts(GoogleEventStore::FromFileText(fileText, "work@fake")));
    EXPECT_THAT(Events(store), ElementsAre("a Standup", "b Review (moved)", "c Lunch"));

    // A file whose event differs from the one let go gives nothing back for it.
    store.ReleaseTexts();
    GoogleEventStore other;
    other.ApplyPage(Page({Event("a", "Standup"), Event("b", "Review (moved)"), Event("c", "Lunch (moved)")}));
    // The store let go of "Lunch" and this file has "Lunch (moved)", so c stays missing and the
    // result is false. The texts of a and b are given back all the same, as the last check shows.
    EXPECT_FALSE(store.RestoreTexts(GoogleEventStore::FromFileText(other.ToFileText("work@fake"), "work@fake")));
    store.ApplyPage(Page({Event("c", "Lunch (moved again)")}));
    EXPECT_TRUE(store.HoldsAllTexts()) << "a new text replaces the one let go";
    EXPECT_THAT(Events(store), ElementsAre("a Standup", "b Review (moved)", "c Lunch (moved again)"));
}

// The texts live in blocks that a store full of replaced texts compacts: every text must survive the moves.
TEST(GoogleEventStoreTest, TextsStayIntactThroughManyChangesAndAMove) {
    GoogleEventStore store;
    const std::string padding(3000, 'x'); // over a block's worth of replaced texts every hundred changes
    // Only the event a changes, so its text is replaced 399 times, while the small b and the
    // 307,200 characters of "huge" arrive unchanged on each page and have to outlive the
    // compaction around them.
    for (int change = 0; change < 400; ++change) {
        store.ApplyPage(Page({Event("a", "Standup " + std::to_string(change) + padding), Event("b", "Review"),
                              Event("huge", std::string(300 * 1024, 'h'))}));
    }
    // The texts are read from the new owner, so whatever refers to the blocks must remain right
    // after the store has been moved.
    const GoogleEventStore moved = std::move(store);
    const std::vector<std::string> events = Events(moved);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "a Standup 399" + padding);
    EXPECT_EQ(events[1], "b Review");
    EXPECT_EQ(events[2], "huge " + std::string(300 * 1024, 'h'));
}

// A start reads the file once: its events are built as it is walked, in the store's order (one whose date cannot be
// read left out), and the store keeps only their fingerprints, so a change takes the texts back from the file.
TEST(GoogleEventStoreTest, AFileReadWithItsEventsBuildsThemAndHoldsNoTexts) {
    GoogleEventStore store;
    ordered_json broken = Event("x", "Broken");
    // A text in a form the event reader refuses. The store itself does not mind: it keeps the item
    // as JSON, which is why Count below is 3 while only two events are built.
    broken["start"] = {{"dateTime", "14.01.2020"}};
    store.ApplyPage(Page({Event("a", "Standup"), Event("b", "Review"), broken, Event("c", "Lunch")}));
    store.ApplyPage(Page({Cancelled("b")}));
    store.SyncToken = "sync.7";
    const std::string fileText = store.ToFileText("work@fake");

    JsonEventList events;
    // Passing a list is what makes this read build the events and hold no texts. Without it, as in
    // the comparison at the end of this test, the store that comes back has its texts.
    GoogleEventStore read = GoogleEventStore::FromFileText(fileText, "work@fake", &events);
    std::vector<std::string> titles;
    for (const auto& event : events) {
        titles.push_back(event->Id + " " + event->Summary);
    }
    EXPECT_THAT(titles, ElementsAre("a Standup", "c Lunch"));
    EXPECT_FALSE(read.HoldsAllTexts());
    EXPECT_EQ(read.Count(), 3);
    EXPECT_EQ(read.SyncToken, "sync.7");
    EXPECT_FALSE(read.TakeChanged());

    // The unchanged a is recognised by its fingerprint alone, although its text is not held; d is
    // what makes the store changed.
    read.ApplyPage(Page({Event("a", "Standup"), Event("d", "Retro")}));
    EXPECT_TRUE(read.TakeChanged()) << "d is new";
    EXPECT_TRUE(read.RestoreTexts(GoogleEventStore::FromFileText(fileText, "work@fake")));
    EXPECT_THAT(Events(read), ElementsAre("a Standup", "x Broken", "c Lunch", "d Retro"));
}

TEST(GoogleEventStoreTest, FileTextKeepsEventsAndSyncState) {
    GoogleEventStore store;
    store.ApplyPage(Page({Event("a", "Standup"), Event("b", "Review")}));
    store.ApplyPage(Page({Cancelled("a")}));
    store.SyncToken = "sync.7";
    store.FullSyncAt = 1709625600;
    store.SyncedAt = 1709629200;

    const GoogleEventStore read = GoogleEventStore::FromFileText(store.ToFileText("work@fake"), "work@fake");
    EXPECT_EQ(read.DocumentText(), store.DocumentText());
    EXPECT_EQ(read.SyncToken, "sync.7");
    EXPECT_EQ(read.FullSyncAt, 1709625600);
    EXPECT_EQ(read.SyncedAt, 1709629200);
    // The file text names its calendar, and reading it for another one fails, so events cannot
    // turn up under the wrong calendar.
    EXPECT_THROW(GoogleEventStore::FromFileText(store.ToFileText("work@fake"), "home@fake"), std::runtime_error);
}

struct BadPageRow {
    const char* name;
    std::string page;
};

class BadPageTest : public ::testing::TestWithParam<BadPageRow> {};

// A page that cannot be read fails with an error that says so; what the store held before is still there.
TEST_P(BadPageTest, FailsNamingThePageAndKeepsTheEvents) {
    GoogleEventStore store;
    store.ApplyPage(Page({Event("a", "Standup")}));
    // nlohmann's parse_error does not derive from std::runtime_error, so a bare parser error would
    // pass this handler and fail the test. ApplyPage has to report the problem in its own words.
    try {
        store.ApplyPage(GetParam().page);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("the events page"), std::string::npos) << error.what();
    }
    EXPECT_THAT(Events(store), ElementsAre("a Standup"));
    EXPECT_EQ(store.Events()->Count(), 1);
}

// Some of these begin well. Truncated breaks off inside event b, which must not be taken over, and
// TwoPagesInOne is a complete page with more text after it. NestedTooDeeply is well-formed but
// 100,000 levels deep, and has to end in an error and not in an exhausted stack.
INSTANTIATE_TEST_SUITE_P(
    Pages, BadPageTest,
    ::testing::Values(BadPageRow{"NotJson", "<html>502</html>"}, BadPageRow{"Empty", ""},
                      BadPageRow{"NoObject", "[1, 2]"},
                      BadPageRow{"Truncated", R"({"kind": "calendar#events", "items": [{"id": "b", "summ)"},
                      BadPageRow{"TwoPagesInOne", R"({"items": []} {"items": []})"},
                      BadPageRow{"NestedTooDeeply", std::string(100000, '[') + std::string(100000, ']')}),
    [](const auto& info) { return std::string(info.param.name); });

class GoogleEventCacheTest : public ::testing::Test {
protected:
    GoogleEventStore Stored() const {
        GoogleEventStore store;
        store.ApplyPage(Page({Event("a", "Standup")}));
        store.SyncToken = "sync.1";
        return store;
    }

    // The order of these members matters: they are initialised from top to bottom, folder_ from
    // temp_ and cache_ from folder_.
    test::TempDir temp_;
    const std::filesystem::path folder_ = temp_.Path() / "cache" / "pellmara";
    const StoredGoogleEvents cache_{folder_};
};

TEST_F(GoogleEventCacheTest, StoresPrivatelyUnderAHashedNameAndReadsBack) {
    // An id with path separators, dots and a '#'. Used as a file name as it is, it would lead out
    // of the folder.
    const std::string calendarId = "../../en.german#holiday@group.v.calendar.google.com";
    EXPECT_FALSE(cache_.Load(calendarId).has_value());
    cache_.Save(calendarId, Stored());

    const std::filesystem::path file = cache_.FileOf(calendarId);
    EXPECT_EQ(file.parent_path(), folder_);
    // The first character that is not a hex digit is at index 64, so the name is 64 lowercase hex
    // digits followed by something else. A name of hex digits alone would give npos and fail.
    EXPECT_EQ(file.filename().string().find_first_not_of("0123456789abcdef"), 64u) << file;
    struct stat status {};
    ASSERT_EQ(stat(folder_.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 gives the folder to its
    // owner alone, and 0600 below does the same for the file.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const auto read = cache_.Load(calendarId);
    ASSERT_TRUE(read.has_value());
    EXPECT_THAT(Events(*read), ElementsAre("a Standup"));
    EXPECT_EQ(read->SyncToken, "sync.1");
}

TEST_F(GoogleEventCacheTest, KeepOnlyRemovesTheStoresOfOtherCalendarsAndNothingElse) {
    cache_.Save("work@fake", Stored());
    cache_.Save("home@fake", Stored());
    temp_.Write("cache/pellmara/notes.txt", "not a store");

    cache_.KeepOnly({"work@fake"});

    EXPECT_TRUE(cache_.Load("work@fake").has_value());
    EXPECT_FALSE(std::filesystem::exists(cache_.FileOf("home@fake")));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "notes.txt"));
    // A folder that does not exist has nothing to remove, and that must not be an error.
    StoredGoogleEvents(temp_.Path() / "never-made").KeepOnly({});
}

// A run killed while it stores events: the next start (which keeps the configured calendars' files) leaves the last
// whole store and nothing half-written beside it.
TEST_F(GoogleEventCacheTest, AKillDuringASaveLeavesNothingAfterTheNextStart) {
    GoogleEventStore large;
    ordered_json items = ordered_json::array();
    // 20,000 events of over 200 characters make more than 4 MB of text, so that a save lasts long
    // enough for the kill to fall into it.
    for (int event = 0; event < 20000; ++event) {
        items.push_back(Event("e" + std::to_string(event), std::string(200, 'x')));
    }
    large.ApplyPage(Page(std::move(items)));
    // A whole store is in place before the first child starts, so Load has something to find even
    // if a child dies before finishing a single save.
    cache_.Save("work@fake", Stored());
    std::mt19937 random(std::random_device{}());
    // The kill comes after a random 0 to 40 milliseconds, so the twenty runs hit different moments
    // of a save.
    std::uniform_int_distribution<int> delay(0, 40);
    for (int run = 0; run < 20; ++run) {
        const pid_t child = fork();
        if (child == 0) {
            // The child never leaves this loop, so it cannot return into gtest and run the
            // remaining tests a second time.
            for (;;) {
                cache_.Save("work@fake", large);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        kill(child, SIGKILL);
        // Waits until the child is really gone, so nothing is still writing when the folder is
        // cleaned up and listed.
        waitpid(child, nullptr, 0);

        cache_.KeepOnly({"work@fake"});

        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        // Exactly one name may be left; a leftover temporary file would appear here as a second
        // one.
        ASSERT_EQ(names, std::vector<std::string>{cache_.FileOf("work@fake").filename().string()}) << "run " << run;
        ASSERT_TRUE(cache_.Load("work@fake").has_value()) << "run " << run;
    }
}

struct DamagedRow {
    const char* name;
    std::string text; // "{store}" stands for a sound store's text
};

// GoogleEventCacheTest already derives from ::testing::Test, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class DamagedStoreTest : public GoogleEventCacheTest, public ::testing::WithParamInterface<DamagedRow> {};

// Whatever lies in the file, the calendar starts without stored events and the next save puts a sound one in place.
TEST_P(DamagedStoreTest, IsIgnoredAndReplacedByTheNextSave) {
    std::string text = GetParam().text;
    const std::string sound = Stored().ToFileText("work@fake");
    if (const auto at = text.find("{store}"); at != std::string::npos) {
        text.replace(at, 7, sound);
    }
    // Written past the cache, straight to the place where it will look. Write takes a path
    // relative to the temporary folder, hence the conversion.
    temp_.Write(std::filesystem::relative(cache_.FileOf("work@fake"), temp_.Path()), text);

    EXPECT_FALSE(cache_.Load("work@fake").has_value());
    cache_.Save("work@fake", Stored());
    EXPECT_TRUE(cache_.Load("work@fake").has_value());
}

// Several rows are valid JSON and are refused for their content alone: another version, another
// calendar's id, missing sync times, or a document that is an array. Being able to parse the file
// is therefore not enough to load it.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStoreTest,
    ::testing::Values(DamagedRow{"Empty", ""}, DamagedRow{"NotJson", "\x89PNG\r\n"},
                      DamagedRow{"Truncated", R"({"version":1,"calendarid":"work@fake","document":{"items":[)"},
                      DamagedRow{"OtherVersion", R"({"version":2,"calendarid":"work@fake","document":{}})"},
                      DamagedRow{"OtherCalendar", R"({"version":1,"calendarid":"home@fake","synctoken":"",)"
                                                  R"("fullsyncat":0,"syncedat":0,"document":{}})"},
                      DamagedRow{"NoTimes", R"({"version":1,"calendarid":"work@fake","document":{"items":[]}})"},
                      DamagedRow{"DocumentNoObject", R"({"version":1,"calendarid":"work@fake","synctoken":"",)"
                                                     R"("fullsyncat":0,"syncedat":0,"document":[]})"},
                      DamagedRow{"NestedTooDeeply", std::string(100000, '[') + std::string(100000, ']')},
                      DamagedRow{"TwoStoresInOne", "{store}{store}"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
