/*
 * Walks from a typed address to an account's calendars by PROPFIND requests: the principal, its
 * calendar home, then the list of the home. Propfind yields either a parsed multistatus or a
 * failure, and FoundHref takes the next address from the former. A failure ends the walk, except
 * that FindPrincipal goes on to its second address when the first turns out not to be CalDAV.
 * DiscoverCalDav keeps the order of the steps and also turns a std::invalid_argument thrown on the
 * way into a failure.
 */
#include "providers/caldav/caldavdiscovery.h"

#include "platform/text.h"
#include "providers/caldav/davaddress.h"
#include "providers/caldav/davbodies.h"
#include "providers/caldav/davmultistatus.h"

#include <stdexcept>

namespace pellmara {
namespace {

// One PROPFIND of a discovery step: its multistatus, or the step's failure.
struct StepAnswer {
    // Propfind sets exactly one of Answer and Failure, so Answer may be dereferenced once Failure
    // has been ruled out.
    std::optional<DavMultistatus> Answer;
    std::optional<CalDavFailure> Failure;
    std::string Url; // the address that answered
};

StepAnswer Propfind(DavSession& session, CalDavStep step, const std::string& url, int depth, const std::string& body) {
    const DavAnswer answer = session.Send("PROPFIND", url, depth, body);
    StepAnswer result;
    result.Url = answer.Url;
    if (!answer.Reached || answer.Status != 207) {
        result.Failure = AnswerFailure(step, answer);
        // A 404 or a plain 200 becomes NotCalDav, which lets FindPrincipal try its other address.
        // 401, 429 and 503 keep the problem AnswerFailure chose, since they say nothing about
        // whether CalDAV is spoken here; 501 means the method is not supported, so it counts as
        // NotCalDav despite being a 5xx.
        if (answer.Reached && answer.Status != 401 && answer.Status != 429 &&
            (answer.Status < 500 || answer.Status == 501)) {
            result.Failure->Problem = CalDavProblem::NotCalDav;
        }
        return result;
    }
    try {
        // A 207 whose body cannot be read as a multistatus is a failure of the step like any
        // other, so DavError does not leave this function.
        result.Answer = ReadDavMultistatus(answer.Body);
    } catch (const DavError& error) {
        CalDavFailure failure;
        failure.Step = step;
        failure.Problem = CalDavProblem::NotCalDav;
        failure.Status = answer.Status;
        failure.Detail = StepText(step) + ": " + DavOrigin(answer.Url) + " sent no WebDAV answer: " + error.what();
        result.Failure = failure;
    }
    return result;
}

CalDavFailure NotCalDav(CalDavStep step, const std::string& url, const std::string& what) {
    CalDavFailure failure;
    failure.Step = step;
    failure.Problem = CalDavProblem::NotCalDav;
    failure.Status = 207;
    failure.Detail = StepText(step) + ": " + DavOrigin(url) + " " + what;
    return failure;
}

// The first response that names the property, resolved against the address that answered.
std::string FoundHref(const StepAnswer& step, std::string DavResource::*property) {
    for (const DavResource& resource : step.Answer->Responses) {
        if (!(resource.*property).empty()) {
            return ResolveDavHref(step.Url, resource.*property);
        }
    }
    // Empty means that the server answered without naming the property. For the principal that is
    // a failure; for the home it first leads to a request to the principal itself.
    return {};
}

std::string LastPart(const std::string& url) {
    std::string path = DavPath(url);
    // Without this loop "/cal/work/" would give an empty part instead of "work". The size check
    // leaves a lone "/" in place, which gives an empty name.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path.substr(path.rfind('/') + 1);
}

// The principal: the address itself may be (or know) it, else the server's well-known address does. The typed
// address comes first when it has a path of its own; a bare server asks the well-known address first.
CalDavDiscovery FindPrincipal(DavSession& session, const std::string& serverUrl, std::string& homeFound) {
    std::vector<std::string> tries;
    const std::string wellKnown = DavOrigin(serverUrl) + "/.well-known/caldav";
    if (DavPath(serverUrl) == "/") {
        tries = {wellKnown, serverUrl};
    } else {
        tries = {serverUrl, wellKnown};
    }
    CalDavDiscovery discovery;
    for (const std::string& url : tries) {
        const StepAnswer step = Propfind(session, CalDavStep::Principal, url, 0, PrincipalPropfindBody());
        if (step.Failure) {
            // A wrong password, a TLS failure, an unreachable server or a server error stops here:
            // the second address is asked only after NotCalDav.
            if (step.Failure->Problem != CalDavProblem::NotCalDav) {
                discovery.Failure = step.Failure;
                return discovery;
            }
            discovery.Failure = step.Failure; // the last such failure is told when no address knows the principal
            continue;
        }
        discovery.PrincipalUrl = FoundHref(step, &DavResource::CurrentUserPrincipal);
        if (!discovery.PrincipalUrl.empty()) {
            // The body asks for both properties, but a home is taken only from the principal's own
            // answer. When typed address and principal share a path this saves a request;
            // otherwise homeFound stays empty and DiscoverCalDav asks the principal.
            homeFound = DavPath(step.Url) == DavPath(discovery.PrincipalUrl)
                            ? FoundHref(step, &DavResource::CalendarHomeSet)
                            : std::string();
            // The first address may have left its failure here, and DiscoverCalDav takes any
            // Failure as the end.
            discovery.Failure.reset();
            return discovery;
        }
        discovery.Failure = NotCalDav(CalDavStep::Principal, step.Url, "names no current-user-principal");
    }
    return discovery;
}

} // namespace

CalDavDiscovery DiscoverCalDav(DavSession& session, const std::string& serverUrl) {
    std::string home;
    CalDavDiscovery discovery;
    try {
        discovery = FindPrincipal(session, serverUrl, home);
        if (discovery.Failure) {
            return discovery;
        }
        if (home.empty()) {
            const StepAnswer step =
                Propfind(session, CalDavStep::CalendarHome, discovery.PrincipalUrl, 0, PrincipalPropfindBody());
            if (step.Failure) {
                discovery.Failure = step.Failure;
                return discovery;
            }
            home = FoundHref(step, &DavResource::CalendarHomeSet);
            if (home.empty()) {
                discovery.Failure = NotCalDav(CalDavStep::CalendarHome, step.Url, "names no calendar-home-set");
                return discovery;
            }
        }
        discovery.HomeUrl = home;
        const StepAnswer list = Propfind(session, CalDavStep::CalendarList, home, 1, CalendarsPropfindBody());
        if (list.Failure) {
            discovery.Failure = list.Failure;
            return discovery;
        }
        for (const DavResource& resource : list.Answer->Responses) {
            // A depth 1 listing also covers the home itself and may hold collections of other
            // kinds, such as task lists; these are passed over.
            if (!resource.IsCalendar || !resource.HoldsEvents()) {
                continue;
            }
            CalDavCalendar calendar;
            // Resolved against the address that answered the listing, which need not be the one
            // asked.
            calendar.Url = ResolveDavHref(list.Url, resource.Href);
            calendar.Name = resource.DisplayName.empty() ? LastPart(calendar.Url) : resource.DisplayName;
            calendar.Color = RgbColor(resource.CalendarColor);
            discovery.Calendars.push_back(std::move(calendar));
        }
    } catch (const std::invalid_argument& error) {
        discovery.Failure = NotCalDav(CalDavStep::CalendarList, serverUrl, error.what());
        return discovery;
    }
    // Keeps the promise that Calendars is never empty without a Failure. The principal and home
    // found so far stay in the result.
    if (discovery.Calendars.empty()) {
        CalDavFailure failure;
        failure.Step = CalDavStep::CalendarList;
        failure.Problem = CalDavProblem::NoCalendars;
        failure.Status = 207;
        failure.Detail = StepText(failure.Step) + ": " + DavOrigin(home) + " holds no calendar of events";
        discovery.Failure = failure;
    }
    return discovery;
}

} // namespace pellmara
