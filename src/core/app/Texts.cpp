// Placeholder: the text tables are filled in a following change.
#include "app/Texts.h"
namespace oxel {
Texts::Texts() = default;
void Texts::setLanguage(int language) { m_language = language > 1 ? 1 : (language < 0 ? 0 : language); }
QString Texts::text(Table, int, int) const { return {}; }
QString Texts::text(Table t, int e) const { return text(t, e, m_language); }
void Texts::fillMessageTables(EventLog*) {}
}
