/*
 * Builds a read-only window once and fills it from an event each time SetEvent is called. What the
 * captions depend on besides the language, the web link and the reminder minutes, is kept in
 * fields, so that Translate can rewrite the texts at any time without the event. The link label,
 * the links in the description and the Join button all open their addresses through OpenUrl.
 * Closing by button, Escape or close box ends in closeEvent, which emits Closed and leaves the
 * disposal of the window to its owner.
 */
#include "notify/eventdetailswindow.h"

#include "model/descriptiontext.h"
#include "platform/formatsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

namespace pellmara {

namespace {

constexpr int kCalendarIconSize = 16;

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

// A field that reads as text, not as a box waiting for input: no frame, the window's own background, no focus.
QLineEdit* ReadOnlyEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFrame(false);
    // A click still gives focus, so the text can be selected and copied, while Tab passes the
    // field by.
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setStyleSheet("QLineEdit { background: transparent; }");
    return edit;
}

// An editable combo box, as the time boxes of an edit form are, whose text cannot be changed.
QComboBox* TimeBox(const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setEditable(true);
    // The inner line edit exists only once the box is editable; before that lineEdit() returns
    // null.
    box->lineEdit()->setReadOnly(true);
    box->setMinimumContentsLength(12); // "10:00:00 AM" with room to spare
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Read as text: no frame, no arrow, the window's background.
    box->setFrame(false);
    box->setFocusPolicy(Qt::NoFocus);
    box->setStyleSheet("QComboBox { border: none; background: transparent; padding-right: 0px; }"
                       " QComboBox::drop-down { border: none; width: 0px; background: transparent; }"
                       " QComboBox::down-arrow { image: none; width: 0px; height: 0px; }");
    box->lineEdit()->setStyleSheet("QLineEdit { background: transparent; }");
    return box;
}

// The text is left empty for Translate to fill in. A buddy has to be created before its label, as
// the pointer is taken here.
QLabel* NamedLabel(const char* name, QWidget* buddy = nullptr) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

// An all-day event has dates only.
void SetTime(QComboBox* box, const std::optional<EventTime>& moment) {
    // Read-only stops the user, not the program. Writing an empty string also clears the time left
    // by an earlier event.
    box->setEditText(moment && !moment->AllDay ? ToQString(TimeToStr(moment->DateTime)) : QString());
}

// A date of 0 means there is none and empties the field. The minimum width is worked out anew for
// each date, with one average character to spare.
void SetDate(QLineEdit* edit, TDateTime date) {
    edit->setText(date != 0 ? ToQString(DateToStr(date)) : QString());
    // The whole date stays readable beside the longer labels of some languages.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(edit->text()) + edit->fontMetrics().averageCharWidth());
}

// The day an event ends on as people say it: an all-day event's end is the midnight after its last day.
TDateTime LastDay(const EventDetails& event) {
    if (!event.End) {
        return 0;
    }
    // A timed event keeps its end date as it is, even when it ends at midnight.
    if (!event.End->AllDay) {
        return event.End->Date;
    }
    // All-day from 10 May with an end of 13 May gives 12 May. If the end equals the start, 10 May,
    // the subtraction gives 9 May and the maximum brings it back to 10 May.
    const TDateTime last = DateOf(event.End->Date) - 1;
    return event.Start ? std::max(last, DateOf(event.Start->Date)) : last;
}

} // namespace

std::string AlarmText(const Translations& localization, int minutes, bool calendarDefault) {
    // A reminder may follow the start (an iCalendar trigger after it): it is told as such, not as negative minutes.
    const PluralTexts& plurals = localization.Texts().Plurals;
    // The count handed on is never negative for ordinary lead times: -10 becomes 10 with the
    // "after" wording, 10 stays 10 with "before", and 0 counts as "before".
    const std::string text = minutes < 0 ? localization.CountText(plurals.alarmMinutesAfter, -minutes)
                                         : localization.CountText(plurals.alarmMinutesBefore, minutes);
    return calendarDefault ? text + " " + localization.Texts().EventForm.lblAlarmDefault : text;
}

std::string EventCaption(const Translations& localization, const EventDetails& event) {
    std::string caption = localization.Translate("event");
    if (event.Start) {
        caption += " [" + DateToStr(event.Start->DateTime) + "]";
    }
    return caption + " " + event.Title;
}

