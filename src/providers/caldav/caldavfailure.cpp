/*
 * Sorts an unsuccessful answer into a CalDavProblem and words it for the log, with StepText
 * supplying the start of each Detail.
 */
#include "providers/caldav/caldavfailure.h"

#include "providers/caldav/davaddress.h"

namespace pellmara {

// Success is not checked for: a reached 207 would come out as Server, so the caller has to rule it
// out first.
CalDavFailure AnswerFailure(CalDavStep step, const DavAnswer& answer) {
    CalDavFailure failure;
    failure.Step = step;
    failure.Status = answer.Status;
    failure.RetryAfter = answer.RetryAfter;
    if (!answer.Reached) {
        failure.Problem = answer.TlsFailure ? CalDavProblem::Tls : CalDavProblem::Unreachable;
        failure.Detail = StepText(step) + ": " + answer.Error;
        return failure;
    }
    // A 404 while listing becomes Server with "listing the calendars: ", the origin and " answered
    // HTTP 404".
    failure.Problem = answer.Status == 401 ? CalDavProblem::WrongPassword : CalDavProblem::Server;
    failure.Detail = StepText(step) + ": " + DavOrigin(answer.Url) + " answered HTTP " + std::to_string(answer.Status);
    return failure;
}

std::string StepText(CalDavStep step) {
    switch (step) {
    case CalDavStep::Principal:
        return "finding the user's principal";
    case CalDavStep::CalendarHome:
        return "finding the calendar home";
    case CalDavStep::CalendarList:
        return "listing the calendars";
    case CalDavStep::Changes:
        return "asking for changes";
    case CalDavStep::EventData:
        return "fetching events";
    }
    // Reached only by a value outside the enumeration; a new step needs its own case above.
    return "talking to the server";
}

} // namespace pellmara
