/*
 * Builds and paints the skinned calendar window and turns mouse, key and focus events into changes
 * of the selected day. ApplySkin lays out the buttons, the event list and the grid; until it has
 * run gridImage_ is null and FormPaint leaves the grid out. Clicks and keys set the date in grid_
 * and meet in ShowSelectedDay, which refills the list and repaints. FormPaint composes the whole
 * window in Buffer and hands it on with UpdateLayered. What concerns the rest of the program
 * leaves through callbacks such as OnNewEvent and OnShowEvent, which may be unset.
 */
#include "view/calendarwindow.h"

#include "core/appcontroller.h"
#include "platform/formatsettings.h"
#include "platform/text.h"
#include "settings/generaloptions.h"
#include "settings/translations.h"
#include "view/calendaraccessibility.h"
#include "view/drawfont.h"
#include "view/focusmark.h"
#include "view/painteditemsaccessible.h"
#include "view/skinpicture.h"
#include "view/taskbar.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>

namespace pellmara {

namespace {

constexpr int kFadeInterval = 10;
constexpr int kHintInterval = 5000;
// The paragraph of the empty list that offers the sample calendar.
constexpr int kSampleOffer = 1;
// A tray click that took the activation from the calendar arrives this soon after the calendar hid (in days).
constexpr TDateTime kTrayToggleGrace = 0.5 / 86400;
// Wide enough for any text of the window; text is placed in a box this size about its anchor point.
constexpr int kTextBox = 4000;
// The ring around a calendar dot, in window units.
const QColor kDotRing(255, 255, 255, 230);
constexpr qreal kDotRingWidth = 1.0;

// Accepts letters, digits and underscores, with no digit in front. The characters go through
// unsigned char because the ctype functions are undefined for negative values.
bool IsIdentifier(const std::string& text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())) != 0) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
}

// The box of a text whose top edge is at y and which is aligned about x.
QRect TextBoxAt(TextAlignment align, int x, int y) {
    // The box lies on the side the text grows to: aligned right at x = 100 it spans -3900 to 100,
    // so the text ends at 100.
    switch (align) {
    case TextAlignment::Right:
        return {x - kTextBox, y, kTextBox, kTextBox};
    case TextAlignment::Center:
        return {x - kTextBox / 2, y, kTextBox, kTextBox};
    case TextAlignment::Left:
        break;
    }
    return {x, y, kTextBox, kTextBox};
}

void SetTextFont(QPainter& painter, const SkinFont& font) {
    painter.setFont(MakeQFont(font));
    painter.setPen(QColor::fromRgba(font.Color));
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // getline splits at the line feed alone, so the carriage return of a CRLF ending is still
        // there and is cut off. Blank lines in between are kept.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The dots of the first kMarkerDots calendars of the day's list, side by side about the middle of the cell. Each has
// a thin light ring, so that a dot keeps its edge on a tile of a colour near its own (today's, above all).
void DrawCalendarDots(QPainter& painter, QPoint corner, const DayCell& cell, const GridStyle& skin,
                      const CalendarPalette& palette) {
    if (skin.DotSize <= 0) {
        return;
    }
    // Holds pointers to the ids inside the events, without copies; they are used just for this
    // drawing. A calendar with several events that day is entered once, in the order of its first
    // event.
    std::vector<const std::string*> calendars;
    for (const Occurrence* event : cell.Events) {
        if (std::none_of(calendars.begin(), calendars.end(),
                         [&](const std::string* seen) { return *seen == event->calendarid; })) {
            calendars.push_back(&event->calendarid);
            if (calendars.size() == static_cast<std::size_t>(kMarkerDots)) {
                break;
            }
        }
    }
    const double step = skin.DotSize + skin.DotSpacing;
    const double radius = skin.DotSize / 2.0;
    // Centres the row of dots: with a size of 6 and a spacing of 2 the step is 8, so three dots
    // sit at the middle minus 8, the middle and the middle plus 8.
    double x = corner.x() + skin.CellWidth / 2.0 - step * (static_cast<double>(calendars.size()) - 1) / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kDotRing, kDotRingWidth));
    for (const std::string* calendarId : calendars) {
        painter.setBrush(palette.ColorOf(*calendarId));
        // The pen runs centred on the outline, so the radius grows by half its width. For a dot of
        // size 6 the outline is at 3.5 and the ring covers 3 to 4, leaving the dot its full size.
        painter.drawEllipse(QPointF(x, corner.y() + skin.DotTop), radius + kDotRingWidth / 2,
                            radius + kDotRingWidth / 2);
        x += step;
    }
    painter.restore();
}

} // namespace

