/*
 * Checks locale-aware date and time text. Short dates are written in each locale's field order
 * with four-digit years, and times are 24-hour with no zone. The parsers read back what any locale
 * wrote, plus common foreign, ISO and 12-hour layouts. When day and month are both numeric, the
 * order that gives a valid date is taken. If both are valid, the reader's locale decides, unless a
 * DateOrder is passed; NumericDateOrder infers that order from a text. DateLocale gives the C
 * locale the layout of the interface language.
 */
#include "app/DateText.h"

#include <gtest/gtest.h>

using namespace oxel;

namespace {

// Fixed locales keep the expectations independent of the machine's locale.
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QLocale kUk(QLocale::English, QLocale::UnitedKingdom);

// A locale paired with its expected short-date format and the text it writes for the same date.
struct LocaleCase {
    const char* name;
    QLocale locale;
    const char* format;
    const char* text;      // 5 March 2024
};

// Day 5 and month 3 differ, so a swapped field order would show in the text.
const LocaleCase kLocales[] = {
    {"de_DE", kGerman, "dd.MM.yyyy", "05.03.2024"},
    {"en_US", kUs, "M/d/yyyy", "3/5/2024"},
    {"en_GB", kUk, "dd/MM/yyyy", "05/03/2024"},
};

} // namespace

TEST(DateText, ShortDatesKeepFourDigitYearsInLocaleOrder)
{
    for (const auto& c : kLocales) {
        // Every format uses yyyy, even where a locale's own short format would cut the year to two
        // digits.
        EXPECT_EQ(ShortDateFormat(c.locale), QString::fromUtf8(c.format)) << c.name;
        EXPECT_EQ(ShortDateText(QDate(2024, 3, 5), c.locale), QString::fromUtf8(c.text)) << c.name;
    }
    // An invalid date gives empty text, not a placeholder.
    EXPECT_TRUE(ShortDateText(QDate(), kGerman).isEmpty());
    // Quoted literals in a format keep their letters.
    EXPECT_EQ(ShortDateFormat(QLocale(QLocale::Bulgarian)), QString::fromUtf8("d.MM.yyyy 'г'."));
}

TEST(DateText, TimesHaveNoZoneAndTwentyFourHours)
{
    // Hours are zero-padded and run 0 to 23; there is no AM/PM.
    EXPECT_EQ(LongTimeText(QTime(14, 5, 9)), QStringLiteral("14:05:09"));
    EXPECT_EQ(LongTimeText(QTime(0, 0, 0)), QStringLiteral("00:00:00"));
    EXPECT_TRUE(LongTimeText(QTime()).isEmpty());
    // Date, one blank, then the long time.
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)), kUs), QStringLiteral("3/5/2024 14:05:09"));
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)), kGerman),
              QStringLiteral("05.03.2024 14:05:09"));
}

TEST(DateText, RoundTripsAcrossLocalesAndCenturies)
{
    // These locales use other separators and field orders, including the C locale, which has no
    // short date layout of its own.
    const QLocale others[] = {QLocale(QLocale::C), QLocale(QLocale::Korean), QLocale(QLocale::Hungarian),
                              QLocale(QLocale::Slovak), QLocale(QLocale::Bulgarian), QLocale(QLocale::Chinese)};
    // Dates on both sides of 2000 check that the written four-digit year comes back whole, e.g.
    // 1985 stays 1985 and is not moved into the 2000s.
    const QDate dates[] = {QDate(2024, 3, 5), QDate(1999, 12, 31), QDate(2000, 1, 1), QDate(2031, 11, 30),
                           QDate(1985, 6, 15)};
    for (const auto& c : kLocales)
        for (const QDate& d : dates) {
            EXPECT_EQ(ParseShortDate(ShortDateText(d, c.locale), c.locale), d) << c.name;
            // A time just before midnight checks that the time part cannot carry over into the
            // next day.
            const QDateTime dt(d, QTime(23, 59, 58));
            EXPECT_EQ(ParseDateTimeText(DateTimeText(dt, c.locale), c.locale), dt) << c.name;
        }
    for (const QLocale& l : others)
        for (const QDate& d : dates) {
            EXPECT_EQ(ParseShortDate(ShortDateText(d, l), l), d) << l.name().toStdString();
            const QDateTime dt(d, QTime(7, 8, 9));
            EXPECT_EQ(ParseDateTimeText(DateTimeText(dt, l), l), dt) << l.name().toStdString();
        }
}

