/*
 * Builds the interface's text tables from macro lists: expanding a list turns each entry into a
 * member whose default is its English value, so one new entry is all it takes to declare a text.
 * The members make up LocaleTexts, which also nests the event details texts and the texts with a
 * number. Translations holds one LocaleTexts for the current language. SetLanguage changes it from
 * a locale file, and readers reach it by member through Texts, by name through Translate or by
 * count through CountText. The settings store handed to Translations has to outlive it.
 */
#pragma once
// The named texts of the interface: English built in, replaced from the locale file of the chosen language.
// A locale file may be partial; it overrides only the texts it names.

#include "settings/jsonread.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pellmara {

// A forward declaration is enough here because this header only binds and stores a reference to
// the store. Calling one of its methods inline in this header, or holding a store by value, would
// need the full type and so its header. Code that constructs a SettingsStore or calls it has to
// include that header itself.
class SettingsStore;

// The texts of the event details window: name, built-in English value.
#define PELLMARA_EVENT_FORM_TEXTS(X)                                                                                   \
    X(lblEventSummary, "Summary: ")                                                                                    \
    X(lblEventLocation, "Location: ")                                                                                  \
    X(lblEventStart, "Start time")                                                                                     \
    X(lblEventEnd, "End time")                                                                                         \
    X(edEventUrl, "Open in browser")                                                                                   \
    X(chbEventAllDay, "All day event")                                                                                 \
    X(chbEventBusy, "Mark time as busy")                                                                               \
    X(btnClose, "Close")                                                                                               \
    X(tbsEvent, "Event")                                                                                               \
    X(tbsEventAlarm, "Alarm")                                                                                          \
    X(lblAlarmDefault, "(calendar default)")                                                                           \
    X(lblNoAlarm, "No reminders")                                                                                      \
    X(memEventDescription, "Description")

