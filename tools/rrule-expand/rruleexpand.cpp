/*
 * Expands the recurrence of a single event built from the command line. ReadArguments collects the
 * values as text, SeriesEvent turns the start and the recurrence lines into a CalendarEvent, and
 * RunRruleExpand passes that event with the window to RecurrenceExpander and prints the dates it
 * gets. CommandUsageError and RecurrenceError both end in status 2, but only the first adds the
 * usage text.
 */
#include "rruleexpand.h"

#include "model/calendarevent.h"
#include "model/recurrenceexpander.h"
#include "model/recurrencevalues.h"
#include "model/zonerules.h"
#include "platform/formatsettings.h"

#include <memory>
#include <stdexcept>

namespace pellmara {

namespace {

constexpr const char* kUsage =
    "usage: rrule-expand --start YYYY-MM-DDTHH:MM:SS [--zone TZID] [--all-day] --from YYYY-MM-DDTHH:MM:SS "
    "--to YYYY-MM-DDTHH:MM:SS LINE...";

class CommandUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ExpandRequest {
    // Moments stay text until ReadMoment parses them; an empty Start, From or To counts as not
    // given.
    std::string Start;
    std::string Zone;
    bool AllDay = false;
    std::string From;
    std::string To;
    std::vector<std::string> Lines;
};

ExpandRequest ReadArguments(const std::vector<std::string>& arguments) {
    ExpandRequest request;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Steps i past the value, so the loop goes on with the argument after it.
        const auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size()) {
                throw CommandUsageError(argument + " needs a value");
            }
            return arguments[++i];
        };
        if (argument == "--start") {
            request.Start = value();
        } else if (argument == "--zone") {
            request.Zone = value();
        } else if (argument == "--all-day") {
            request.AllDay = true;
        } else if (argument == "--from") {
            request.From = value();
        } else if (argument == "--to") {
            request.To = value();
        } else if (argument.rfind("--", 0) == 0) {
            throw CommandUsageError("unknown option " + argument);
        } else {
            // Lines may stand between options and keep their order.
            request.Lines.push_back(argument);
        }
    }
    if (request.Start.empty() || request.From.empty() || request.To.empty()) {
        throw CommandUsageError("--start, --from and --to are required");
    }
    return request;
}

// YYYY-MM-DDTHH:MM:SS, or YYYY-MM-DD for midnight, as seconds on the clock it is read on.
std::int64_t ReadMoment(const std::string& text) {
    try {
        // The length picks the format: "2026-06-10" has 10 characters and is read as a date alone.
        // The quoted T is literal text in the format.
        return ToSeconds(text.size() == 10 ? ParseDateTime(text, "yyyy-mm-dd")
                                           : ParseDateTime(text, "yyyy-mm-dd\"T\"hh:nn:ss"));
    } catch (const std::invalid_argument&) {
        throw CommandUsageError("not a moment YYYY-MM-DDTHH:MM:SS: \"" + text + "\"");
    }
}

std::unique_ptr<CalendarEvent> SeriesEvent(const ExpandRequest& request) {
    auto event = std::make_unique<CalendarEvent>();
    event->Start = std::make_unique<EventTime>();
    EventTime& start = *event->Start;
    const std::int64_t wall = ReadMoment(request.Start);
    if (request.AllDay) {
        start.AllDay = true;
        // An all-day series keeps only the date of --start. No zone rules are applied, so the day
        // cannot shift, and the wall and UTC seconds stay unset.
        start.Date = DateOf(FromSeconds(wall));
    } else {
        const ZoneRules zone = request.Zone.empty() ? ZoneRules::ProcessLocal() : ZoneRules::Named(request.Zone);
        start.ZoneWallSeconds = wall;
        // The wall time is first fixed in UTC by the series zone, then shown on the local clock. A
        // 09:00 start in a zone two hours ahead of UTC is 07:00 UTC, and Date becomes 08:00 where
        // local time is one hour ahead.
        start.UtcSeconds = zone.WallToUtc(wall);
        start.Date = UtcToLocal(FromSeconds(*start.UtcSeconds));
    }
    start.DateTime = start.Date;
    start.TimeZone = request.Zone;
    event->Recurrence.Lines = request.Lines;
    return event;
}

} // namespace

int RunRruleExpand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    try {
        const ExpandRequest request = ReadArguments(arguments);
        const auto event = SeriesEvent(request);
        DateArray dates;
        // The window's bounds get no zone conversion, unlike the start. The whole expansion is
        // done before the first line is printed, so a recurrence error leaves no partial output.
        RecurrenceExpander().GetDates(dates, FromSeconds(ReadMoment(request.From)), FromSeconds(ReadMoment(request.To)),
                                      *event);
        for (const TDateTime date : dates) {
            out << FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", date) << '\n';
        }
        return 0;
    } catch (const CommandUsageError& error) {
        err << "rrule-expand: " << error.what() << '\n' << kUsage << '\n';
    } catch (const RecurrenceError& error) {
        err << "rrule-expand: " << error.what() << '\n';
    }
    // Reached only after one of the handlers above, since success has already returned 0.
    return 2;
}

} // namespace pellmara
