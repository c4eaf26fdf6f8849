#include "app/DateText.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>


namespace oxel {

namespace {

enum class Field { Day, Month, Year };

// Replaces every run of the letter 'y' outside quoted literals by `year`.
QString replaceYear(const QString& format, const QString& year)
{
    QString out;
    out.reserve(format.size() + 2);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out.append(c);
            continue;
        }
        if (!quoted && c == QLatin1Char('y')) {
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('y'))
                ++i;
            out.append(year);
            continue;
        }
        out.append(c);
    }
    return out;
}

// Order of day, month and year in a format, from the first letter of each
// field outside quoted literals. Falls back to day, month, year.
QList<Field> fieldOrder(const QString& format)
{
    QList<Field> order;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        Field f;
        if (c == QLatin1Char('d'))
            f = Field::Day;
        else if (c == QLatin1Char('M'))
            f = Field::Month;
        else if (c == QLatin1Char('y'))
            f = Field::Year;
        else
            continue;
        if (!order.contains(f))
            order.append(f);
    }
    if (order.size() != 3)
        order = {Field::Day, Field::Month, Field::Year};
    return order;
}

int widenYear(int year, qsizetype digits)
{
    // Two-digit years belong to this century: measurements are never from the 1900s.
    return digits == 2 ? 2000 + year : year;
}

bool monthFirst(const QList<Field>& order) { return order.indexOf(Field::Month) < order.indexOf(Field::Day); }

// Lower-case names without trailing dots: month names (long and short,
// standalone and in dates) map to 1..12, weekday names to 0.
void addNames(QHash<QString, int>& names, const QLocale& l)
{
    auto add = [&](QString n, int value) {
        while (n.endsWith(QLatin1Char('.')))
            n.chop(1);
        if (!n.isEmpty())
            names.insert(n.toLower(), value);
    };
    for (const auto f : {QLocale::LongFormat, QLocale::ShortFormat}) {
        for (int m = 1; m <= 12; ++m) {
            add(l.monthName(m, f), m);
            add(l.standaloneMonthName(m, f), m);
        }
        for (int d = 1; d <= 7; ++d)
            add(l.dayName(d, f), 0);
    }
}

// Names any file may carry: English (as the C locale writes them) and German,
// with "Sept" and "Mrz" as other writers abbreviate.
const QHash<QString, int>& commonNames()
{
    static const QHash<QString, int> names = [] {
        QHash<QString, int> n;
        addNames(n, QLocale(QLocale::English, QLocale::UnitedStates));
        addNames(n, QLocale(QLocale::German, QLocale::Germany));
        n.insert(QStringLiteral("sept"), 9);
        n.insert(QStringLiteral("mrz"), 3);
        return n;
    }();
    return names;
}

// Month 1..12 of a name, 0 for a weekday name, -1 for any other word.
int wordValue(const QString& word, const QLocale& locale)
{
    const QString w = word.toLower();
    const auto& common = commonNames();
    if (const auto it = common.constFind(w); it != common.constEnd())
        return *it;
    if (locale.language() == QLocale::English || locale.language() == QLocale::German
        || locale.language() == QLocale::C)
        return -1;
    QHash<QString, int> own;
    addNames(own, locale);
    return own.value(w, -1);
}

struct Run {
    int value;
    qsizetype digits;
};

// Reads a date of three numbers (any order a writer uses: day-month-year,
// month-day-year, year-month-day) or of a month name and two numbers. Where
// day and month could be swapped, `preferMonthFirst` decides; where only one
// reading is a date, that one is taken.
QDate parseDate(const QString& text, const QLocale& locale, const QList<Field>& order, DateOrder hint)
{
    QList<Run> runs;
    int month = 0;
    bool dotted = false; // "15.07.2024": no writer puts the month first with dots
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isDigit()) {
            qsizetype j = i;
            int value = 0;
            while (j < n && text.at(j).isDigit()) {
                if (text.at(j).unicode() > 0x7F || j - i >= 4)
                    return {};
                value = value * 10 + (text.at(j).unicode() - '0');
                ++j;
            }
            runs.append({value, j - i});
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < n && text.at(j).isLetter())
                ++j;
            const int value = wordValue(text.mid(i, j - i), locale);
            if (value < 0 || (value > 0 && month))
                return {};
            if (value > 0)
                month = value;
            i = j;
        } else {
            // Text between the fields: a short run of separators ("²" is a
            // number but no digit: no date).
            qsizetype j = i;
            while (j < n && !text.at(j).isLetterOrNumber())
                ++j;
            if (j == i || j - i > 3 || i == 0)
                return {};
            dotted = dotted || (runs.size() == 1 && text.at(i) == QLatin1Char('.'));
            i = j;
        }
    }
    if (month) {
        // "15 Jul 2024", "Jul 15, 2024", "2024 Jul 15", "15. Juli 24".
        if (runs.size() != 2)
            return {};
        const bool yearFirst = runs[0].digits == 4;
        const Run& day = yearFirst ? runs[1] : runs[0];
        const Run& year = yearFirst ? runs[0] : runs[1];
        if (day.digits > 2 || (year.digits != 2 && year.digits != 4))
            return {};
        return QDate(widenYear(year.value, year.digits), month, day.value);
    }
    if (runs.size() != 3)
        return {};
    Run a = runs[0], b = runs[1], y = runs[2];
    if (runs[0].digits == 4 || (order.first() == Field::Year && runs[2].digits == 2 && runs[0].digits == 2)) {
        y = runs[0]; // year first: year, month, day
        a = runs[2];
        b = runs[1];
        if (y.digits != 4 && y.digits != 2)
            return {};
        if (a.digits > 2 || b.digits > 2)
            return {};
        return QDate(widenYear(y.value, y.digits), b.value, a.value);
    }
    if ((y.digits != 2 && y.digits != 4) || a.digits > 2 || b.digits > 2)
        return {};
    const int year = widenYear(y.value, y.digits);
    const bool mFirst = hint == DateOrder::MonthFirst || (hint == DateOrder::Unknown && monthFirst(order));
    const QDate preferred = mFirst ? QDate(year, a.value, b.value) : QDate(year, b.value, a.value);
    if (preferred.isValid() || (dotted && !mFirst))
        return preferred;
    return mFirst ? QDate(year, b.value, a.value) : QDate(year, a.value, b.value);
}

} // namespace

