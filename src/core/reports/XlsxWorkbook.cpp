#include "reports/XlsxWorkbook.h"

#include "app/AppInfo.h"
#include "app/Texts.h"
#include "model/Format.h"

#include <QByteArray>
#include <QLocale>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>

namespace oxel {

namespace {

constexpr int kMaxTableRows = 5000;
// Longest text a spreadsheet cell holds.
constexpr int kMaxCellText = 32767;

const QString kCountFormat = QStringLiteral("###0_______)");

enum Col { A = 1, B = 2, C = 3, D = 4, E = 5 };

QString TrimBlanks(const QString& text)
{
    int start = 0;
    int end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

// Number format of the statistics values for the profile's decimals; empty
// leaves the cells unformatted.
QString StatisticsFormat(int decimals)
{
    if (decimals == 2)
        return QStringLiteral("###,##0.00_)");
    if (decimals == 3)
        return QStringLiteral("###,##0.000_)");
    return QString();
}

QString ValueColumnFormat(int decimals)
{
    if (decimals == 1)
        return QStringLiteral("###,##0.0_)");
    return StatisticsFormat(decimals);
}

class PlanBuilder {
public:
    PlanBuilder(const WorkbookInput& in, const Texts& texts) : m_in(in), m_t(texts) {}

    WorkbookPlan build();

private:
    void put(int row, int col, const QString& text)
    {
        if (row < 1 || col < 1 || text.isEmpty())
            return; // writing an empty text leaves a new cell empty
        cellAt(row, col).value = text.left(kMaxCellText);
    }
    void put(int row, int col, double number)
    {
        // A spreadsheet cell cannot hold NaN or infinity; such a cell stays empty.
        if (row < 1 || col < 1 || !std::isfinite(number))
            return;
        cellAt(row, col).value = number;
    }
    void format(int row, int col, const QString& numberFormat)
    {
        if (row < 1 || col < 1 || numberFormat.isEmpty())
            return;
        cellAt(row, col).numberFormat = numberFormat;
    }
    // The cell at (row, col), made when missing. The sheet is laid out row by
    // row, left to right, so a new cell nearly always goes after the last one:
    // placed there without a search (thousands of rows of five cells).
    PlannedCell& cellAt(int row, int col)
    {
        const std::pair<int, int> key{row, col};
        auto& cells = m_plan.cells;
        if (cells.empty() || std::prev(cells.end())->first < key)
            return cells.emplace_hint(cells.end(), key, PlannedCell())->second;
        return cells[key];
    }
    double number(int row, int col) const
    {
        const PlannedCell* c = m_plan.cell(row, col);
        if (c && std::holds_alternative<double>(c->value))
            return std::get<double>(c->value);
        return 0.0;
    }

    void headerLines();
    void statisticsBlock(const WorkbookStatistics& stats, const QString& title);
    void valueTable();
    void chart();

    const WorkbookInput& m_in;
    const Texts& m_t;
    WorkbookPlan m_plan;
    int m_row = 1;
    bool m_trace = false;
};

void PlanBuilder::headerLines()
{
    QString text = m_in.reportText;
    const QString crlf = QStringLiteral("\r\n");
    int pos;
    while ((pos = text.indexOf(crlf)) >= 0) {
        put(m_row, A, TrimBlanks(text.left(pos)));
        text.remove(0, pos + 2);
        ++m_row;
    }
}

void PlanBuilder::statisticsBlock(const WorkbookStatistics& stats, const QString& title)
{
    m_plan.statisticsRow = m_row;
    put(m_row, A, title);
    ++m_row;
    const int countRow = m_row;

    if (stats.unitsDiffer) {
        put(m_row, A, m_t.statistic(7));
        ++m_row;
        put(m_row, A, m_t.statistic(8));
        ++m_row;
        put(m_row, A, m_t.statistic(9));
        m_row += 3;
        return;
    }

    int count = stats.count;
    double minimum = stats.minimum;
    double maximum = stats.maximum;
    QString unit = stats.unit;
    if (m_trace && m_in.trace) {
        count = m_in.trace->pointCount;
        minimum = m_in.trace->minimum;
        maximum = m_in.trace->maximum;
        unit = m_in.trace->unit;
    }
    const int dec = m_in.decimals;

    put(m_row, A, m_t.statistic(1));
    put(m_row, B, double(count));
    ++m_row;
    put(m_row, A, m_t.statistic(3));
    put(m_row, B, RoundTo(minimum, dec));
    put(m_row, C, unit);
    ++m_row;
    put(m_row, A, m_t.statistic(2));
    put(m_row, B, RoundTo(maximum, dec));
    put(m_row, C, unit);
    ++m_row;
    if (m_trace) {
        put(m_row, A, m_t.statistic(15));
        put(m_row, B, RoundTo(m_in.trace ? m_in.trace->pulseTime : 0.0, dec));
        put(m_row, C, QStringLiteral("ms"));
        m_plan.meanRow = m_row;
        m_row += 2;
    } else {
        put(m_row, A, m_t.statistic(4));
        put(m_row, B, RoundTo(stats.mean, dec));
        put(m_row, C, unit);
        m_plan.meanRow = m_row;
        ++m_row;
        if (count > 2) {
            put(m_row, A, m_t.statistic(5));
            put(m_row, B, RoundTo(stats.stdDev, dec));
            put(m_row, C, unit);
            ++m_row;
        }
    }
    put(m_row, A, m_t.statistic(14));
    put(m_row, B, stats.rule8020Result);
    ++m_row;
    if (m_in.minLimit != 0.0 || m_in.maxLimit != 0.0) {
        put(m_row, A, QStringLiteral("Min Limit"));
        put(m_row, B, RoundTo(m_in.minLimit, 2));
        put(m_row, C, unit);
        m_plan.minLimitRow = m_row;
        ++m_row;
        put(m_row, A, QStringLiteral("Max Limit"));
        put(m_row, B, RoundTo(m_in.maxLimit, 2));
        put(m_row, C, unit);
        m_plan.maxLimitRow = m_row;
        ++m_row;
    }
    if (m_in.targetValue != 0.0) {
        put(m_row, A, m_t.statistic(10));
        put(m_row, B, RoundTo(m_in.targetValue, 2));
        put(m_row, C, unit);
        m_plan.targetRow = m_row;
        ++m_row;
    }

    format(countRow, B, kCountFormat);
    const QString blockFormat = StatisticsFormat(dec);
    for (int r = countRow + 1; r <= countRow + 8; ++r)
        format(r, B, blockFormat);
}

void PlanBuilder::valueTable()
{
    for (int c = 0; c < 4; ++c)
        put(m_row, A + c, m_in.gridHeaders[size_t(c)]);
    if (!m_in.noTypeCodes)
        put(m_row, E, QStringLiteral("Material"));
    ++m_row;
    const int first = m_row;
    m_plan.firstDataRow = first;

    const QLocale locale;
    // Asked once: the locale answers every question anew, which cost more
    // than the rest of the plan.
    const QString point = locale.decimalPoint();
    const QString minus = locale.negativeSign();
    const QChar shownPoint = DecimalSeparator(locale);
    ValueFormatter shown(m_in.identity, shownPoint);
    auto cellNumber = [&](double value, const QString& unit) {
        // The text FormatValue shows, built without a string of its own.
        double rounded = value;
        const QStringView text = shown.text(value, unit, &rounded).trimmed();
        // Plain digits with one decimal separator are read directly; anything
        // else (group separators, exponents) goes through the locale.
        if (point.size() == 1 && minus.size() == 1 && !text.isEmpty() && text.size() < 40) {
            char ascii[48];
            int n = 0;
            bool plain = true, seenPoint = false;
            for (qsizetype i = 0; i < text.size() && plain; ++i) {
                const QChar c = text.at(i);
                if (c >= u'0' && c <= u'9')
                    ascii[n++] = char(c.unicode());
                else if (c == point.at(0) && !seenPoint && i > 0)
                    ascii[n++] = '.', seenPoint = true;
                else if (c == minus.at(0) && i == 0)
                    ascii[n++] = '-';
                else
                    plain = false;
            }
            double read = 0.0;
            if (plain && ascii[n - 1] != '.' && ascii[n - 1] != '-'
                && std::from_chars(ascii, ascii + n, read).ec == std::errc())
                return read;
        }
        bool ok = false;
        const double read = locale.toDouble(text, &ok);
        return ok ? read : rounded;
    };

    int count = 0;
    QString stamp;
    if (m_trace) {
        if (m_in.trace) {
            const WorkbookTrace& t = *m_in.trace;
            const int points = std::min<int>(t.pointCount, int(t.values.size()) - 1);
            for (int i = 1; i <= points && i <= kMaxTableRows; ++i) {
                const int r = first + count;
                put(r, B, double(i) * t.samplingInterval / 1000.0);
                put(r, C, cellNumber(t.values.at(i), QStringLiteral("2")));
                put(r, D, t.unit.left(10));
                ++count;
            }
        }
    } else {
        const int rows = std::min<int>(int(m_in.rows.size()), kMaxTableRows);
        for (int i = 0; i < rows; ++i) {
            const MeasurementRow& row = m_in.rows[size_t(i)];
            if (row.isEmpty())
                break;
            const int r = first + count;
            // " date time" in one allocation
            stamp.reserve(2 + row.DateText.size() + row.TimeText.size());
            stamp = QLatin1Char(' ');
            stamp.append(row.DateText).append(QLatin1Char(' ')).append(row.TimeText);
            put(r, A, stamp);
            put(r, B, double(row.Number));
            put(r, C, cellNumber(row.Value, row.Unit));
            put(r, D, row.Unit.left(10));
            put(r, E, row.TypeCode.trimmed().left(10));
            ++count;
        }
    }
    m_plan.dataCount = count;

    const QString valueFormat = ValueColumnFormat(m_in.decimals);
    for (int r = first; r < first + count; ++r)
        format(r, C, valueFormat);
    m_row = first + count;
}

void PlanBuilder::chart()
{
    const int count = m_plan.dataCount;
    if (!m_in.withChart || count < 1)
        return;
    const int first = m_plan.firstDataRow;
    const int last = first + count - 1;

    m_plan.chartTitle = m_in.chartTitle;
    m_plan.yAxisTitle = m_t.message(20);
    m_plan.xAxisTitle = m_t.statistic(m_trace ? 17 : 1);
    if (m_trace)
        m_plan.chartTitle = QStringLiteral("Chart Trigger ") + m_in.memoryEntryText + QStringLiteral(" (")
                            + m_in.memoryTitle + QStringLiteral(")");

    PlannedSeries values;
    values.firstRow = first;
    values.lastRow = last;
    values.xColumn = B;
    values.yColumn = C;
    values.colour = QColor(0, 0, 0);
    m_plan.series.push_back(values);

    // Each line is a column of formulas pointing at its statistics cell, so
    // the chart follows when the user edits a limit in the sheet. The lines
    // share the X values of the readings and so span exactly the plotted data.
    int helper = kWorkbookHelperColumn;
    auto line = [&](int sourceRow, const QString& name, const QColor& colour, LineDash dash, bool doubleLine) {
        if (sourceRow < 1)
            return;
        const QString ref = QStringLiteral("=$B$") + QString::number(sourceRow);
        const double cached = number(sourceRow, B);
        for (int r = first; r <= last; ++r) {
            PlannedCell& c = cellAt(r, helper);
            c.formula = ref;
            c.value = cached;
        }
        m_plan.hiddenColumns.push_back(helper);
        PlannedSeries s;
        s.name = name;
        s.firstRow = first;
        s.lastRow = last;
        s.xColumn = B;
        s.yColumn = helper;
        s.colour = colour;
        s.dash = dash;
        s.doubleLine = doubleLine;
        m_plan.series.push_back(s);
        ++helper;
    };

    if (!m_trace)
        line(m_plan.meanRow, m_t.statistic(4), QColor(0, 0, 205), LineDash::SysDot, false);
    if (m_in.minLimit != 0.0 || m_in.maxLimit != 0.0) {
        line(m_plan.maxLimitRow, m_t.statistic(2), QColor(0, 176, 80), LineDash::Dash, false);
        line(m_plan.minLimitRow, m_t.statistic(3), QColor(0, 176, 80), LineDash::Dash, false);
    }
    if (m_in.targetValue != 0.0)
        line(m_plan.targetRow, m_t.statistic(10), QColor(238, 44, 44), LineDash::Solid, true);
}

WorkbookPlan PlanBuilder::build()
{
    m_trace = IsTraceMemoryEntry(m_in.memoryEntryText);
    m_plan.sheetName = m_t.message(20);

    headerLines();

    const MaterialLabels labels = WorkbookMaterialLabels(m_in.materialToggleVisible, m_in.materialToggleCaption);
    m_plan.materialCaptionAfter = labels.twoBlocks ? labels.captionAfter : m_in.materialToggleCaption;

    WorkbookStatistics none;
    const WorkbookStatistics& firstStats = m_in.statistics.empty() ? none : m_in.statistics.front();
    QString title;
    if (!labels.first.isEmpty())
        title = labels.first + QStringLiteral(" ");
    title += m_t.statistic(6) + QStringLiteral(" ") + m_in.memoryEntryText + QStringLiteral(" ") + m_t.statistic(11);
    statisticsBlock(firstStats, title);

    if (labels.twoBlocks) {
        const WorkbookStatistics& second = m_in.statistics.size() > 1 ? m_in.statistics[1] : firstStats;
        statisticsBlock(second, labels.second + QStringLiteral(" ") + m_t.statistic(6) + m_t.statistic(11));
    }

    m_row += 2;
    m_plan.columnWidths = {{A, 50.0}, {C, 17.0}, {D, 15.0}};
    valueTable();
    chart();
    return std::move(m_plan);
}

// ---- writing ---------------------------------------------------------------

lxw_color_t ToLxwColour(const QColor& colour)
{
    const lxw_color_t rgb = (lxw_color_t(colour.red()) << 16) | (lxw_color_t(colour.green()) << 8)
                            | lxw_color_t(colour.blue());
    // 0 means "not set" to the library; black has its own value.
    return rgb == 0 ? LXW_COLOR_BLACK : rgb;
}

QString LxwError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const
    {
        if (wb)
            workbook_close(wb);
    }
};

// Number text of a chart cache point, as the spreadsheet library writes it
// (called while the "C" numeric locale is in force).
void AppendCacheNumber(QByteArray& out, double value)
{
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%.16G", value);
    if (n > 0)
        out.append(text, std::min<int>(n, int(sizeof text) - 1));
}

// The cached points of rows first..last of the columns `cols`, in the
// library's layout: a missing cell is a gap, a cell without a number reads 0
// and a formula its cached result (which the library would not know). One
// walk over the rows for all columns.
std::map<int, QByteArray> ChartCaches(const WorkbookPlan& plan, int first, int last, const std::vector<int>& cols)
{
    struct Column {
        QByteArray out;
        double previous = 0.0;
        QByteArray previousText;
    };
    std::map<int, Column> columns;
    for (int col : cols) {
        Column& c = columns[col];
        c.out.reserve(qsizetype(last - first + 1) * 40 + 100);
        c.out += "<c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"";
        c.out += QByteArray::number(std::max(0, last - first + 1));
        c.out += "\"/>";
    }
    const auto end = plan.cells.lower_bound({last + 1, 0});
    for (auto it = plan.cells.lower_bound({first, 0}); it != end; ++it) {
        auto col = columns.find(it->first.second);
        if (col == columns.end())
            continue;
        Column& c = col->second;
        const PlannedCell& cell = it->second;
        const double v = std::holds_alternative<double>(cell.value) ? std::get<double>(cell.value) : 0.0;
        c.out += "<c:pt idx=\"";
        c.out += QByteArray::number(it->first.first - first);
        c.out += "\"><c:v>";
        // The value on a line is the same in every row: formatted once.
        if (c.previousText.isEmpty() || v != c.previous || std::signbit(v) != std::signbit(c.previous)) {
            c.previousText.clear();
            AppendCacheNumber(c.previousText, v);
            c.previous = v;
        }
        c.out += c.previousText;
        c.out += "</c:v></c:pt>";
    }
    std::map<int, QByteArray> caches;
    for (auto& [col, c] : columns) {
        c.out += "</c:numCache>";
        caches.emplace(col, std::move(c.out));
    }
    return caches;
}

// Three chart details the spreadsheet library cannot express are added to
// its chart part in one pass: the cached points of every series (the
// library is told to leave them out, as it would cache the line formulas as
// 0), the thin-thin double line of the target, and an explicit "plot hidden
// cells" (the line columns are hidden helpers; readers differ on what a
// missing setting means). Only the chart part is compressed again; libzip
// copies the other parts as they are. The package is changed in memory, so
// that the finished workbook is written to disk once.
QString FinishChartPart(QByteArray& package, const WorkbookPlan& plan)
{
    if (plan.series.empty())
        return QString();

    zip_error_t zerr;
    zip_error_init(&zerr);
    // The source owns a copy (malloc'd, freed by libzip): writing the archive
    // back clones parts of it, and libzip 1.7 may free what it cloned.
    void* data = std::malloc(size_t(package.size()));
    zip_source_t* memory = data ? zip_source_buffer_create(data, zip_uint64_t(package.size()), 1, &zerr) : nullptr;
    if (!memory) {
        std::free(data);
        zip_error_fini(&zerr);
        return QStringLiteral("Cannot reopen workbook (out of memory)");
    }
    std::memcpy(data, package.constData(), size_t(package.size()));
    // Ours after the archive is closed: the finished package is read from it.
    zip_source_keep(memory);
    zip_t* archive = zip_open_from_source(memory, 0, &zerr);
    if (!archive) {
        const QString e = QStringLiteral("Cannot reopen workbook (zip error %1)").arg(zip_error_code_zip(&zerr));
        zip_error_fini(&zerr);
        zip_source_free(memory);
        return e;
    }
    zip_error_fini(&zerr);
    // Frees our hold on the memory source on every way out.
    struct Release {
        zip_source_t* s;
        ~Release() { zip_source_free(s); }
    } release{memory};
    const char* entry = "xl/charts/chart1.xml";
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive, entry, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > 64u * 1024u * 1024u) {
        zip_discard(archive);
        return QStringLiteral("Chart part missing in workbook");
    }
    QByteArray xml(qsizetype(st.size), '\0');
    zip_file_t* file = zip_fopen(archive, entry, 0);
    const zip_int64_t got = file ? zip_fread(file, xml.data(), st.size) : -1;
    if (file)
        zip_fclose(file);
    if (got != zip_int64_t(st.size)) {
        zip_discard(archive);
        return QStringLiteral("Cannot read chart part of workbook");
    }

