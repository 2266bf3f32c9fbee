#include "data/GridExport.h"

#include "db/ResultSet.h"
#include "text/Currency.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>
#include <zip.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace kx {
namespace {

const std::array<ExportFormat, ExportFormatCount> Formats = {{
    {QStringLiteral("Microsoft Excel File (*.xlsx)|*.xlsx"), QStringLiteral(".xlsx"), QStringLiteral("保存数据到Excel文件")},
    {QStringLiteral("TXT File (*.txt)|*.txt"), QStringLiteral(".txt"), QStringLiteral("保存数据到txt文件")},
    {QStringLiteral("XML File (*.xml)|*.xml"), QStringLiteral(".xml"), QStringLiteral("保存数据到XML文件")},
    {QStringLiteral("XML File (*.html)|*.html"), QStringLiteral(".html"), QStringLiteral("保存数据到HTML文件")},
}};

bool isMoneyFormat(const QString& displayFormat)
{
    return displayFormat == QLatin1String(MoneyDisplayFormat);
}

bool isCurrency(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Currency>();
}

bool isInteger(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// ---- text ---------------------------------------------------------------

QByteArray textBytes(const ExportTable& table)
{
    // A tab or line break inside a cell would split the cell or the row.
    const auto cell = [](QString text) {
        for (QChar& ch : text) {
            if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
                ch = QLatin1Char(' ');
        }
        return text;
    };
    const auto line = [](const QStringList& cells) { return cells.join(QLatin1Char('\t')) + QLatin1String("\r\n"); };

    QStringList cells;
    for (const ExportColumn& column : table.columns)
        cells << cell(column.caption);
    QString out = line(cells);
    for (int r = 0; r < static_cast<int>(table.rows.size()); ++r) {
        cells.clear();
        for (int c = 0; c < table.columns.size(); ++c)
            cells << cell(table.displayText(r, c));
        out += line(cells);
    }
    return out.toUtf8();
}

// ---- XML ----------------------------------------------------------------

// XML 1.0 cannot hold control characters other than tab and line breaks,
// not even escaped; a stored text with one would make the file unreadable.
QString xmlSafe(QString text)
{
    text.removeIf([](QChar ch) {
        return ch.unicode() < 0x20 && ch != QLatin1Char('\t') && ch != QLatin1Char('\n') && ch != QLatin1Char('\r');
    });
    return text;
}

QByteArray xmlBytes(const ExportTable& table)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("rows"));
    for (int r = 0; r < static_cast<int>(table.rows.size()); ++r) {
        xml.writeStartElement(QStringLiteral("row"));
        for (int c = 0; c < table.columns.size(); ++c) {
            xml.writeStartElement(QStringLiteral("cell"));
            xml.writeAttribute(QStringLiteral("caption"), xmlSafe(table.columns[c].caption));
            xml.writeCharacters(xmlSafe(table.displayText(r, c)));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError())
        fail(QStringLiteral("生成XML数据出错"));
    return out;
}

// ---- HTML ---------------------------------------------------------------

QByteArray htmlBytes(const ExportTable& table)
{
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n"
                                 "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>");
    for (const ExportColumn& column : table.columns)
        out += QStringLiteral("<th>") + column.caption.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    for (int r = 0; r < static_cast<int>(table.rows.size()); ++r) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < table.columns.size(); ++c) {
            // Amounts stand right-aligned, as in the grid.
            out += isMoneyFormat(table.columns[c].displayFormat) ? QStringLiteral("<td align=\"right\">")
                                                                  : QStringLiteral("<td>");
            out += table.displayText(r, c).toHtmlEscaped() + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

// ---- Excel --------------------------------------------------------------

// Excel holds at most 32767 characters in a cell; a longer memo is cut
// rather than failing the whole export.
QByteArray excelText(const QString& text)
{
    constexpr qsizetype MaxChars = 32767;
    if (text.size() <= MaxChars)
        return text.toUtf8();
    qsizetype n = MaxChars;
    if (text[n - 1].isHighSurrogate())
        --n;
    return text.left(n).toUtf8();
}

void checkExcel(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        fail(QStringLiteral("写Excel文件出错: %1").arg(QString::fromUtf8(lxw_strerror(error))));
}

// The exact decimal text of a numeric cell. libxlsxwriter prints every
// number with "%.16G", which shows the binary residue of most amounts
// (99.9 becomes 99.90000000000001); the workbook gets this text instead.
// Amounts go through Currency, so a REAL with arithmetic noise is written as
// the amount the grid shows.
QByteArray excelNumberText(const QVariant& v, bool money)
{
    if (isCurrency(v) || (money && isFloating(v))) {
        const Currency amount = isCurrency(v) ? v.value<Currency>() : Currency::fromDouble(v.toDouble());
        QString text = amount.toString(4);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text.toLatin1();
    }
    if (isInteger(v))
        return QByteArray::number(v.toLongLong());
    return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
}

using ExcelNumbers = QHash<QByteArray, QByteArray>; // cell reference ("B2") -> exact text

// The shown text is made only for string cells: a numeric cell stores the
// number itself, and formatting it for nothing would cost every amount.
void writeExcelCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QVariant& v,
                    const QString& displayFormat, lxw_format* moneyFormat, ExcelNumbers& numbers)
{
    if (db::value::isNull(v))
        return; // an empty cell
    if (isNumericCell(v)) {
        const QByteArray text = excelNumberText(v, moneyFormat != nullptr);
        checkExcel(worksheet_write_number(sheet, row, col, text.toDouble(), moneyFormat));
        char ref[LXW_MAX_CELL_NAME_LENGTH];
        lxw_rowcol_to_cell(ref, row, col);
        numbers.insert(QByteArray(ref), text);
        return;
    }
    checkExcel(worksheet_write_string(sheet, row, col, excelText(formatCell(v, displayFormat)).constData(), nullptr));
}