TEST(DateText, ParsingAcceptsShortYearsAndLooseDigits)
{
    struct Case {
        const char* name;
        QLocale locale;
        const char* text;
        QDate expected;
    };
    // A two-digit year always lands in 2000–2099, so "99" gives 2099. Single-digit fields,
    // surrounding blanks and ISO form are accepted under any locale. The C locale reads English
    // month abbreviations.
    const Case cases[] = {
        {"de two-digit year", kGerman, "05.03.24", QDate(2024, 3, 5)},
        {"de 99 is 2099", kGerman, "31.12.99", QDate(2099, 12, 31)},
        {"de single digits", kGerman, "5.3.2024", QDate(2024, 3, 5)},
        {"de blanks around", kGerman, "  05.03.2024 ", QDate(2024, 3, 5)},
        {"de ISO", kGerman, "2024-03-05", QDate(2024, 3, 5)},
        {"us two-digit year", kUs, "3/5/24", QDate(2024, 3, 5)},
        {"us padded", kUs, "03/05/2024", QDate(2024, 3, 5)},
        {"uk order", kUk, "05/03/24", QDate(2024, 3, 5)},
        {"c locale names", QLocale(QLocale::C), "5 Mar 2024", QDate(2024, 3, 5)},
        {"c locale names short year", QLocale(QLocale::C), "5 Mar 24", QDate(2024, 3, 5)},
        {"leap day", kGerman, "29.02.2024", QDate(2024, 2, 29)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseShortDate(QString::fromUtf8(c.text), c.locale), c.expected) << c.name;
}

TEST(DateText, ParsingRejectsWhatIsNoDate)
{
    // Rejected texts: impossible days (31 February, 29 February in a non-leap year, day 00), month
    // 13, years of three or five digits, missing or extra fields, stray letters or separators, a
    // trailing time and an overlong digit run.
    const char* texts[] = {"", "   ", "kein Datum", "31.02.2024", "05.13.2024", "05.03.202", "05.03.20245",
                           "05.03", "05.03.2024.1", "x05.03.2024", "05a03a2024", "123.03.2024",
                           "00.03.2024", "29.02.2023", "05.03.2024 12:00", "99999999999999999999"};
    for (const char* t : texts)
        EXPECT_FALSE(ParseShortDate(QString::fromUtf8(t), kGerman).isValid()) << t;
    // Where only one order gives a date, that one is taken; else the locale's order wins.
    EXPECT_EQ(ParseShortDate("13/5/2024", kUs), QDate(2024, 5, 13));
    EXPECT_EQ(ParseShortDate("12/5/2024", kUs), QDate(2024, 12, 5));
    // Neither order gives a date, so the result is invalid.
    EXPECT_FALSE(ParseShortDate("13/13/2024", kUs).isValid());
}

TEST(DateText, TimeParsing)
{
    // The hour may have one digit and seconds may be left out; a zone suffix or a word makes the
    // time invalid.
    EXPECT_EQ(ParseLongTime("14:05:09"), QTime(14, 5, 9));
    EXPECT_EQ(ParseLongTime("9:05:09"), QTime(9, 5, 9));
    EXPECT_EQ(ParseLongTime("09:05"), QTime(9, 5));
    for (const char* t : {"", "25:00:00", "12:60:00", "noon", "12:00:00 CET"})
        EXPECT_FALSE(ParseLongTime(t).isValid()) << t;
    // An impossible date invalidates the whole date-time, even when the time part is fine.
    EXPECT_FALSE(ParseDateTimeText("31.02.2024 12:00:00", kGerman).isValid());
    // A date without a time reads as midnight.
    EXPECT_EQ(ParseDateTimeText("05.03.2024", kGerman), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    // Slovak writes blanks after the dots, and the parser accepts them.
    EXPECT_EQ(ParseDateTimeText("5. 3. 2024 08:00:01", QLocale(QLocale::Slovak)),
              QDateTime(QDate(2024, 3, 5), QTime(8, 0, 1)));
}

// Files travel between machines: every layout the program writes under any
// locale reads under every locale (ambiguous day and month: the reader's order).
TEST(DateText, ReadsTheLayoutsOfOtherLocales)
{
    // Each text below must give the same result under every reader, including the C locale.
    const QLocale readers[] = {kGerman, kUs, kUk, QLocale::c()};
    struct Case {
        const char* text;
        QDateTime expected;
    };
    const QDateTime jul15(QDate(2024, 7, 15), QTime(12, 30, 10));
    // Each numeric layout has 15 in one field, so only one order fits. 12 AM gives hour 0, and
    // "pm" is accepted in lower case. English and German month names are read. In the ISO text
    // with milliseconds and +02:00, both are dropped: the expected value is still 12:30:10 with no
    // zone shift.
    const Case cases[] = {
        {"7/15/2024 12:30:10 PM", jul15},
        {"7/15/24 12:30:10 PM", jul15},
        {"7/15/2024 12:30 PM", QDateTime(QDate(2024, 7, 15), QTime(12, 30))},
        {"7/15/2024 12:30:10 AM", QDateTime(QDate(2024, 7, 15), QTime(0, 30, 10))},
        {"7/15/2024 1:05:00 pm", QDateTime(QDate(2024, 7, 15), QTime(13, 5))},
        {"15/07/2024 12:30:10", jul15},
        {"15.07.2024 12:30:10", jul15},
        {"15.07.24 12:30:10", jul15},
        {"15 Jul 2024 12:30:10", jul15},
        {"15 Jul 24 12:30:10", jul15},
        {"Jul 15, 2024, 12:30:10 PM", jul15},
        {"15. Juli 2024 12:30:10", jul15},
        {"2024-07-15 12:30:10", jul15},
        {"2024-07-15T12:30:10", jul15},
        {"2024-07-15T12:30:10.250+02:00", jul15},
        {"2024/7/15 12:30:10", jul15},
    };
    for (const QLocale& l : readers)
        for (const Case& c : cases)
            EXPECT_EQ(ParseDateTimeText(QString::fromUtf8(c.text), l), c.expected)
                << c.text << " under " << l.name().toStdString();
    // Day and month both up to 12: the reader's order, unless the file told otherwise.
    EXPECT_EQ(ParseShortDate("5/7/2024", kUs), QDate(2024, 5, 7));
    // Both fields are 12 or less, so the German reader's day-first order decides; a DateOrder
    // argument overrides it.
    EXPECT_EQ(ParseShortDate("5/7/2024", kGerman), QDate(2024, 7, 5));
    EXPECT_EQ(ParseShortDate("5/7/2024", kGerman, DateOrder::MonthFirst), QDate(2024, 5, 7));
    // A second field above 12 means month-first, and a first field above 12 means day-first. With
    // both 12 or less, the order is Unknown.
    EXPECT_EQ(NumericDateOrder("7/15/2024 12:30:10 PM"), DateOrder::MonthFirst);
    EXPECT_EQ(NumericDateOrder("15.07.2024 12:30:10"), DateOrder::DayFirst);
    EXPECT_EQ(NumericDateOrder("5/7/2024 12:30:10"), DateOrder::Unknown);
    // An hour above 12 with PM, an unknown meridiem word, an unknown month word and a superscript
    // digit inside a number must all end as invalid.
    for (const char* t : {"13:30:10 PM", "7/15/2024 13:30:10 PM", "7/15/2024 12:30:10 XM", "Foo 15 2024 12:00:00",
                          "1\xC2\xB2.7.2024 12:00:00" /* found by fuzz_mes: used to loop for ever */})
        EXPECT_FALSE(ParseDateTimeText(QString::fromUtf8(t), kGerman).isValid()) << t;
}

// A locale without date formats of its own (C/POSIX) writes dates in the
// layout of the interface language, with four-digit years.
TEST(DateText, CLocaleFollowsTheInterfaceLanguage)
{
    const QDate d(2024, 7, 15);
    // The first argument picks the interface language: 0 gives the German day.month layout, 1
    // gives day/month with slashes. Both keep four-digit years.
    const QLocale german = DateLocale(0, QLocale::c());
    EXPECT_EQ(ShortDateText(d, german), QStringLiteral("15.07.2024"));
    EXPECT_EQ(ParseShortDate("15.07.2024", german), d);
    const QLocale english = DateLocale(1, QLocale::c());
    EXPECT_EQ(ShortDateText(d, english), QStringLiteral("15/07/2024"));
    EXPECT_EQ(ParseShortDate("15/07/2024", english), d);
    EXPECT_EQ(DateTimeText(QDateTime(d, QTime(8, 5, 0)), english), QStringLiteral("15/07/2024 08:05:00"));
    // A locale with its own formats comes back unchanged, whatever the language.
    EXPECT_EQ(DateLocale(1, kGerman), kGerman); // a real locale keeps its own
    EXPECT_EQ(ShortDateText(d, DateLocale(0, kUs)), QStringLiteral("7/15/2024"));
    // A C locale given as it is reads as German.
    EXPECT_EQ(ShortDateText(d, QLocale::c()), QStringLiteral("15.07.2024"));
}
