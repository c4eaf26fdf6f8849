#include "reports/ReportFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

#include <cmath>

namespace oxel {

namespace {

// Families drawn with the same advances as a named one, tried before the
// system's fixed font so that the page keeps its look.
QStringList MetricCompatible(const QString& family)
{
    if (family.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine")};
    return {};
}

QFont Plain(QFont font, int pointSize)
{
    font.setPointSize(pointSize);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

} // namespace

bool IsMonospaced(const QFont& font)
{
    // The font's own fixed-pitch flag is not reliable (some monospaced
    // families do not set it), so the advances decide.
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QLatin1Char('i'));
    if (width <= 0.0)
        return false;
    for (const char c : {'W', '0', ' ', 'm', '.'})
        if (std::abs(metrics.horizontalAdvance(QLatin1Char(c)) - width) > width / 100.0)
            return false;
    return true;
}

QFont ReportFont(const QString& family, int pointSize)
{
    QFont named = Plain(QFont(family), pointSize);
    named.setStyleHint(QFont::TypeWriter);
    if (IsMonospaced(named))
        return named;
    for (const QString& alike : MetricCompatible(family)) {
        const QFont font = Plain(QFont(alike), pointSize);
        if (QFontInfo(font).family().compare(alike, Qt::CaseInsensitive) == 0 && IsMonospaced(font))
            return font;
    }
    const QFont fixed = Plain(QFontDatabase::systemFont(QFontDatabase::FixedFont), pointSize);
    if (IsMonospaced(fixed))
        return fixed;
    // Last resort: any installed family that measures monospaced.
    for (const QString& candidate : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(candidate) && !candidate.contains(QLatin1String("Mono"), Qt::CaseInsensitive))
            continue;
        const QFont font = Plain(QFont(candidate), pointSize);
        if (IsMonospaced(font))
            return font;
    }
    return fixed;
}

} // namespace oxel