// The texts found by Translate: name (mostly the component name of the control it labels), built-in English value.
#define PELLMARA_TRANSLATE_TEXTS(X)                                                                                    \
    X(january, "JANUARY")                                                                                              \
    X(february, "FEBRUARY")                                                                                            \
    X(march, "MARCH")                                                                                                  \
    X(april, "APRIL")                                                                                                  \
    X(may, "MAY")                                                                                                      \
    X(june, "JUNE")                                                                                                    \
    X(july, "JULY")                                                                                                    \
    X(august, "AUGUST")                                                                                                \
    X(september, "SEPTEMBER")                                                                                          \
    X(october, "OCTOBER")                                                                                              \
    X(november, "NOVEMBER")                                                                                            \
    X(december, "DECEMBER")                                                                                            \
    X(januaryGenitive, "JANUARY")                                                                                      \
    X(februaryGenitive, "FEBRUARY")                                                                                    \
    X(marchGenitive, "MARCH")                                                                                          \
    X(aprilGenitive, "APRIL")                                                                                          \
    X(mayGenitive, "MAY")                                                                                              \
    X(juneGenitive, "JUNE")                                                                                            \
    X(julyGenitive, "JULY")                                                                                            \
    X(augustGenitive, "AUGUST")                                                                                        \
    X(septemberGenitive, "SEPTEMBER")                                                                                  \
    X(octoberGenitive, "OCTOBER")                                                                                      \
    X(novemberGenitive, "NOVEMBER")                                                                                    \
    X(decemberGenitive, "DECEMBER")                                                                                    \
    X(MenuItem1, "New event")                                                                                          \
    X(btnSnooze, "Snooze")                                                                                             \
    X(btnOpenEvent, "Open")                                                                                            \
    X(btnJoinMeeting, "Join")                                                                                          \
    X(snoozeHour, "1 hour")                                                                                            \
    X(snoozeAtStart, "At start")                                                                                       \
    X(btnDismiss, "Dismiss")                                                                                           \
    X(snoozeFor, "Snooze for %s")                                                                                      \
    X(noEvents, "No events")                                                                                           \
    X(noCalendars, "No calendars yet. Click here to add one.")                                                         \
    X(addSampleCalendar, "Add the sample calendar")                                                                    \
    X(sampleCalendarName, "Pellmara sample")                                                                           \
    X(sampleCall, "Call Anna")                                                                                         \
    X(sampleCallDescription, "The reminder of this call pops up two minutes after the sample was made.")               \
    X(sampleMeeting, "Team meeting")                                                                                   \
    X(sampleMeetingLocation, "Room 4")                                                                                 \
    X(sampleMeetingDescription, "The weekly round: what was done, what comes next. Next week it moves to the "         \
                                "afternoon of the day after, and the week after it does not take place.")              \
    X(sampleBirthday, "Anna's birthday")                                                                               \
    X(sampleHoliday, "Public holiday")                                                                                 \
    X(sampleTrip, "Trip to Lisbon")                                                                                    \
    X(sampleTripLocation, "Lisbon")                                                                                    \
    X(sampleTripDescription, "The train leaves in the morning; back on the evening of the third day.")                 \
    X(monday, "Monday")                                                                                                \
    X(tuesday, "Tuesday")                                                                                              \
    X(sunday, "Sunday")                                                                                                \
    X(today, "today")                                                                                                  \
    X(dayNoEvents, "no events")                                                                                        \
    X(previousmonthButton, "Previous month")                                                                           \
    X(nextmonthButton, "Next month")                                                                                   \
    X(previousyearButton, "Previous year")                                                                             \
    X(nextyearButton, "Next year")                                                                                     \
    X(calendarWindowName, "Calendar")                                                                                  \
    X(eventListName, "Events of the day")                                                                              \
    X(listRowCalendar, "%s calendar")                                                                                  \
    X(event, "Event")                                                                                                  \
    X(listAllDay, "All day")                                                                                           \
    X(listContinues, "…")                                                                                              \
    X(nextEventAt, "at %s")                                                                                            \
    X(nextEventTomorrow, "tomorrow at %s")                                                                             \
    X(btnDefault, "Default")                                                                                           \
    X(btnOk, "OK")                                                                                                     \
    X(btnCancel, "Cancel")                                                                                             \
    X(gpGeneral, "General")                                                                                            \
    X(chbStartWithOS, "Start at login")                                                                                \
    X(lblWeeksStart, "Week starts on")                                                                                 \
    X(lblLanguage, "Language")                                                                                         \
    X(gpTransparency, "Opacity")                                                                                       \
    X(gpReminders, "Reminders")                                                                                        \
    X(chbReminderSound, "Play a sound when a reminder pops up")                                                        \
    X(chbShowWeekNumbers, "Show week numbers")                                                                         \
    X(chbDesktopNotifications, "Show reminders as desktop notifications")                                              \
    X(gpCalendars, "Calendars")                                                                                        \
    X(gpSkins, "Skins")                                                                                                \
    X(btnAdd, "Add")                                                                                                   \
    X(lblDefaultReminder, "Reminder for events without one")                                                           \
    X(reminderNone, "None")                                                                                            \
    X(reminderAtStart, "At the start")                                                                                 \
    X(reminderHourBefore, "1 hour before")                                                                             \
    X(reminderGoogleDefaults, "As set in Google Calendar")                                                             \
    X(chbMuteReminders, "Mute reminders")                                                                              \
    X(lblCalendarColor, "Color")                                                                                       \
    X(btnCalendarColor, "Choose…")                                                                                     \
    X(btnDelete, "Delete")                                                                                             \
    X(btnNext, "Next")                                                                                                 \
    X(btnBack, "Back")                                                                                                 \
    X(mnuOptions, "Options")                                                                                           \
    X(mnuCheckUpdate, "Check Update")                                                                                  \
    X(mnuUpdate, "Update")                                                                                             \
    X(mnuAbout, "About")                                                                                               \
    X(mnuExit, "Exit")                                                                                                 \
    X(mnuCalendar, "Calendar")                                                                                         \
    X(noNotificationArea, "This desktop has no notification area, so Pellmara shows its calendar in a window.")        \
    X(damagedSettings,                                                                                                 \
      "The settings file could not be read. It was kept as %s, and Pellmara starts with default settings.")            \
    X(keyFileUnusable,                                                                                                 \
      "The key file %s that protects the Google sign-ins is damaged or open to other users, so those calendars are "   \
      "paused. Give the file mode 0600, or remove it and sign in to the calendars again.")                             \
    X(localeUnreadable, "The language file %s could not be read, so Pellmara shows its texts in English.")             \
    X(skinUnreadable, "The skin %s could not be read, so Pellmara shows the skin it came with.")                       \
    X(keptFileNotUpdatedTitle, "File not updated")                                                                     \
    X(keptFileNotUpdated, "Your changed file %s was kept as it is, but the new texts and settings of this version "    \
                          "could not be added to it.")                                                                 \
    X(signInNeeded, "Sign-in needed")                                                                                  \
    X(signInAgain, "Sign in again to %s")                                                                              \
    X(newVersion, "New Version")                                                                                       \
    X(rdgCalendarType, "Calendar Type")                                                                                \
    X(mo, "MO")                                                                                                        \
    X(tu, "TU")                                                                                                        \
    X(we, "WE")                                                                                                        \
    X(th, "TH")                                                                                                        \
    X(fr, "FR")                                                                                                        \
    X(sa, "SA")                                                                                                        \
    X(su, "SU")                                                                                                        \
    X(googleCalendar, "Google Calendar")                                                                               \
    X(localCalendar, "iCalendar file or web address")                                                                  \
    X(calDavCalendar, "CalDAV Calendar")                                                                               \
    X(googleCalendarHint, "The calendars of your Google account.")                                                     \
    X(localCalendarHint,                                                                                               \
      "An .ics file on this computer, or a calendar published at an https:// or webcal:// address.")                   \
    X(calDavCalendarHint, "A calendar on a CalDAV server, such as Nextcloud, Fastmail or iCloud.")                     \
    X(lblGoogleAnswer, "Code from Google")                                                                             \
    X(btnAuthorization, "Use Code")                                                                                    \
    X(lblGoogleCalendar, "Select Calendar")                                                                            \
    X(lblCalendarName, "Calendar Display Name")                                                                        \
    X(addCalendarCaption, "Add New Calendar")                                                                          \
    X(btnReady, "Ready")                                                                                               \
    X(btnSignInAgain, "Sign In Again")                                                                                 \
    X(signInNeededRow, "%s (sign-in needed)")                                                                          \
    X(googleSignInIntro, "Sign in to your Google account in the browser. Pellmara only reads your calendars.")         \
    X(googleSignInAgain, "Sign in again to the Google account that holds this calendar.")                              \
    X(btnSignInTrouble, "Trouble signing in?")                                                                         \
    X(calendarKindGoogle, "Google")                                                                                    \
    X(calendarKindFile, "iCalendar file")                                                                              \
    X(calendarKindWeb, "Web calendar")                                                                                 \
    X(calendarKindCalDav, "CalDAV")                                                                                    \
    X(calendarKindLocal, "Local calendar")                                                                             \
    X(calendarSyncedAt, "synced %s")                                                                                   \
    X(calendarSyncsAfterOk, "Syncs after OK")                                                                          \
    X(signInTroubleHint, "If no browser opened, open this address yourself. If Google shows a "                        \
                         "code instead of coming back here, paste it below.")                                          \
    X(syncLastSuccess, "Last sync: %s")                                                                                \
    X(syncOffline, "offline or network error")                                                                         \
    X(syncGoogleError, "Google error %s")                                                                              \
    X(syncSourceError, "calendar source error %s")                                                                     \
    X(lblICalSource, "File or web address (https:// or webcal://)")                                                    \
    X(btnChooseFile, "Choose File...")                                                                                 \
    X(btnCheck, "Check")                                                                                               \
    X(icalChecking, "Checking...")                                                                                     \
    X(icalAddressUnsupported, "Cannot use this address: only https:// and webcal:// addresses are supported")          \
    X(fileUnreadable, "The file %s cannot be read.")                                                                   \
    X(icalDownloadFailed, "The calendar could not be downloaded from %s.")                                             \
    X(icalNotICalendar, "%s holds no calendar.")                                                                       \
    X(icalFileDialogCaption, "Choose a Calendar File")                                                                 \
    X(icalFileFilter, "iCalendar files (*.ics);;All files (*)")                                                        \
    X(calDavStepPrincipal, "Finding your account")                                                                     \
    X(calDavStepHome, "Finding the calendar folder")                                                                   \
    X(calDavStepList, "Listing the calendars")                                                                         \
    X(calDavWrongPassword,                                                                                             \
      "%s: the server refused the user name or password (HTTP %s). If your provider uses two-step sign-in, create "    \
      "an app password for Pellmara.")                                                                                 \
    X(calDavNotCalDav, "%s: the server does not answer as a CalDAV server (HTTP %s). Check the address.")              \
    X(calDavNoCalendars, "%s: the account holds no calendar with events.")                                             \
    X(calDavTlsFailed, "%s: the secure connection failed, the server's certificate is not trusted.")                   \
    X(calDavUnreachable, "%s: the server cannot be reached. Check the address and the network.")                       \
    X(calDavServerError, "%s: the server answered with an error (HTTP %s). Try again later.")                          \
    X(calDavAddressInvalid, "Enter the server address as https://… or as a host name.")                                \
    X(calDavFinding, "Looking for calendars…")                                                                         \
    X(calDavFound, "Calendars found: %s. Tick the ones to add.")                                                       \
    X(calDavSignedIn, "The server accepted the password.")                                                             \
    X(lblCalDavServer, "Server address")                                                                               \
    X(lblCalDavUser, "User name")                                                                                      \
    X(lblCalDavPassword, "Password or app password")                                                                   \
    X(lblCalDavCalendars, "Select Calendars")                                                                          \
    X(btnFindCalendars, "Find Calendars")                                                                              \
    X(syncFailingTitle, "Calendar not updated")                                                                        \
    X(syncFailingText, "%s has not been updated for more than a day")                                                  \
    X(deleteCalendarCaption, "Delete Calendar")                                                                        \
    X(deleteCalendarQuestion, "Do you really want to delete the calendar\n\"%s\"?")                                    \
    X(btnYes, "Yes")                                                                                                   \
    X(btnNo, "No")                                                                                                     \
    X(saveSettingsFailed, "The settings could not be saved in %s.")                                                    \
    X(btnOpenURL, "Sign in with Google…")                                                                              \
    X(btnCancelSignIn, "Cancel Sign-in")                                                                               \
    X(signInWaiting, "Waiting for you to sign in with Google in the browser…")                                         \
    X(signInBrowserNotOpened,                                                                                          \
      "The browser could not be opened. Open this address in a browser, then paste the code that Google shows:")       \
    X(signInConsentDenied, "Google did not grant access (%s).")                                                        \
    X(signInStateMismatch, "The browser answered for another sign-in. Please sign in again.")                          \
    X(signInExchangeFailed, "Google did not accept the sign-in (%s).")                                                 \
    X(signInListFailed, "The list of calendars could not be fetched (%s).")                                            \
    X(signInTimedOut, "The sign-in took too long. Please try again.")                                                  \
    X(signInNoAnswer, "no answer from the server")                                                                     \
    X(signInStartFailed, "The sign-in could not start: no local port could be opened for Google's answer.")            \
    X(signedInAs, "Signed in as %s.")                                                                                  \
    X(signInOtherAccount, "This account has no calendar \"%s\". Sign in with the account that holds it.")              \
    X(calendarAlreadyAdded, "The calendar \"%s\" of this account is already in your list.")                            \
    X(gpGoogleClient, "Use your own Google client")                                                                    \
    X(lblClientId, "Client ID")                                                                                        \
    X(lblClientSecret, "Client secret")                                                                                \
    X(btnImportClient, "Import client_secret.json…")                                                                   \
    X(clientFileFilter, "Google client files (*.json)")                                                                \
    X(clientFileInvalid, "%s is not the client file of a Google desktop application.")                                 \
    X(clientFileCaption, "Choose the Google Client File")                                                              \
    X(clientNeeded, "This copy of Pellmara has no Google client of its own. Enter the client ID and secret of your "   \
                    "own Google client, or import its client_secret.json.")                                            \
    X(clientOptional, "Leave empty to use Pellmara's own client.")                                                     \
    X(version, "Version: ")                                                                                            \
    X(smallDescription, "Calendar Viewer")                                                                             \
    X(unknownArgument, "Unknown argument: %s")                                                                         \
    X(noDisplay, "Pellmara needs a graphical desktop; no display was found")                                           \
    X(startFailed, "Pellmara could not start. Start it from a terminal to see the reason.")                            \
    X(actionFailed, "Something went wrong and the action was stopped; Pellmara goes on running.")                      \
    X(demoOption, "Start with a sample calendar in a throw-away folder; your own settings stay untouched.")            \
    X(updateNow, "Update Now?")                                                                                        \
    X(btnUpdate, "Update")                                                                                             \
    X(btnClose, "Close")                                                                                               \
    X(lblUpdateInfo, "New version %s is available. You are using version %s.")                                         \
    X(noNewVersion, "You are using the latest version.")                                                               \
    X(updatesOff, "Updates are off in this build.")                                                                    \
    X(updateUnreachable, "The update site %s cannot be reached. Check the network connection.")                        \
    X(updateCheckFailed, "The update site %s answered with an error. Try again later.")                                \
    X(updateNoManifest, "%s sent no update information; the network may want you to sign in first.")                   \
    X(updateNoVersion, "The update information from %s names no version number.")                                      \
    X(updateError, "Update error.")                                                                                    \
    X(updateDownloadFailed, "The update could not be downloaded from %s.")                                             \
    X(updateUnpackFailed, "The update could not be unpacked.")                                                         \
    X(updateNoSetup, "The update holds no setup program.")                                                             \
    X(updatePublisherKeyMissing,                                                                                       \
      "This copy of Pellmara cannot check that an update is genuine, so nothing was started.")                         \
    X(updateNotSigned, "The setup program of the update is not signed, so it was not started.")                        \
    X(updateBadSignature, "The signature of the update's setup program is not valid, so it was not started.")          \
    X(updateStartFailed, "The setup program could not be started.")