// Draws into the window's picture and not the grid's, so the numbers may stand beside the cells.
// Their position counts from the grid's corner, one cell height further down per row.
void DrawWeekNumbers(QPainter& painter, const MonthGrid& grid, const GridStyle& skin) {
    const SkinFont& font = skin.WeekNumber.Font;
    SetTextFont(painter, font);
    for (int row = 0; row < MonthGrid::kRows; ++row) {
        const QPoint centre(skin.Left + font.X, skin.Top + row * skin.CellHeight + font.Y);
        painter.drawText(QRect(centre.x() - kTextBox / 2, centre.y() - kTextBox / 2, kTextBox, kTextBox),
                         Qt::AlignCenter, QString::number(grid.WeekNumberOfRow(row)));
    }
}

// Names are compared without regard to case, so "Next" and "next" clash. ApplySkin calls this
// before it replaces anything, so a skin refused here leaves the window as it was.
void CheckButtonActions(const std::vector<ButtonStyle>& buttons) {
    std::set<std::string> seen;
    for (const ButtonStyle& button : buttons) {
        if (!IsIdentifier(button.Action)) {
            throw std::invalid_argument("skin button action \"" + button.Action + "\" is not a valid name");
        }
        if (!seen.insert(AsciiLowerCase(button.Action)).second) {
            throw std::invalid_argument("skin button action \"" + button.Action + "\" is used by another button");
        }
    }
}

// An ordinary day leaves the switch for the main tile, as would a DayKind added without a case
// here. DayTextsOf follows the same pattern, so a new kind needs a case in both.
const QImage& TileOf(const GridStyle& grid, DayKind kind) {
    switch (kind) {
    case DayKind::Today:
        return grid.CurrentTile;
    case DayKind::Weekend:
        return grid.WeekendTile;
    case DayKind::OtherMonth:
        return grid.OtherTile;
    case DayKind::Ordinary:
        break;
    }
    return grid.MainTile;
}

// Tells how an event is to be shown on one of its days; day must be a whole day. An event from the
// 14th to the 16th gives StartsHere, then AllDay, then EndsHere; one within a single day gives
// Times.
DaySpan SpanOn(const Occurrence& event, TDateTime day) {
    const bool beganBefore = DateOf(event.eventdate) < day;
    const bool goesOn = DateOf(event.enddate) > day;
    if (event.allday || (beganBefore && goesOn)) {
        return DaySpan::AllDay;
    }
    if (beganBefore) {
        return DaySpan::EndsHere;
    }
    return goesOn ? DaySpan::StartsHere : DaySpan::Times;
}

const TextList& DayTextsOf(const GridStyle& grid, DayKind kind) {
    switch (kind) {
    case DayKind::Today:
        return grid.CurrentText;
    case DayKind::Weekend:
        return grid.WeekendText;
    case DayKind::OtherMonth:
        return grid.OtherText;
    case DayKind::Ordinary:
        break;
    }
    return grid.MainText;
}

// Positions count from the corner of the grid's own picture. Later layers cover earlier ones:
// tile, event mark, dots, day number, and at the end the selection over the finished cells. A
// selected day outside the shown weeks gets no mark.
void DrawMonthGrid(QImage& picture, const MonthGrid& grid, const GridStyle& skin, const CalendarPalette& palette) {
    // Tiles may be translucent or empty, so the last drawing (its selection ring above all) is wiped first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    BeginSkinPainting(painter);
    for (int column = 0; column < MonthGrid::kColumns; ++column) {
        for (int row = 0; row < MonthGrid::kRows; ++row) {
            const DayCell& cell = grid.Cell(column, row);
            const QPoint corner(column * skin.CellWidth, row * skin.CellHeight);
            DrawPicture(painter, corner, TileOf(skin, cell.Kind));
            if (cell.Count() > 0) {
                DrawPicture(painter, corner, skin.EventImage);
                DrawCalendarDots(painter, corner, cell, skin, palette);
            }
            const QString day = QString::number(DecodeDate(cell.Date).day);
            for (const TextStyle& text : DayTextsOf(skin, cell.Kind)) {
                SetTextFont(painter, text.Font);
                const QPoint centre = corner + QPoint(text.Font.X, text.Font.Y);
                painter.drawText(QRect(centre.x() - kTextBox / 2, centre.y() - kTextBox / 2, kTextBox, kTextBox),
                                 Qt::AlignCenter, day);
            }
        }
    }
    if (const auto selected = grid.CellOf(grid.SelectedDate())) {
        DrawPicture(painter, QPoint(selected->column * skin.CellWidth, selected->row * skin.CellHeight),
                    skin.SelectedTile);
    }
}

