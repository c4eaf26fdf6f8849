// Placeholder: the settings files follow in a following change.
#include "config/Settings.h"
namespace oxel {
Settings::Settings(Texts& texts, EventLog& log, const DeviceIdentity& identity)
    : m_texts(texts), m_log(log), m_identity(identity) {}
std::optional<QString> Settings::Voreinstellungen(const QString&) { return std::nullopt; }
QString Settings::filePath(const QString&) const { return {}; }
}
