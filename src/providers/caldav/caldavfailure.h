#pragma once
// Why a CalDAV request failed, and at which step: what the wizard names in its localized errors and what the worker
// turns into the calendar's status.

#include "providers/caldav/davsession.h"

#include <string>

namespace pellmara {

enum class CalDavStep { Principal, CalendarHome, CalendarList, Changes, EventData };

enum class CalDavProblem {
    WrongPassword, // 401
    NotCalDav,     // the server answers, but not as a CalDAV server
    NoCalendars,   // the account holds no calendar of events
    Tls,           // the TLS handshake or the certificate failed
    Unreachable,   // no answer (no network, refused, a stall)
    Server,        // another HTTP status (429 and 503 with their Retry-After)
};

struct CalDavFailure {
    CalDavStep Step = CalDavStep::Principal;
    CalDavProblem Problem = CalDavProblem::Unreachable;
    int Status = 0;         // the server's HTTP status, 0 when there was none
    std::string RetryAfter; // the server's Retry-After, if it sent one
    std::string Detail;     // what failed, in English for the log; names the server's origin alone
};

// The failure of an answer that did not succeed: not reached (Tls or Unreachable), 401 (WrongPassword) or another
// status (Server), with what the step asked for in the detail.
CalDavFailure AnswerFailure(CalDavStep step, const DavAnswer& answer);

// The step's name in the log ("finding the calendar home").
std::string StepText(CalDavStep step);

} // namespace pellmara