CalendarWindow::CalendarWindow(const Skin& skinManager, const GeneralOptions& options, const Translations& localization,
                               const WallClock& clock)
    : skinManager_(skinManager)
    , options_(options)
    , localization_(localization)
    , clock_(clock)
    , grid_(options, localization, clock)
    , eventListView_(std::make_unique<EventListView>(this))
    , gridArea_(std::make_unique<ClickArea>(this))
    , dayMenu_(std::make_unique<QMenu>()) {
    setObjectName("frmCalendar");
    InstallCalendarAccessibility();
    FadeTimer.setInterval(kFadeInterval);
    grid_.OnRepaint = [this] { FormPaint(); };

    // MakeCalendarAccessible recognises the two controls by these names; under another name a
    // control would get no interface from it.
    eventListView_->setObjectName(kListName);
    gridArea_->setObjectName(kGridAreaName);
    // Tab goes between the days and the list; the skin's buttons are for the mouse (Page Up and Down, with Ctrl for
    // the year, do their job). Each shows the focus mark while it has the keyboard.
    gridArea_->setFocusPolicy(Qt::StrongFocus);
    eventListView_->setFocusPolicy(Qt::StrongFocus);
    gridArea_->installEventFilter(this);
    eventListView_->installEventFilter(this);
    gridArea_->OnClick = [this](QPoint position) { GridAreaClick(position); };
    gridArea_->OnDoubleClick = [this](QPoint position) { GridAreaDoubleClick(position); };
    gridArea_->OnMouseLeave = [this] { CloseHint(); };
    gridArea_->OnContextMenu = [this](QPoint position, QPoint globalPosition) {
        // The menu acts on the day under the pointer, which the right click selects.
        GridAreaClick(position);
        ShowDayMenu();
        // The entry is the menu's only one, so while it is hidden no menu is opened; the day stays
        // selected all the same.
        if (newEventItem_->isVisible()) {
            dayMenu_->popup(globalPosition);
        }
    };
    gridArea_->OnKeyboardMenu = [this] { ShowDayMenuAtSelection(); };

    dayMenu_->setObjectName("DayMenu");
    newEventItem_ = dayMenu_->addAction(QString());
    newEventItem_->setObjectName("newEventItem");
    connect(newEventItem_, &QAction::triggered, this, [this] { NewEventClick(); });
}

CalendarWindow::~CalendarWindow() = default;