// The texts with a number: name, built-in English forms for the categories "one" and "other". A locale file gives
// their forms in "translate" → "Plurals" → name, one text per category of its language, and the form "other" as the
// plain text of that name too, which is what a locale file without forms gives.
#define PELLMARA_PLURAL_TEXTS(X)                                                                                       \
    X(snoozeMinutes, "%s minute", "%s minutes")                                                                        \
    X(reminderMinutesBefore, "%s minute before", "%s minutes before")                                                  \
    X(icalCheckResult, "%s event found", "%s events found")                                                            \
    X(remindersMore, "%s more reminder", "%s more reminders")                                                          \
    X(remindersMissed, "%s missed reminder", "%s missed reminders")                                                    \
    X(alarmMinutesBefore, "%s minute before the start", "%s minutes before the start")                                 \
    X(alarmMinutesAfter, "%s minute after the start", "%s minutes after the start")                                    \
    X(calendarEveryMinutes, "every %s minute", "every %s minutes")                                                     \
    X(dayEvents, "%s event", "%s events")                                                                              \
    X(nextEventInMinutes, "in %s min", "in %s min")

// A text with a number ("%s"), one form per CLDR plural category ("one", "few", "many", "other").
struct PluralText {
    // The key is the category name, the value the text with its "%s" still in place. The map lets
    // each language bring its own set of categories: English fills "one" and "other", while a
    // language with "few" and "many" simply has more keys, with no change to the type. std::less<>
    // makes the lookup transparent, so find accepts a string_view or a literal without building a
    // std::string first. A category can be absent, so look it up with find; operator[] would
    // insert an empty form, and that would then count as present.
    std::map<std::string, std::string, std::less<>> Forms;
};

