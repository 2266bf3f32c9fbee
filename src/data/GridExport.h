#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

namespace kx {

// The display format of amount columns: thousands separators, two decimals.
inline constexpr char MoneyDisplayFormat[] = ",0.00;-,0.00";

// A value as a grid shows it: null is empty, yes/no is "是"/"否", numbers and
// amounts under MoneyDisplayFormat read "1,234.50", anything else is the
// stored text. The grid and every export format share it, so a file says
// what the screen said.
QString formatCell(const QVariant& value, const QString& displayFormat);
// Quantities and totals shown rounded: thousands separators, no decimals.
inline constexpr char WholeDisplayFormat[] = ",0;-,0";
// Shares in percent: two decimals and a "%" sign, without or with
// thousands separators.
inline constexpr char PercentDisplayFormat[] = "0.00%";
inline constexpr char GroupedPercentDisplayFormat[] = ",0.00%";
// The display format of a date column: the date part "yyyy-MM-dd" only.
inline constexpr char DateDisplayFormat[] = "yyyy-mm-dd";

// Whether a value is a number or an amount (a finite one): the grid aligns
// it right, a workbook stores it as a numeric cell.
bool isNumericCell(const QVariant& value);

// What a grid hands to the exporter: its visible columns and all its rows.
struct ExportColumn {
    QString caption;
    QString displayFormat; // ",0.00;-,0.00" for amounts; empty = the value as text
};

struct ExportTable {
    QList<ExportColumn> columns;
    std::vector<QVariantList> rows; // one value per column (null, numbers, kx::Currency, text, bool)

    // The value as the grid shows it (display format applied).
    QString displayText(int row, int column) const;
};

// The four export formats: 0 Excel workbook, 1 tab-separated text, 2 XML, 3 HTML.
struct ExportFormat {
    QString filter;    // "Description (*.ext)|*.ext"
    QString extension; // ".xlsx"
    QString title;     // save dialog title
};
constexpr int ExportFormatCount = 4;
// Raises std::out_of_range for an index outside 0-3.
const ExportFormat& exportFormat(int index);

// The file name an export is written to: a chosen name whose file part
// holds a "." is cut before its first ".", then the format's extension is
// appended ("report" and "report.old" both give "report.xlsx"). Folders in
// the path are left as they are.
QString exportFileName(const QString& chosen, int format);

// The rows an export writes. The exporter asks for rowCount() once, before
// writing anything, then for row(0), row(1), ... once each, in rising order,
// so a source can read its table a page at a time and never hold all of it.
class ExportRows {
public:
    virtual ~ExportRows() = default;
    virtual qint64 rowCount() = 0;
    // One value per export column (null, numbers, kx::Currency, text, bool).
    virtual QVariantList row(qint64 index) = 0;
};

// The rows of an ExportTable as a source.
class ExportTableRows final : public ExportRows {
public:
    explicit ExportTableRows(const ExportTable& table) : table_(table) {}
    qint64 rowCount() override { return static_cast<qint64>(table_.rows.size()); }
    QVariantList row(qint64 index) override { return table_.rows[static_cast<size_t>(index)]; }

private:
    const ExportTable& table_;
};

// Told how many rows of how many are written: once before the first row,
// every few hundred rows and after the last, then again now and then while
// the file is finished (a workbook takes a while). It runs on the caller's
// thread; returning false cancels the export.
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;

// The most rows a workbook takes below its caption row (a sheet has 1,048,576).
inline constexpr qint64 ExcelMaxDataRows = 1048575;

// Writes the rows in the format, reading them as it writes: memory does not
// grow with the number of rows. Raises std::runtime_error (with a readable
// message) when the file cannot be written, or, before writing anything,
// when a workbook would need more than ExcelMaxDataRows rows. The file
// appears under `path` only once it is complete, so a failure or a cancel
// (the result is then false) leaves an earlier file of that name as it was.
//  0: Excel workbook, a header row of captions then the rows; numbers and
//     amounts are numeric cells holding their exact decimal value
//     ("#,##0.00" in amount columns), yes/no and texts are strings, null is
//     an empty cell.
//  1: UTF-8 text, a caption line then one line per row, cells separated by
//     tabs, lines ended by "\r\n" (such files are often opened on Windows).
//     Tabs and line breaks inside a cell become spaces so a row stays a line.
//  2: UTF-8 XML: <rows><row><cell caption="金额">1,234.50</cell>...</row></rows>.
//  3: UTF-8 HTML: one <table>, a header row of captions, a <tr> per row.
// Every format but the workbook's numeric cells holds the texts formatCell gives.
bool writeExport(const QList<ExportColumn>& columns, ExportRows& rows, int format, const QString& path,
                 const ExportProgress& progress = {});

// The same for a table in memory (no progress, so never cancelled).
void writeExport(const ExportTable& table, int format, const QString& path);

} // namespace kx
