// Exports of the shown table, each timed as the user's whole operation: from
// the measurement store and its statistics to the finished file on disk
// (gathering the inputs, planning, writing, patching, the atomic replace).
//
// Beside each export its reference runs in the same loop, so both see the
// same machine load: a plain program that writes the same content through
// the same library in the simplest way (libxlsxwriter alone for the
// workbook, QPdfWriter drawing the same lines in the same font for the PDF,
// one QSaveFile write of the same bytes for .mes and CSV). The reported time
// is the export's alone; the counters give the reference's CPU time and the
// ratio export / reference of CPU time over all iterations.
#include "AppContext.h"
#include "Evaluation.h"
#include "reports/DocxDocument.h"
#include "reports/PdfReport.h"
#include "reports/ReportFont.h"
#include "reports/XlsxLiveInput.h"
#include "reports/XlsxWorkbook.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <xlsxwriter.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace oxel;

namespace {

// CPU time of the whole process in seconds, across all its threads. Work in library worker threads
// is therefore counted too.
double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One temporary directory for the whole process, removed when the static is destroyed at exit.
// Every output and reference file lives in it.
QTemporaryDir& Scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString ScratchPath(const char* name)
{
    return Scratch().path() + QLatin1Char('/') + QString::fromLatin1(name);
}

// The program's context after a readout of `rows` readings, with or without
// limits and target (which add the chart's lines).
AppContext& Context(int rows, bool limits)
{
    // Built once. The rows and limits last applied are remembered, so a benchmark with the same
    // arguments as the previous one skips refilling.
    static std::unique_ptr<AppContext> ctx;
    static int shownRows = -1;
    static bool shownLimits = false;
    if (!ctx) {
        // Points the XDG config and data homes into the scratch directory before the context
        // exists, so settings stored there stay out of the user's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ScratchPath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(ScratchPath("data")));
        ctx = std::make_unique<AppContext>();
        ctx->identity.model = DeviceModel::ThicknessB;
        ctx->identity.family = DeviceFamily::ThicknessGauge;
        ctx->identity.profile = QStringLiteral("4LE2+-2");
    }
    if (rows != shownRows || limits != shownLimits) {
        const QDateTime start(QDate(2024, 7, 15), QTime(8, 0, 0));
        // Every row up to MaxRows is cleared, so rows from a larger earlier fill disappear. Only
        // rows 1 to rows get data. For example, row 3 gets 70 + 111 % 90 + 0.3 = 91.3.
        for (int i = 1; i <= MeasurementStore::MaxRows; ++i) {
            MeasurementRow& r = ctx->store.row(i);
            r = MeasurementRow();
            if (i > rows)
                continue;
            r.Number = i;
            r.Value = 70 + (i * 37) % 90 + 0.1 * (i % 10);
            r.Unit = QStringLiteral("\u00b5m");
            r.TypeCode = QStringLiteral("FE");
            r.Timestamp = start.addSecs(i);
            r.DateText = QStringLiteral("15.07.2024");
            r.TimeText = r.Timestamp.time().toString(QStringLiteral("HH:mm:ss"));
        }
        // Without limits, minimum, maximum and target are all 0. The 80/20 rule is enabled either
        // way.
        Limits& l = ctx->settings.limits;
        l.MinLimit = limits ? 80 : 0;
        l.MaxLimit = limits ? 150 : 0;
        l.TargetValue = limits ? 100 : 0;
        l.Rule8020Enabled = true;
        // Statistics are reset first, then the table is refilled from the rows just written.
        ctx->table.Reset_Statistic();
        ctx->table.FillMSFlexOne();
        shownRows = rows;
        shownLimits = limits;
    }
    return *ctx;
}

// Runs `ours` timed and `reference` untimed in every iteration; reports the
// reference's CPU time and the ratio as counters.
void Paired(benchmark::State& state, const std::function<bool()>& ours, const std::function<bool()>& reference)
{
    // CPU time is summed for both sides, while the benchmark's own timer sees only the export. A
    // failure on either side skips the benchmark, and the loop stops at its next check.
    double oursCpu = 0.0, refCpu = 0.0;
    for (auto _ : state) {
        // The reference runs while timing is paused, so the reported time is the export's alone.
        state.PauseTiming();
        const double r0 = CpuSeconds();
        if (!reference())
            state.SkipWithError("reference failed");
        refCpu += CpuSeconds() - r0;
        state.ResumeTiming();
        const double o0 = CpuSeconds();
        if (!ours())
            state.SkipWithError("export failed");
        oursCpu += CpuSeconds() - o0;
    }
    const double n = double(state.iterations());
    // ref_ms is the mean CPU time per iteration. The ratio uses totals: 30 ms export against 20 ms
    // reference gives 1.5. With no iterations or no reference time, the counters are 0.
    state.counters["ref_ms"] = n > 0 ? refCpu / n * 1000.0 : 0.0;
    state.counters["ratio"] = refCpu > 0 ? oursCpu / refCpu : 0.0;
}

// ---- workbook -------------------------------------------------------------

WorkbookInput WorkbookInputOf(AppContext& ctx, bool chart)
{
    // Headers are taken from the table's first four horizontal columns. Inputs are gathered anew
    // on each call, so a timed export includes gathering them.
    std::array<QString, 4> headers;
    for (int c = 0; c < 4; ++c)
        headers[size_t(c)] = ctx.table.headerData(c, Qt::Horizontal).toString();
    WorkbookLiveInputs in{ctx.store,         ctx.statistics,       ctx.identity, ctx.texts, ctx.settings.limits,
                          ctx.settings.project, ctx.captions,      MemorySourceSelected(ctx),
                          QString(),         QString(),            headers,      nullptr};
    return WorkbookInputFromLive(in, chart);
}

// The workbook's content as plain data for the reference program.
struct RefCell {
    // Zero-based position as libxlsxwriter expects; the plan counts from 1.
    lxw_row_t row;
    lxw_col_t col;
    // Index into RefWorkbook::formats.
    int format;
    int kind; // 0 blank, 1 number, 2 text, 3 formula
    // For formulas this is the cached result, written along with the formula text.
    double number;
    std::string text;
};
struct RefColumns {
    lxw_col_t first, last;
    double width;
    bool hidden;
};
struct RefSeries {
    lxw_row_t first, last;
    lxw_col_t x, y;
    std::string name;
    // Packed 0xRRGGBB.
    lxw_color_t colour;
    uint8_t dash;
    // Line width in points: 2.25 for double lines, otherwise 1.5.
    float width;
};
struct RefWorkbook {
    std::string sheet;
    std::vector<std::string> formats; // number formats; index 0 = none
    std::vector<RefCell> cells;
    std::vector<RefColumns> columns;
    std::vector<RefSeries> series;
    std::string title, xTitle, yTitle;
};

// Converts the plan into plain data the reference can write without the program's own code. Number
// formats are deduplicated in order of first use: cells with "", "0.0", "0.0" get indices 0, 1, 1.
RefWorkbook RefFromPlan(const WorkbookPlan& plan)
{
    RefWorkbook ref;
    ref.sheet = plan.sheetName.toStdString();
    std::map<QString, int> formats{{QString(), 0}};
    ref.formats.push_back(std::string());
    for (const auto& [pos, cell] : plan.cells) {
        auto f = formats.find(cell.numberFormat);
        if (f == formats.end()) {
            f = formats.emplace(cell.numberFormat, int(ref.formats.size())).first;
            ref.formats.push_back(cell.numberFormat.toStdString());
        }
        RefCell c{lxw_row_t(pos.first - 1), lxw_col_t(pos.second - 1), f->second, 0, 0.0, {}};
        if (std::holds_alternative<double>(cell.value))
            c.number = std::get<double>(cell.value);
        // A formula takes precedence over the value type. A cell with no formula, number or text
        // stays kind 0 and is written blank.
        if (!cell.formula.isEmpty()) {
            c.kind = 3;
            c.text = cell.formula.toStdString();
        } else if (std::holds_alternative<double>(cell.value)) {
            c.kind = 1;
        } else if (std::holds_alternative<QString>(cell.value)) {
            c.kind = 2;
            c.text = std::get<QString>(cell.value).toStdString();
        }
        ref.cells.push_back(std::move(c));
    }
    // The same column layout: A, C, D sized, the helper columns hidden, the
    // runs between them (up to the last column) carrying the sheet's font.
    std::map<int, RefColumns> special;
    // Hidden columns are applied second, so a column that has both a width and the hidden flag
    // ends up hidden with the default width.
    for (const auto& [col, width] : plan.columnWidths)
        special[col] = {lxw_col_t(col - 1), lxw_col_t(col - 1), width, false};
    for (int col : plan.hiddenColumns)
        special[col] = {lxw_col_t(col - 1), lxw_col_t(col - 1), LXW_DEF_COL_WIDTH, true};
    // Fills the gaps between special columns with default runs. For special columns 1, 3 and 4
    // this yields A, the gap B, C, D, then E through the last column.
    int next = 1;
    for (const auto& [col, c] : special) {
        if (col > next)
            ref.columns.push_back({lxw_col_t(next - 1), lxw_col_t(col - 2), LXW_DEF_COL_WIDTH, false});
        ref.columns.push_back(c);
        next = col + 1;
    }
    ref.columns.push_back({lxw_col_t(next - 1), lxw_col_t(LXW_COL_MAX - 1), LXW_DEF_COL_WIDTH, false});
    for (const PlannedSeries& s : plan.series) {
        // Packs the colour as 0xRRGGBB. Pure black packs to 0 and is written as LXW_COLOR_BLACK
        // instead.
        const lxw_color_t rgb = (lxw_color_t(s.colour.red()) << 16) | (lxw_color_t(s.colour.green()) << 8)
                                | lxw_color_t(s.colour.blue());
        // Dotted and dashed lines map to their libxlsxwriter styles; every other style is solid.
        const uint8_t dash = s.dash == LineDash::SysDot ? LXW_CHART_LINE_DASH_ROUND_DOT
                             : s.dash == LineDash::Dash ? LXW_CHART_LINE_DASH_DASH
                                                        : LXW_CHART_LINE_DASH_SOLID;
        ref.series.push_back({lxw_row_t(s.firstRow - 1), lxw_row_t(s.lastRow - 1), lxw_col_t(s.xColumn - 1),
                              lxw_col_t(s.yColumn - 1), s.name.toStdString(), rgb ? rgb : LXW_COLOR_BLACK, dash,
                              s.doubleLine ? 2.25f : 1.5f});
    }
    ref.title = plan.chartTitle.toStdString();
    ref.xTitle = plan.xAxisTitle.toStdString();
    ref.yTitle = plan.yAxisTitle.toStdString();
    return ref;
}

// The reference: the same cells, formats, columns and chart written by
// libxlsxwriter alone (its own chart caches, no finishing pass).
bool WriteRefWorkbook(const RefWorkbook& ref, const char* path)
{
    // Every format has the same bold 10-point font and differs only in its number format.
    // formats[0] has none and is the one applied to column ranges.
    lxw_workbook* wb = workbook_new(path);
    lxw_worksheet* ws = workbook_add_worksheet(wb, ref.sheet.c_str());
    std::vector<lxw_format*> formats;
    for (const std::string& numberFormat : ref.formats) {
        lxw_format* f = workbook_add_format(wb);
        format_set_font_name(f, "Lucida Console");
        format_set_font_size(f, 10);
        format_set_bold(f);
        if (!numberFormat.empty())
            format_set_num_format(f, numberFormat.c_str());
        formats.push_back(f);
    }
    for (const RefColumns& c : ref.columns) {
        lxw_row_col_options opt{};
        opt.hidden = c.hidden;
        // Hidden ranges still carry a width and the plain format.
        worksheet_set_column_opt(ws, c.first, c.last, c.width, formats[0], &opt);
    }
    for (const RefCell& c : ref.cells) {
        lxw_format* f = formats[size_t(c.format)];
        switch (c.kind) {
        case 0: worksheet_write_blank(ws, c.row, c.col, f); break;
        case 1: worksheet_write_number(ws, c.row, c.col, c.number, f); break;
        case 2: worksheet_write_string(ws, c.row, c.col, c.text.c_str(), f); break;
        // The formula is written together with its cached number, so no recalculation is needed to
        // show a value.
        case 3: worksheet_write_formula_num(ws, c.row, c.col, c.text.c_str(), f, c.number); break;
        }
    }
    if (!ref.series.empty()) {
        // A straight-line scatter chart without markers, placed on its own chartsheet, which is
        // made active.
        lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_SCATTER_STRAIGHT);
        for (const RefSeries& s : ref.series) {
            lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
            chart_series_set_categories(series, ref.sheet.c_str(), s.first, s.x, s.last, s.x);
            chart_series_set_values(series, ref.sheet.c_str(), s.first, s.y, s.last, s.y);
            if (!s.name.empty())
                chart_series_set_name(series, s.name.c_str());
            chart_series_set_marker_type(series, LXW_CHART_MARKER_NONE);
            lxw_chart_line line{};
            line.color = s.colour;
            line.width = s.width;
            line.dash_type = s.dash;
            chart_series_set_line(series, &line);
        }
        lxw_chart_font font{};
        font.size = 15;
        font.color = LXW_COLOR_BLACK;
        lxw_chart_font titleFont = font;
        titleFont.bold = LXW_TRUE;
        chart_title_set_name(chart, ref.title.c_str());
        chart_title_set_name_font(chart, &titleFont);
        chart_axis_set_name(chart->x_axis, ref.xTitle.c_str());
        chart_axis_set_name(chart->y_axis, ref.yTitle.c_str());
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
        grey.color = 0xF0F0F0;
        chart_plotarea_set_fill(chart, &grey);
        // Lets series whose cells lie in hidden columns still plot.
        chart_show_hidden_data(chart);
        lxw_chartsheet* sheet = workbook_add_chartsheet(wb, "Chart");
        chartsheet_set_chart(sheet, chart);
        chartsheet_activate(sheet);
    }
    // The file is only written at close, so this result is the sole success check.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Args: rows, limit lines (0/1), chart (0/1).
void BM_ExportWorkbook(benchmark::State& state)
{
    // Arguments: row count, limit lines, chart.
    AppContext& ctx = Context(int(state.range(0)), state.range(1) != 0);
    const bool chart = state.range(2) != 0;
    const QString path = ScratchPath("book.xlsx");
    // The reference data is planned once outside the loop. The export side rebuilds its inputs on
    // every iteration.
    const RefWorkbook ref = RefFromPlan(PlanWorkbook(WorkbookInputOf(ctx, chart), ctx.texts));
    const std::string refPath = ScratchPath("reference.xlsx").toStdString();
    Paired(
        state,
        [&] {
            // Runs inside the timed part on every iteration, as part of the export operation being
            // measured.
            ctx.settings.Voreinstellungen(QStringLiteral("PI"));
            ctx.settings.Voreinstellungen(QStringLiteral("PL"));
            return ExportWorkbook(WorkbookInputOf(ctx, chart), ctx.texts, path).ok;
        },
        [&] { return WriteRefWorkbook(ref, refPath.c_str()); });
    // Number of chart series the reference wrote.
    state.counters["series"] = double(ref.series.size());
}
// 5000 rows without a chart, then charts without and with limit lines at 1000 and 5000 rows.
BENCHMARK(BM_ExportWorkbook)
    ->ArgNames({"rows", "limits", "chart"})
    ->Args({5000, 0, 0})
    ->Args({1000, 0, 1})
    ->Args({5000, 0, 1})
    ->Args({1000, 1, 1})
    ->Args({5000, 1, 1})
    ->Unit(benchmark::kMillisecond);

// ---- PDF ------------------------------------------------------------------

// The reference: the same lines in the same font on A4 with 10 mm margins,
// drawn one by one with QPdfWriter.
bool WriteRefPdf(const QStringList& lines, const QFont& font, const QString& path)
{
    // Lines are drawn top to bottom at one line spacing each, in the writer's device units.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(10.0, 10.0, 10.0, 10.0), QPageLayout::Millimeter);
    QPainter painter(&writer);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &writer);
    const double spacing = metrics.lineSpacing();
    double y = metrics.ascent();
    for (const QString& line : lines) {
        // Starts a new page when the next line would reach past the printable height. Baselines
        // restart at the font's ascent.
        if (y - metrics.ascent() + spacing > writer.height()) {
            writer.newPage();
            y = metrics.ascent();
        }
        painter.drawText(QPointF(0.0, y), line);
        y += spacing;
    }
    // end reports whether painting, and so writing the file, succeeded.
    return painter.end();
}

