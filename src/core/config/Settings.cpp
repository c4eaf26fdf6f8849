/*
 * Loads and saves the settings files named by short codes: limits, key forwarding, language,
 * project labels and project data. Voreinstellungen maps a code to a path through filePath, then
 * runs that code's branch inside a try block. The Operation helper throws every read, parse or
 * write error as a Fault; Voreinstellungen catches it, prefixes errorMessage's text for the code,
 * logs it and returns it. A successful call returns nullopt. The files hold semicolon-separated
 * lines, read by field, number and flag, which accept number formats of the system locale or the C
 * locale and German or English flag words. A successful language load calls Texts::setLanguage and
 * then onLanguageLoaded.
 */
#include "config/Settings.h"

#include "app/AppInfo.h"
#include "app/DateText.h"
#include "app/EventLog.h"
#include "app/LocalFile.h"
#include "app/TextCodec.h"
#include "app/Texts.h"
#include "model/DeviceIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace oxel {

namespace {

// Project slots are 1..6. Labels are cut to 60 characters, project fields to 30.
constexpr int kProjectFields = 6;
constexpr int kLabelLength = 60;
constexpr int kFieldLength = 30;

// Ends an operation at once; caught in Voreinstellungen and never let out.
struct Fault {
    // Already in the operation's language: fail picks German or English before throwing.
    QString description;
};

// Carries the file and parsing steps of one Voreinstellungen call. The language is fixed at
// construction, and only language 1 selects English texts.
class Operation {
public:
    explicit Operation(int language) : m_english(language == 1) {}

    QString say(const QString& german, const QString& english) const { return m_english ? english : german; }

    [[noreturn]] void fail(const QString& german, const QString& english) const { throw Fault{say(german, english)}; }

    // Text between the (index-1)th and the index-th ";" of a line.
    QString field(const QString& line, int lineNo, int index, const QString& name) const
    {
        // For "1.5;2.5;3;" with index 2, start moves past the first ";" to 4, end is 7, and the
        // result is "2.5". A field counts as present only if a ";" follows it.
        qsizetype start = 0;
        for (int i = 1; i < index; ++i) {
            const qsizetype p = line.indexOf(QLatin1Char(';'), start);
            if (p < 0)
                missing(lineNo, index, name);
            start = p + 1;
        }
        const qsizetype end = line.indexOf(QLatin1Char(';'), start);
        if (end < 0)
            missing(lineNo, index, name);
        return line.mid(start, end - start);
    }

    double number(const QString& text, int lineNo, int index, const QString& name) const
    {
        // Empty, unreadable or non-finite text fails, naming the line, the field and at most 40
        // characters of the text.
        const auto value = Settings::parseNumber(text);
        if (!value)
            fail(QStringLiteral("Zeile %1: Feld %2 (%3) \"%4\" ist keine Zahl").arg(lineNo).arg(index).arg(name, shown(text)),
                 QStringLiteral("line %1: field %2 (%3) \"%4\" is not a number").arg(lineNo).arg(index).arg(name, shown(text)));
        return *value;
    }

    bool flag(const QString& text, int lineNo, int index, const QString& name) const
    {
        const auto value = Settings::parseFlag(text);
        if (!value)
            fail(QStringLiteral("Zeile %1: Feld %2 (%3) \"%4\" ist kein Schalter (0 oder 1)")
                     .arg(lineNo).arg(index).arg(name, shown(text)),
                 QStringLiteral("line %1: field %2 (%3) \"%4\" is not a flag (0 or 1)")
                     .arg(lineNo).arg(index).arg(name, shown(text)));
        return *value;
    }

    void ensureFolder() const
    {
        const QString folder = AppDataPath();
        // mkpath also succeeds when the folder already exists, so this passes on every call after
        // the first.
        if (!QDir().mkpath(folder))
            fail(QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(folder),
                 QStringLiteral("cannot create folder %1").arg(folder));
    }

    // Lines of a settings file; a missing file is created first with `initial`.
    QStringList readLines(const QString& path, const QString& initial) const
    {
        // A missing file is written with `initial` first, so the read below always finds one;
        // Language.ini starts as "0", that is German.
        if (!QFileInfo::exists(path)) {
            ensureFolder();
            QString error;
            if (!WriteTextFileAtomic(path, initial, &error))
                fail(QStringLiteral("%1 kann nicht angelegt werden: %2").arg(path, error),
                     QStringLiteral("cannot create %1: %2").arg(path, error));
        }
        QString text, error;
        if (!ReadTextFile(path, &text, &error, FileLimits::SettingsBytes, m_english ? 1 : 0))
            fail(QStringLiteral("%1 kann nicht gelesen werden: %2").arg(path, error),
                 QStringLiteral("cannot read %1: %2").arg(path, error));
        return SplitLines(text);
    }

