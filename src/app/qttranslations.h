#pragma once
// Qt's own texts (the buttons of message boxes and file dialogs, the line edits' menu) in the program's language,
// from the translations Qt installs (qtbase_<language>.qm, Debian's qt6-translations-l10n).

#include <QTranslator>
#include <memory>
#include <string>

namespace pellmara {

class QtTranslations {
public:
    explicit QtTranslations(const std::string& languageCode);
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Switches to the language of a locale code ("ru-ru"). Where Qt has no texts for it (English among them), Qt's
    // built-in English texts show.
    void Load(const std::string& languageCode);

private:
    void Remove();

    std::unique_ptr<QTranslator> translator_;
};

} // namespace pellmara
