// Renders the calendar window's picture to a PNG, so that a skin can be judged by eye and by tests.
//
// render-calendar --skin SKIN.json --month YYYY-MM --output OUT.png [--today YYYY-MM-DD] [--selected YYYY-MM-DD]
//                 [--events EVENTS.json] [--row N] [--first-day 0|1] [--language CODE] [--week-numbers 0|1]
//
// EVENTS.json is an array of {"date": "YYYY-MM-DD", "start": "hh:mm", "end": "hh:mm", "summary": "...",
// "calendar": "...", "id": "...", "enddate": "YYYY-MM-DD", "allday": true, "color": "#RRGGBB"}; a colour is its
// calendar's. The selected day is clicked as a user
// would, which fills the list; --row selects a row of it. Runs without a display (QT_QPA_PLATFORM=offscreen is set
// unless given).

#include "settings/settingsstore.h"
#include "settings/translations.h"
#include "view/calendarwindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace pellmara {
namespace {

class FixedClock final : public WallClock {
public:
    explicit FixedClock(TDateTime now)
        : now_(now) {}
    TDateTime Now() const override { return now_; }
    std::int64_t UtcMilliseconds() const override { return ToUnixMilliseconds(LocalToUtc(now_)); }

private:
    TDateTime now_;
};

std::map<std::string, std::string> ReadOptions(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name.rfind("--", 0) != 0 || i + 1 >= argc) {
            throw std::invalid_argument("expected --option value, got \"" + name + "\"");
        }
        options[name.substr(2)] = argv[++i];
    }
    for (const char* required : {"skin", "month", "output"}) {
        if (options.count(required) == 0) {
            throw std::invalid_argument(std::string("missing --") + required);
        }
    }
    return options;
}

TDateTime ReadDay(const std::string& text) {
    int year = 0;
    int month = 0;
    int day = 1;
    const int read = std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day);
    if (read < 2) {
        throw std::invalid_argument("\"" + text + "\" is not a date YYYY-MM[-DD]");
    }
    return EncodeDate(year, month, day);
}

TDateTime ReadTime(const std::string& text) {
    int hour = 0;
    int minute = 0;
    if (std::sscanf(text.c_str(), "%d:%d", &hour, &minute) != 2) {
        throw std::invalid_argument("\"" + text + "\" is not a time hh:mm");
    }
    return EncodeTime(hour, minute, 0);
}

void AddEvents(MonthGrid& grid, const std::string& fileName) {
    std::ifstream file(fileName);
    if (!file) {
        throw std::runtime_error("cannot open events file \"" + fileName + "\"");
    }
    const nlohmann::json events = nlohmann::json::parse(file);
    int number = 0;
    for (const auto& event : events) {
        ++number;
        Occurrence occurrence{event.value("id", "event" + std::to_string(number)),
                              event.value("calendar", "render"),
                              ReadDay(event.at("date").get<std::string>()),
                              ReadTime(event.value("start", "09:00")),
                              ReadTime(event.value("end", "10:00")),
                              event.value("summary", "")};
        occurrence.enddate = ReadDay(event.value("enddate", event.at("date").get<std::string>()));
        occurrence.allday = event.value("allday", false);
        if (event.contains("color")) {
            grid.CalendarColors[occurrence.calendarid] = event.at("color").get<std::string>();
        }
        grid.AddEvent(occurrence);
    }
}

int Render(const std::map<std::string, std::string>& options) {
    const QTemporaryDir home;
    SettingsLocations locations = SettingsLocations::Default();
    locations.folder = home.filePath("data").toStdString();
    locations.autostartFolder = home.filePath("autostart").toStdString();
    locations.keyFile = home.filePath("secret.key").toStdString();
    SettingsStore settings(locations);
    settings.Common().SetFirstDay(
        static_cast<std::uint8_t>(std::stoi(options.count("first-day") != 0 ? options.at("first-day") : "0")));
    settings.Common().SetShowWeekNumbers(options.count("week-numbers") != 0 && options.at("week-numbers") == "1");
    settings.Common().SetOpacity(100);
    Translations localization(settings);
    if (options.count("language") != 0) {
        localization.SetLanguage(options.at("language"));
    }

    const TDateTime month = ReadDay(options.at("month"));
    const TDateTime today = options.count("today") != 0 ? ReadDay(options.at("today")) : month;
    const FixedClock clock(today + 0.5);
    // At the screen's ratio (QT_SCALE_FACTOR), as the program draws it: the picture is then of device pixels.
    const Skin skin(options.at("skin"), qGuiApp->devicePixelRatio());
    CalendarWindow form(skin, settings.Common(), localization, clock);
    form.Grid().SetDate(month);
    form.ApplySkin();
    if (options.count("events") != 0) {
        AddEvents(form.Grid(), options.at("events"));
    }
    const TDateTime selected = options.count("selected") != 0 ? ReadDay(options.at("selected")) : today;
    if (const auto cell = form.Grid().CellOf(selected)) {
        const GridStyle& grid = skin.Calendar.Grid;
        form.GridAreaClick(QPoint(cell->column * grid.CellWidth + grid.CellWidth / 2,
                                  cell->row * grid.CellHeight + grid.CellHeight / 2));
    }
    if (options.count("row") != 0) {
        form.ListView().SetFocusedRow(std::stoi(options.at("row")));
    }
    form.FormPaint();
    if (!form.Buffer.save(QString::fromStdString(options.at("output")), "PNG")) {
        throw std::runtime_error("cannot write \"" + options.at("output") + "\"");
    }
    return 0;
}

} // namespace
} // namespace pellmara

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    try {
        return pellmara::Render(pellmara::ReadOptions(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << "render-calendar: " << error.what() << "\n";
        return 1;
    }
}
