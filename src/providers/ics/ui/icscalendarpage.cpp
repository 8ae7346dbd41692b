/*
 * Takes a calendar file or address from the user, has it checked and turns it into a new calendar
 * entry. StartCheck notes the source in checking_ and starts the check; CheckDone clears that and,
 * after a good check, keeps the source, name and colour for NewEntries. CanFinish compares the
 * checked source with the box, so an edited source needs a check of its own. Each change of this
 * state ends in UpdateControls, which sets the controls and tells the listener. The functions at
 * the end supply the program's services and register the page.
 */
#include "providers/ics/ui/icscalendarpage.h"

#include "platform/log.h"
#include "platform/text.h"
#include "providers/ics/icsprovider.h"
#include "settings/translations.h"
#include "settings/ui/uitext.h"

#include <QColor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

namespace pellmara {

// The translations are held by reference and must outlive the page. BuildControls comes first
// because the two calls after it use the widgets it makes.
IcsCalendarPage::IcsCalendarPage(const Translations& localization, IcsPageServices services, QWidget* parent)
    : CalendarPage(parent)
    , localization_(localization)
    , services_(std::move(services)) {
    setObjectName("IcsCalendarPage");
    BuildControls();
    TranslateForm();
    UpdateControls();
}

IcsCalendarPage::~IcsCalendarPage() = default;

// The object names are also the translation keys TranslateForm looks up, so renaming a label or
// button here changes which text it gets. The widgets belong to the page, which deletes them.
void IcsCalendarPage::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    lblICalSource_ = new QLabel(this);
    lblICalSource_->setObjectName("lblICalSource");
    edSource_ = new QLineEdit(this);
    edSource_->setObjectName("edSource");
    lblICalSource_->setBuddy(edSource_);
    btnChooseFile_ = new QPushButton(this);
    btnChooseFile_->setObjectName("btnChooseFile");
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(edSource_, 1);
    sourceRow->addWidget(btnChooseFile_);
    layout->addWidget(lblICalSource_);
    layout->addLayout(sourceRow);

    btnCheck_ = new QPushButton(this);
    btnCheck_->setObjectName("btnCheck");
    btnCheck_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    lblCheckResult_ = new QLabel(this);
    lblCheckResult_->setObjectName("lblCheckResult");
    lblCheckResult_->setWordWrap(true);
    lblCheckResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(btnCheck_, 0, Qt::AlignLeft);
    layout->addWidget(lblCheckResult_);

    lblCalendarName_ = new QLabel(this);
    lblCalendarName_->setObjectName("lblCalendarName");
    edCalendarDisplayName_ = new QLineEdit(this);
    edCalendarDisplayName_->setObjectName("edCalendarDisplayName");
    lblCalendarName_->setBuddy(edCalendarDisplayName_);
    layout->addSpacing(6);
    layout->addWidget(lblCalendarName_);
    layout->addWidget(edCalendarDisplayName_);
    layout->addStretch(1);