// Turns X(btnOk, "OK") into std::string btnOk = "OK"; so a default-constructed struct already
// holds its English text. The name becomes a C++ identifier and has to be valid and unique within
// its struct; a second entry of the same name in one list does not compile. Adjacent literals in
// an entry join into one text, and a comma inside quotes does not split the macro argument, which
// is why long sentences can be spread over lines. The semicolon is part of the macro, so the list
// entries carry none.
#define PELLMARA_DECLARE_TEXT(name, english) std::string name = english;
// The braces nest three deep: the outer pair initializes the struct, the next one its map, and the
// inner ones the two key and value pairs. With one level fewer, the two pairs would be read as
// initializers for two members, and PluralText has just one. The quoted "one" and "other" are the
// map keys and stay as they are, since macro parameters are not replaced inside string literals;
// the unquoted one and other are the parameters that bring in the English forms.
#define PELLMARA_DECLARE_PLURAL_TEXT(name, one, other) PluralText name{{{"one", one}, {"other", other}}};

// Holds one PluralText member for each entry, so calling code names a text as a member, and a
// misspelled name fails to compile instead of showing up at run time. The type is separate from
// the plain texts because its members are maps of forms and not single strings. Its names should
// still differ from those of the plain list: a locale file gives the form "other" under the same
// name next to the plain texts, where two texts of one name would share a single entry.
struct PluralTexts {
    // This list needs the three-parameter macro, as its entries carry two English forms. The entry
    // snoozeMinutes, for example, becomes a PluralText with "one" as "%s minute" and "other" as
    // "%s minutes". Both forms have to be given even where English does not tell them apart, as
    // with nextEventInMinutes, because other languages may still need the distinction and
    // CountText falls back on "other".
    PELLMARA_PLURAL_TEXTS(PELLMARA_DECLARE_PLURAL_TEXT)
};