// Rebuilds what depends on the skin, in an order that matters: the buttons and the list first,
// then the texts and days of the grid, then the grid's picture, which draws those days. It has to
// run again when the skin changes, since the buttons and the list are given addresses of pictures
// inside the skin.
void CalendarWindow::ApplySkin() {
    const CalendarStyle& skin = skinManager_.Calendar;
    CheckButtonActions(skin.Buttons);
    const qreal ratio = devicePixelRatioF();
    Buffer = BlankPicture(LogicalSize(skin.Background), ratio);
    resize(LogicalSize(skin.Background));
    CreateButtons();
    SetUpEventList();
    const std::uint8_t alpha = AppController::OpacityToAlpha(options_.Opacity());
    SetAlpha(alpha);

    // The texts are passed in the order of TextOut, because DrawTexts later pairs text and font by
    // index.
    std::vector<std::string> texts;
    texts.reserve(skin.TextOut.size());
    for (const TextStyle& text : skin.TextOut) {
        texts.push_back(text.Text);
    }
    grid_.BuildTexts(std::move(texts));
    grid_.RebuildGrid();
    const GridStyle& gridSkin = skin.Grid;
    gridImage_ =
        BlankPicture({MonthGrid::kColumns * gridSkin.CellWidth, MonthGrid::kRows * gridSkin.CellHeight}, ratio);
    // Finds the background pixel under the middle of the grid, against which the dots' colours are
    // judged. Positions are in window units and pixels in the picture's own: with Left 20 and
    // cells 30 wide the middle is x = 125, at a ratio of 2 pixel 250. A point outside the picture
    // counts as black.
    const QPoint gridMiddle = QPoint(gridSkin.Left + MonthGrid::kColumns * gridSkin.CellWidth / 2,
                                     gridSkin.Top + MonthGrid::kRows * gridSkin.CellHeight / 2) *
                              skin.Background.devicePixelRatio();
    dotBackground_ = skin.Background.valid(gridMiddle) ? skin.Background.pixelColor(gridMiddle) : QColor(Qt::black);
    DrawMonthGrid(gridImage_, grid_, gridSkin, Palette());

    // Exactly the cells: a click beside them (on the selected day's caption, say) must not select today.
    gridArea_->setGeometry(QRect(QPoint(gridSkin.Left, gridSkin.Top), LogicalSize(gridImage_)));
    SetInputShape(skin.Background);
    SetAlpha(alpha);
    FormPaint();
}

void CalendarWindow::CreateButtons() {
    // Deletes the buttons of the last skin, and their connections with them, before new ones are
    // made.
    skinButtons_.clear();
    for (const ButtonStyle& skinButton : skinManager_.Calendar.Buttons) {
        auto button = std::make_unique<SkinButton>(this);
        button->setGeometry(QRect(QPoint(skinButton.Left, skinButton.Top), LogicalSize(skinButton.Normal)));
        button->SetHoverImage(&skinButton.Hover);
        button->SetNormalImage(&skinButton.Normal);
        button->SetPressedImage(&skinButton.Pressed);
        button->setObjectName(QString::fromStdString(skinButton.Action));
        button->setCursor(skinButton.Cursor);
        button->setFocusPolicy(Qt::NoFocus);
        // The action is copied into the lambda, which outlives this loop and must not refer to the
        // skin's own string.
        connect(button.get(), &QPushButton::clicked, this,
                [this, action = skinButton.Action] { grid_.Navigate(action); });
        button->installEventFilter(this);
        button->show();
        skinButtons_.push_back(std::move(button));
    }
}

// Plain assignments, so a second run for another skin replaces the earlier values and handlers and
// does not add to them.
void CalendarWindow::SetUpEventList() {
    const EventListStyle& skin = skinManager_.Calendar.EventList;
    EventListView& list = *eventListView_;
    list.SelectionColor = skin.SelectionColor;
    list.Background = &skin.Background;
    list.setGeometry(skin.PosX, skin.PosY, skin.Width, skin.Height);
    list.DateTimeFont = skin.DateTime.Font;
    list.DefaultNodeHeight = skin.NodeHeight;
    list.SummaryFont = skin.Summary.Font;
    list.OnSelectionChange = [this](int row) { ShowHint(row); };
    list.OnScroll = [this] { FormPaint(); };
    list.OnDoubleClick = [this] { OpenEvent(); };
    list.OnJoin = [this](const std::string& link) {
        if (OnJoinMeeting) {
            OnJoinMeeting(link);
        }
    };
    list.OnEmptyClick = [this](int paragraph) {
        // The first paragraph tells how to add a calendar, and so does the rest of the empty list.
        if (paragraph == kSampleOffer && OnAddSampleCalendar) {
            OnAddSampleCalendar();
        } else if (OnAddCalendar) {
            OnAddCalendar();
        }
    };
}