// A time at the end of a text: "12:30:10", "12:30", "12:30:10 PM", "7:05 a.m.".
TimeSplit SplitTime(const QString& t, const QLocale& given)
{
    static const QRegularExpression re(QStringLiteral(
        "(?:^|\\s)(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:[.,]\\d{1,3})?(?:\\s*([^\\s\\d][^\\d]{0,11}))?$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return {};
    const QLocale locale = DateLocale(0, given);
    int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    const int sec = m.capturedLength(3) ? m.captured(3).toInt() : 0;
    const QString suffix = m.captured(4).trimmed();
    if (!suffix.isEmpty()) {
        QString s = suffix.toLower();
        s.remove(QLatin1Char('.'));
        s.remove(QLatin1Char(' '));
        QString am = locale.amText().toLower(), pm = locale.pmText().toLower();
        am.remove(QLatin1Char('.'));
        pm.remove(QLatin1Char('.'));
        const bool isAm = s == QLatin1String("am") || (!am.isEmpty() && s == am);
        const bool isPm = s == QLatin1String("pm") || (!pm.isEmpty() && s == pm);
        if ((!isAm && !isPm) || h > 12)
            return {};
        if (isAm && h == 12)
            h = 0;
        else if (isPm && h < 12)
            h += 12;
    }
    const QTime time(h, min, sec);
    if (!time.isValid())
        return {};
    QString rest = t.left(m.capturedStart(0)).trimmed();
    while (rest.endsWith(QLatin1Char(','))) // "Jul 15, 2024, 12:30 PM"
        rest.chop(1);
    return {time, rest};
}

// ISO 8601 as written by other programs: "2024-07-15T12:30:10", with
// fractions and a zone (the clock time is kept as written).
namespace {

QDateTime parseIso(const QString& t)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d+)?)?(?:Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time = m.capturedLength(4)
        ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.capturedLength(6) ? m.captured(6).toInt() : 0)
        : QTime(0, 0);
    if (!d.isValid() || !time.isValid())
        return {};
    return QDateTime(d, time);
}

} // namespace

QLocale DateLocale(int language, const QLocale& locale)
{
    if (locale.language() != QLocale::C)
        return locale;
    // Day before month in both languages, as the C locale's own "15 Jul 2024".
    return language == 1 ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                         : QLocale(QLocale::German, QLocale::Germany);
}

QString ShortDateFormat(const QLocale& locale)
{
    return replaceYear(DateLocale(0, locale).dateFormat(QLocale::ShortFormat), QStringLiteral("yyyy"));
}

QString ShortDateText(const QDate& date, const QLocale& locale)
{
    if (!date.isValid())
        return {};
    return DateLocale(0, locale).toString(date, ShortDateFormat(locale));
}

QString LongTimeText(const QTime& time)
{
    if (!time.isValid())
        return {};
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString DateTimeText(const QDateTime& dt, const QLocale& locale)
{
    if (!dt.isValid())
        return {};
    return ShortDateText(dt.date(), locale) + QLatin1Char(' ') + LongTimeText(dt.time());
}

DateOrder NumericDateOrder(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})\\D{1,3}(\\d{1,2})\\D{1,3}\\d{2,4}(?:\\D|$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return DateOrder::Unknown;
    const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
    if (a > 12 && b >= 1 && b <= 12)
        return DateOrder::DayFirst;
    if (b > 12 && a >= 1 && a <= 12)
        return DateOrder::MonthFirst;
    return DateOrder::Unknown;
}

QDate ParseShortDate(const QString& text, const QLocale& given, DateOrder hint)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 64)
        return {};
    const QLocale locale = DateLocale(0, given);
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QDate d = parseDate(t, locale, fieldOrder(format), hint);
    if (d.isValid())
        return d;
    if (const QDateTime iso = parseIso(t); iso.isValid() && iso.time() == QTime(0, 0))
        return iso.date();
    // Locales whose short date carries literal words.
    d = locale.toDate(t, replaceYear(format, QStringLiteral("yyyy")));
    if (d.isValid() && d.year() >= 1000)
        return d;
    d = locale.toDate(t, replaceYear(format, QStringLiteral("yy")));
    if (d.isValid())
        return QDate(2000 + d.year() % 100, d.month(), d.day());
    return {};
}

QTime ParseLongTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 16)
        return {};
    QTime time = QTime::fromString(t, QStringLiteral("H:m:s"));
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("H:m"));
    return time;
}

QDateTime ParseDateTimeText(const QString& text, const QLocale& locale, DateOrder hint)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 64)
        return {};
    if (const QDateTime iso = parseIso(t); iso.isValid())
        return iso;
    const TimeSplit split = SplitTime(t, locale);
    if (split.time.isValid()) {
        const QDate date = ParseShortDate(split.rest, locale, hint);
        return date.isValid() ? QDateTime(date, split.time) : QDateTime();
    }
    const QDate date = ParseShortDate(t, locale, hint);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

} // namespace oxel
