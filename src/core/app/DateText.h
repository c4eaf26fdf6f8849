#pragma once
// Date and time texts shown to the user and written to files. Dates always
// carry four-digit years in the locale's order and separators (Qt's short
// formats cut the year to two digits); times are hours, minutes and seconds
// without a time zone. Every part of the program uses these helpers.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace oxel {

// The locale whose date layout is used for `locale` under the interface
// `language` (0 German, 1 English): a locale without date formats of its own
// (C/POSIX) follows the language, German "15.07.2024", English as in the UK
// "15/07/2024"; any other locale keeps its own. Texts::dateLocale() gives it
// for the current language; the helpers below take it as their locale (a C
// locale given to them as it is reads as German).
QLocale DateLocale(int language, const QLocale& locale = QLocale());

// Locale short-date pattern with the year widened to "yyyy" (e.g. "dd.MM.yyyy", "M/d/yyyy").
QString ShortDateFormat(const QLocale& locale = QLocale());
QString ShortDateText(const QDate& date, const QLocale& locale = QLocale());
// "HH:mm:ss"
QString LongTimeText(const QTime& time);
// date text + " " + time text
QString DateTimeText(const QDateTime& dt, const QLocale& locale = QLocale());
// Which of day and month comes first in a numeric date, when the text tells.
enum class DateOrder { Unknown, DayFirst, MonthFirst };
// "15/7/2024" is day first, "7/15/2024" month first, "5/7/2024" unknown.
DateOrder NumericDateOrder(const QString& text);

// Parses the date layouts any locale writes: numbers in any order (the one
// that gives a date; where day and month could swap, `hint` and then the
// locale's order decide), month names (English, German, the locale's), two-
// digit years as 20yy, ISO 8601; times with or without seconds, 24-hour or
// with AM/PM.
QDate ParseShortDate(const QString& text, const QLocale& locale = QLocale(), DateOrder hint = DateOrder::Unknown);
QTime ParseLongTime(const QString& text);
// The time at the end of a date-and-time text and the text before it (trimmed);
// an invalid time when the text ends in none.
struct TimeSplit {
    QTime time;
    QString rest;
};
TimeSplit SplitTime(const QString& text, const QLocale& locale = QLocale());
QDateTime ParseDateTimeText(const QString& text, const QLocale& locale = QLocale(),
                            DateOrder hint = DateOrder::Unknown);

} // namespace oxel