    // Caches by row range and column: the X column is shared by every series.
    std::map<std::pair<int, int>, std::vector<int>> wanted;
    for (const PlannedSeries& s : plan.series) {
        std::vector<int>& cols = wanted[{s.firstRow, s.lastRow}];
        for (int col : {s.xColumn, s.yColumn})
            if (std::find(cols.begin(), cols.end(), col) == cols.end())
                cols.push_back(col);
    }
    std::map<std::pair<int, int>, std::map<int, QByteArray>> caches;
    for (const auto& [range, cols] : wanted)
        caches[range] = ChartCaches(plan, range.first, range.second, cols);
    auto cacheOf = [&](const PlannedSeries& s, int col) -> const QByteArray& {
        return caches[{s.firstRow, s.lastRow}][col];
    };
    qsizetype extra = 0;
    for (const PlannedSeries& s : plan.series)
        extra += cacheOf(s, s.xColumn).size() + cacheOf(s, s.yColumn).size();

    QByteArray out;
    out.reserve(xml.size() + extra + 64 * qsizetype(plan.series.size()) + 64);
    qsizetype pos = 0;
    // Copies up to (not including) `until`.
    auto copyTo = [&](qsizetype until) {
        out.append(xml.constData() + pos, until - pos);
        pos = until;
    };
    for (size_t i = 0; i < plan.series.size(); ++i) {
        const PlannedSeries& s = plan.series[i];
        const QByteArray marker = "<c:idx val=\"" + QByteArray::number(qsizetype(i)) + "\"/>";
        const qsizetype at = xml.indexOf(marker, pos);
        const qsizetype end = at < 0 ? -1 : xml.indexOf("</c:ser>", at);
        if (end < 0)
            continue;
        if (s.doubleLine) {
            const qsizetype ln = xml.indexOf("<a:ln", at);
            if (ln >= 0 && ln < end) {
                copyTo(ln + 5);
                out += " cmpd=\"dbl\"";
            }
        }
        for (const auto& [tag, col] : {std::pair{"<c:xVal>", s.xColumn}, std::pair{"<c:yVal>", s.yColumn}}) {
            const qsizetype ref = xml.indexOf(tag, pos);
            const qsizetype f = ref < 0 ? -1 : xml.indexOf("</c:f>", ref);
            if (f < 0 || f > end)
                continue;
            copyTo(f + 6);
            if (!QByteArrayView(xml).sliced(pos).startsWith("<c:numCache>"))
                out += cacheOf(s, col);
        }
    }
    if (!xml.contains("<c:plotVisOnly")) {
        const qsizetype chartEnd = xml.indexOf("</c:chart>", pos);
        if (chartEnd >= 0) {
            copyTo(chartEnd);
            out += "<c:plotVisOnly val=\"0\"/>";
        }
    }
    copyTo(xml.size());
    xml = QByteArray();

