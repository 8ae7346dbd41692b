// A tray click on the calendar with a Google calendar of 10 000 events loaded: from the click's handler to the
// calendar window painted, on the offscreen platform. The provider is the real one, handed a cache as its worker
// would hand it over; only its network worker is left out. Each run is one click, timed alone, and the window is
// hidden again (untimed) before the next.

#include "app/program.h"
#include "app/qtfrontend.h"
#include "eventsdocument.h"
#include "platform/workerthreads.h"
#include "providers/google/googleprovider.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace pellmara {
namespace {

namespace fs = std::filesystem;

constexpr int kEvents = 10000;
constexpr int kMaxEventRounds = 100;

// The Google provider holding a synced calendar: the settings hand it the cache instead of starting its worker.
class SyncedGoogleCalendar final : public CalendarProvider {
public:
    SyncedGoogleCalendar(std::shared_ptr<ProviderHost> host, WorkerThreads& threads, const fs::path& cacheFolder)
        : provider_(std::move(host), ProgramMainLoop(), threads, BuildWorkerAuthInformation, cacheFolder) {}
    void Request(const std::string& firstDate, const std::string& lastDate) override {
        provider_.Request(firstDate, lastDate);
    }
    void ApplySettings(const std::string& /*settings*/) override {
        static const std::string document = EventsDocument(kEvents);
        ProviderCache cache = BuildGoogleCache(document, ProgramMainLoop().Clock());
        provider_.HandOver(cache);
    }
    std::optional<EventDetails> GetEvent(const std::string& eventId, const std::string& originalStart) override {
        return provider_.GetEvent(eventId, originalStart);
    }
    std::string GetId() override { return provider_.GetId(); }
    void CheckAlarms() override { provider_.CheckAlarms(); }

private:
    GoogleProvider provider_;
};

// Counts the window's paints, so a run ends once the picture is in the window's backing store.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

class CalendarProgram {
public:
    CalendarProgram()
        : home_(fs::temp_directory_path() / ("pellmara-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(home_ / "data");
        fs::copy(fs::path(PELLMARA_SOURCE_DATA) / "skin", home_ / "data" / "skin", fs::copy_options::recursive);
        std::ofstream(home_ / "data" / "settings.json")
            << R"({"controlsettings":{"FirstDay":0,"Language":"en-us","Transparency":100},"calendars":[)"
               R"({"type":"google","calendarid":"work@example.com","calendarname":"Work","refreshcode":"1//t"}]})";
        CoreParts parts;
        parts.locations = {home_ / "data", home_ / "seed", "/opt/pellmara/bin/pellmara", home_ / "autostart",
                           home_ / "keys" / "secret.key"};
        parts.plugins.Register(CalendarType::Google, [this](std::shared_ptr<ProviderHost> host) {
            return std::make_shared<SyncedGoogleCalendar>(std::move(host), threads_, home_ / "cache");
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
        core_ = AppController::Create(std::move(parts));
        windows_->CalendarForm->installEventFilter(&paints_);
        // The offscreen platform may hand the activation elsewhere; the calendar must stay until hidden here.
        windows_->CalendarForm->HideOnDeactivate = false;
    }
    ~CalendarProgram() {
        core_->Shutdown();
        core_.reset();
        fs::remove_all(home_);
    }

    QtFrontend& Windows() { return *windows_; }

    // The click's handler, then the main loop until the window has painted.
    void ClickAndWaitForPixels() {
        const int before = paints_.paints;
        windows_->TrayIconClick(QRect(1200, 0, 24, 24));
        for (int round = 0; round < kMaxEventRounds && paints_.paints == before; ++round) {
            QApplication::processEvents();
        }
    }
    void Hide() {
        windows_->CalendarForm->hide();
        QApplication::processEvents();
    }

private:
    fs::path home_;
    WorkerThreads threads_;
    QtFrontend* windows_ = nullptr;
    std::shared_ptr<AppController> core_;
    PaintCounter paints_;
};

// Made in main, inside the application's lifetime.
CalendarProgram* program = nullptr;

CalendarProgram& Program() {
    return *program;
}

// Opening on the month the calendar showed last, today's.
void BM_TrayClickToPixels(benchmark::State& state) {
    CalendarProgram& program = Program();
    for (auto _ : state) {
        program.ClickAndWaitForPixels();
        state.PauseTiming();
        if (!program.Windows().CalendarForm->isVisible()) {
            state.SkipWithError("the calendar did not show");
            break;
        }
        program.Hide();
        state.ResumeTiming();
    }
}

// Opening after the user left the calendar on the next month, so the click brings back today's month.
void BM_TrayClickToPixelsFromAnotherMonth(benchmark::State& state) {
    CalendarProgram& program = Program();
    for (auto _ : state) {
        state.PauseTiming();
        program.Windows().Grid().Navigate("nextmonth");
        state.ResumeTiming();
        program.ClickAndWaitForPixels();
        state.PauseTiming();
        program.Hide();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_TrayClickToPixels)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(41)->ReportAggregatesOnly();
BENCHMARK(BM_TrayClickToPixelsFromAnotherMonth)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(41)
    ->ReportAggregatesOnly();

} // namespace
} // namespace pellmara

int main(int argc, char** argv) {
    // A window system is not needed for the in-process part; an outside one (Xvfb) is used when asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    pellmara::CalendarProgram calendar;
    pellmara::program = &calendar;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
