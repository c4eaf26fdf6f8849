#pragma once
// Support line: the value formatting and the unit conversion say what they
// were asked, so support can read it off the main window while a user
// measures. The window listens only while its diagnostic label is on show;
// without a listener nothing is built.
#include <QString>
#include <functional>

namespace oxel {

struct DiagnosticSink {
    std::function<void(const QString&)> show;
};

// "N " + unit + model code + probe type code (FormatValue).
QString FormatDiagnosticText(QStringView unit, const QString& modelCode, const QString& probeTypeCode);
// "Um From " + source + "To " + target + " Wert " + value (UnitConvert).
QString ConvertDiagnosticText(const QString& source, const QString& target, double value);

} // namespace oxel