    void writeLines(const QString& path, const QStringList& lines) const
    {
        ensureFolder();
        QString text;
        // Every line, the last one included, ends in CRLF.
        for (const QString& line : lines)
            text += line + QStringLiteral("\r\n");
        QString error;
        if (!WriteTextFileAtomic(path, text, &error))
            fail(QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(path, error),
                 QStringLiteral("cannot write %1: %2").arg(path, error));
    }

    // A text that would break the line layout when written into one field.
    void checkFieldText(const QString& text, int index, const QString& name, bool semicolonAllowed) const
    {
        const bool lineBreak = text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
        // Line breaks are always refused. A ";" is allowed only in the last field, which readers
        // take whole up to the end of the line.
        if (lineBreak || (!semicolonAllowed && text.contains(QLatin1Char(';'))))
            fail(QStringLiteral("Feld %1 (%2) \"%3\" darf weder \";\" noch Zeilenumbrüche enthalten")
                     .arg(index).arg(name, shown(text)),
                 QStringLiteral("field %1 (%2) \"%3\" must not contain \";\" or line breaks")
                     .arg(index).arg(name, shown(text)));
    }

private:
    [[noreturn]] void missing(int lineNo, int index, const QString& name) const
    {
        fail(QStringLiteral("Zeile %1: Feld %2 (%3) fehlt, kein \";\" danach").arg(lineNo).arg(index).arg(name),
             QStringLiteral("line %1: field %2 (%3) is missing, no \";\" after it").arg(lineNo).arg(index).arg(name));
    }

    // Long texts are cut to 40 characters plus "..." so messages stay short.
    static QString shown(const QString& text) { return text.size() > 40 ? text.left(40) + QStringLiteral("...") : text; }