// Paints the window anew from the bare background, so nothing of the last picture has to be
// erased. What is painted later lies on top: buttons, texts, grid, week numbers, focus mark and
// then the list.
void CalendarWindow::FormPaint() {
    const CalendarStyle& skin = skinManager_.Calendar;
    std::vector<std::string>& emptyTexts = eventListView_->EmptyTexts;
    // A set OnAddCalendar selects the text for having no calendars. The order counts: the sample
    // offer must be paragraph kSampleOffer, the second, because the handler of OnEmptyClick tells
    // the paragraphs apart by index.
    emptyTexts = {localization_.Translate(OnAddCalendar ? "noCalendars" : "noEvents")};
    if (OnAddCalendar && OnAddSampleCalendar) {
        emptyTexts.push_back(localization_.Translate("addSampleCalendar"));
    }
    const qreal ratio = devicePixelRatioF();
    Buffer = PictureAtRatio(skin.Background, ratio);
    // A window moved to a screen of another ratio draws its grid anew at that one.
    if (!gridImage_.isNull() && gridImage_.devicePixelRatio() != ratio) {
        gridImage_ = BlankPicture(LogicalSize(gridImage_), ratio);
    }
    {
        // The painter lives in a block of its own so that it has finished with Buffer before
        // UpdateLayered uses the picture.
        QPainter painter(&Buffer);
        BeginSkinPainting(painter);
        for (const auto& button : skinButtons_) {
            if (const QImage* picture = button->CurrentImage()) {
                DrawPicture(painter, button->pos(), *picture);
            }
        }
        DrawTexts(painter);
        if (!gridImage_.isNull()) {
            DrawMonthGrid(gridImage_, grid_, skin.Grid, Palette());
            DrawPicture(painter, QPoint(skin.Grid.Left, skin.Grid.Top), gridImage_);
            if (options_.ShowWeekNumbers()) {
                DrawWeekNumbers(painter, grid_, skin.Grid);
            }
            if (gridArea_->hasFocus()) {
                DrawFocusMark(painter, SelectedCellBox());
            }
        }
        // The list paints into a buffer of its own, which must be up to date before it is copied
        // into the window's.
        eventListView_->Render();
        DrawPicture(painter, eventListView_->pos(), eventListView_->Buffer);
    }
    UpdateLayered();
}

void CalendarWindow::DrawTexts(QPainter& painter) const {
    const TextList& records = skinManager_.Calendar.TextOut;
    const SkinTexts& texts = grid_.Texts();
    // Stops at the shorter of the two lists, so fonts without a built text draw nothing.
    for (std::size_t i = 0; i < records.size() && i < texts.size(); ++i) {
        const SkinFont& font = records[i].Font;
        SetTextFont(painter, font);
        painter.drawText(TextBoxAt(font.Align, font.X, font.Y), HorizontalFlag(font.Align) | Qt::AlignTop,
                         QString::fromStdString(texts[i].Text));
    }
}

// The position counts from the corner of gridArea_, which covers exactly the cells, so no offset
// is taken off. No month is shifted here, unlike in SelectDay.
void CalendarWindow::GridAreaClick(QPoint position) {
    const GridStyle& skin = skinManager_.Calendar.Grid;
    grid_.SetSelectedDate(grid_.DateAt(position.x(), position.y(), skin.CellWidth, skin.CellHeight));
    ShowSelectedDay();
}

// Selects a day for the keyboard and brings its month into view if another one is shown.
void CalendarWindow::SelectDay(TDateTime date) {
    const DateParts day = DecodeDate(date);
    // Counts the months from the shown one to the wanted one: from December 2026 to January 2027
    // it is 1 * 12 + 1 - 12 = 1, and backwards it is negative.
    const int months = (day.year - grid_.ShownYear()) * 12 + day.month - grid_.ShownMonth();
    // Set before the month changes, so that the repaint caused by Navigate already marks the new
    // day.
    grid_.SetSelectedDate(date);
    if (months != 0) {
        grid_.ShiftMonths(months);
        // An action that does not step still rebuilds the grid, repaints and asks for the month's events.
        grid_.Navigate({});
    }
    ShowSelectedDay();
}

// The common end of a click and a key press, run after the date is set. The list is cleared here
// because FillList is skipped for a day without events or outside the grid. The texts are
// refreshed before the painting that shows them, and the announcement comes last, when the new day
// is in place.
void CalendarWindow::ShowSelectedDay() {
    eventListView_->Clear();
    CloseHint();
    const DayCell* cell = grid_.CellAt(grid_.SelectedDate());
    if (cell != nullptr && cell->Count() > 0) {
        FillList(grid_.SelectedDate());
    }
    grid_.RefreshTexts();
    FormPaint();
    PaintedItemsAccessible::AnnounceCurrentItem(*gridArea_);
}

