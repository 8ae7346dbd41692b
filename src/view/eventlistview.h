#pragma once
// The list of the selected day's events inside the calendar window. The window it sits on shows one picture, so the
// list never paints on screen: it takes clicks, double clicks and the wheel, draws its rows into Buffer with the
// skin's fonts, and the window copies Buffer into its own picture.

#include "platform/datetime.h"
#include "view/skinstyles.h"

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QPainter;

namespace pellmara {

// How much of the listed day an occurrence takes, which its time lines show.
enum class DaySpan {
    Times,      // it starts and ends on the day: both times
    AllDay,     // an all-day event, or a day inside a longer occurrence: the "All day" text
    StartsHere, // it goes on past the day: its start, then the "continues" text
    EndsHere    // it began on an earlier day: the "continues" text, then its end
};

struct ListRow {
    std::string Text; // not used
    std::string Summary;
    SkinColor Color = 0; // the row's dot
    std::string CalendarId;
    std::string EventId;
    TDateTime StartTime = 0; // time of day
    TDateTime EndTime = 0;
    std::string OriginalStart; // with EventId, names the occurrence
    DaySpan Span = DaySpan::Times;
    std::string MeetingLink; // the address the row's Join button opens; empty: no button
};

// The localized texts a row shows in place of times.
struct ListTexts {
    std::string AllDay;
    std::string Continues;
};

// The two time lines of a row (the second empty for a row of the whole day).
std::pair<std::string, std::string> ItemTimeLines(const ListRow& item, const ListTexts& texts);

class EventListView : public QWidget {
public:
    explicit EventListView(QWidget* owner);

    QImage Buffer;
    const QImage* Background = nullptr; // borrowed from the skin; its size (else the control's) is the picture's size
    SkinFont DateTimeFont;
    SkinFont SummaryFont;
    SkinColor SelectionColor = 0;
    int DefaultNodeHeight = 0;
    ListTexts Texts;
    std::string JoinText; // the caption of the selected row's Join button
    // Shown in the middle of the list while it has no rows, one paragraph each under the other, in the time font's
    // colour; the paragraphs after the first are offers to click and underlined. May be empty.
    std::vector<std::string> EmptyTexts;

    void Clear();
    void AddItem(const ListRow& item);
    void Render();

    int RowCount() const { return static_cast<int>(items_.size()); }
    const ListRow& Item(int row) const { return items_.at(static_cast<std::size_t>(row)); }
    // The selected (and focused) row; -1 for none.
    int FocusedRow() const { return focusedRow_; }
    void SetFocusedRow(int row);
    // 0 or negative: how far the rows are scrolled up.
    int OffsetY() const { return offsetY_; }
    // Scrolls by pixels (negative: towards later rows), held so the last row cannot leave the bottom edge.
    void ScrollBy(int pixels);
    // The row at a point of the control; -1 below the last row.
    int RowAt(int y) const;
    // The row's box in the control, where it is scrolled to (outside the control when scrolled away).
    QRect RowRect(int row) const;
    // The paragraph of EmptyTexts at a point of the control; -1 for none.
    int EmptyTextAt(QPoint point) const;
    // Where the selected row shows its Join button, at the row's right end; empty while that row has no meeting.
    QRect JoinButtonBox() const;

    // Called with the newly selected row; by default the list renders itself.
    std::function<void(int row)> OnSelectionChange;
    std::function<void()> OnScroll;
    std::function<void()> OnDoubleClick;
    // A left click on the list while it has no rows, with the paragraph of EmptyTexts under it (-1 for none).
    std::function<void(int paragraph)> OnEmptyClick;
    // A click on the Join button, with the row's meeting address.
    std::function<void(const std::string& link)> OnJoin;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Up and Down step the selected row, Enter opens it; other keys go to the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Scrolls just far enough that the row is whole in view.
    void ScrollToRow(int row);
    int RowHeight() const { return DefaultNodeHeight > 0 ? DefaultNodeHeight : 1; }
    void DrawJoinButton(QPainter& painter, const ListRow& item) const;
    // Where the paragraphs of EmptyTexts lie: word-wrapped, across the list, together in its middle.
    std::vector<QRect> EmptyTextBoxes() const;

    // The visible pixels of Background, made again when another picture is set.
    const QRegion& BackgroundShape();

    std::vector<ListRow> items_;
    const QImage* shapeOf_ = nullptr;
    QRegion backgroundShape_;
    int focusedRow_ = -1;
    int offsetY_ = 0;
};

} // namespace pellmara