    // The part is deleted and added anew (it moves to the end of the package,
    // which readers do not mind): libzip keeps the compression of a replaced
    // entry at its own default, the slowest level, at five times the cost of
    // the level the spreadsheet library uses.
    const zip_int64_t old = zip_name_locate(archive, entry, 0);
    zip_source_t* source = zip_source_buffer(archive, out.constData(), zip_uint64_t(out.size()), 0);
    const zip_int64_t index = source && old >= 0 && zip_delete(archive, zip_uint64_t(old)) == 0
                                  ? zip_file_add(archive, entry, source, ZIP_FL_ENC_UTF_8)
                                  : -1;
    if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) != 0) {
        if (source && index < 0)
            zip_source_free(source);
        const QString e = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return e;
    }
    if (zip_close(archive) != 0) {
        const QString e = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return e;
    }
    // The finished package, out of the memory source.
    zip_stat_t done;
    zip_stat_init(&done);
    if (zip_source_stat(memory, &done) != 0 || !(done.valid & ZIP_STAT_SIZE) || zip_source_open(memory) != 0)
        return QStringLiteral("Cannot read finished workbook");
    QByteArray finished(qsizetype(done.size), Qt::Uninitialized);
    const zip_int64_t taken = zip_source_read(memory, finished.data(), done.size);
    zip_source_close(memory);
    if (taken != zip_int64_t(done.size))
        return QStringLiteral("Cannot read finished workbook");
    package = std::move(finished);
    return QString();
}