EventDetailsWindow::EventDetailsWindow(const Translations& localization)
    : QWidget(nullptr, Qt::Window)
    , OpenUrl([](const std::string& url) { return QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); })
    , localization_(localization) {
    setObjectName("frmEvent");
    pgcEvent_ = new QTabWidget;
    pgcEvent_->setObjectName("pgcEvent");
    tbsEvent_ = BuildEventPage();
    tbsEventAlarm_ = BuildAlarmPage();
    // The tabs start without titles; Translate finds each page by its pointer, so the order of the
    // pages may change without touching it.
    pgcEvent_->addTab(tbsEvent_, QString());
    pgcEvent_->addTab(tbsEventAlarm_, QString());

    auto* buttons = new QDialogButtonBox;
    btnCancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    btnCancel_->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    // The action role neither accepts nor rejects, so joining a meeting leaves the window open.
    btnJoin_ = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
    btnJoin_->setObjectName("btnJoinMeeting");
    btnJoin_->hide();
    // Both OpenUrl and the link are read at the click, so an opener replaced after construction
    // and a later SetEvent take effect.
    connect(btnJoin_, &QPushButton::clicked, this, [this] { OpenUrl(meetingLink_); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgcEvent_, 1);
    layout->addWidget(BuildCalendarStrip());
    layout->addWidget(buttons);

    resize(560, 440);
    // Must come after all the building, because Translate writes to the controls without checking
    // for null.
    Translate();
}

QWidget* EventDetailsWindow::BuildEventPage() {
    auto* page = new QWidget;
    page->setObjectName("tbsEvent");

    edEventSummary_ = ReadOnlyEdit("edEventSummary");
    edEventLocation_ = ReadOnlyEdit("edEventLocation");
    edEventStart_ = ReadOnlyEdit("edEventStart");
    edEventEnd_ = ReadOnlyEdit("edEventEnd");
    cbStartTime_ = TimeBox("cbStartTime");
    cbEndTime_ = TimeBox("cbEndTime");
    lblEventSummary_ = NamedLabel("lblEventSummary", edEventSummary_);
    lblEventLocation_ = NamedLabel("lblEventLocation", edEventLocation_);
    lblEventStart_ = NamedLabel("lblEventStart", edEventStart_);
    lblEventEnd_ = NamedLabel("lblEventEnd", edEventEnd_);

    chbEventAllDay_ = new QCheckBox;
    chbEventAllDay_->setObjectName("chbEventAllDay");
    // Shown, not changed: the boxes keep their state against clicks and keys.
    chbEventAllDay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    chbEventAllDay_->setFocusPolicy(Qt::NoFocus);
    // The signal comes only when the state changes. The box starts unchecked and the time boxes
    // start enabled, so the two agree before the first event.
    connect(chbEventAllDay_, &QCheckBox::toggled, this, &EventDetailsWindow::AllDayToggled);
    chbEventBusy_ = new QCheckBox;
    chbEventBusy_->setObjectName("chbEventBusy");
    chbEventBusy_->setAttribute(Qt::WA_TransparentForMouseEvents);
    chbEventBusy_->setFocusPolicy(Qt::NoFocus);

    edEventUrl_ = NamedLabel("edEventUrl");
    auto* lblEventURL = NamedLabel("lblEventURL", edEventUrl_);
    lblEventURL->setText("URL:");
    edEventUrl_->setTextFormat(Qt::RichText);
    edEventUrl_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The address itself never enters the label's markup; the click is answered from url_.
    connect(edEventUrl_, &QLabel::linkActivated, this, &EventDetailsWindow::OpenLink);

    // Shows the description's safe rich text (see DescriptionText); its links go to the browser, never into it.
    memEventDescription_ = new QTextBrowser;
    memEventDescription_->setObjectName("memEventDescription");
    // Links then only raise anchorClicked; otherwise the text browser would try to load the target
    // as its own document.
    memEventDescription_->setOpenLinks(false);
    connect(memEventDescription_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { OpenUrl(url.toString(QUrl::FullyEncoded).toStdString()); });
    memEventDescription_->setFrameShape(QFrame::NoFrame);
    memEventDescription_->viewport()->setAutoFillBackground(false);
    // A bar that is always there keeps the text width the same for short and long descriptions.
    memEventDescription_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Four columns: label, date, time and check box. Title, location and link span the last three,
    // and the description spans all four and takes the spare height.
    auto* grid = new QGridLayout(page);
    grid->addWidget(lblEventSummary_, 0, 0);
    grid->addWidget(edEventSummary_, 0, 1, 1, 3);
    grid->addWidget(lblEventLocation_, 1, 0);
    grid->addWidget(edEventLocation_, 1, 1, 1, 3);
    grid->addWidget(lblEventStart_, 2, 0);
    grid->addWidget(edEventStart_, 2, 1);
    grid->addWidget(cbStartTime_, 2, 2);
    grid->addWidget(chbEventAllDay_, 2, 3);
    grid->addWidget(lblEventEnd_, 3, 0);
    grid->addWidget(edEventEnd_, 3, 1);
    grid->addWidget(cbEndTime_, 3, 2);
    grid->addWidget(chbEventBusy_, 3, 3);
    grid->addWidget(lblEventURL, 4, 0);
    grid->addWidget(edEventUrl_, 4, 1, 1, 3);
    grid->addWidget(memEventDescription_, 5, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* EventDetailsWindow::BuildAlarmPage() {
    auto* page = new QWidget;
    page->setObjectName("tbsEventAlarm");
    auto* layout = new QVBoxLayout(page);
    // All panels are made up front and hidden; ShowReminders only switches their visibility.
    // Object names count from 1 and the arrays from 0, so index 0 holds pnlAlarm1.
    for (int k = 0; k < kAlarmPanelCount; ++k) {
        const std::string number = std::to_string(k + 1);
        auto* panel = new QFrame;
        panel->setObjectName(ToQString("pnlAlarm" + number));
        panel->setFrameShape(QFrame::StyledPanel);
        auto* label = new QLabel;
        label->setObjectName(ToQString("lblAlarm" + number));
        auto* panelLayout = new QHBoxLayout(panel);
        panelLayout->addWidget(label);
        panel->hide();
        layout->addWidget(panel);
        pnlAlarm_[static_cast<std::size_t>(k)] = panel;
        lblAlarm_[static_cast<std::size_t>(k)] = label;
    }
    lblNoAlarm_ = new QLabel;
    lblNoAlarm_->setObjectName("lblNoAlarm");
    layout->addWidget(lblNoAlarm_);
    layout->addStretch(1);
    return page;
}

QWidget* EventDetailsWindow::BuildCalendarStrip() {
    auto* strip = new QWidget;
    strip->setObjectName("pnlCalendar");
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    const QIcon icon = QIcon::fromTheme("x-office-calendar");
    // An icon theme without this icon leaves just the calendar's name, with no empty gap before
    // it.
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel;
        iconLabel->setPixmap(icon.pixmap(kCalendarIconSize, kCalendarIconSize));
        layout->addWidget(iconLabel);
    }
    lblCalendarID_ = NamedLabel("lblCalendarID");
    layout->addWidget(lblCalendarID_, 1);
    return strip;
}

// Every control is written on each call, also with empty values, so nothing of a previous event
// stays visible. SetLink and ShowReminders store their part first and then call Translate
// themselves.
void EventDetailsWindow::SetEvent(const std::string& calendarName, const EventDetails& event) {
    calendarName_ = calendarName;
    edEventSummary_->setText(ToQString(event.Title));
    edEventLocation_->setText(ToQString(event.Location));
    SetDate(edEventStart_, event.Start ? event.Start->Date : 0);
    SetTime(cbStartTime_, event.Start);
    SetDate(edEventEnd_, LastDay(event));
    SetTime(cbEndTime_, event.End);
    // An event without a start counts as not all-day. A change of state runs AllDayToggled, which
    // enables or disables the time boxes.
    chbEventAllDay_->setChecked(event.Start && event.Start->AllDay);
    SetLink(event.Link);
    meetingLink_ = event.MeetingLink;
    btnJoin_->setVisible(!meetingLink_.empty());
    btnJoin_->setToolTip(ToQString(meetingLink_));
    memEventDescription_->setHtml(ToQString(DescriptionText(event.Description).Html()));
    lblCalendarID_->setText(ToQString(calendarName));
    chbEventBusy_->setChecked(event.Busy);
    ShowReminders(event);
    setWindowTitle(ToQString(EventCaption(localization_, event)));
}

void EventDetailsWindow::ShowReminders(const EventDetails& event) {
    // No list at all means the event keeps the calendar's reminders; a list that is present but
    // empty means it has none, and the "no alarm" label appears.
    alarmsOfCalendar_ = !event.Reminders;
    const std::vector<int>& shown = alarmsOfCalendar_ ? event.CalendarReminders : *event.Reminders;
    // The cut keeps alarmMinutes_ no longer than the panel arrays, which Translate relies on when
    // it indexes lblAlarm_. Of seven reminders the first five are taken; with two, panels 0 and 1
    // show and 2 to 4 are hidden.
    alarmMinutes_.assign(shown.begin(),
                         shown.begin() + static_cast<std::ptrdiff_t>(std::min(shown.size(), pnlAlarm_.size())));
    for (std::size_t k = 0; k < pnlAlarm_.size(); ++k) {
        pnlAlarm_[k]->setVisible(k < alarmMinutes_.size());
    }
    lblNoAlarm_->setVisible(alarmMinutes_.empty());
    Translate();
}

void EventDetailsWindow::SetLink(const std::string& htmlLink) {
    // Only web addresses go to the browser: the link comes from the provider's data.
    const QUrl url(ToQString(htmlLink), QUrl::StrictMode);
    // The scheme comparison can be in lower case because QUrl stores schemes that way. A mailto or
    // file address fails on its scheme, and a web address without a host fails on the last test.
    const bool web = url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty();
    // An empty url_ is the one sign for "no link": OpenLink and Translate both test it, so a
    // rejected address must not be kept here.
    url_ = web ? url : QUrl();
    edEventUrl_->setEnabled(web);
    edEventUrl_->setToolTip(web ? url_.toDisplayString() : QString());
    Translate();
}

// The signal's own argument is dropped, as it is only the "#event" placeholder that Translate puts
// in the label.
void EventDetailsWindow::OpenLink() {
    if (!url_.isEmpty()) {
        OpenUrl(url_.toString(QUrl::FullyEncoded).toStdString());
    }
}

void EventDetailsWindow::AllDayToggled(bool allDay) {
    cbStartTime_->setEnabled(!allDay);
    cbEndTime_->setEnabled(!allDay);
}

// Runs on construction, on each showing and after the link or the reminders change, so it may
// depend only on fields and the localization, never on a current event.
void EventDetailsWindow::Translate() {
    const EventDetailsTexts& texts = localization_.Texts().EventForm;
    lblEventSummary_->setText(ToQString(texts.lblEventSummary));
    lblEventLocation_->setText(ToQString(texts.lblEventLocation));
    lblEventStart_->setText(ToQString(texts.lblEventStart));
    lblEventEnd_->setText(ToQString(texts.lblEventEnd));
    // The time boxes share their date's label (a combo box reads its value as its name); the description has none
    // on screen.
    cbStartTime_->setAccessibleDescription(ToQString(texts.lblEventStart));
    cbEndTime_->setAccessibleDescription(ToQString(texts.lblEventEnd));
    memEventDescription_->setAccessibleName(ToQString(texts.memEventDescription));
    chbEventAllDay_->setText(ToQString(texts.chbEventAllDay));
    chbEventBusy_->setText(ToQString(texts.chbEventBusy));
    btnCancel_->setText(ToQString(texts.btnClose));
    btnJoin_->setText(ToQString(localization_.Texts().btnJoinMeeting));
    pgcEvent_->setTabText(pgcEvent_->indexOf(tbsEvent_), ToQString(texts.tbsEvent));
    pgcEvent_->setTabText(pgcEvent_->indexOf(tbsEventAlarm_), ToQString(texts.tbsEventAlarm));
    // Only panels in use get a text; the others are hidden and may keep an old one.
    for (std::size_t k = 0; k < alarmMinutes_.size(); ++k) {
        lblAlarm_[k]->setText(ToQString(AlarmText(localization_, alarmMinutes_[k], alarmsOfCalendar_)));
    }
    lblNoAlarm_->setText(ToQString(texts.lblNoAlarm));
    // The label reads its text as rich text, so an ampersand or angle bracket in a translation has
    // to be escaped in both the linked and the plain form.
    const QString caption = ToQString(texts.edEventUrl).toHtmlEscaped();
    // Without a web address the caption stays as plain text, so there is nothing to click.
    edEventUrl_->setText(url_.isEmpty() ? caption : "<a href=\"#event\">" + caption + "</a>");
}

void EventDetailsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Translate();
    // Nothing here takes input; the keyboard lands on the one thing to do.
    btnCancel_->setFocus();
}

// Receives the keys that the focused control did not use itself.
void EventDetailsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages wherever the focus is, as the page tabs do with the focus on them.
    const bool next = event->matches(QKeySequence::NextChild);
    if (next || event->matches(QKeySequence::PreviousChild)) {
        const int count = pgcEvent_->count();
        // Going back adds count - 1 instead of subtracting 1, because the remainder of a negative
        // number is negative in C++. With two pages, back from 0 is (0 + 1) % 2 = 1, and forward
        // from 1 is (1 + 1) % 2 = 0.
        pgcEvent_->setCurrentIndex((pgcEvent_->currentIndex() + (next ? 1 : count - 1)) % count);
        return;
    }
    QWidget::keyPressEvent(event);
}

void EventDetailsWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The window is still inside its own close handling here, so a receiver must not delete it
    // directly; EventDetailsWindows uses a queued connection for that.
    emit Closed();
}

} // namespace pellmara
