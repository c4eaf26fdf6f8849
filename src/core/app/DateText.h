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

// Locale short-date pattern with the year widened to "yyyy" (e.g. "dd.MM.yyyy", "M/d/yyyy").
QString ShortDateFormat(const QLocale& locale = QLocale());
QString ShortDateText(const QDate& date, const QLocale& locale = QLocale());
// "HH:mm:ss"
QString LongTimeText(const QTime& time);
// date text + " " + time text
QString DateTimeText(const QDateTime& dt, const QLocale& locale = QLocale());
// Parses texts made by the functions above (also two-digit years, read as 20yy).
QDate ParseShortDate(const QString& text, const QLocale& locale = QLocale());
QTime ParseLongTime(const QString& text);
QDateTime ParseDateTimeText(const QString& text, const QLocale& locale = QLocale());

} // namespace oxel
