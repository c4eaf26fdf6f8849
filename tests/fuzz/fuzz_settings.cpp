// Settings readers under arbitrary files: the first byte chooses the
// operation (limits, keystrokes, language, project labels, project data) and
// the locale; the rest becomes the file that operation reads. A fault must be
// reported as text, never escape or crash.
#include "app/AppInfo.h"
#include "app/EventLog.h"
#include "app/Texts.h"
#include "config/Settings.h"
#include "model/DeviceIdentity.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace oxel;

namespace {

// Aborts on a failed check so that libFuzzer reports the input as a crash.
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// Holds everything Settings is built on and keeps all of its files inside one temporary folder.
// The members are declared in the order they must be built, because settings takes references to
// texts, log and identity.
struct Rig {
    QTemporaryDir dir;
    Texts texts;
    EventLog log; // no path: nothing is logged
    DeviceIdentity identity;
    Settings settings{texts, log, identity};
    Rig()
    {
        // Both XDG homes are moved into the temporary folder before AppDataPath is created, so the
        // files this target writes stay out of the user's real folders.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
        QDir().mkpath(AppDataPath());
        identity.deviceSerialNumber = QStringLiteral("4711");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Built once per fuzzing process. Each input rewrites only the one file it selects, so files
    // and limits left by earlier inputs carry over.
    static Rig rig;
    static const QLocale locales[] = {QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::English, QLocale::UnitedStates)};
    // With select & 7 the value is 0 to 7, and % 5 folds 5, 6 and 7 back onto LL, TL and SL. For
    // example 0x1D gives 5 % 5 = 0, which is "LL"; bit 3 chooses the locale and bit 4 the
    // language.
    static const char* const codes[] = {"LL", "TL", "SL", "PI", "PL"};
    const uint8_t select = data[0];
    QLocale::setDefault(locales[(select >> 3) & 1]);
    rig.texts.setLanguage((select >> 4) & 1);
    const QString code = QString::fromLatin1(codes[(select & 7) % 5]);

    QFile f(rig.settings.filePath(code));
    // Truncate is needed so that a short input does not leave the tail of a longer earlier file
    // behind it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    f.close();

    const auto error = rig.settings.Voreinstellungen(code);
    // An error, when one is returned, must carry text.
    Check(!error || !error->isEmpty());
    const Limits& l = rig.settings.limits;
    Check(std::isfinite(l.MinLimit) && std::isfinite(l.MaxLimit) && std::isfinite(l.TargetValue));
    Check(rig.texts.language() == 0 || rig.texts.language() == 1);
    // Only labels 1 to 6 are checked.
    for (int i = 1; i <= 6; ++i)
        Check(rig.settings.project.ProjectLabels[size_t(i)].size() <= 60);
    // At most the first 64 input bytes go to parseNumber and parseFlag.
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 1), qsizetype(std::min<size_t>(size - 1, 64)));
    if (const auto v = Settings::parseNumber(text))
        Check(std::isfinite(*v));
    Settings::parseFlag(text);
    return 0;
}