// Puts the exact texts into the finished workbook's sheet in place of the
// ones libxlsxwriter printed. Its numeric cells have no type attribute;
// shared strings (t="s") are left alone.
void rewriteExcelNumbers(const QByteArray& file, const ExcelNumbers& numbers)
{
    if (numbers.isEmpty())
        return;
    int error = 0;
    zip_t* archive = zip_open(file.constData(), 0, &error);
    if (!archive)
        fail(QStringLiteral("无法打开生成的Excel文件"));
    const auto abandon = [&](const QString& message) {
        zip_discard(archive);
        fail(message);
    };
    const char* const entry = "xl/worksheets/sheet1.xml";
    zip_stat_t st;
    zip_file_t* in = nullptr;
    if (zip_stat(archive, entry, 0, &st) != 0 || !(in = zip_fopen(archive, entry, 0)))
        abandon(QStringLiteral("生成的Excel文件缺少工作表"));
    QByteArray sheet(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_fread(in, sheet.data(), st.size);
    zip_fclose(in);
    if (n != static_cast<zip_int64_t>(st.size))
        abandon(QStringLiteral("无法读取生成的Excel文件"));

    static const QRegularExpression numberCell(
        QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"( s=\"[0-9]+\")?><v>[^<]*</v></c>"));
    const QString sheetText = QString::fromUtf8(sheet);
    QString out;
    out.reserve(sheetText.size());
    qsizetype done = 0;
    for (auto it = numberCell.globalMatch(sheetText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto exact = numbers.constFind(m.captured(1).toLatin1());
        if (exact == numbers.cend())
            continue;
        out += QStringView(sheetText).mid(done, m.capturedStart(0) - done);
        out += QStringLiteral("<c r=\"%1\"%2><v>%3</v></c>")
                   .arg(m.captured(1), m.captured(2), QString::fromLatin1(*exact));
        done = m.capturedEnd(0);
    }
    out += QStringView(sheetText).mid(done);
    const QByteArray rewritten = out.toUtf8();

    zip_source_t* source =
        zip_source_buffer(archive, rewritten.constData(), static_cast<zip_uint64_t>(rewritten.size()), 0);
    if (!source || zip_file_add(archive, entry, source, ZIP_FL_OVERWRITE) < 0) {
        if (source)
            zip_source_free(source);
        abandon(QStringLiteral("无法写入生成的Excel文件"));
    }
    // The buffer must live until zip_close has written it.
    if (zip_close(archive) != 0)
        abandon(QStringLiteral("无法写入生成的Excel文件"));
}

// Builds the workbook in a private folder (libxlsxwriter writes its own
// file and scratch files) and returns the finished file's bytes.
QByteArray excelBytes(const ExportTable& table)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("无法创建临时文件夹: %1").arg(dir.errorString()));
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("export.xlsx")));
    QByteArray tmp = QFile::encodeName(dir.path());
    lxw_workbook_options options{};
    options.tmpdir = tmp.data();
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        fail(QStringLiteral("无法创建Excel工作簿"));
    ExcelNumbers numbers;

    // workbook_close frees the workbook, so it runs on every path.
    bool closed = false;
    const auto close = [&] {
        closed = true;
        return workbook_close(book);
    };
    try {
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* bold = workbook_add_format(book);
        lxw_format* money = workbook_add_format(book);
        if (!sheet || !bold || !money)
            fail(QStringLiteral("无法创建Excel工作表"));
        format_set_bold(bold);
        format_set_num_format(money, "#,##0.00");

        for (int c = 0; c < table.columns.size(); ++c)
            checkExcel(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                                              excelText(table.columns[c].caption).constData(), bold));
        for (int r = 0; r < static_cast<int>(table.rows.size()); ++r) {
            for (int c = 0; c < table.columns.size(); ++c) {
                const QString& format = table.columns[c].displayFormat;
                writeExcelCell(sheet, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c),
                               table.rows[static_cast<size_t>(r)].value(c), format,
                               isMoneyFormat(format) ? money : nullptr, numbers);
            }
        }
        checkExcel(close());
    } catch (...) {
        if (!closed)
            close();
        throw;
    }
    rewriteExcelNumbers(file, numbers);

    QFile result(QFile::decodeName(file));
    if (!result.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取生成的Excel文件: %1").arg(result.errorString()));
    return result.readAll();
}

} // namespace

