#pragma once
// One look at an iCalendar source before it becomes a calendar: whether it reads, how many events it holds and the
// name it gives itself. The add-calendar wizard runs it on a worker.

#include "platform/mainloop.h"
#include "platform/workerthreads.h"
#include "settings/translations.h"

#include <functional>
#include <string>

namespace pellmara {

struct IcsCheck {
    enum class Fault {
        None,
        FileUnreadable, // missing, no regular file, too large, or not to be opened
        DownloadFailed, // no answer, or an error answer
        NotICalendar,   // read, but no iCalendar text
    };
    Fault Problem = Fault::None;
    int EventCount = 0;       // events and series; a changed occurrence is not counted again
    std::string CalendarName; // X-WR-CALNAME
    std::string Object;       // when failed: the file's name or the address's host, what the user is told
    std::string Error;        // when failed: what failed in detail, for the log; never the whole address
    bool Ok() const { return Problem == Fault::None; }
    std::string Color; // the calendar's colour as IcsDocument gives it
};

// What the user is told of a check: how many events were found, or what failed with which file or host.
std::string IcsCheckText(const Translations& localization, const IcsCheck& check);

// Reads a file, or fetches an address once, on the calling thread; shouldAbort is polled while a request runs.
IcsCheck CheckICalendarSource(const std::string& source, const std::function<bool()>& shouldAbort);

// Runs the check on a worker and done with its result on the main thread; dropped (and a request under way
// abandoned) once receiver is gone.
using IcsCheckStarter =
    std::function<void(const std::string& source, ReceiverToken receiver, std::function<void(const IcsCheck&)> done)>;

// The starter on the given loop and threads, which must outlive every check.
IcsCheckStarter IcsCheckOn(MainLoop& loop, WorkerThreads& threads);

} // namespace pellmara