// A struct of its own gives these texts their own name space. The name btnClose stands in this
// list and in the Translate list, and the two can be worded differently in a translation: one is
// EventForm.btnClose, the other the btnClose of LocaleTexts itself. Merging the lists would make
// that a duplicate member. As Translate does not reach these texts, code that needs them has to go
// through the members.
struct EventDetailsTexts {
    // Some values end in a blank on purpose, such as "Summary: " and "Location: ", so that a value
    // can follow directly. The blank belongs to the text, so a translation that leaves it out
    // replaces it along with the rest and the value then touches the colon.
    PELLMARA_EVENT_FORM_TEXTS(PELLMARA_DECLARE_TEXT)
};

// Default construction yields a complete English set, which is what lets a locale file be partial:
// a text the file does not name keeps the value it had before. What that value is depends on the
// starting object. Over a fresh LocaleTexts the gaps show English; over the texts of a language
// loaded earlier they would show that language. The struct owns well over a hundred strings, so
// pass it by reference and copy it only where a separate set is wanted.
struct LocaleTexts {
    // Names in this list must also differ by more than letter case, because Translate ignores
    // ASCII case and could not tell such a pair apart. Month names come twice, since languages
    // such as Polish write a month differently in a date ("1 stycznia") than alone ("styczeń");
    // the English values are equal. Some texts hold two "%s", and FormatText fills just the first.
    // For lblUpdateInfo, a call with "3" gives "New version 3 is available. You are using version
    // %s.", and a second call fills the rest, so values go in from left to right.
    PELLMARA_TRANSLATE_TEXTS(PELLMARA_DECLARE_TEXT)
    EventDetailsTexts EventForm;
    // These texts are handed to CountText as members and are not looked up by name. With the
    // built-in forms, CountText(Texts().Plurals.snoozeMinutes, 1) gives "1 minute" and a count of
    // 5 gives "5 minutes". Calling FormatText on a form picked by hand would bypass the category
    // rules of the language: a test for 1 is enough for English, but not for languages that have
    // "few" and "many". The member name matches the "Plurals" key of the locale file, so no plain
    // text can be called Plurals.
    PluralTexts Plurals;
};

