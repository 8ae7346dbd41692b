/*
 * Checks how a meeting link is found in running text or markup, and which link wins when an event
 * offers several. A table drives FindMeetingLink with real forms, look-alikes and near misses. Two
 * further tests follow the link through whole events: the order of the event's fields, and the way
 * from Google's JSON through JsonEvent to the details.
 */
#include "model/eventdetails.h"
#include "model/jsonevent.h"
#include "model/meetinglink.h"

#include <gtest/gtest.h>

namespace pellmara::test {
namespace {

struct LinkCase {
    const char* name;
    // May be plain text or HTML. In "WebexJoinPage" the text has "&amp;" and the link found has
    // "&", so entities are decoded.
    const char* text;
    const char* link; // empty: none is found
};

// Each service, where its links sit in running text and markup, and what must never pass for one.
const LinkCase kLinkCases[] = {
    {"MeetCode", "https://meet.google.com/abc-defg-hij", "https://meet.google.com/abc-defg-hij"},
    {"MeetInASentence", "Join with Google Meet: https://meet.google.com/abc-defg-hij.",
     "https://meet.google.com/abc-defg-hij"},
    {"ZoomMeeting", "Zoom: https://us02web.zoom.us/j/85123456789?pwd=Q2x",
     "https://us02web.zoom.us/j/85123456789?pwd=Q2x"},
    {"ZoomPersonalRoom", "https://zoom.us/my/jane.doe", "https://zoom.us/my/jane.doe"},
    {"ZoomGov", "https://agency.zoomgov.com/j/1612345678", "https://agency.zoomgov.com/j/1612345678"},
    {"Teams",
     "<a href=\"https://teams.microsoft.com/l/meetup-join/19%3ameeting_N2Y%40thread.v2/0?context=%7b%7d\">Join</a>",
     "https://teams.microsoft.com/l/meetup-join/19%3ameeting_N2Y%40thread.v2/0?context=%7b%7d"},
    {"TeamsPersonal", "(https://teams.live.com/meet/9312345678)", "https://teams.live.com/meet/9312345678"},
    {"Jitsi", "Room: https://meet.jit.si/TeamWeekly", "https://meet.jit.si/TeamWeekly"},
    {"WebexSite", "https://acme.webex.com/meet/jane", "https://acme.webex.com/meet/jane"},
    {"WebexJoinPage", "https://acme.webex.com/acme/j.php?MTID=m1b2&amp;x=1",
     "https://acme.webex.com/acme/j.php?MTID=m1b2&x=1"},
    {"SchemeInCapitals", "HTTPS://MEET.GOOGLE.COM/abc-defg-hij", "https://MEET.GOOGLE.COM/abc-defg-hij"},
    {"FirstOfSeveral", "https://example.org/agenda then https://meet.jit.si/Second", "https://meet.jit.si/Second"},
    {"PlainHttpRefused", "http://meet.google.com/abc-defg-hij", ""},
    {"OtherSchemeRefused", "zoommtg://zoom.us/join?confno=123", ""},
    {"LookAlikeSuffixRefused", "https://meet.google.com.example.org/abc-defg-hij", ""},
    {"LookAlikePrefixRefused", "https://evilzoom.us/j/123456", ""},
    {"LookAlikeSubdomainRefused", "https://teams.microsoft.com.attacker.net/l/meetup-join/1", ""},
    {"UserNameRefused", "https://zoom.us@example.org/j/123456", ""},
    {"BackslashTrickRefused", "https://meet.google.com\\@example.org/abc", ""},
    {"PortRefused", "https://meet.jit.si:8443/Room", ""},
    {"EscapedHostRefused", "https://meet.google.com%2eexample.org/abc", ""},
    {"NonAsciiHostRefused",
     "https://meet.g\xd0\xbe"
     "ogle.com/abc-defg-hij",
     ""},
    {"WebexHomeIsNoMeeting", "https://webex.com/meet/jane", ""},
    {"ServiceWithoutMeetingRefused", "https://zoom.us/pricing and https://meet.google.com/", ""},
    {"NoLinkAtAll", "Room 4, second floor", ""},
};

class MeetingLinkInText : public testing::TestWithParam<LinkCase> {};

TEST_P(MeetingLinkInText, FindsOnlyHttpsLinksOfKnownServices) {
    EXPECT_EQ(FindMeetingLink(GetParam().text), GetParam().link);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeetingLinkInText, testing::ValuesIn(kLinkCases),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// The fields are filled from the lowest rank to the highest, so each new link has to displace the
// one found before: description, location, conference link, hangout link.
TEST(MeetingLink, TakesTheEventsOwnMeetingBeforeLinksInItsTexts) {
    CalendarEvent event;
    event.Description = "Backup: https://meet.jit.si/Backup";
    event.Location = "https://zoom.us/j/123456789";
    // Both texts hold an accepted link, and the location wins over the description.
    EXPECT_EQ(MeetingLink(event), "https://zoom.us/j/123456789");
    event.ConferenceLink = "https://meet.google.com/conf-link-abc";
    EXPECT_EQ(MeetingLink(event), "https://meet.google.com/conf-link-abc");
    event.HangoutLink = "https://meet.google.com/hang-out-abc";
    EXPECT_EQ(MeetingLink(event), "https://meet.google.com/hang-out-abc");
    // A Google field holding something else is passed over like any other text.
    event.HangoutLink = "http://meet.google.com/hang-out-abc";
    // With neither Google field holding an accepted https link, the answer falls back to the
    // location.
    event.ConferenceLink = "tel:+1-555-0100";
    EXPECT_EQ(MeetingLink(event), "https://zoom.us/j/123456789");
}

// Follows one event from the provider's JSON to the details, so a field lost in reading shows up
// as well as a wrong choice of link.
TEST(MeetingLink, GoogleConferenceDataReachesTheDetails) {
    const JsonEvent read(
        std::string(R"({"id":"m1","summary":"Stand-up","hangoutLink":"https://meet.google.com/abc-defg-hij",
        "conferenceData":{"entryPoints":[{"entryPointType":"phone","uri":"tel:+1-555-0100"},
        {"entryPointType":"video","uri":"https://meet.google.com/abc-defg-hij","label":"meet.google.com/abc-defg-hij"}]},
        "anyoneCanAddSelf":true})"));
    EXPECT_EQ(read.HangoutLink, "https://meet.google.com/abc-defg-hij");
    // The phone entry comes first in the array, so the reader has to pick the video entry and not
    // simply the first one.
    EXPECT_EQ(read.ConferenceLink, "https://meet.google.com/abc-defg-hij");
    EXPECT_TRUE(read.AnyoneCanAddSelf);
    EXPECT_EQ(DetailsOf(read).MeetingLink, "https://meet.google.com/abc-defg-hij");
}

} // namespace
} // namespace pellmara::test
