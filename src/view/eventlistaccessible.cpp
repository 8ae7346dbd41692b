/*
 * Describes the list to a screen reader by reading the window's list view afresh on each call.
 * Nothing is cached, so an index counts only against the rows the list holds at that moment. The
 * selected item and the current item are both the view's focused row, so the two cannot disagree.
 */
#include "view/eventlistaccessible.h"

#include "settings/translations.h"
#include "view/calendarwindow.h"

namespace pellmara {

namespace {

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

EventListAccessible::EventListAccessible(CalendarWindow& window)
    : PaintedItemsAccessible(&window.ListView(), QAccessible::List, QAccessible::ListItem)
    , window_(window) {}

int EventListAccessible::ItemCount() const {
    return window_.ListView().RowCount();
}

QString EventListAccessible::ItemName(int index) const {
    const EventListView& list = window_.ListView();
    const ListRow& row = list.Item(index);
    const auto [firstLine, secondLine] = ItemTimeLines(row, list.Texts);
    QString name =
        ToQString(secondLine.empty() ? firstLine : firstLine + "–" + secondLine) + " " + ToQString(row.Summary);
    const auto& names = window_.Grid().CalendarNames;
    // A row whose calendar id has no entry in CalendarNames is named by its times and summary
    // alone.
    if (const auto calendar = names.find(row.CalendarId); calendar != names.end()) {
        name += ", " + ToQString(FormatText(window_.Localization().Texts().listRowCalendar, calendar->second));
    }
    return name;
}

QRect EventListAccessible::ItemRect(int index) const {
    return window_.ListView().RowRect(index);
}

bool EventListAccessible::IsItemSelected(int index) const {
    return index == CurrentItem();
}

int EventListAccessible::CurrentItem() const {
    return window_.ListView().FocusedRow();
}

QString EventListAccessible::text(QAccessible::Text t) const {
    const EventListView& list = window_.ListView();
    if (t == QAccessible::Name) {
        return ToQString(window_.Localization().Texts().eventListName);
    }
    // Once the list has a row, this is skipped and the base class answers for the description.
    if (t == QAccessible::Description && list.RowCount() == 0) {
        QStringList paragraphs;
        for (const std::string& text : list.EmptyTexts) {
            paragraphs << ToQString(text);
        }
        return paragraphs.join('\n');
    }
    return PaintedItemsAccessible::text(t);
}

} // namespace pellmara
