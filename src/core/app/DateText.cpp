#include "app/DateText.h"

#include <QList>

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

bool isSeparator(QChar c) { return !c.isLetterOrNumber(); }

int widenYear(int year, qsizetype digits)
{
    // Two-digit years belong to this century: measurements are never from the 1900s.
    return digits == 2 ? 2000 + year : year;
}

// Reads three numbers separated by punctuation or blanks in the locale's field
// order. Accepts one- or two-digit days and months and two- or four-digit
// years; also an ISO "yyyy-MM-dd" text.
QDate parseNumericDate(const QString& text, const QList<Field>& order)
{
    struct Run {
        int value;
        qsizetype digits;
    };
    QList<Run> runs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text.at(i).isDigit()) {
            if (text.at(i).unicode() > 0x7F)
                return {};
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
            continue;
        }
        // Text between the numbers: a short run of separators, never letters.
        qsizetype j = i;
        while (j < n && !text.at(j).isDigit()) {
            if (!isSeparator(text.at(j)))
                return {};
            ++j;
        }
        if (j - i > 3 || i == 0)
            return {};
        i = j;
    }
    if (runs.size() != 3)
        return {};

    QList<Field> fields = order;
    if (runs[0].digits == 4 && order[0] != Field::Year)
        fields = {Field::Year, Field::Month, Field::Day};

    int day = -1, month = -1, year = -1;
    for (int k = 0; k < 3; ++k) {
        const Run& r = runs[k];
        switch (fields[k]) {
        case Field::Day:
            if (r.digits > 2)
                return {};
            day = r.value;
            break;
        case Field::Month:
            if (r.digits > 2)
                return {};
            month = r.value;
            break;
        case Field::Year:
            if (r.digits != 2 && r.digits != 4)
                return {};
            year = widenYear(r.value, r.digits);
            break;
        }
    }
    return QDate(year, month, day); // invalid when the day or month is out of range
}

} // namespace

QString ShortDateFormat(const QLocale& locale)
{
    return replaceYear(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("yyyy"));
}

QString ShortDateText(const QDate& date, const QLocale& locale)
{
    if (!date.isValid())
        return {};
    return locale.toString(date, ShortDateFormat(locale));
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

QDate ParseShortDate(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 64)
        return {};
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QDate d = parseNumericDate(t, fieldOrder(format));
    if (d.isValid())
        return d;
    // Locales whose short date carries names or literal words.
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

QDateTime ParseDateTimeText(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    // Some locales put blanks inside the date ("d. M. yyyy"): the time is the last word.
    const qsizetype blank = t.lastIndexOf(QLatin1Char(' '));
    if (blank > 0) {
        const QTime time = ParseLongTime(t.mid(blank + 1));
        if (time.isValid()) {
            const QDate date = ParseShortDate(t.left(blank), locale);
            return date.isValid() ? QDateTime(date, time) : QDateTime();
        }
    }
    const QDate date = ParseShortDate(t, locale);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

} // namespace oxel
