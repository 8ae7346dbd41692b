#pragma once
// One configured calendar as settings.json keeps it, and the list of them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

// Minutes between two refreshes: at least one, so a provider never asks in a tight loop, and at most a day.
constexpr std::uint16_t kMinUpdateInterval = 1;
constexpr std::uint16_t kMaxUpdateInterval = 1440;

// The longest lead time a calendar's default reminder may have, in minutes (four weeks).
constexpr int kMaxDefaultReminder = 40320;

// An iCalendar calendar reads a file or a subscription URL; a CalDAV calendar one collection of a CalDAV server; a
// local one (as older files write it) has no provider.
enum class CalendarType : std::uint8_t { Local = 0, Google = 1, ICalendar = 2, CalDav = 3 };

// "google" is Google, "ical" iCalendar, "caldav" CalDAV; every other text, the empty one and other letter cases
// included, is local.
CalendarType CalendarTypeFromText(const std::string& text);
std::string CalendarTypeToText(CalendarType type);

// A fresh identifier for an iCalendar calendar: the source itself may be a private address, so it never serves as
// the key that logs and messages carry.
std::string NewICalendarId();
// The same for a calendar of another kind: the prefix, "-", 16 random hex digits ("caldav-0123456789abcdef").
std::string NewCalendarId(const std::string& prefix);

// Whether an iCalendar source is an address to fetch (https:// or webcal://, in any letter case) rather than a file
// path.
bool IsSubscriptionSource(const std::string& source);
// Whether a source is an address of another kind (http://, ftp://, …): neither a file path nor an address to fetch.
bool IsUnsupportedAddress(const std::string& source);

struct CalendarEntry {
    std::string calendarname;
    std::string calendarid;            // also the key by which the core finds the calendar's provider
    std::uint16_t updateinterval = 15; // minutes between two refreshes
    CalendarType type = CalendarType::Local;
    std::string tokentype;
    std::string refreshcode; // the plain token (a CalDAV calendar's password); settings.json holds it protected
    // The Google account (its primary calendar's id), or a CalDAV calendar's user name; empty in files of older
    // versions.
    std::string account;
    // The user's own OAuth client that issued the refresh token (a token works only with its client); both empty
    // for the build's client. The secret is plain in memory; settings.json holds it protected.
    std::string clientid;
    std::string clientsecret;
    // Not stored: the calendar cannot fetch until the user signs in again (its token was revoked or is unreadable).
    bool signinneeded = false;
    // What settings.json held for a secret that could not be deciphered (its key file is gone, another or
    // unusable); the secret itself stays empty, so it is never sent anywhere. A save writes the text back as it
    // was, so the secret reads again once its key is back, unless a new secret was set meanwhile.
    std::string unreadablerefreshcode;
    std::string unreadableclientsecret;
    // The type as settings.json names it, when it names a kind this build does not know (a newer build's): the entry
    // reads as local and is written back with that name, so the newer build still finds its calendar.
    std::string unknowntype;
    // An iCalendar calendar's file path or subscription address (https:// or webcal://), or a CalDAV calendar's
    // collection address. An address may carry a
    // private key, so settings.json holds it protected; an address that cannot be deciphered is kept as stored.
    std::string source;
    std::string unreadablesource;
    // The lead time in minutes of the popup reminder that events without one get (0: at the start); none when
    // absent. A Google calendar keeps its own defaults and never has one.
    std::optional<int> defaultreminder;
    // No reminder of the calendar pops up.
    bool mutereminders = false;
    // The calendar's colour, "#RRGGBB": the one its source named when it was added, or the user's choice; empty when
    // neither named one (its events take the skin's colour).
    std::string color;

    // How the user knows the calendar: its name, else its identifier.
    const std::string& DisplayName() const { return calendarname.empty() ? calendarid : calendarname; }
};

// Whether a calendar about to be added is the configured one: the same calendar of the same account. An entry of an
// older file names no account; it is the same when the calendar and the OAuth client that signed it in are.
bool IsSameCalendar(const CalendarEntry& configured, const CalendarEntry& added);

// Records are held by pointer so that a record the settings dialog holds stays put while others come and go.
using CalendarEntries = std::vector<std::unique_ptr<CalendarEntry>>;

struct UiLanguage {
    std::string id; // e.g. "en-us"
    std::string languagename;
};

} // namespace pellmara
