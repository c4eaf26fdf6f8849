// Kept apart from ChartData.cpp: only the main window needs it, and it is the
// one piece that goes through the value formatter.
#include "app/Texts.h"
#include "charts/ChartData.h"
#include "model/Format.h"

namespace oxel {

QString CompactChartCaption(const ChartData& data, const Texts& texts, const DeviceIdentity& id)
{
    if (data.trace) {
        const QString mx = FormatValue(data.traceData.maximum, QStringLiteral("2"), id).FormattedValue;
        const QString mn = FormatValue(data.traceData.minimum, QStringLiteral("2"), id).FormattedValue;
        return texts.statistic(2) + QLatin1Char(' ') + mx.trimmed() + QStringLiteral("   ") + texts.statistic(3)
               + QLatin1Char(' ') + mn.trimmed();
    }
    return QStringLiteral("_ _ _") + texts.statistic(4) + QLatin1Char(' ') + data.stats.meanText.trimmed();
}

} // namespace oxel