#undef PELLMARA_DECLARE_TEXT
#undef PELLMARA_DECLARE_PLURAL_TEXT

// The built-in English texts, overridden by those the locale file names. Throws std::runtime_error naming the file
// when it cannot be read or holds no JSON object.
LocaleTexts ReadLocaleTexts(const std::filesystem::path& file);

// The text with its first "%s" replaced by the value; the locale texts mark their one value so.
std::string FormatText(std::string pattern, const std::string& value);

// Keeps the texts in use together with the id, name and version that belong to them. The
// constructor switches the language before the settings list the languages, so an en-us file
// written during that switch exists by the time of the listing. The reference member rules out
// assigning one Translations to another, and a copy would share the same store while its texts
// went their own way. No field is guarded by a lock, so callers have to keep language switches and
// reads from overlapping.
class Translations {
public:
    // Switches to the settings' language, then lets the settings list the available languages.
    explicit Translations(SettingsStore& settings);

    // The reference stays bound to the member for the life of the object, so a later language
    // switch shows through it. Copy the string when the old id is needed after the switch, for
    // example to compare before and after. Do not take the code passed to SetLanguage as the
    // language in effect: that method returns nothing, and with a missing or invalid file it keeps
    // the texts it had.
    const std::string& Id() const { return id_; }
    // Like Id, this returns a view of the current state and not a snapshot. It is a display name
    // and should not serve as a key: SetLanguage expects the code, as it builds the file name from
    // it, so passing "English" would look for locale_English.json.
    const std::string& LanguageName() const { return languagename_; }
    // This is the version kept with the current locale, "1" for the built-in one. It is easily
    // confused with Texts().version, which is a translated label with the English value "Version:
    // ". Both are strings, so using one for the other compiles without complaint and shows up only
    // on the screen.
    const std::string& Version() const { return version_; }
    // Access by member, as in Texts().btnOk, is checked by the compiler, whereas a misspelled name
    // given to Translate comes back as the text itself. Prefer the member where the text is known
    // in advance and Translate where the name is a run-time value, such as a control's component
    // name. After a language switch, read the texts again: a c_str pointer or string_view taken
    // earlier may point to freed memory, and references into the map of a PluralText may no longer
    // be valid.
    const LocaleTexts& Texts() const { return texts_; }