// Reports a new event just for a day in the grid that has no events yet. The date is set first,
// because ReportNewEvent takes the day from the grid.
void CalendarWindow::GridAreaDoubleClick(QPoint position) {
    const GridStyle& skin = skinManager_.Calendar.Grid;
    grid_.SetSelectedDate(grid_.DateAt(position.x(), position.y(), skin.CellWidth, skin.CellHeight));
    const DayCell* cell = grid_.CellAt(grid_.SelectedDate());
    if (cell == nullptr || cell->Count() == 0) {
        ReportNewEvent();
    }
}

// Gets the menu's entry ready but does not open the menu; the callers do that if the entry is
// visible. The text is set on each call, so it follows a change of language.
void CalendarWindow::ShowDayMenu() {
    CloseHint();
    newEventItem_->setText(QString::fromStdString(localization_.Translate("MenuItem1")));
    // Only something that can make the event offers it.
    newEventItem_->setVisible(static_cast<bool>(OnNewEvent));
}

// In window units, unlike the positions gridArea_ reports. The box is empty when the selected day
// is not among the shown cells.
QRect CalendarWindow::SelectedCellBox() const {
    const GridStyle& skin = skinManager_.Calendar.Grid;
    const auto cell = grid_.CellOf(grid_.SelectedDate());
    if (!cell) {
        return {};
    }
    return {skin.Left + cell->column * skin.CellWidth, skin.Top + cell->row * skin.CellHeight, skin.CellWidth,
            skin.CellHeight};
}

void CalendarWindow::ShowDayMenuAtSelection() {
    ShowDayMenu();
    if (newEventItem_->isVisible()) {
        const QRect cell = SelectedCellBox();
        // The menu opens at the middle of the cell; with an empty box that is the window's top
        // left corner.
        dayMenu_->popup(mapToGlobal(cell.topLeft() + QPoint(cell.width() / 2, cell.height() / 2)));
    }
}

void CalendarWindow::NewEventClick() {
    ReportNewEvent();
}

// Shared by the menu and the double click, and does nothing without a handler. The day passed on
// is the selected one, whichever month is shown.
void CalendarWindow::ReportNewEvent() {
    if (!OnNewEvent) {
        return;
    }
    const DateParts date = DecodeDate(grid_.SelectedDate());
    OnNewEvent(static_cast<std::uint16_t>(date.year), static_cast<std::uint16_t>(date.month),
               static_cast<std::uint8_t>(date.day));
}

// The hint goes first, since the row it describes may not exist in the refilled list. The list is
// filled even while the window is hidden; FormShow does the painting later.
void CalendarWindow::EventsChanged() {
    CloseHint();
    FillList(grid_.SelectedDate());
    // A hidden window is painted as it shows: a tray click would otherwise paint it once per answer first.
    if (isVisible()) {
        FormPaint();
    }
}

void CalendarWindow::FillList(TDateTime date) {
    eventListView_->Clear();
    const LocaleTexts& texts = localization_.Texts();
    // The texts are set before the test for a missing cell, so that an empty list too has them in
    // the current language.
    eventListView_->Texts = {texts.listAllDay, texts.listContinues};
    eventListView_->JoinText = texts.btnJoinMeeting;
    const DayCell* cell = grid_.CellAt(date);
    if (cell == nullptr) {
        return;
    }
    // Made once for the whole list, because building a palette adjusts the colours of all
    // calendars.
    const CalendarPalette palette = Palette();
    for (const Occurrence* event : cell->Events) {
        // SpanOn gets the cell's own date and not the one passed in, which may carry a time of day
        // and would upset its comparisons.
        eventListView_->AddItem(ListRow{"", event->description, palette.ColorOf(event->calendarid).rgba(),
                                        event->calendarid, event->eventid, event->starttime, event->endtime,
                                        event->originalstart, SpanOn(*event, cell->Date), event->meetinglink});
    }
}

// Called at each showing, so the names follow the language and the buttons of the current skin.
void CalendarWindow::NameForScreenReaders() {
    setAccessibleName(QString::fromStdString(localization_.Texts().calendarWindowName));
    for (const auto& button : skinButtons_) {
        // A skin's own action, without a text of its own, is read by its name.
        const std::string action = button->objectName().toStdString();
        const std::string name = localization_.Translate(action + "Button");
        // Getting the key back is taken as having no translation: for the action "foo" the key is
        // "fooButton", and the button is then named "foo".
        button->setAccessibleName(QString::fromStdString(name == action + "Button" ? action : name));
    }
}

