// A CalDAV calendar of 2 000 events on a local Radicale (tests/fakes/radicale_server.py, started here, seeded with
// one PUT of the whole calendar): the first sync (every member listed and fetched, then built into the cache) and an
// unchanged pass, each with the client's CPU time, the wall time, its requests and the bytes sent and received.
//
// The client is the provider's own: DavSession, CalDavSync and BuildCalDavCache on this thread, so the thread's CPU
// time is the client's alone (the server runs in its own process).

#include "fakes/https_server.h"
#include "fakes/temp_dir.h"
#include "platform/datetime.h"
#include "platform/encoding.h"
#include "platform/httpclient.h"
#include "providers/caldav/caldavcache.h"
#include "providers/caldav/caldavsync.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <time.h>

namespace pellmara {
namespace {

constexpr int kEvents = 2000;
constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-password";

double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string Calendar() {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pellmara bench//EN\r\n";
    for (int i = 0; i < kEvents; ++i) {
        char start[32];
        std::snprintf(start, sizeof start, "2026%02d%02dT%02d0000", 1 + i / 28 % 12, 1 + i % 28, 8 + i % 10);
        text += "BEGIN:VEVENT\r\nUID:bench-" + std::to_string(i) + "\r\nDTSTAMP:20260101T000000Z\r\n" +
                "DTSTART;TZID=Europe/Berlin:" + start + "\r\nDURATION:PT1H\r\nSUMMARY:Event " + std::to_string(i) +
                "\r\nLOCATION:Room " + std::to_string(i % 40) + "\r\n" +
                (i % 7 == 0 ? "RRULE:FREQ=WEEKLY;COUNT=10\r\n" : "") +
                (i % 3 == 0 ? "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n" : "") +
                "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

void Seed(const std::string& url) {
    HttpRequest request;
    request.method = "PUT";
    request.url = url;
    request.body = Calendar();
    request.contentType = "text/calendar; charset=utf-8";
    request.headers = {"Authorization: Basic " + Base64Encode(std::string(kUser) + ":" + kPassword)};
    request.timeout = std::chrono::minutes(5);
    const HttpResponse response = HttpClient().Send(request);
    if (!response.transportOk || (response.status != 201 && response.status != 204)) {
        throw std::runtime_error("cannot seed the calendar: " + response.resultText);
    }
}

struct Figures {
    double cpuMs = 0;
    double wallMs = 0;
    int requests = 0;
    std::size_t sent = 0;
    std::size_t received = 0;
};

Figures Measure(DavSession& session, CalDavSync& sync, CalDavCollection& collection, const WallClock& clock) {
    const int requests = session.Requests();
    const std::size_t sent = session.BytesSent();
    const std::size_t received = session.BytesReceived();
    const double cpu = ThreadCpuMilliseconds();
    const auto wall = std::chrono::steady_clock::now();
    const CalDavPass pass = sync.Pass(collection);
    if (pass.Failure) {
        throw std::runtime_error(pass.Failure->Detail);
    }
    if (pass.Changed) {
        const ProviderCache cache = BuildCalDavCache(collection, clock);
    }
    Figures figures;
    figures.cpuMs = ThreadCpuMilliseconds() - cpu;
    figures.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
    figures.requests = session.Requests() - requests;
    figures.sent = session.BytesSent() - sent;
    figures.received = session.BytesReceived() - received;
    return figures;
}

void Print(const char* name, const Figures& figures) {
    std::printf("%-16s client CPU %8.1f ms   wall %8.1f ms   requests %3d   sent %8zu B   received %9zu B\n", name,
                figures.cpuMs, figures.wallMs, figures.requests, figures.sent, figures.received);
}

} // namespace
} // namespace pellmara

int main() {
    using namespace pellmara;
    const test::TempDir folder;
    const test::FakeHttpsServer server("radicale_server.py", {"--folder", (folder.Path() / "radicale").string(),
                                                              "--user", kUser, "--password", kPassword});
    const std::string url = server.BaseUrl() + "/bench/calendar/";
    Seed(url);
    const SystemClock clock;
    DavSession session({kUser, kPassword}, {});
    CalDavSync sync(session, url);
    CalDavCollection collection;
    Print("first sync", Measure(session, sync, collection, clock));
    std::printf("%zu members held\n", collection.Members.size());
    for (int round = 1; round <= 3; ++round) {
        Print("unchanged pass", Measure(session, sync, collection, clock));
    }
    return 0;
}