// The spreadsheet library writes numbers with printf, which follows the
// process's LC_NUMERIC: under a German locale 12.5 would land in the file as
// "12,5", which no spreadsheet reads as a number. Numbers are written in the
// "C" convention while a workbook is written (this thread only).
class CNumericLocale {
public:
    CNumericLocale()
    {
#if defined(_WIN32)
        m_old = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
        const char* current = setlocale(LC_NUMERIC, nullptr);
        m_saved = current ? current : "C";
        setlocale(LC_NUMERIC, "C");
#else
        // Only the numeric category changes; the rest stays the process's.
        locale_t base = duplocale(LC_GLOBAL_LOCALE);
        m_c = base ? newlocale(LC_NUMERIC_MASK, "C", base) : static_cast<locale_t>(nullptr);
        if (!m_c && base)
            freelocale(base);
        if (m_c)
            m_previous = uselocale(m_c);
#endif
    }
    ~CNumericLocale()
    {
#if defined(_WIN32)
        setlocale(LC_NUMERIC, m_saved.c_str());
        _configthreadlocale(m_old);
#else
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
#endif
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
#if defined(_WIN32)
    int m_old = 0;
    std::string m_saved;
#else
    locale_t m_c = static_cast<locale_t>(nullptr);
    locale_t m_previous = static_cast<locale_t>(nullptr);
#endif
};

QString WritePlan(const WorkbookPlan& plan, const QString& path)
{
    const CNumericLocale numbers;
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(
        workbook_new_opt(QFile::encodeName(path).constData(), &options));
    if (!wb)
        return QStringLiteral("Cannot create workbook");

    const QByteArray sheetName = (plan.sheetName.isEmpty() ? QStringLiteral("Data") : plan.sheetName).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), sheetName.constData());
    if (!ws)
        return QStringLiteral("Cannot add worksheet \"%1\"").arg(plan.sheetName);

    // Every cell of the sheet shows Lucida Console 10 bold: written cells
    // carry it in their format, empty ones take it from the column format.
    std::map<QString, lxw_format*> formats;
    auto formatFor = [&](const QString& numberFormat) {
        auto it = formats.find(numberFormat);
        if (it != formats.end())
            return it->second;
        lxw_format* f = workbook_add_format(wb.get());
        format_set_font_name(f, "Lucida Console");
        format_set_font_size(f, 10);
        format_set_bold(f);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        formats.emplace(numberFormat, f);
        return f;
    };
    lxw_format* base = formatFor(QString());

    // Column options in ascending, non-overlapping ranges up to the last column.
    std::map<int, double> widths;
    for (const auto& [col, width] : plan.columnWidths)
        widths[col] = width;
    std::vector<int> hidden = plan.hiddenColumns;
    std::sort(hidden.begin(), hidden.end());
    constexpr int kLastCol = LXW_COL_MAX; // one past the last column index
    int col = 1;
    while (col <= kLastCol) {
        const bool isHidden = std::binary_search(hidden.begin(), hidden.end(), col);
        auto w = widths.find(col);
        if (w != widths.end() || isHidden) {
            lxw_row_col_options opt{};
            opt.hidden = isHidden ? 1 : 0;
            const double width = w != widths.end() ? w->second : LXW_DEF_COL_WIDTH;
            lxw_error e = worksheet_set_column_opt(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width, base, &opt);
            if (e != LXW_NO_ERROR)
                return LxwError(e);
            ++col;
            continue;
        }
        // Run of plain columns up to the next special one.
        int next = kLastCol + 1;
        for (const auto& [c, unused] : widths)
            if (c > col) {
                next = std::min(next, c);
                break;
            }
        for (int h : hidden)
            if (h > col) {
                next = std::min(next, h);
                break;
            }
        lxw_error e = worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(next - 2), LXW_DEF_COL_WIDTH, base);
        if (e != LXW_NO_ERROR)
            return LxwError(e);
        col = next;
    }

    // Texts go to the library as UTF-8 through one buffer (thousands of cells).
    // Stateless: a broken surrogate at the end of one text is not carried into the next.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QVarLengthArray<char, 512> bytes;
    auto utf8Of = [&](const QString& text) {
        bytes.resize(utf8.requiredSpace(text.size()) + 1);
        char* end = utf8.appendToBuffer(bytes.data(), text);
        *end = '\0';
        return bytes.constData();
    };
    for (const auto& [pos, cell] : plan.cells) {
        const lxw_row_t r = lxw_row_t(pos.first - 1);
        const lxw_col_t c = lxw_col_t(pos.second - 1);
        lxw_format* f = cell.numberFormat.isEmpty() ? base : formatFor(cell.numberFormat);
        lxw_error e = LXW_NO_ERROR;
        if (!cell.formula.isEmpty()) {
            const double cached = std::holds_alternative<double>(cell.value) ? std::get<double>(cell.value) : 0.0;
            e = worksheet_write_formula_num(ws, r, c, utf8Of(cell.formula), f, cached);
        } else if (std::holds_alternative<double>(cell.value)) {
            e = worksheet_write_number(ws, r, c, std::get<double>(cell.value), f);
        } else if (std::holds_alternative<QString>(cell.value)) {
            e = worksheet_write_string(ws, r, c, utf8Of(std::get<QString>(cell.value)), f);
        } else {
            e = worksheet_write_blank(ws, r, c, f);
        }
        if (e != LXW_NO_ERROR)
            return QStringLiteral("%1 (%2)").arg(LxwError(e), CellAddress(pos.first, pos.second));
    }

    if (!plan.series.empty()) {
        lxw_chart* chart = workbook_add_chart(wb.get(), LXW_CHART_SCATTER_STRAIGHT);
        if (!chart)
            return QStringLiteral("Cannot add chart");
        for (const PlannedSeries& s : plan.series) {
            lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
            if (!series)
                return QStringLiteral("Cannot add chart series");
            chart_series_set_categories(series, sheetName.constData(), lxw_row_t(s.firstRow - 1),
                                        lxw_col_t(s.xColumn - 1), lxw_row_t(s.lastRow - 1), lxw_col_t(s.xColumn - 1));
            chart_series_set_values(series, sheetName.constData(), lxw_row_t(s.firstRow - 1),
                                    lxw_col_t(s.yColumn - 1), lxw_row_t(s.lastRow - 1), lxw_col_t(s.yColumn - 1));
            // The cached points are written by FinishChartPart.
            if (series->categories)
                series->categories->ignore_cache = LXW_TRUE;
            if (series->values)
                series->values->ignore_cache = LXW_TRUE;
            const QByteArray name = s.name.toUtf8();
            if (!s.name.isEmpty())
                chart_series_set_name(series, name.constData());
            chart_series_set_marker_type(series, LXW_CHART_MARKER_NONE);
            lxw_chart_line line{};
            line.color = ToLxwColour(s.colour);
            line.width = s.doubleLine ? 2.25f : 1.5f;
            switch (s.dash) {
            case LineDash::Solid: line.dash_type = LXW_CHART_LINE_DASH_SOLID; break;
            case LineDash::SysDot: line.dash_type = LXW_CHART_LINE_DASH_ROUND_DOT; break;
            case LineDash::Dash: line.dash_type = LXW_CHART_LINE_DASH_DASH; break;
            }
            chart_series_set_line(series, &line);
        }

        lxw_chart_font font{};
        font.size = 15;
        font.color = LXW_COLOR_BLACK;
        lxw_chart_font titleFont = font;
        titleFont.bold = LXW_TRUE;
        const QByteArray title = plan.chartTitle.toUtf8();
        if (plan.chartTitle.trimmed().isEmpty()) {
            chart_title_off(chart);
        } else {
            chart_title_set_name(chart, title.constData());
            chart_title_set_name_font(chart, &titleFont);
        }
        const QByteArray xTitle = plan.xAxisTitle.toUtf8();
        const QByteArray yTitle = plan.yAxisTitle.toUtf8();
        chart_axis_set_name(chart->x_axis, xTitle.constData());
        chart_axis_set_name(chart->y_axis, yTitle.constData());
        chart_axis_set_name_font(chart->x_axis, &font);
        chart_axis_set_name_font(chart->y_axis, &font);
        chart_axis_set_num_font(chart->x_axis, &font);
        chart_axis_set_num_font(chart->y_axis, &font);
        chart_legend_set_font(chart, &font);
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);

        lxw_chart_fill clear{};
        clear.none = LXW_TRUE;
        chart_chartarea_set_fill(chart, &clear);
        lxw_chart_fill grey{};
        grey.color = ToLxwColour(QColor(240, 240, 240));
        chart_plotarea_set_fill(chart, &grey);
        // The line columns are hidden helpers; the chart must still plot them.
        chart_show_hidden_data(chart);

        lxw_chartsheet* sheet = workbook_add_chartsheet(wb.get(), "Chart");
        if (!sheet)
            return QStringLiteral("Cannot add chart sheet");
        lxw_error e = chartsheet_set_chart(sheet, chart);
        if (e != LXW_NO_ERROR)
            return LxwError(e);
        chartsheet_activate(sheet);
    }

    lxw_error e = workbook_close(wb.release());
    if (e != LXW_NO_ERROR)
        return LxwError(e);
    return QString();
}

} // namespace