    connect(btnChooseFile_, &QPushButton::clicked, this, [this] { ChooseFile(); });
    connect(btnCheck_, &QPushButton::clicked, this, [this] { StartCheck(); });
    // Enter in the box presses the wizard's default button: Check until the address is checked, then Ready.
    connect(edSource_, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
}

// Can be called again after a change of language. The check's result is not among the parts, so a
// message already shown keeps its wording.
void IcsCalendarPage::TranslateForm() {
    for (QWidget* part : std::initializer_list<QWidget*>{lblICalSource_, btnChooseFile_, btnCheck_, lblCalendarName_}) {
        const QString text = UiText(localization_, part->objectName().toUtf8().constData());
        if (auto* label = qobject_cast<QLabel*>(part)) {
            label->setText(text);
        } else if (auto* button = qobject_cast<QPushButton*>(part)) {
            button->setText(text);
        }
    }
}

// Trimmed here, so blanks around the source neither reach the check nor undo it: " a.ics " and
// "a.ics" are the same source.
std::string IcsCalendarPage::Source() const {
    return edSource_->text().trimmed().toStdString();
}

bool IcsCalendarPage::CanFinish() const {
    // After a good check of "a.ics", changing the box to "b.ics" makes this false, and changing it
    // back makes it true without another check.
    return !checking_ && checkedSource_ && *checkedSource_ == Source();
}

QPushButton* IcsCalendarPage::StepButton() const {
    // No button is offered while a check runs, since pressing it would do nothing, nor once the
    // page can finish.
    return checking_ || CanFinish() ? nullptr : btnCheck_;
}

// Each call makes a new id, so two calls give two different calendars, even for the same source.
std::vector<CalendarEntry> IcsCalendarPage::NewEntries() const {
    CalendarEntry entry;
    entry.type = CalendarType::ICalendar;
    entry.calendarid = NewICalendarId();
    entry.source = Source();
    entry.updateinterval = 15;
    entry.calendarname = edCalendarDisplayName_->text().trimmed().toStdString();
    if (entry.calendarname.empty()) {
        // With the box empty, the name found by the check comes first. Failing that,
        // "/home/me/work.ics" gives "work", while a subscription's name stays empty.
        entry.calendarname = !calendarName_.empty()               ? calendarName_
                             : IsSubscriptionSource(entry.source) ? std::string()
                                                                  : std::filesystem::path(entry.source).stem().string();
    }
    entry.color = calendarColor_;
    return {entry};
}

// The error flag makes no difference: both kinds of message replace the check's result in the same
// label.
void IcsCalendarPage::ShowMessage(const std::string& text, bool /*error*/) {
    lblCheckResult_->setText(QString::fromStdString(text));
}

void IcsCalendarPage::ChooseFile() {
    if (!services_.ChooseFile) {
        return;
    }
    const std::string file = services_.ChooseFile(*this, localization_);
    // An empty answer means the dialog was cancelled, and the box keeps what it had. A picked file
    // is checked at once, without a press of the button.
    if (!file.empty()) {
        edSource_->setText(QString::fromStdString(file));
        StartCheck();
    }
}

// One check runs at a time: a call during a check, or with an empty box, is ignored.
void IcsCalendarPage::StartCheck() {
    const std::string source = Source();
    if (source.empty() || checking_ || !services_.StartCheck) {
        return;
    }
    if (IsUnsupportedAddress(source)) {
        checkedSource_.reset();
        lblCheckResult_->setText(UiText(localization_, "icalAddressUnsupported"));
        UpdateControls();
        return;
    }
    // Set before the check starts, so the answer finds it set and clears it, however soon it
    // comes.
    checking_ = source;
    lblCheckResult_->setText(UiText(localization_, "icalChecking"));
    UpdateControls();
    services_.StartCheck(source, lifetime_.Token(),
                         [this, source](const IcsCheck& check) { CheckDone(source, check); });
}

// Gets the source that was read from the callback rather than from the box, so checkedSource_
// names exactly what the check saw.
void IcsCalendarPage::CheckDone(const std::string& source, const IcsCheck& check) {
    checking_.reset();
    lblCheckResult_->setText(QString::fromStdString(IcsCheckText(localization_, check)));
    if (!check.Ok()) {
        GetLog().Warning("the calendar " + check.Object + " cannot be added: " + check.Error);
        checkedSource_.reset();
        UpdateControls();
        return;
    }
    checkedSource_ = source;
    calendarName_ = check.CalendarName;
    // COLOR may be a CSS colour name, which Qt knows.
    const QColor color(QString::fromStdString(check.Color));
    // QColor::name() writes "red" as "#ff0000". An empty or unknown colour makes an invalid
    // QColor, and the entry then gets no colour.
    calendarColor_ = color.isValid() ? RgbColor(color.name().toStdString()) : std::string();
    // The calendar's own name is offered, but a name the user typed stays.
    if (edCalendarDisplayName_->text().trimmed().isEmpty()) {
        // A file without a name of its own offers its stem, "work" for "work.ics"; a subscription
        // without one leaves the box empty.
        edCalendarDisplayName_->setText(
            QString::fromStdString(!check.CalendarName.empty() || IsSubscriptionSource(source)
                                       ? check.CalendarName
                                       : std::filesystem::path(source).stem().string()));
    }
    UpdateControls();
}

// The box is locked during a check so that the answer still fits the text in it. OnChanged comes
// last, when CanFinish and StepButton already give their new answers.
void IcsCalendarPage::UpdateControls() {
    btnCheck_->setEnabled(!checking_ && !edSource_->text().trimmed().isEmpty());
    btnChooseFile_->setEnabled(!checking_);
    edSource_->setReadOnly(checking_.has_value());
    if (OnChanged) {
        OnChanged();
    }
}

IcsPageServices ProgramIcsPageServices(MainLoop& loop, WorkerThreads& threads) {
    IcsPageServices services;
    services.ChooseFile = [](QWidget& parent, const Translations& localization) {
        // A cancelled dialog returns a null QString, which becomes the empty text that ChooseFile
        // takes as no choice.
        return QFileDialog::getOpenFileName(&parent,
                                            QString::fromStdString(localization.Translate("icalFileDialogCaption")), {},
                                            QString::fromStdString(localization.Translate("icalFileFilter")))
            .toStdString();
    };
    services.StartCheck = IcsCheckOn(loop, threads);
    return services;
}

void RegisterIcsPage(CalendarPages& pages, IcsPageServices services) {
    pages.Add({"localCalendar",
               CalendarType::ICalendar,
               [services](const Translations& localization, QWidget* parent) {
                   return std::make_unique<IcsCalendarPage>(localization, services, parent);
               },
               {}});
}

void RegisterIcsCalendars(ProviderRegistry& providers, CalendarPages& pages, MainLoop& loop, WorkerThreads& threads) {
    RegisterIcsProvider(providers, loop, threads);
    RegisterIcsPage(pages, ProgramIcsPageServices(loop, threads));
}

} // namespace pellmara
