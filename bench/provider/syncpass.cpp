// One full sync pass of a Google calendar of 10 000 and 50 000 events against the local fake Google
// (tests/fakes/fake_google.py, started here): the client's CPU time and the wall time of the pass, the resident set
// once the events are held (steady) and its peak during a pass, beside the resident set of a minimal Qt tray
// program measured in the same run.
//
// The provider and its worker are the real ones; hand-overs run on the worker at once. A pass is what a daily full
// resync does while the previous events are held: the fake forgets the sync token, the worker is woken, and the pass
// ends when the worker sleeps again.

#include "fakes/https_server.h"
#include "platform/httpclient.h"
#include "platform/realtimewakesignal.h"
#include "platform/workerthreads.h"
#include "providers/google/googleeventstore.h"
#include "providers/google/googleprovider.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace pellmara {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRounds = 3;
constexpr auto kSettle = std::chrono::milliseconds(300);
constexpr auto kPassTimeout = std::chrono::minutes(5);

class SleepCounter {
public:
    void Add() {
        {
            const std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    int Count() {
        const std::lock_guard lock(mutex_);
        return count_;
    }
    bool WaitPast(int count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return count_ > count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Runs every hand-over at once on the worker; the bench's own thread touches the provider only between passes.
class WorkerSideLoop final : public MainLoop {
public:
    bool RunAndWait(const ReceiverToken& receiver, std::function<void()> task) override {
        if (receiver.expired()) {
            return false;
        }
        task();
        return true;
    }
    void Post(const ReceiverToken& receiver, std::function<void()> task) override { RunAndWait(receiver, task); }
    std::unique_ptr<LoopTimer> StartTimer(std::chrono::milliseconds /*interval*/,
                                          std::function<void()> /*tick*/) override {
        return std::make_unique<LoopTimer>();
    }
    std::unique_ptr<WakeSignal> CreateWakeEvent() override {
        auto event = std::make_unique<SharedWakeEvent>(std::make_shared<RealTimeWakeSignal>(), sleeps_);
        const std::lock_guard lock(mutex_);
        lastWakeEvent_ = event->Inner();
        return event;
    }
    const WallClock& Clock() const override { return clock_; }

    // How often a worker went to sleep on its wake event: once at the end of each pass.
    int Sleeps() { return sleeps_.Count(); }
    // Waits (without spinning, so that the waiting costs the process no CPU) until Sleeps() is past count or the
    // timeout has passed; whether it is.
    bool WaitForSleepsPast(int count, std::chrono::milliseconds timeout) { return sleeps_.WaitPast(count, timeout); }

    // Wakes the worker of the provider created last.
    void WakeWorker() {
        const std::lock_guard lock(mutex_);
        if (lastWakeEvent_) {
            lastWakeEvent_->Set();
        }
    }

private:
    class SharedWakeEvent final : public WakeSignal {
    public:
        SharedWakeEvent(std::shared_ptr<RealTimeWakeSignal> inner, SleepCounter& sleeps)
            : inner_(std::move(inner))
            , sleeps_(sleeps) {}
        void Set() override { inner_->Set(); }
        bool WaitFor(std::chrono::milliseconds timeout) override {
            sleeps_.Add();
            return inner_->WaitFor(timeout);
        }
        const std::shared_ptr<RealTimeWakeSignal>& Inner() const { return inner_; }

    private:
        std::shared_ptr<RealTimeWakeSignal> inner_;
        SleepCounter& sleeps_;
    };

    SystemClock clock_;
    SleepCounter sleeps_;
    std::mutex mutex_;
    std::shared_ptr<RealTimeWakeSignal> lastWakeEvent_;
};

// Counts the errors a pass reports, so that a failed pass ends the bench instead of being waited for.
class ErrorCountingHost final : public ProviderHost {
public:
    void ReceiveEvents(const std::string& /*calendarId*/, OccurrenceList /*events*/) override {}
    void ReceiveAlarms(const std::string& /*calendarId*/, const std::vector<DueAlarm>& /*alarms*/) override {}
    void ReceiveStatus(const std::string& /*calendarId*/, const std::string& /*status*/) override {}
    void ReceiveError(const std::string& calendarId, const std::string& message) override {
        std::fprintf(stderr, "error from %s: %.300s\n", calendarId.c_str(), message.c_str());
        errors.fetch_add(1);
    }
    void ReceiveRefreshToken(const std::string& /*calendarId*/, const std::string& /*refreshToken*/) override {}

    std::atomic<int> errors{0};
};

double ProcessCpuMilliseconds() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

// A "VmRSS"/"VmHWM" figure of /proc/<pid>/status in MB.
double StatusMegabytes(const std::string& pid, const std::string& field) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) {
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
        }
    }
    throw std::runtime_error("no " + field + " in /proc/" + pid + "/status");
}

void ResetPeakResidentSet() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The resident set of a minimal Qt tray program (an icon with a menu, its event loop settled), as it reports it.
double MinimalTrayMegabytes() {
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen ") + PELLMARA_MINIMAL_TRAY;
    const std::unique_ptr<FILE, decltype(&pclose)> child(popen(command.c_str(), "r"), &pclose);
    std::array<char, 64> line{};
    if (!child || std::fgets(line.data(), static_cast<int>(line.size()), child.get()) == nullptr) {
        throw std::runtime_error("the minimal tray program did not report: " + command);
    }
    return std::stod(line.data());
}

void ForgetSyncTokens(const std::string& baseUrl, const std::string& calendarId) {
    HttpRequest request;
    request.method = "POST";
    request.url = baseUrl + "/fake/expire";
    request.contentType = "application/json";
    request.body = nlohmann::json{{"calendar", calendarId}}.dump();
    if (const HttpResponse answer = HttpClient().Send(request); !answer.transportOk || answer.status != 200) {
        throw std::runtime_error("the fake Google did not forget the sync tokens: " + answer.resultText);
    }
}

void WaitForSleep(WorkerSideLoop& loop, int sleepsBefore, const ErrorCountingHost& host) {
    const auto deadline = Clock::now() + kPassTimeout;
    while (!loop.WaitForSleepsPast(sleepsBefore, std::chrono::milliseconds(100))) {
        if (host.errors.load() > 0) {
            throw std::runtime_error("the pass failed");
        }
        if (Clock::now() > deadline) {
            throw std::runtime_error("the pass did not end in time");
        }
    }
}

struct PassFigures {
    double cpuMs = 0;
    double wallMs = 0;
    double peakMB = 0;
    double afterMB = 0;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void MeasureCalendar(const std::string& baseUrl, int events, double trayMB) {
    const std::string calendarId = "generated-" + std::to_string(events) + "@fake";
    const test::TempDir cacheFolder;
    WorkerSideLoop loop;
    WorkerThreads threads;
    const double baselineMB = StatusMegabytes("self", "VmRSS");
    {
        const auto host = std::make_shared<ErrorCountingHost>();
        GoogleProvider provider(host, loop, threads, BuildWorkerAuthInformation, cacheFolder.Path());
        const nlohmann::json settings = {{"tokentype", "Bearer"},
                                         {"refreshcode", "lifetime-3600"},
                                         {"calendarid", calendarId},
                                         {"updateinterval", 600},
                                         {"clientid", "fake-client.apps.googleusercontent.com"},
                                         {"clientsecret", "fake-secret"}};
        ResetPeakResidentSet();
        const double firstCpu = ProcessCpuMilliseconds();
        const auto firstStart = Clock::now();
        provider.ApplySettings(settings.dump());
        WaitForSleep(loop, 0, *host);
        const double firstCpuMs = ProcessCpuMilliseconds() - firstCpu;
        const double firstWallMs = std::chrono::duration<double, std::milli>(Clock::now() - firstStart).count();
        const double firstPeakMB = StatusMegabytes("self", "VmHWM");
        std::this_thread::sleep_for(kSettle);
        const double steadyMB = StatusMegabytes("self", "VmRSS");

        std::vector<double> cpu, wall, peak, after;
        for (int round = 0; round < kRounds; ++round) {
            ForgetSyncTokens(baseUrl, calendarId);
            const int sleeps = loop.Sleeps();
            ResetPeakResidentSet();
            const double cpuStart = ProcessCpuMilliseconds();
            const auto wallStart = Clock::now();
            loop.WakeWorker();
            WaitForSleep(loop, sleeps, *host);
            cpu.push_back(ProcessCpuMilliseconds() - cpuStart);
            wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - wallStart).count());
            peak.push_back(StatusMegabytes("self", "VmHWM"));
            std::this_thread::sleep_for(kSettle);
            after.push_back(StatusMegabytes("self", "VmRSS"));
        }
        std::printf("%6d events  first pass: cpu %7.0f ms  wall %7.0f ms  peak RSS %6.1f MB\n", events, firstCpuMs,
                    firstWallMs, firstPeakMB);
        std::printf("%6d events  full pass (median of %d): cpu %7.0f ms  wall %7.0f ms\n", events, kRounds, Median(cpu),
                    Median(wall));
        std::printf("%6d events  RSS: before %5.1f MB  steady %6.1f MB  peak in pass %6.1f MB (%.2fx steady)  "
                    "after pass %6.1f MB\n",
                    events, baselineMB, steadyMB, Median(peak), Median(peak) / steadyMB, Median(after));
        std::printf("%6d events  held by the provider: %6.1f MB; minimal Qt tray + that: %6.1f MB (tray %4.1f MB)\n",
                    events, Median(after) - baselineMB, trayMB + Median(after) - baselineMB, trayMB);
        std::fflush(stdout);
    }
    if (!threads.JoinAll(std::chrono::minutes(1))) {
        throw std::runtime_error("the worker of " + calendarId + " did not end");
    }
}

} // namespace
} // namespace pellmara

int main(int argc, char** argv) {
    using namespace pellmara;
    try {
        std::vector<int> sizes;
        for (int argument = 1; argument < argc; ++argument) {
            sizes.push_back(std::stoi(argv[argument]));
        }
        if (sizes.empty()) {
            sizes = {10000, 50000};
        }
        const double trayMB = MinimalTrayMegabytes();
        const test::FakeHttpsServer google("fake_google.py", {"--data", PELLMARA_GOOGLE_TEST_DATA, "--client-id",
                                                              "fake-client.apps.googleusercontent.com",
                                                              "--client-secret", "fake-secret"});
        const test::ScopedEnv tokenUrl("PELLMARA_GOOGLE_TOKEN_URL", (google.BaseUrl() + "/token").c_str());
        const test::ScopedEnv apiUrl("PELLMARA_GOOGLE_API_URL", google.BaseUrl().c_str());
        std::printf("minimal Qt tray program: RSS %.1f MB\n", trayMB);
        for (const int events : sizes) {
            MeasureCalendar(google.BaseUrl(), events, trayMB);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_sync_pass: %s\n", error.what());
        return 1;
    }
    return 0;
}
