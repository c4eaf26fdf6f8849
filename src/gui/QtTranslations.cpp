/*
 * Keeps at most one Qt translator installed, matching the program's language; the destructor
 * removes it from the application before the unique_ptr frees it.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace oxel::gui {

QtTranslations::QtTranslations() = default;

QtTranslations::~QtTranslations()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

QString QtTranslations::folder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool QtTranslations::apply(int language)
{
    // Any value but 1 means German; m_language starts at -1, so the first call always acts.
    const int wanted = language == 1 ? 1 : 0;
    if (wanted == m_language)
        return wanted == 1 || m_translator;
    m_language = wanted;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    if (wanted == 1)
        return true;
    // "qt_de" gathers the German catalogues of the Qt modules (qtbase and the rest).
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qt_de"), folder()))
        return false;
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    return true;
}

} // namespace oxel::gui