void BM_ExportPdf(benchmark::State& state)
{
    // The report lines for the reference are built once. The export side builds its report text
    // again on every iteration.
    AppContext& ctx = Context(int(state.range(0)), true);
    const QString path = ScratchPath("report.pdf");
    const QStringList lines = ReportLines(ReportTextFor(ctx, QLatin1Char('A')));
    const QFont font = ReportFont(PdfReportFamily());
    const QString refPath = ScratchPath("reference.pdf");
    Paired(
        state, [&] { return WriteReportPdf(path, ReportTextFor(ctx, QLatin1Char('A'))).isEmpty(); },
        [&] { return WriteRefPdf(lines, font, refPath); });
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_ExportPdf)->ArgName("rows")->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// ---- .docx ----------------------------------------------------------------

void BM_ExportDocx(benchmark::State& state)
{
    // No reference here. Each iteration times building the document text together with writing the
    // file.
    AppContext& ctx = Context(int(state.range(0)), true);
    const QString path = ScratchPath("report.docx");
    for (auto _ : state) {
        const QString text = DocumentText(SourceLineFor(ctx), ReportTextFor(ctx, QLatin1Char('A')));
        if (!ExportDocument(text, path).ok)
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportDocx)->ArgName("rows")->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// ---- .mes and CSV -----------------------------------------------------------

// The reference: the finished file's bytes in one QSaveFile write.
bool WriteBytes(const QByteArray& bytes, const QString& path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so all three
    // steps must succeed.
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

QByteArray FileBytes(const QString& path)
{
    // Returns an empty array if the file cannot be opened.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void BM_SaveMes(benchmark::State& state)
{
    AppContext& ctx = Context(int(state.range(0)), true);
    const QString path = ScratchPath("table.mes");
    // One untimed save produces the exact bytes the reference rewrites. If it fails, the benchmark
    // is skipped and Paired's loop does not run.
    if (!SaveMes(ctx, path).written)
        state.SkipWithError("save failed");
    const QByteArray bytes = FileBytes(path);
    const QString refPath = ScratchPath("reference.mes");
    Paired(
        state, [&] { return SaveMes(ctx, path).written; }, [&] { return WriteBytes(bytes, refPath); });
    // File size written by the export.
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_SaveMes)->ArgName("rows")->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SaveCsv(benchmark::State& state)
{
    AppContext& ctx = Context(int(state.range(0)), true);
    const QString path = ScratchPath("table.csv");
    CsvOptions o;
    // Ten values per line, with minimum, maximum and mean included.
    o.valuesPerLine = 10;
    o.minimum = o.maximum = o.mean = true;
    if (!SaveCsv(ctx, path, o).written)
        state.SkipWithError("save failed");
    const QByteArray bytes = FileBytes(path);
    const QString refPath = ScratchPath("reference.csv");
    Paired(
        state, [&] { return SaveCsv(ctx, path, o).written; }, [&] { return WriteBytes(bytes, refPath); });
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_SaveCsv)->ArgName("rows")->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

// QPdfWriter and font metrics need a GUI application. The offscreen platform is set only when no
// platform was chosen.
int main(int argc, char** argv)
{
    // Fonts need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the platform variable is set, so the choice takes effect.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