const PlannedCell* WorkbookPlan::cell(int row, int col) const
{
    auto it = cells.find({row, col});
    return it == cells.end() ? nullptr : &it->second;
}

QString ColumnLetters(int col)
{
    // Bijective base 26; matches the two-letter rule of the original up to ZZ
    // and keeps going correctly beyond it.
    QString letters;
    while (col > 0) {
        const int c = (col - 1) % 26;
        letters.prepend(QChar(u'A' + c));
        col = (col - 1) / 26;
    }
    return letters;
}

QString CellAddress(int row, int col)
{
    if (row < 1 || col < 1)
        return QString();
    return ColumnLetters(col) + QString::number(row);
}

bool AskForWorkbookChart(bool unitsDiffer)
{
    return !unitsDiffer;
}

bool WorkbookWithChart(bool unitsDiffer, bool answeredYes)
{
    return !unitsDiffer && answeredYes;
}

bool IsTraceMemoryEntry(const QString& memoryEntryText)
{
    return memoryEntryText.left(2).contains(QLatin1Char('t'));
}

MaterialLabels WorkbookMaterialLabels(bool toggleVisible, const QString& toggleCaption)
{
    MaterialLabels labels;
    if (!toggleVisible)
        return labels;
    if (toggleCaption == QLatin1String("FE"))
        labels.first = QStringLiteral("NFE");
    else if (toggleCaption.contains(QLatin1String("NF")))
        labels.first = QStringLiteral("FE");
    labels.twoBlocks = true;
    if (toggleCaption == QLatin1String("FE")) {
        labels.second = QStringLiteral("FE");
        labels.captionAfter = QStringLiteral("NFE");
    } else {
        labels.second = QStringLiteral("NF");
        labels.captionAfter = QStringLiteral("FE");
    }
    return labels;
}

