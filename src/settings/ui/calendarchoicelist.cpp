/*
 * Shows the calendars an account offers as rows to tick, with an edit box under them for the
 * current row's display name. SetCalendars fills the list and two vectors beside it, the
 * calendars' own names and the edited ones, all three indexed by row, so they must change
 * together. Typing writes into the edited names at the current row, and moving to another row
 * loads that row's name into the box. Ticked then combines the check marks with the edited names.
 */
#include "settings/ui/calendarchoicelist.h"

#include "settings/ui/uitext.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>

namespace pellmara {
namespace {

// A row without a colour gets a transparent square of the same size rather than no icon, which
// keeps its text in line with the coloured rows.
QIcon Swatch(const std::string& color) {
    QPixmap square(12, 12);
    square.fill(color.empty() ? QColor(Qt::transparent) : QColor(QString::fromStdString(color)));
    return QIcon(square);
}

} // namespace

CalendarChoiceList::CalendarChoiceList(const char* captionName, QWidget* parent)
    : QWidget(parent)
    , captionName_(captionName) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    lblCaption_ = new QLabel(this);
    lblCaption_->setObjectName(captionName_);
    lstCalendars_ = new QListWidget(this);
    lstCalendars_->setObjectName("lstCalendars");
    lblCaption_->setBuddy(lstCalendars_);
    lblCalendarName_ = new QLabel(this);
    lblCalendarName_->setObjectName("lblCalendarName");
    edCalendarDisplayName_ = new QLineEdit(this);
    edCalendarDisplayName_->setObjectName("edCalendarDisplayName");
    lblCalendarName_->setBuddy(edCalendarDisplayName_);
    layout->addWidget(lblCaption_);
    layout->addWidget(lstCalendars_, 1);
    layout->addWidget(lblCalendarName_);
    layout->addWidget(edCalendarDisplayName_);

    connect(lstCalendars_, &QListWidget::currentRowChanged, this, [this](int row) { ShowDisplayName(row); });
    // itemChanged fires for a change of a row's check mark; the owner's callback is looked up at
    // that moment, so it may be set after construction.
    connect(lstCalendars_, &QListWidget::itemChanged, this, [this] {
        if (OnTicksChanged) {
            OnTicksChanged();
        }
    });
    // textEdited fires only for the user's typing, not for setText, so loading a name into the box
    // in ShowDisplayName does not write it back.
    connect(edCalendarDisplayName_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int row = lstCalendars_->currentRow();
        if (row >= 0 && static_cast<std::size_t>(row) < displayNames_.size()) {
            displayNames_[row] = text.toStdString();
        }
    });
    // With no calendars yet the box starts empty and disabled.
    ShowDisplayName(-1);
}

void CalendarChoiceList::TranslateForm(const Translations& localization) {
    lblCaption_->setText(UiText(localization, captionName_));
    lblCalendarName_->setText(UiText(localization, "lblCalendarName"));
}

void CalendarChoiceList::SetCalendars(const std::vector<CalendarChoice>& calendars) {
    // Building rows would fire itemChanged and currentRowChanged for half-filled data. While
    // blocked, OnTicksChanged does not run either, so the caller must look at AnyTicked itself
    // afterwards.
    const QSignalBlocker blocker(lstCalendars_);
    lstCalendars_->clear();
    ownNames_.clear();
    displayNames_.clear();
    const bool swatches =
        std::any_of(calendars.begin(), calendars.end(), [](const CalendarChoice& one) { return !one.Color.empty(); });
    for (const CalendarChoice& calendar : calendars) {
        auto* item = new QListWidgetItem(QString::fromStdString(calendar.Name), lstCalendars_);
        if (swatches) {
            item->setIcon(Swatch(calendar.Color));
        }
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The item joined the list when it was constructed with it as parent, so the count is 1
        // just for the first row, and that one starts ticked.
        item->setCheckState(lstCalendars_->count() == 1 ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(QString::fromStdString(calendar.Detail));
        ownNames_.push_back(calendar.Name);
    }
    displayNames_ = ownNames_;
    lstCalendars_->setCurrentRow(displayNames_.empty() ? -1 : 0);
    // The blocked currentRowChanged did not load the name, so it is loaded here; row -1 of an
    // empty list clears the box.
    ShowDisplayName(lstCalendars_->currentRow());
}

bool CalendarChoiceList::AnyTicked() const {
    for (int row = 0; row < lstCalendars_->count(); ++row) {
        if (lstCalendars_->item(row)->checkState() == Qt::Checked) {
            return true;
        }
    }
    return false;
}

std::vector<ChosenCalendar> CalendarChoiceList::Ticked() const {
    std::vector<ChosenCalendar> ticked;
    for (int row = 0; row < lstCalendars_->count() && static_cast<std::size_t>(row) < displayNames_.size(); ++row) {
        if (lstCalendars_->item(row)->checkState() != Qt::Checked) {
            continue;
        }
        // An edited "  Work " comes out as "Work"; one of blanks only trims to nothing and takes
        // the calendar's own name.
        std::string name = QString::fromStdString(displayNames_[row]).trimmed().toStdString();
        ticked.push_back({static_cast<std::size_t>(row), name.empty() ? ownNames_[row] : std::move(name)});
    }
    return ticked;
}

void CalendarChoiceList::ShowDisplayName(int row) {
    const bool shown = row >= 0 && static_cast<std::size_t>(row) < displayNames_.size();
    edCalendarDisplayName_->setText(shown ? QString::fromStdString(displayNames_[row]) : QString());
    edCalendarDisplayName_->setEnabled(shown);
}

} // namespace pellmara