// Built from the current colours at each call, so a calendar's new colour shows at the next
// painting without further notice.
CalendarPalette CalendarWindow::Palette() const {
    return {grid_.CalendarColors, skinManager_.Calendar.EventList.DotColor, dotBackground_};
}

// Runs when the list's selection changes. A negative row stands for no row and leads to a repaint
// alone, which shows the changed selection.
void CalendarWindow::ShowHint(int row) {
    if (row >= 0) {
        CloseHint();
        const ListRow& item = eventListView_->Item(row);
        hintWindow_ = std::make_unique<HintWindow>(skinManager_);
        const auto [firstLine, secondLine] = ItemTimeLines(item, eventListView_->Texts);
        // Lines "10:00" and "11:00" give the caption "10:00 - 11:00"; a single line stands without
        // the dash.
        hintWindow_->Caption = secondLine.empty() ? firstLine : firstLine + " - " + secondLine;
        hintWindow_->Lines = SplitLines(item.Summary);
        hintWindow_->AutoHide = true;
        hintWindow_->HideInterval = kHintInterval;
        hintWindow_->Popup(QCursor::pos());
    }
    FormPaint();
}

void CalendarWindow::OpenEvent() {
    OpenEventOfRow(eventListView_->FocusedRow());
}

void CalendarWindow::OpenEventOfRow(int row) {
    // The range test is needed for both callers: OpenEvent may pass -1 when no row has the focus,
    // and the Enter key passes 0 even when the list is empty.
    if (!OnShowEvent || row < 0 || row >= eventListView_->RowCount()) {
        return;
    }
    const ListRow& item = eventListView_->Item(row);
    OnShowEvent(item.CalendarId, item.EventId, item.OriginalStart, grid_.ShownYear(), grid_.ShownMonth(),
                grid_.ShownDay());
}

void CalendarWindow::CloseHint() {
    hintWindow_.reset();
}

bool CalendarWindow::TrayClickHides() const {
    // By the time a tray click arrives, the calendar may have hidden itself over the lost
    // activation. Within half a second of that the click still counts as one that hides; without
    // this it would open the calendar again. Zero means there was no such hiding.
    return isVisible() || (hiddenOnDeactivateAt_ != 0 && clock_.Now() - hiddenOnDeactivateAt_ < kTrayToggleGrace);
}

// Prepares the window for being shown: it forgets the last hiding, gives the days the keyboard,
// finds a place and paints. The place depends on the size of Buffer, which ApplySkin sets, so a
// skin must have been applied before.
void CalendarWindow::FormShow() {
    hiddenOnDeactivateAt_ = 0;
    NameForScreenReaders();
    gridArea_->setFocus();
    grid_.SetDate(DateOf(grid_.SelectedDate()));
    std::optional<QPoint> place;
    // An anchor serves for one showing and is then dropped. If there is none, or no place results
    // from it, the window goes beside the taskbar; without a primary screen it stays where it is.
    if (Anchor) {
        place = PlaceNextToIcon(*Anchor, DesktopScreens(), LogicalSize(Buffer));
        Anchor.reset();
    }
    if (!place) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            place = PlaceBesideTaskbar(GetTaskbarPosition(), screen->geometry(), LogicalSize(Buffer));
        }
    }
    if (place) {
        move(*place);
    }
    FormPaint();
}

void CalendarWindow::closeEvent(QCloseEvent* event) {
    // A request to close the window is refused; it goes away by being hidden, with Escape or on
    // losing the activation.
    event->ignore();
}

// The window manager takes the activation while it moves the window and gives it back afterwards; the calendar
// stays open through that.
void CalendarWindow::FormMouseDown() {
    // Set before the base class handles the press, so that a loss of activation during that call
    // already finds the mark and does not hide the window.
    moveInProgress_ = true;
    SkinnedWindow::FormMouseDown();
}

// Reached from the release of the button and from the pointer coming back; whichever is first
// clears the mark, and the other then does nothing.
void CalendarWindow::EndMove() {
    if (!moveInProgress_) {
        return;
    }
    moveInProgress_ = false;
    // Active again, the calendar hides at the next click elsewhere, as before the move.
    if (isVisible() && !isActiveWindow()) {
        activateWindow();
    }
}

