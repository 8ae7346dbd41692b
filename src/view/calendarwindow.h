#pragma once
// The calendar window: the skin's background, navigation buttons and texts, the 7 x 6 month grid with a marker on
// every day holding events, and the list of the selected day's events. It pops up beside the panel, hides when
// another window becomes active and refuses to be closed; the program hides it instead.

#include "core/monthgrid.h"
#include "view/calendarpalette.h"
#include "view/clickarea.h"
#include "view/eventlistview.h"
#include "view/hintwindow.h"
#include "view/skin.h"
#include "view/skinbutton.h"
#include "view/skinnedwindow.h"

#include <QMenu>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellmara {

class GeneralOptions;
class Translations;

// Throws std::invalid_argument naming the action when a button action is not an identifier or repeats another
// one, letter case ignored; the actions name the window's button controls.
void CheckButtonActions(const std::vector<ButtonStyle>& buttons);

// How much of the day an occurrence listed under it takes.
DaySpan SpanOn(const Occurrence& event, TDateTime day);

// The skin's tile picture and day texts for a kind of day.
const QImage& TileOf(const GridStyle& grid, DayKind kind);
const TextList& DayTextsOf(const GridStyle& grid, DayKind kind);

// Draws the 42 days of the grid into picture (sized 7 x 6 cells): tiles, event markers (with the dots of up to
// kMarkerDots calendars where the skin sizes them), day numbers, and the selected tile over the selected day.
void DrawMonthGrid(QImage& picture, const MonthGrid& grid, const GridStyle& skin, const CalendarPalette& palette);
// The ISO week number of each row beside it, where the skin's "weeknumber" puts it (window units).
void DrawWeekNumbers(QPainter& painter, const MonthGrid& grid, const GridStyle& skin);

constexpr int kMarkerDots = 3;

class CalendarWindow : public SkinnedWindow {
public:
    // The object names of the days and of the list.
    static constexpr const char* kGridAreaName = "GridArea";
    static constexpr const char* kListName = "EventListView";

    // The skin, the options ("FirstDay", "Transparency"), the localization and the clock are borrowed and outlive
    // the window.
    CalendarWindow(const Skin& skinManager, const GeneralOptions& options, const Translations& localization,
                   const WallClock& clock);
    ~CalendarWindow() override;

    MonthGrid& Grid() { return grid_; }
    const MonthGrid& Grid() const { return grid_; }

    // Builds the buttons, the list, the texts and the grid from the skin and the options, then paints. Throws
    // std::invalid_argument for button actions that are not distinct identifiers.
    void ApplySkin();
    // Redraws the whole window picture and shows it.
    void FormPaint();
    // The grid's events changed: lists the selected day's events anew and redraws a shown window.
    void EventsChanged();

    const QImage& GridImage() const { return gridImage_; }
    EventListView& ListView() { return *eventListView_; }
    const EventListView& ListView() const { return *eventListView_; }
    ClickArea& GridArea() { return *gridArea_; }
    const Translations& Localization() const { return localization_; }
    QMenu& DayMenu() { return *dayMenu_; }
    // The open hint, or nullptr.
    HintWindow* Hint() const { return hintWindow_.get(); }

    bool HideOnDeactivate = true;
    // The tray icon's rectangle for the next showing, which opens next to it; without one the calendar opens beside
    // the panel. Each showing uses it up.
    std::optional<QRect> Anchor;

    // Whether a click on the tray icon should hide the calendar instead of showing it: it is shown, or it has just
    // hidden because that very click took the activation from it.
    bool TrayClickHides() const;
    // A window move started with the mouse and not yet over; the calendar stays while the move has the activation.
    bool MoveInProgress() const { return moveInProgress_; }
    // Selects a day by keyboard or click: shows its month when it lies in another, fills the list with its events.
    void SelectDay(TDateTime date);

    // An occurrence was opened: its calendar, event id and original start, and the shown date.
    std::function<void(const std::string& calendarId, const std::string& eventId, const std::string& originalStart,
                       std::uint16_t year, std::uint16_t month, std::uint8_t day)>
        OnShowEvent;
    // The Join button of a listed occurrence was clicked: its meeting's https:// address.
    std::function<void(const std::string& link)> OnJoinMeeting;
    // Asks for a new event on a day; unset when nothing can make one, which hides the menu's item.
    std::function<void(std::uint16_t year, std::uint16_t month, std::uint8_t day)> OnNewEvent;
    // Set while no calendar is configured: the empty list then tells how to add one, and a click on it asks for that.
    std::function<void()> OnAddCalendar;
    // Set with OnAddCalendar: the empty list also offers the sample calendar, and a click on that offer asks for it.
    std::function<void()> OnAddSampleCalendar;

    // Handlers of the grid area, with positions relative to the grid's top-left corner.
    void GridAreaClick(QPoint position);
    void GridAreaDoubleClick(QPoint position);
    void ShowDayMenu();
    // The day menu from the keyboard (the menu key, Shift+F10), over the selected day.
    void ShowDayMenuAtSelection();
    void NewEventClick();

protected:
    void FormShow() override;
    void FormMouseDown() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateButtons();
    void SetUpEventList();
    void FillList(TDateTime date);
    void ShowHint(int row);
    void OpenEvent();
    void OpenEventOfRow(int row);
    void ShowSelectedDay();
    void EndMove();
    void CloseHint();
    void DrawTexts(QPainter& painter) const;
    // The selected day's cell in the window; empty when the day is not in the grid.
    QRect SelectedCellBox() const;
    void ReportNewEvent();
    // The window's and the skin buttons' names for screen readers, in the current language.
    void NameForScreenReaders();
    CalendarPalette Palette() const;

    const Skin& skinManager_;
    const GeneralOptions& options_;
    const Translations& localization_;
    const WallClock& clock_;
    MonthGrid grid_;
    bool moveInProgress_ = false;
    // When the calendar last hid on losing the activation; 0 while it is shown.
    TDateTime hiddenOnDeactivateAt_ = 0;
    // Child controls are owned here; each leaves its parent when it goes.
    std::vector<std::unique_ptr<SkinButton>> skinButtons_;
    std::unique_ptr<EventListView> eventListView_;
    std::unique_ptr<ClickArea> gridArea_;
    std::unique_ptr<QMenu> dayMenu_;
    QAction* newEventItem_ = nullptr; // "New event", owned by the menu
    QImage gridImage_;
    QColor dotBackground_; // what the calendars' dots stand on: the skin's background under the grid
    std::unique_ptr<HintWindow> hintWindow_;
};

} // namespace pellmara
