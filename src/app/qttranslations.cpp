/*
 * Keeps at most one Qt translator installed in the application, matching the language part of a
 * locale code. Load first takes the old translator out, so a code without Qt texts leaves none
 * behind.
 */
#include "app/qttranslations.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace pellmara {

QtTranslations::QtTranslations(const std::string& languageCode) {
    Load(languageCode);
}

QtTranslations::~QtTranslations() {
    Remove();
}

void QtTranslations::Remove() {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
}

void QtTranslations::Load(const std::string& languageCode) {
    Remove();
    // "ru-ru" gives "ru"; a code without a hyphen is kept whole, since substr then runs to the
    // end.
    const std::string language = languageCode.substr(0, languageCode.find('-'));
    if (language == "en") {
        return; // Qt's texts are English already
    }
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QString::fromStdString(language)), "qtbase", "_", folder)) {
        GetLog().Warning("Qt has no texts of its own for \"" + languageCode + "\" in " + folder.toStdString() +
                         " (qt6-translations-l10n); its buttons and menus stay in English");
        return;
    }
    // Installing does not pass ownership, so translator_ must keep the object alive while Qt uses
    // it.
    QCoreApplication::installTranslator(translator.get());
    translator_ = std::move(translator);
}

} // namespace pellmara
