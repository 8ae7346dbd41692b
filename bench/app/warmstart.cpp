// A start with a warm cache and no network: a Google calendar of 2 000 or 10 000 events stored by the last run, the
// token endpoint and the Calendar API unreachable. Each run creates the core with the real provider and its worker,
// clicks the tray at once and times, on the offscreen platform:
// - the time from the window's first paint to its first paint holding the stored events (the iteration time; the
//   goal is under 100 ms), zero when the events were there for the first paint;
// - startToFirstPaintMs and startToEventsMs, both from the core's creation;
// - as CPU time, that of the whole process (the worker's share too) from the core's creation through its shutdown.

#include "app/program.h"
#include "app/qtfrontend.h"
#include "eventsdocument.h"
#include "platform/workerthreads.h"
#include "providers/google/googleeventstore.h"
#include "providers/google/googleprovider.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace pellmara {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kCalendarId = "work@example.com";
constexpr auto kGiveUp = std::chrono::seconds(20);
constexpr int kMaxJoinRounds = 1000;

// Nothing listens on port 9: a refresh or fetch fails at once, as offline.
constexpr const char* kUnreachable = "https://127.0.0.1:9";

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Notes the window's paints, and whether one of them drew the events; after each, the loop waiting for them returns.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(std::function<bool()> holdsEvents)
        : holdsEvents_(std::move(holdsEvents)) {}
    bool painted = false;
    bool paintedEvents = false;
    QEventLoop* waiting = nullptr;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
            paintedEvents = paintedEvents || holdsEvents_();
            if (waiting != nullptr) {
                waiting->quit(); // once this paint is done
            }
        }
        return false;
    }

private:
    std::function<bool()> holdsEvents_;
};

// A data folder with one Google calendar and its events stored as the worker stores them after a pass.
class WarmHome {
public:
    explicit WarmHome(int events)
        : path_(fs::temp_directory_path() / ("pellmara-warm-" + std::to_string(::getpid()))) {
        fs::create_directories(path_ / "data");
        fs::copy(fs::path(PELLMARA_SOURCE_DATA) / "skin", path_ / "data" / "skin", fs::copy_options::recursive);
        std::ofstream(path_ / "data" / "settings.json")
            << R"({"controlsettings":{"FirstDay":0,"Language":"en-us","Transparency":100},"calendars":[)"
               R"({"type":"google","calendarid":"work@example.com","calendarname":"Work","refreshcode":"1//t"}]})";
        GoogleEventStore store;
        store.ApplyPage(EventsDocument(events));
        store.SyncToken = "sync.stored";
        StoredGoogleEvents(CacheFolder()).Save(kCalendarId, store);
    }
    ~WarmHome() { fs::remove_all(path_); }
    WarmHome(const WarmHome&) = delete;
    WarmHome& operator=(const WarmHome&) = delete;

    const fs::path& Path() const { return path_; }
    fs::path CacheFolder() const { return path_ / "cache"; }

private:
    fs::path path_;
};

struct StartTimes {
    Clock::time_point start;
    Clock::time_point firstPaint;
    Clock::time_point eventsPainted;
};

// One start of the core on the warm home, until the window shows the stored events; then everything is released.
class WarmStart {
public:
    explicit WarmStart(const WarmHome& home)
        : home_(home) {}
    ~WarmStart() {
        if (core_) {
            core_->Shutdown();
            core_.reset();
        }
        // The worker may be handing over to this thread on its way out.
        for (int round = 0; round < kMaxJoinRounds && !threads_.JoinAll(std::chrono::milliseconds(10)); ++round) {
            QApplication::processEvents();
        }
    }
    WarmStart(const WarmStart&) = delete;
    WarmStart& operator=(const WarmStart&) = delete;

    // Empty times (all equal to the start) when the events were not painted within kGiveUp.
    StartTimes Run() {
        StartTimes times;
        times.start = Clock::now();
        core_ = AppController::Create(Parts());
        windows_->CalendarForm->installEventFilter(&paints_);
        windows_->CalendarForm->HideOnDeactivate = false;
        windows_->TrayIconClick(QRect(1200, 0, 24, 24));
        // The loop sleeps between events as the program's does: spinning would take a core from the worker.
        QEventLoop loop;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
        giveUp.start(kGiveUp);
        paints_.waiting = &loop;
        bool painted = false;
        while (!paints_.paintedEvents && giveUp.isActive()) {
            loop.exec();
            if (paints_.painted && !painted) {
                painted = true;
                times.firstPaint = Clock::now();
            }
        }
        paints_.waiting = nullptr;
        times.eventsPainted = Clock::now();
        if (!paints_.paintedEvents) {
            return {times.start, times.start, times.start};
        }
        return times;
    }

private:
    CoreParts Parts() {
        CoreParts parts;
        const fs::path& home = home_.Path();
        parts.locations = {home / "data", home / "seed", "/opt/pellmara/bin/pellmara", home / "autostart",
                           home / "keys" / "secret.key"};
        parts.plugins.Register(CalendarType::Google, [this](std::shared_ptr<ProviderHost> host) {
            return std::make_shared<GoogleProvider>(
                std::move(host), ProgramMainLoop(), threads_,
                [] {
                    return OAuthClient{"bench.apps.googleusercontent.com", "bench-secret", {}, {}};
                },
                home_.CacheFolder());
        });
        parts.makeWindows = [this](AppController& core) {
            DesktopServices desktop{[](const std::string&) {}, [] { return true; },
                                    [](const std::string&) { return true; }};
            auto windows = std::make_unique<QtFrontend>(
                core, std::move(desktop),
                LinkProviders(ProgramMainLoop(), ProgramWorkerThreads(), BuildWorkerAuthInformation).pages,
                UpdateSettings{UpdateSource::FromBuild(), false});
            windows_ = windows.get();
            return windows;
        };
        return parts;
    }
    // Today's cell: the stored calendar has events every day from today on.
    bool HoldsEvents() const {
        const DayCell* today = windows_->Grid().CellAt(DateOf(Now()));
        return today != nullptr && today->Count() > 0;
    }

    const WarmHome& home_;
    WorkerThreads threads_; // joined after the core has let go of the provider
    QtFrontend* windows_ = nullptr;
    std::shared_ptr<AppController> core_;
    PaintWatch paints_{[this] { return HoldsEvents(); }};
};

void BM_WarmStartToEventsPainted(benchmark::State& state) {
    const WarmHome home(static_cast<int>(state.range(0)));
    StartTimes times;
    for (auto _ : state) {
        WarmStart start(home);
        times = start.Run();
        if (times.eventsPainted == times.start) {
            state.SkipWithError("the stored events were not shown");
            break;
        }
        state.SetIterationTime(MillisecondsBetween(times.firstPaint, times.eventsPainted) / 1000.0);
    }
    state.counters["startToFirstPaintMs"] = MillisecondsBetween(times.start, times.firstPaint);
    state.counters["startToEventsMs"] = MillisecondsBetween(times.start, times.eventsPainted);
}

BENCHMARK(BM_WarmStartToEventsPainted)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly();

} // namespace
} // namespace pellmara

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    for (const char* endpoint : {"PELLMARA_GOOGLE_TOKEN_URL", "PELLMARA_GOOGLE_API_URL"}) {
        setenv(endpoint, pellmara::kUnreachable, 1);
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