WorkbookPlan PlanWorkbook(const WorkbookInput& input, const Texts& texts)
{
    return PlanBuilder(input, texts).build();
}

QString WriteWorkbook(const WorkbookPlan& plan, const QString& path)
{
    if (plan.series.empty())
        return WriteFileAtomically(path, [&](const QString& scratch) { return WritePlan(plan, scratch); });
    // With a chart the library's package gets its last details in memory and
    // reaches the target in one write.
    QString error;
    const QString scratch = ScratchFileBeside(path, &error);
    if (scratch.isEmpty())
        return error;
    error = WritePlan(plan, scratch);
    if (!error.isEmpty()) {
        QFile::remove(scratch);
        return error;
    }
    QByteArray package;
    error = TakeScratchFile(scratch, &package);
    if (error.isEmpty()) {
        const CNumericLocale numbers; // the cached points are written with printf too
        error = FinishChartPart(package, plan);
    }
    if (error.isEmpty())
        error = CommitBytes(package, path);
    return error;
}

ExportResult ExportWorkbook(const WorkbookInput& input, const Texts& texts, const QString& path)
{
    ExportResult result;
    QString error;
    QString target = path;
    const bool temporary = target.isEmpty();
    if (temporary)
        target = NewExportFilePath(QStringLiteral("Excel"), QStringLiteral("xlsx"), &error);
    if (!target.isEmpty()) {
        error = WriteWorkbook(PlanWorkbook(input, texts), target);
        if (!error.isEmpty() && temporary)
            QFile::remove(target); // the reserved name holds nothing useful
    }
    result.path = target;
    result.ok = error.isEmpty();
    if (!result.ok) {
        result.error = error;
        result.logLine = QStringLiteral("Open Excel:") + error;
    }
    return result;
}

} // namespace oxel
