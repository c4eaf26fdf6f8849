#pragma once
// Qt's own texts (file dialogs, standard buttons, context menus) in the
// program's language: German installs Qt's German catalogue, English needs
// none, Qt's texts are English.
#include <QString>
#include <memory>

class QTranslator;

namespace oxel::gui {

class QtTranslations {
public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // 0 German, 1 English. False when the German catalogue is not installed
    // (package qt6-translations-l10n): Qt's texts then stay English.
    bool apply(int language);
    // Where Qt's catalogues are looked for.
    static QString folder();

private:
    std::unique_ptr<QTranslator> m_translator;
    int m_language = -1;
};

} // namespace oxel::gui