void CalendarWindow::changeEvent(QEvent* event) {
    SkinnedWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isVisible()) {
        return;
    }
    if (isActiveWindow()) {
        // Getting the activation back also ends a move, in case neither the release nor the
        // pointer's return was seen.
        moveInProgress_ = false;
    } else if (HideOnDeactivate && !moveInProgress_) {
        // The time is noted for TrayClickHides. Hiding with Escape does not note it, so a tray
        // click right after Escape opens the calendar.
        hiddenOnDeactivateAt_ = clock_.Now();
        hide();
    }
}

void CalendarWindow::mouseReleaseEvent(QMouseEvent* event) {
    SkinnedWindow::mouseReleaseEvent(event);
    EndMove();
}

void CalendarWindow::enterEvent(QEnterEvent* event) {
    SkinnedWindow::enterEvent(event);
    // Where the move swallowed the release, the pointer coming back over the window shows that it is over.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        EndMove();
    }
}

void CalendarWindow::keyPressEvent(QKeyEvent* event) {
    // The time of day is cut off, so the steps below start from a whole day. Up and Down move by a
    // week, which is one row of the grid.
    const TDateTime selected = std::floor(grid_.SelectedDate());
    switch (event->key()) {
    case Qt::Key_Escape:
        hide();
        break;
    case Qt::Key_Left:
        SelectDay(selected - 1);
        break;
    case Qt::Key_Right:
        SelectDay(selected + 1);
        break;
    case Qt::Key_Up:
        SelectDay(selected - 7);
        break;
    case Qt::Key_Down:
        SelectDay(selected + 7);
        break;
    case Qt::Key_PageUp:
        // Steps by a calendar month, or by twelve with Ctrl, and not by a fixed number of days.
        // SelectDay then shows the month reached.
        SelectDay(IncMonth(selected, event->modifiers().testFlag(Qt::ControlModifier) ? -12 : -1));
        break;
    case Qt::Key_PageDown:
        SelectDay(IncMonth(selected, event->modifiers().testFlag(Qt::ControlModifier) ? 12 : 1));
        break;
    case Qt::Key_F10:
        // Shift+F10 is the usual key for a context menu. Plain F10 goes to the base class and
        // returns early, so that it is not accepted here.
        if (!event->modifiers().testFlag(Qt::ShiftModifier)) {
            SkinnedWindow::keyPressEvent(event);
            return;
        }
        ShowDayMenuAtSelection();
        break;
    case Qt::Key_Home:
        // Goes to today, not to the start of the week or the month.
        SelectDay(EncodeDate(grid_.TodayYear(), grid_.TodayMonth(), grid_.TodayDay()));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a focused row the day's first event is opened; OpenEventOfRow ignores the 0 if
        // there is none.
        OpenEventOfRow(eventListView_->FocusedRow() >= 0 ? eventListView_->FocusedRow() : 0);
        break;
    default:
        SkinnedWindow::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CalendarWindow::hideEvent(QHideEvent* event) {
    SkinnedWindow::hideEvent(event);
    // The hint is a window of its own and would otherwise stay on the screen after the calendar
    // has gone.
    CloseHint();
    FadeTimer.stop();
}

// A button only tracks its picture, the days and the list only their focus (told to screen readers here); the window
// shows the change once the control has handled the event.
bool CalendarWindow::eventFilter(QObject* watched, QEvent* event) {
    // The days and the list repaint on a change of focus alone; the buttons do so for the pointer
    // and the mouse button, which change their picture.
    const bool focusable = watched == gridArea_.get() || watched == eventListView_.get();
    bool repaint = false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // The cast holds because the filter is installed on widgets alone. The buttons take no
        // focus, so this is reached for the days and the list.
        PaintedItemsAccessible::AnnounceCurrentItem(*static_cast<QWidget*>(watched));
        repaint = true;
        break;
    case QEvent::FocusOut:
        repaint = true;
        break;
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        repaint = !focusable;
        break;
    default:
        break;
    }
    if (repaint) {
        // A filter runs before the control sees the event, so painting at once would show the old
        // picture. With the window as context, the queued call is dropped if the window is
        // destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { FormPaint(); }, Qt::QueuedConnection);
    }
    return SkinnedWindow::eventFilter(watched, event);
}

} // namespace pellmara