QString formatCell(const QVariant& v, const QString& displayFormat)
{
    if (db::value::isNull(v))
        return {};
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    // A date column shows the program's short date form of its value.
    if (displayFormat == QLatin1String(DateDisplayFormat))
        return db::value::toText(v).left(10);
    if (isMoneyFormat(displayFormat)) {
        if (isCurrency(v))
            return v.value<Currency>().toDisplayString();
        if (isInteger(v))
            return Currency::fromInt(v.toLongLong()).toDisplayString();
        if (isFloating(v))
            return Currency::fromDouble(v.toDouble()).toDisplayString();
    }
    return db::value::toText(v);
}

bool isNumericCell(const QVariant& v)
{
    return isCurrency(v) || isInteger(v) || (isFloating(v) && std::isfinite(v.toDouble()));
}

QString ExportTable::displayText(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column >= columns.size())
        return {};
    return formatCell(rows[static_cast<size_t>(row)].value(column), columns[column].displayFormat);
}

const ExportFormat& exportFormat(int index)
{
    if (index < 0 || index >= ExportFormatCount)
        throw std::out_of_range("export format index out of range: " + std::to_string(index));
    return Formats[static_cast<size_t>(index)];
}

QString exportFileName(const QString& chosen, int format)
{
    const QString& extension = exportFormat(format).extension;
    const qsizetype nameStart = chosen.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = chosen.indexOf(QLatin1Char('.'), nameStart);
    return (dot >= 0 ? chosen.left(dot) : chosen) + extension;
}

void writeExport(const ExportTable& table, int format, const QString& path)
{
    exportFormat(format); // rejects an unknown format before anything is written

    // QSaveFile writes beside the target and renames only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("无法写入文件 %1: %2").arg(path, file.errorString()));

    QByteArray bytes;
    switch (format) {
    case 0: bytes = excelBytes(table); break;
    case 1: bytes = textBytes(table); break;
    case 2: bytes = xmlBytes(table); break;
    default: bytes = htmlBytes(table); break;
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("无法写入文件 %1: %2").arg(path, file.errorString()));
}

} // namespace kx
