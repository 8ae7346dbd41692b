#pragma once
// How many reminders one event may raise in a day, so that a series of very many occurrences (one every second)
// cannot flood the screen. The count runs across rebuilds of the providers' schedulers and starts again each local
// day.

#include "platform/datetime.h"

#include <map>
#include <string>

namespace pellmara {

class DailyReminderBound {
public:
    // An hourly series with two reminders stays within it.
    static constexpr int kPerEventAndDay = 48;

    // Counts one reminder of the event (named by its calendar and event id) on now's day; false, counting nothing,
    // once the event has raised kPerEventAndDay reminders that day.
    bool Take(const std::string& calendarId, const std::string& eventId, TDateTime now);

private:
    TDateTime day_ = 0;
    std::map<std::string, int> counts_; // by calendar id and event id
};

} // namespace pellmara
