#pragma once
// Running statistics over the readings shown in the table, the limit and
// 80/20 evaluation, the material selection of dual-probe thickness gauges,
// and the texts of the statistics list (lstStat).
#include "config/Settings.h"
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

namespace oxel {

class Texts;
struct MemoryHeader;

// Evaluation colours.
QColor InLimitColour();      // (158, 232, 155)
QColor OutOfLimitColour();   // (239, 162, 162)
QColor Band8020Colour();     // (242, 180, 123)
QColor HighlightColour();    // (204, 204, 204): row mark and text of mismatched rows
QColor PlainColour();        // (255, 255, 255)

// Material of a type code: "NF" when it contains "NF", else "FE" when it
// contains "FE", else empty.
QString MaterialOf(const QString& typeCode);

class Statistics {
public:
    Statistics(const Limits& limits, const DeviceIdentity& id, const Texts& texts);

    // ---- statistics state (names as the evaluation uses them) ----
    int StatCount = 0;
    double StatSum = 0, StatSumAbs = 0, StatSumSq = 0;
    double StatMin = 999999, StatMax = -999999;
    double StatMinAbs = 999999, StatMaxAbs = -999999;
    double StatMean = 0, StatMeanAbs = 0;
    double StatStdDevAbs = 0;
    QString MinText, MaxText, MeanText, StdDevText = QStringLiteral(" ");
    // The figures behind those texts, rounded as they are shown (0 while
    // nothing is counted; the standard deviation from two readings on).
    double MinShown = 0, MaxShown = 0, MeanShown = 0, StdDevShown = 0;
    QString StatUnit;
    bool UnitsDiffer = false;
    // Set true by every update; the chart command sets it false.
    bool AbsoluteStatistics = true;

    // ---- 80/20 rule ----
    int Count8020 = 0;
    double Percent8020 = 0;
    bool LimitViolated = false;
    bool Rule20Violated = false;
    bool MeanBelowTarget = false;
    QString Rule8020Result;
    // The rule's verdict behind Rule8020Result ("Ja"/"Yes").
    bool Rule8020Passed() const { return !(LimitViolated || Rule20Violated || MeanBelowTarget); }

    // ---- material selection (cmdMaterial) ----
    // Caption of the material button: the material left out of the statistics.
    QString MaterialSelection;
    bool MaterialButtonVisible = false;
    // The material whose statistics are shown ("FE" / "NFE"); empty when none.
    QString MaterialText;
    // False for value and trace memories: the material button stays hidden.
    bool MaterialAllowed = true;

    // First line of the list: "Online" for the Online table, else the memory caption.
    QString ListHead;

    // Clears the list and the state; hides the material button.
    // (The caller also sets RowCounter to 1: see MeasurementTableModel.)
    void Reset_Statistic();
    // The reset of a material recount: like Reset_Statistic but the material
    // button keeps its state and caption.
    void ResetInPlace();

    // Counts one reading and rebuilds the list. Returns false when the
    // material selection leaves the reading out.
    bool UpdateStatistics(double value, const QString& unit, const QString& typeCode);
    // Counts one reading without rebuilding the list; call RenderList() once
    // after a batch. The final list equals the row-by-row result.
    bool Accumulate(double value, const QString& unit, const QString& typeCode);
    void RenderList();

    // The lstStat entries.
    const QStringList& Lines() const { return m_lines; }
    void ClearList() { m_lines.clear(); }
    // Fills the list directly (trace memories).
    void SetLines(const QStringList& lines) { m_lines = lines; }

    // The material switch of cmdMaterial_Click: any caption to "FE", "FE" to
    // "NF" on file-scheme instruments (profile flag 1 "5"), else to "NFE".
    void SwitchMaterial();

    const Limits& limits() const { return m_limits; }

private:
    bool count(double value, const QString& unit, const QString& typeCode);
    QString valueLine(int labelEntry, const QString& valueText, int sepColumn) const;

    const Limits& m_limits;
    const DeviceIdentity& m_id;
    const Texts& m_texts;
    QStringList m_lines;
    // Unit of the last counted reading: minimum and maximum texts use it.
    QString m_lastUnit;
    // Material line as it stood when the last reading was counted.
    QString m_listMaterialText;
};

// Cell colours of one table row. An empty background means "leave as it is"
// (no limits set); an empty foreground means the window-text colour.
struct CellColours {
    std::optional<QColor> background;
    std::optional<QColor> foreground;
};
CellColours ColourCell(double value, const QString& mismatchMark, const Limits& limits, bool absoluteStatistics);

// Consistency check of the limits dialog. May change MinLimit / MinLimitText
// (80/20 rule). The messages are shown one after the other as information boxes.
struct CheckLimitsResult {
    QStringList messages;
    bool minLimitAdjusted = false;
    double oldMinLimit = 0;
    QString minLimitText; // what txtMinLimit shows afterwards
};
CheckLimitsResult CheckLimits(Limits& limits, const Texts& texts);

// A limit text box losing the focus.
struct LimitInput {
    QString text;          // what the box shows afterwards
    double value = 0;      // the limit's new value (unchanged input when rejected)
    bool accepted = false; // false: not numeric, the focus stays in the box
    QString message;       // to show first (empty: none)
};
LimitInput ValidateLimitInput(const QString& text, const Texts& texts);

// Caption of cmdWerte: "Grenzwerte" / "Limits" when all three limits are 0,
// else the three lines ">max", "<min", "=target" joined by "\n".
QString LimitsButtonCaption(const Limits& limits, DeviceModel model, const Texts& texts);

// The info box of the limits dialog (lines joined by CR LF).
QString Rule8020InfoText(int language);

// List of a trace memory, from the decoded header (values already in the
// current unit).
// The recount of a material switch: the statistics are reset in place and
// rows 1..4999 of the current table, up to the first empty row, are counted
// again (rows marked "X" are left out, as in the table fill). RowCounter and
// the last reading follow the rows; the list is rendered once at the end.
void RecountStatistics(Statistics& stats, MeasurementStore& store);

// cmdMaterial_Click: switch the material and recount.
void cmdMaterial_Click(Statistics& stats, MeasurementStore& store);

QStringList TraceStatisticsLines(const QString& memoryName, const MemoryHeader& header, const QString& unit,
                                 const Texts& texts);

// Number as the user typed it back: shortest form, locale decimal separator, no groups.
QString LimitNumberText(double value);
// Parses a number typed by the user: the locale's form or the "." form.
std::optional<double> ParseUserNumber(const QString& text);

} // namespace oxel