    // The current text of that name, ASCII letter case ignored; the name itself when there is no such text.
    // The event details texts are not found this way.
    std::string Translate(std::string_view name) const;
    // The text's form for the count in the current language, the count in place of its "%s"; the form "other"
    // where the text has none for the count's category, the bare number where it has neither.
    std::string CountText(const PluralText& text, std::int64_t count) const;

    // Loads locale_<code>.json from the locale folder; the en-us file is first written from the built-in texts when
    // it is missing. A missing file of another code, or a file that is not valid JSON, keeps the current texts and
    // is logged. Throws std::runtime_error when the en-us file cannot be written or a file cannot be read.
    void SetLanguage(const std::string& code);
    // The locale file that could not be read since the last call, once; nothing when all could.
    std::optional<std::filesystem::path> TakeUnreadableLocaleNotice() { return std::exchange(unreadableLocale_, {}); }

    // A complete locale file of these texts, members in the order the program writes them.
    static Json ToLocaleJson(const std::string& id, const std::string& languagename, const std::string& version,
                             const LocaleTexts& texts);

private:
    // Takes JSON that has already been parsed, so a file that fails to parse is turned down before
    // this method could touch a field. SetLanguage relies on that order to keep the current texts
    // when a file is not valid JSON. Keep reading and parsing out of this method; otherwise a
    // failure halfway could leave the id of one language beside the texts of another. The id,
    // language name, version and texts describe one locale and have to change together.
    void Apply(const Json& locale);

    // The default matches the English defaults of the fields below, so the object describes a
    // consistent locale before any file is read. Default member initializers run before the
    // constructor body, hence a switch made there already has these values to fall back on. The
    // code is also part of the file name: "en-us" leads to locale_en-us.json, the one file that
    // SetLanguage creates when it is missing. A change of this literal therefore changes which
    // file belongs to the built-in texts.
    std::string id_ = "en-us";
    // Has to name the same language as id_ and texts_; if one default changes, the others must
    // follow. ToLocaleJson takes id, language name and version one after the other, all as
    // strings, so two of them swapped in a call would still compile and would put the wrong values
    // into the file.
    std::string languagename_ = "English";
    // Starts as the full built-in English set, so Texts and Translate have something to return
    // even if no locale file could be loaded. It is held by value, which keeps the references
    // handed out by Texts bound to the same object through every language switch; behind a pointer
    // that is replaced on each switch, they would dangle.
    LocaleTexts texts_;
    // A string, as both Version and ToLocaleJson use it in that form. Convert it before asking
    // which of two versions is newer: compared as text, "10" sorts before "9", because the
    // characters "1" and "9" decide. For a plain test of equality the text is enough.
    std::string version_ = "1";
    // Not owned: whoever creates the Translations has to keep the store alive at least as long,
    // and so has to create the store first and destroy it last. A reference cannot be bound again,
    // so another store means another Translations object.
    SettingsStore& settings_;
    // Empty means that there is nothing to report. TakeUnreadableLocaleNotice moves the path out
    // and leaves an empty optional through std::exchange: with locale_xx.json stored, the first
    // call returns that path and the next one returns nothing, so a message is shown once. Reading
    // is therefore a one-time act, and a caller that drops the result loses the notice. There is
    // room for one path, so of two failures before a call just one can be reported. The text
    // localeUnreadable has one "%s" for the file.
    std::optional<std::filesystem::path> unreadableLocale_;
};

} // namespace pellmara