    bool m_english;
};

QString stemOf(const QString& code)
{
    // The read and write codes of one file share a stem. Any other code gives an empty stem, which
    // filePath turns into an empty path.
    if (code == QLatin1String("LL") || code == QLatin1String("LS"))
        return QStringLiteral("Limit");
    if (code == QLatin1String("TL") || code == QLatin1String("TS"))
        return QStringLiteral("Tastatur");
    if (code == QLatin1String("PL") || code == QLatin1String("PS"))
        return QStringLiteral("Projektdaten");
    return {};
}

QString oneLine(const QString& text)
{
    QString t = text;
    // CRLF goes first so that it becomes one blank, not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

} // namespace

Settings::Settings(Texts& texts, EventLog& log, const DeviceIdentity& identity)
    : m_texts(texts), m_log(log), m_identity(identity)
{
}

QString Settings::numberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Uses the current locale without group separators, so parseNumber reads the text back
    // unchanged on the same machine.
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> Settings::parseNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The locale's parser first; it refuses a misplaced group separator, so
    // "12.5" on a German machine is not taken for 125 but read below as 12.5.
    bool ok = false;
    double value = QLocale().toDouble(t, &ok);
    if (!ok) {
        // Fallback for text the locale refuses: commas become points and the C locale reads the
        // result. On an English machine, "12,5" is refused above and read here as 12.5.
        QLocale c = QLocale::c();
        c.setNumberOptions(c.numberOptions() | QLocale::RejectGroupSeparator);
        QString swapped = t;
        swapped.replace(QLatin1Char(','), QLatin1Char('.'));
        value = c.toDouble(swapped, &ok);
    }
    // NaN and infinity are refused as well as unreadable text.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> Settings::parseFlag(const QString& text)
{
    const QString t = text.trimmed();
    // Any number is a flag: "0.0" is false, "2" is true. Other text must be true/wahr or
    // false/falsch, in any case.
    if (const auto value = parseNumber(t))
        return *value != 0.0;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("wahr"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("falsch"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QString Settings::errorMessage(const QString& code, int language)
{
    struct Row {
        const char* code;
        const char16_t* german;
        const char16_t* english;
    };
    // Blanks as the users have always seen them.
    static const Row rows[] = {
        {"LL", u"Probleme beim Lesen Datei Limit.ini: ", u"problems reading file  Limit.ini: "},
        {"LS", u"Probleme beim Schreiben Datei Limit.ini: ", u"problems writing file  Limit.ini: "},
        {"SL", u"Probleme beim Lesen Datei & Language.ini: ", u"problems reading file Language.ini:"},
        {"SS", u"Probleme beim Schreiben Datei Language.ini: ", u"problems writing file Language.ini: "},
        {"PI", u"Probleme beim Lesen Datei Projekt.ini: ", u"problems reading file  Datei Projekt.ini: "},
        {"PL", u"Probleme beim Lesen Datei Projektdaten.ini: ", u"problems reading file  Projektdaten.ini: "},
        {"PS", u"Probleme beim Schreiben Datei Projektdaten.ini: ", u"problems writing file  Datei Projektdaten.ini: "},
        {"TL", u"Probleme beim Lesen Datei Tastatur.ini: ", u"problems reading file  Datei Tastatur.ini: "},
        {"TS", u"Probleme beim Schreiben Datei Tastatur.ini: ", u"problems writing file  Datei Tastatur.ini: "},
    };
    for (const Row& r : rows) {
        if (code == QLatin1String(r.code))
            return QString::fromUtf16(language == 1 ? r.english : r.german);
    }
    // An unknown code gives an empty prefix, so the caller's message is only the fault text.
    return {};
}

QString Settings::filePath(const QString& code) const
{
    const QString folder = AppDataPath() + QLatin1Char('/');
    // Language.ini and Projekt.ini are shared by all instruments. The limit, keyboard and
    // project-data files carry the instrument's serial number in their names.
    if (code == QLatin1String("SL") || code == QLatin1String("SS"))
        return folder + QStringLiteral("Language.ini");
    if (code == QLatin1String("PI"))
        return folder + QStringLiteral("Projekt.ini");
    const QString stem = stemOf(code);
    if (stem.isEmpty())
        return {};
    // The serial number comes from the instrument: never let it steer the path.
    return folder + stem + QLatin1Char('_') + SafeFileName(m_identity.deviceSerialNumber) + QStringLiteral(".ini");
}

std::optional<QString> Settings::Voreinstellungen(const QString& code)
{
    m_log.WriteLog(QStringLiteral("Voreinstellungen: ") + code);
    const QString path = filePath(code);
    // Only the log line above is written for such a code.
    if (path.isEmpty())
        return std::nullopt; // no other code has an effect

    // The message language is fixed here: an SL load that switches language still reports errors
    // in the language that was current when the call started.
    const Operation op(m_texts.language());
    bool languageLoaded = false;
    try {
        if (code == QLatin1String("LL")) {
            // A missing file is created empty. Every non-empty line overwrites the limits, so the
            // last one wins, and an empty file leaves them unchanged. A failure partway through a
            // line keeps the fields already stored.
            const QStringList lines = op.readLines(path, QString());
            for (int i = 0; i < lines.size(); ++i) {
                const QString line = lines[i].trimmed();
                if (line.isEmpty())
                    continue;
                const int no = i + 1;
                limits.MinLimit = op.number(op.field(line, no, 1, QStringLiteral("MinLimit")), no, 1,
                                            QStringLiteral("MinLimit"));
                limits.MinLimitText = numberText(limits.MinLimit);
                limits.MaxLimit = op.number(op.field(line, no, 2, QStringLiteral("MaxLimit")), no, 2,
                                            QStringLiteral("MaxLimit"));
                limits.MaxLimitText = numberText(limits.MaxLimit);
                limits.TargetValue = op.number(op.field(line, no, 3, QStringLiteral("TargetValue")), no, 3,
                                               QStringLiteral("TargetValue"));
                limits.TargetText = numberText(limits.TargetValue);
                // Fewer than four semicolons means no complete fourth field, so the 80/20 rule is
                // switched off rather than reported: "1;2;3;" has three.
                if (line.count(QLatin1Char(';')) < 4)
                    limits.Rule8020Enabled = false;
                else
                    limits.Rule8020Enabled = op.flag(op.field(line, no, 4, QStringLiteral("Rule8020Enabled")), no, 4,
                                                     QStringLiteral("Rule8020Enabled"));
            }
        } else if (code == QLatin1String("LS")) {
            // Writes one line with a ";" after the flag, so a reload counts four semicolons and
            // reads the flag.
            op.writeLines(path, {numberText(limits.MinLimit) + QLatin1Char(';') + numberText(limits.MaxLimit)
                                 + QLatin1Char(';') + numberText(limits.TargetValue) + QLatin1Char(';')
                                 + (limits.Rule8020Enabled ? QLatin1Char('1') : QLatin1Char('0'))
                                 + QLatin1Char(';')});
        } else if (code == QLatin1String("TL")) {
            const QStringList lines = op.readLines(path, QString());
            for (int i = 0; i < lines.size(); ++i) {
                const QString line = lines[i].trimmed();
                if (line.isEmpty())
                    continue;
                const int no = i + 1;
                keys.KeyForwardEnabled = op.flag(op.field(line, no, 1, QStringLiteral("KeyForwardEnabled")), no, 1,
                                                 QStringLiteral("KeyForwardEnabled"));
                keys.KeyTargetApp = op.field(line, no, 2, QStringLiteral("KeyTargetApp"));
                keys.KeyIncludeFlags = op.field(line, no, 3, QStringLiteral("KeyIncludeFlags"));
                // Reading field 3 above succeeded, so a third ";" exists and p3 is valid.
                // KeyLineEnd is everything after it, further semicolons included.
                const qsizetype p1 = line.indexOf(QLatin1Char(';'));
                const qsizetype p2 = line.indexOf(QLatin1Char(';'), p1 + 1);
                const qsizetype p3 = line.indexOf(QLatin1Char(';'), p2 + 1);
                keys.KeyLineEnd = line.mid(p3 + 1);
            }
            // The default "0000" applies when no line was read or field 3 was empty.
            if (keys.KeyIncludeFlags.isEmpty())
                keys.KeyIncludeFlags = QStringLiteral("0000");
        } else if (code == QLatin1String("TS")) {
            // Checked before writing so that no field breaks the layout TL reads back.
            op.checkFieldText(keys.KeyTargetApp, 2, QStringLiteral("KeyTargetApp"), false);
            op.checkFieldText(keys.KeyIncludeFlags, 3, QStringLiteral("KeyIncludeFlags"), false);
            op.checkFieldText(keys.KeyLineEnd, 4, QStringLiteral("KeyLineEnd"), true);
            op.writeLines(path, {(keys.KeyForwardEnabled ? QStringLiteral("1") : QStringLiteral("0"))
                                 + QLatin1Char(';') + keys.KeyTargetApp + QLatin1Char(';') + keys.KeyIncludeFlags
                                 + QLatin1Char(';') + keys.KeyLineEnd});
        } else if (code == QLatin1String("SL")) {
            const QStringList lines = op.readLines(path, QStringLiteral("0\r\n"));
            const QString first = lines.value(0).trimmed();
            int language = 0;
            if (!first.isEmpty()) {
                const double value = op.number(first, 1, 1, QStringLiteral("Language"));
                // Integer part, limited before the conversion so that no value can overflow.
                language = value >= 1.0 ? 1 : (value < 0.0 ? -1 : 0);
            }
            m_texts.setLanguage(language);
            // The callback waits until the try block has finished without a fault.
            languageLoaded = true;
        } else if (code == QLatin1String("SS")) {
            op.writeLines(path, {QString::number(m_texts.language()).trimmed()});
        } else if (code == QLatin1String("PI")) {
            const QStringList lines = op.readLines(path, QString());
            int accepted = 0;
            // Blank and "#" lines are skipped, and at most six lines are accepted into slots 1..6.
            // The label holds the raw line cut to 60 characters. The caption holds field 1
            // (German) or field 2 (English), so a line needs a ";" after that field, as in
            // "Auftrag;Order;".
            for (int i = 0; i < lines.size() && accepted < kProjectFields; ++i) {
                const QString& line = lines[i];
                if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
                    continue;
                ++accepted;
                project.ProjectLabels[accepted] = line.left(kLabelLength);
                project.LabelCaptions[accepted] = m_texts.language() == 1
                    ? op.field(line, i + 1, 2, QStringLiteral("English label"))
                    : op.field(line, i + 1, 1, QStringLiteral("Deutsche Bezeichnung"));
            }
        } else if (code == QLatin1String("PL")) {
            const QStringList lines = op.readLines(path, QString());
            for (int i = 0; i < lines.size(); ++i) {
                // count is the file line number: fields 1..6 come from the first six lines, not
                // the first six non-empty ones, and an empty line leaves its slot unchanged.
                const int count = i + 1;
                const QString line = lines[i].trimmed();
                if (!line.isEmpty() && count <= kProjectFields)
                    project.Fields[count] = line.left(kFieldLength);
                if (line.startsWith(QLatin1String("DT"))) {
                    // mid(3) skips "DT " as PS writes it. A date that does not parse keeps the
                    // previous date.
                    const QDate date = ParseShortDate(line.mid(3, 20), m_texts.dateLocale());
                    if (date.isValid())
                        project.Date = date;
                }
            }
        } else if (code == QLatin1String("PS")) {
            QStringList lines;
            for (int i = 1; i <= kProjectFields; ++i)
                lines << oneLine(project.Fields[i]);
            lines << QStringLiteral("DT ") + ShortDateText(project.Date, m_texts.dateLocale());
            op.writeLines(path, lines);
        }
    } catch (const Fault& fault) {
        // Prefix for the code in the current language, then the fault text. The language callback
        // is skipped on this path.
        const QString message = errorMessage(code, m_texts.language()) + fault.description;
        m_log.WriteLog(QStringLiteral("Voreinstellungen Error: ") + message);
        return message;
    }
    if (languageLoaded && onLanguageLoaded)
        onLanguageLoaded();
    return std::nullopt;
}

} // namespace oxel
