/*
 * Checks how tabular data becomes cell text, file names and files in four formats, numbered 0 for
 * a workbook, 1 for tab-separated text, 2 for XML and 3 for HTML. The first half exports small
 * tables held in memory and inspects the resulting files directly. The second half streams rows
 * from a source that computes them from their index, so the expected lines can be computed again
 * and compared with what the format's reader finds in the file. Both halves also make exports fail
 * or stop, then check that an earlier file is unchanged and that no scratch file remains in the
 * folder.
 */
#include "data/GridExport.h"

#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "text/Currency.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <zip.h>

#include <stdexcept>
#include <utility>

namespace kx {
namespace {

// The raw value counts ten-thousandths, so 12345000 is 1234.5 and 50 is 0.005.
QVariant money(std::int64_t raw)
{
    return QVariant::fromValue(Currency::fromRaw(raw));
}

// A column with this format is treated as an amount: its numbers are shown with two decimals, and
// a workbook stores them as exact amounts. An empty format leaves values plain.
const QString Money = QString::fromLatin1(MoneyDisplayFormat);

// An order list as a grid hands it over: a text, an amount, a count, a
// yes/no and a note that needs escaping, with a null in most columns.
ExportTable orders()
{
    ExportTable t;
    t.columns = {{QStringLiteral("客户"), {}},
                 {QStringLiteral("金额"), Money},
                 {QStringLiteral("数量"), {}},
                 {QStringLiteral("已付"), {}},
                 {QStringLiteral("备注"), {}}};
    // The amount is 1234567.891, one decimal more than is shown, so a test can tell a stored value
    // from its rounded display.
    t.rows.push_back({QStringLiteral("张三"), money(12345678910), qlonglong(3), true, QStringLiteral("<b>&\"x\"")});
    t.rows.push_back({QVariant(), money(-5000), QVariant(), false, QVariant()});
    return t;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so do
// not compile in a function that returns one. If opening fails, the test is marked failed and the
// caller gets an empty array.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// ---- the text of a cell ----------------------------------------------------

struct CellCase {
    QVariant value;
    QString format;
    const char* text;
};

// The format acts on the value's type, not on its look: the text "1234.5" stays as it is while the
// double 1234.5 becomes "1,234.50", and a yes/no ignores the format. Without a format an amount
// shows its four decimals. Both an invalid variant and a typed null text give an empty cell.
TEST(FormatCell, AppliesTheMoneyFormatToNumbersOnly)
{
    const CellCase cases[] = {
        {money(12345000), Money, "1,234.50"},
        {money(-12345678910), Money, "-1,234,567.89"},
        {money(50), Money, "0.01"}, // rounds half away from zero
        {1234.5, Money, "1,234.50"},
        {0.125, Money, "0.13"},
        {qlonglong(1234567), Money, "1,234,567.00"},
        {-7, Money, "-7.00"},
        {QStringLiteral("1234.5"), Money, "1234.5"}, // a text stays as stored
        {QVariant(), Money, ""},
        {money(12345000), {}, "1234.5000"},
        {1234.5, {}, "1234.5"},
        {qlonglong(1234567), {}, "1234567"},
        {true, {}, "是"},
        {false, Money, "否"},
        {QVariant(QMetaType::fromType<QString>()), {}, ""}, // a null text
        {QStringLiteral("2024-01-31 08:00:00"), {}, "2024-01-31 08:00:00"},
    };
    for (const CellCase& c : cases)
        EXPECT_EQ(formatCell(c.value, c.format), QString::fromUtf8(c.text)) << c.value.toString().toStdString();
}

TEST(ExportTable, DisplayTextUsesTheColumnFormatAndIsEmptyOutside)
{
    // The table has two rows and five columns, so row 2 and column 5 are the first positions past
    // the end. They give an empty text instead of an error, as does a negative row.
    const ExportTable t = orders();
    EXPECT_EQ(t.displayText(0, 1), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(t.displayText(0, 2), QStringLiteral("3"));
    EXPECT_EQ(t.displayText(1, 0), QString());
    EXPECT_EQ(t.displayText(2, 0), QString());
    EXPECT_EQ(t.displayText(0, 5), QString());
    EXPECT_EQ(t.displayText(-1, 0), QString());
}

// ---- file names ------------------------------------------------------------

TEST(ExportFileName, CutsTheFileNameAtItsFirstDotAndAddsTheExtension)
{
    // Only dots after the last slash count, so "my.folder" stays whole while "a.b.c" is cut to
    // "a". A path that ends in a slash has an empty file name and becomes just the extension,
    // ".html".
    const struct {
        const char* chosen;
        int format;
        const char* expected;
    } cases[] = {
        {"/x/report", 0, "/x/report.xlsx"},
        {"/x/report.old", 0, "/x/report.xlsx"},
        {"/x/report.xlsx", 0, "/x/report.xlsx"},
        {"/x/report.tar.gz", 1, "/x/report.txt"},
        {"/home/u/my.folder/a.b.c", 0, "/home/u/my.folder/a.xlsx"},
        {"/home/u/my.folder/plain", 2, "/home/u/my.folder/plain.xml"},
        {"/home/u/my.folder/", 3, "/home/u/my.folder/.html"},
        {"订单.txt", 3, "订单.html"},
        {"report", 2, "report.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportFileName(QString::fromUtf8(c.chosen), c.format), QString::fromUtf8(c.expected)) << c.chosen;
}

TEST(ExportFileName, RejectsAnUnknownFormat)
{
    EXPECT_THROW(exportFileName(QStringLiteral("/x/a"), 4), std::out_of_range);
    EXPECT_THROW(exportFileName(QStringLiteral("/x/a"), -1), std::out_of_range);
    // The valid numbers run from 0 to ExportFormatCount - 1, so the count itself is the first one
    // refused.
    EXPECT_THROW(exportFormat(ExportFormatCount), std::out_of_range);
}

// ---- the four formats read back --------------------------------------------

class WriteExport : public ::testing::Test {
protected:
    // Exports under a fixed base name and returns the path with the format's extension. A second
    // call with the same format in one test therefore replaces the first file.
    QString write(int format, const ExportTable& table = orders())
    {
        const QString path = exportFileName(dir.file(QStringLiteral("订单")), format);
        writeExport(table, format, path);
        return path;
    }

    // gtest builds a new fixture object for each test, so no test sees files that another one
    // wrote here.
    test::TempDir dir;
};

TEST_F(WriteExport, TextHasACaptionLineThenTabSeparatedRowsWithCrLf)
{
    // Tabs and line ends inside a text would break the column and row structure, so each such
    // character becomes one space: the tab gives one, the CR LF pair two. A row of two nulls still
    // keeps its tab, which leaves the number of columns intact.
    ExportTable t;
    t.columns = {{QStringLiteral("名称"), {}}, {QStringLiteral("金额"), Money}};
    t.rows.push_back({QStringLiteral("甲\t乙\r\n丙"), money(12345000)});
    t.rows.push_back({QVariant(), QVariant()});
    const QByteArray expected = QStringLiteral("名称\t金额\r\n"
                                               "甲 乙  丙\t1,234.50\r\n"
                                               "\t\r\n")
                                    .toUtf8();
    // Compares raw bytes, so a byte order mark or a bare LF would fail here.
    EXPECT_EQ(readFile(write(1, t)), expected);
}

TEST_F(WriteExport, XmlHoldsEveryRowWithCaptionsAndShownTexts)
{
    const ExportTable t = orders();
    QFile f(write(2, t));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    // The declaration has to be read as its own token first, because the encoding is known only
    // from there on.
    ASSERT_EQ(xml.readNext(), QXmlStreamReader::StartDocument);
    EXPECT_EQ(xml.documentEncoding(), QStringLiteral("UTF-8"));
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QStringLiteral("rows"));

    std::vector<std::vector<std::pair<QString, QString>>> rows;
    while (xml.readNextStartElement()) {
        EXPECT_EQ(xml.name(), QStringLiteral("row"));
        auto& cells = rows.emplace_back();
        while (xml.readNextStartElement()) {
            EXPECT_EQ(xml.name(), QStringLiteral("cell"));
            // The caption is copied before the element's text is read, since reading on moves the
            // parser past the start tag and its attributes are gone.
            const QString caption = xml.attributes().value(QStringLiteral("caption")).toString();
            cells.emplace_back(caption, xml.readElementText());
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    // Both size checks are assertions because the loops below index the parsed rows without a
    // bounds check.
    ASSERT_EQ(rows.size(), t.rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), static_cast<size_t>(t.columns.size()));
        for (int c = 0; c < t.columns.size(); ++c) {
            EXPECT_EQ(rows[r][c].first, t.columns[c].caption);
            EXPECT_EQ(rows[r][c].second, t.displayText(static_cast<int>(r), c)) << r << "," << c;
        }
    }
    // The loop compares with displayText(), which the export may share; this literal shows
    // independently that the markup characters survive the escaping.
    EXPECT_EQ(rows[0][4].second, QStringLiteral("<b>&\"x\""));
}

TEST_F(WriteExport, XmlDropsControlCharactersXmlCannotHold)
{
    ExportTable t;
    t.columns = {{QStringLiteral("备注"), {}}};
    // The literal is split because a hex escape takes as many hex digits as follow it: "\x01b"
    // would be the single character 0x1B. The control character has to vanish, while the tab,
    // which XML allows, has to stay.
    t.rows.push_back({QStringLiteral("a\x01" "b\tc")});
    QFile f(write(2, t));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QString text;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("cell"))
            text = xml.readElementText();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(text, QStringLiteral("ab\tc"));
}

TEST_F(WriteExport, HtmlEscapesEveryText)
{
    ExportTable t = orders();
    // A caption with markup characters shows that the header cells are escaped as well as the data
    // cells.
    t.columns[0].caption = QStringLiteral("客户<名>");
    const QString html = QString::fromUtf8(readFile(write(3, t)));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<th>客户&lt;名&gt;</th><th>金额</th>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>&lt;b&gt;&amp;&quot;x&quot;</td>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    // Only the amount column is aligned to the right. The count is a number too, but its column
    // has no money format, so its cell carries no attribute.
    EXPECT_TRUE(html.contains(QStringLiteral("<td>张三</td><td align=\"right\">1,234,567.89</td><td>3</td><td>是</td>")));
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 3); // captions + two rows
    EXPECT_EQ(html.count(QStringLiteral("<table")), 1);
}

// The entry `name` of the zip file at `path`; fails the test when missing.
QByteArray zipEntry(const QString& path, const char* name)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // A file that cannot be opened fails the test and yields empty data, so the caller's own
    // checks go on and fail too instead of crashing.
    if (!archive) {
        ADD_FAILURE() << "not a zip file: " << path.toStdString();
        return {};
    }
    QByteArray data;
    zip_stat_t st;
    zip_file_t* file = nullptr;
    // The order matters: zip_stat supplies the uncompressed size for the buffer, and the entry is
    // opened only if that worked. The handle is therefore closed only in the branch where it
    // exists.
    if (zip_stat(archive, name, 0, &st) == 0 && (file = zip_fopen(archive, name, 0))) {
        data.resize(static_cast<qsizetype>(st.size));
        // zip_fread returns the number of bytes read, or -1 on an error, so one comparison catches
        // both a short read and a failure.
        const zip_int64_t n = zip_fread(file, data.data(), st.size);
        EXPECT_EQ(n, static_cast<zip_int64_t>(st.size));
        zip_fclose(file);
    } else {
        ADD_FAILURE() << "no entry " << name;
    }
    zip_close(archive);
    return data;
}

TEST_F(WriteExport, ExcelWorkbookHoldsCaptionsTextsAndNumericAmounts)
{
    const QString path = write(0);
    const QString sheet = QString::fromUtf8(zipEntry(path, "xl/worksheets/sheet1.xml"));
    const QString styles = QString::fromUtf8(zipEntry(path, "xl/styles.xml"));
    // Cuts the XML of one cell out of the sheet, and gives an empty text when the sheet has no
    // such cell, which the checks for nulls below use. The closing quote after the reference keeps
    // "B1" from matching "B10".
    const auto cell = [&](const char* ref) {
        const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*(/>|>.*?</c>)").arg(QLatin1String(ref)));
        return re.match(sheet).captured(0);
    };

    // Captions, texts and yes/no are strings, stored in their cells (a
    // workbook written row by row keeps no shared-string table).
    const std::pair<const char*, const char*> strings[] = {
        {"A1", "客户"}, {"B1", "金额"}, {"E1", "备注"}, {"A2", "张三"}, {"D2", "是"}, {"D3", "否"},
        {"E2", "&lt;b&gt;&amp;\"x\""},
    };
    // The expected texts are in their escaped form: in XML element text "<", ">" and "&" are
    // written as entities here, while the quotes stand as they are, unlike in the HTML export.
    for (const auto& [ref, text] : strings) {
        const QString c = cell(ref);
        EXPECT_TRUE(c.contains(QStringLiteral("t=\"inlineStr\""))) << ref << ": " << c.toStdString();
        EXPECT_TRUE(c.contains(QStringLiteral("<t>%1</t>").arg(QString::fromUtf8(text)))) << ref << ": " << c.toStdString();
    }

    // The amount and the count are numbers (no type attribute), the amount
    // with the money style.
    const QString amount = cell("B2");
    // The stored number keeps all its decimals, 12345678910 / 10000 = 1234567.891. Rounding to two
    // places is left to the cell's style.
    EXPECT_TRUE(amount.contains(QStringLiteral("<v>1234567.891</v>"))) << amount.toStdString();
    EXPECT_FALSE(amount.contains(QStringLiteral("t=")));
    EXPECT_TRUE(cell("B3").contains(QStringLiteral("<v>-0.5</v>")));
    EXPECT_TRUE(cell("C2").contains(QStringLiteral("<v>3</v>")));
    EXPECT_FALSE(cell("C2").contains(QStringLiteral("t=")));
    // Nulls leave no cell at all.
    EXPECT_TRUE(cell("A3").isEmpty());
    EXPECT_TRUE(cell("E3").isEmpty());

    // The amount's style shows "#,##0.00" (Excel's built-in format 4 or a
    // format of the workbook's own).
    const int xf = QRegularExpression(QStringLiteral("s=\"(\\d+)\"")).match(amount).captured(1).toInt();
    // A cell's "s" attribute is a zero-based index into the cellXfs list. The search starts at
    // that list because the styles part can hold other "<xf " entries before it. Splitting puts
    // the text before the first entry at position 0, so style n is found at n + 1.
    const QStringList xfs = styles.mid(styles.indexOf(QStringLiteral("<cellXfs"))).split(QStringLiteral("<xf "));
    // Keeps the index below in range; a style number beyond the list stops the test here.
    ASSERT_GT(xfs.size(), xf + 1);
    const QString numFmt =
        QRegularExpression(QStringLiteral("numFmtId=\"(\\d+)\"")).match(xfs[xf + 1]).captured(1);
    EXPECT_TRUE(numFmt == QStringLiteral("4")
                || styles.contains(QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"#,##0.00\"/>").arg(numFmt)))
        << xfs[xf + 1].toStdString();
}

// libxlsxwriter prints numbers with 16 digits, so 99.9 would stand in the
// sheet as 99.90000000000001; amounts keep their exact decimal text, and a
// REAL in an amount column with arithmetic noise is written as the amount.
TEST_F(WriteExport, ExcelWritesNumbersAsTheirExactDecimalText)
{
    struct NumberCase {
        QVariant value;
        QString format;
        const char* text;
    };
    // In an amount column a double is brought to four decimals before it is written, so 0.1 + 0.2
    // gives 0.3. The same double in a plain column keeps the digits that identify it,
    // 0.30000000000000004. An amount is written exactly whether or not its column has the money
    // format.
    const NumberCase cases[] = {
        {money(999000), Money, "99.9"},
        {money(999000), {}, "99.9"},
        {0.1 + 0.2, Money, "0.3"},
        {33.3 * 3, Money, "99.9"}, // 99.89999999999999 as a double
        {money(-10), Money, "-0.001"},
        {money(0), Money, "0"},
        {money(12345678910), Money, "1234567.891"},
        {99.9, {}, "99.9"},
        {0.1 + 0.2, {}, "0.30000000000000004"}, // not an amount: the double itself
        {qlonglong(1234567890123), {}, "1234567890123"},
    };
    ExportTable t;
    t.columns = {{QStringLiteral("值"), {}}};
    for (const NumberCase& c : cases) {
        // The same table is reused with one format and one value at a time, and each pass
        // overwrites the workbook of the pass before.
        t.columns.first().displayFormat = c.format;
        t.rows = {{c.value}};
        const QString sheet = QString::fromUtf8(zipEntry(write(0, t), "xl/worksheets/sheet1.xml"));
        // Row 1 holds the caption, so the only value is in A2.
        const QString cell =
            QRegularExpression(QStringLiteral("<c r=\"A2\"[^>]*>.*?</c>")).match(sheet).captured(0);
        EXPECT_TRUE(cell.contains(QStringLiteral("<v>%1</v>").arg(QLatin1String(c.text))))
            << c.text << " in " << cell.toStdString();
        EXPECT_FALSE(cell.contains(QStringLiteral("t="))) << c.text;
    }
}

TEST_F(WriteExport, ExcelCutsATextLongerThanACellHolds)
{
    ExportTable t;
    t.columns = {{QStringLiteral("备注"), {}}};
    t.rows.push_back({QString(40000, QLatin1Char('x'))});
    const QString sheet = QString::fromUtf8(zipEntry(write(0, t), "xl/worksheets/sheet1.xml"));
    // The angle brackets on both sides make the length exact: a text of 32768 characters or more
    // would not match, and neither would a shorter one.
    EXPECT_TRUE(sheet.contains(QLatin1Char('>') + QString(32767, QLatin1Char('x')) + QLatin1Char('<')));
}

TEST_F(WriteExport, AnUnwritablePathRaisesAndWritesNothing)
{
    for (int format = 0; format < ExportFormatCount; ++format) {
        // Two different failures are tried for each format: a folder that does not exist, and
        // further down a path that is itself an existing folder.
        const QString missingFolder = dir.file(QStringLiteral("no/such/folder/a") + exportFormat(format).extension);
        EXPECT_THROW(writeExport(orders(), format, missingFolder), std::runtime_error) << format;
        EXPECT_THROW(writeExport(orders(), format, dir.path()), std::runtime_error) << format;
    }
    // Hidden entries are listed too, so a scratch file whose name starts with a dot would also be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(WriteExport, AFailedWorkbookLeavesTheEarlierFileAsItWas)
{
    const QString path = dir.file(QStringLiteral("a.xlsx"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    // Excel has 16384 columns; one more makes libxlsxwriter fail mid-way.
    ExportTable wide;
    // The bound is inclusive and gives 16385 columns. No data rows are needed, as the captions
    // alone go past the limit.
    for (int c = 0; c <= 16384; ++c)
        wide.columns.append({QString::number(c), {}});
    try {
        writeExport(wide, 0, path);
        ADD_FAILURE() << "no error for 16385 columns";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Excel"))) << e.what();
    }
    EXPECT_EQ(readFile(path), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("a.xlsx")});
}

TEST_F(WriteExport, ReplacesAnExistingFile)
{
    const QString path = write(1);
    // The new table has one caption and no rows, which makes a shorter file than the one before.
    // Anything left of the old content would show up behind the caption line.
    writeExport(ExportTable{{{QStringLiteral("新"), {}}}, {}}, 1, path);
    EXPECT_EQ(readFile(path), QStringLiteral("新\r\n").toUtf8());
}

// ---- streamed rows ---------------------------------------------------------

// What a paged source does: rows are made on demand, never all at once. It
// checks it is read the way such a source needs (rowCount once, then each
// row once, in rising order) and can fail at one row like a lost connection.
class GeneratedRows final : public ExportRows {
public:
    // The default of -1 is never a row index, so such a source does not fail.
    explicit GeneratedRows(qint64 count, qint64 failAt = -1) : count_(count), failAt_(failAt) {}

    // Static, like values() below, so that expectedLines() can work out the same data without a
    // source object and without disturbing its counters.
    static QList<ExportColumn> columns()
    {
        return {{QStringLiteral("客户"), {}},
                {QStringLiteral("金额"), Money},
                {QStringLiteral("数量"), {}},
                {QStringLiteral("已付"), {}},
                {QStringLiteral("备注"), {}}};
    }
    // Row i: its amount is i.1234, exact only in ten-thousandths; every
    // third note is null, the others need escaping.
    static QVariantList values(qint64 i)
    {
        // Row 0 is 0.1234 with a null note, row 1 is 1.1234 with the note "备注<1>&". The value
        // depends on the index alone, so a skipped or repeated row shows in the comparison.
        return {QStringLiteral("客户%1").arg(i), money(i * 10000 + 1234), i, i % 2 == 0,
                i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("备注<%1>&").arg(i))};
    }

    qint64 rowCount() override
    {
        ++countCalls;
        return count_;
    }
    QVariantList row(qint64 index) override
    {
        EXPECT_EQ(index, read) << "rows are read once each, in rising order";
        // The counter moves on before the failure is raised, so the failing row is included:
        // failing at row 600 leaves 601 here.
        read = index + 1;
        if (index == failAt_)
            throw std::runtime_error("读取数据出错");
        return values(index);
    }

    int countCalls = 0;
    qint64 read = 0; // rows handed out

private:
    qint64 count_;
    qint64 failAt_;
};

// A file read back as lines of cell texts, the caption line first. A
// workbook's numeric cells read "n:" + their value, so the comparison also
// shows which cells are numbers; its missing (null) cells read "".
using Lines = QList<QStringList>;

Lines readText(const QString& path)
{
    // The text ends with a line end, so splitting leaves one empty piece at the back. It is taken
    // off and checked, which proves the ending and keeps it from counting as a row.
    QStringList lines = QString::fromUtf8(readFile(path)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()) << "the last line ends with CR LF";
    Lines out;
    for (const QString& line : lines)
        out << line.split(QLatin1Char('\t'));
    return out;
}

Lines readXml(const QString& path, const QList<ExportColumn>& columns)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    Lines out;
    QStringList captions;
    for (const ExportColumn& column : columns)
        captions << column.caption;
    // The XML has no caption line of its own, so the given captions become the first line to match
    // the other readers. Each cell's caption attribute is compared with them below.
    out << captions;
    if (xml.readNextStartElement() && xml.name() == QStringLiteral("rows")) {
        while (xml.readNextStartElement()) {
            QStringList& cells = out.emplace_back();
            while (xml.readNextStartElement()) {
                // Before the cell is added, the number of cells read so far is its column index.
                // value() gives an empty text for a surplus cell instead of reading out of range.
                EXPECT_EQ(xml.attributes().value(QStringLiteral("caption")), captions.value(cells.size()));
                cells << xml.readElementText();
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

Lines readHtml(const QString& path)
{
    const QString html = QString::fromUtf8(readFile(path));
    // The match is as short as possible, so a row ends at its own closing tag. The dot does not
    // match a line feed, so a row is found only if it stands on one line.
    static const QRegularExpression rowRe(QStringLiteral("<tr>(.*?)</tr>"));
    // Header and data cells are both matched, which makes the captions the first line.
    static const QRegularExpression cellRe(QStringLiteral("<t[hd][^>]*>(.*?)</t[hd]>"));
    // The ampersand has to come last. An original "&lt;" is stored as "&amp;lt;"; undoing the
    // ampersand first would turn it into "<".
    const auto unescape = [](QString text) {
        return text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    };
    Lines out;
    for (const QRegularExpressionMatch& row : rowRe.globalMatch(html)) {
        QStringList& cells = out.emplace_back();
        for (const QRegularExpressionMatch& cell : cellRe.globalMatch(row.captured(1)))
            cells << unescape(cell.captured(1));
    }
    return out;
}

Lines readWorkbook(const QString& path, int columnCount)
{
    QXmlStreamReader xml(zipEntry(path, "xl/worksheets/sheet1.xml"));
    Lines out;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("row")) {
            // Row numbers in a sheet start at 1, and the row is not yet added, so its number has
            // to be the current size plus one.
            EXPECT_EQ(xml.attributes().value(QStringLiteral("r")).toInt(), out.size() + 1) << "rows in order, none left out";
            // The row starts out filled with null texts because the workbook leaves out cells for
            // nulls; columns without a cell keep that value.
            out.append(QStringList(columnCount));
        } else if (xml.name() == QStringLiteral("c") && !out.isEmpty()) {
            const QString ref = xml.attributes().value(QStringLiteral("r")).toString();
            const QString type = xml.attributes().value(QStringLiteral("t")).toString();
            // Takes the first letter only, which is enough for the few columns used here, A to E.
            // The rest of the reference has to be the row number, checked below.
            const int column = ref.at(0).unicode() - 'A';
            EXPECT_EQ(ref.mid(1).toInt(), out.size()) << ref.toStdString();
            QString text;
            // A number sits in "v". An inline string sits one level deeper, so its inner element
            // is read and the rest of "is" skipped, which brings the reader back to the level of
            // the cell for the next round.
            while (xml.readNextStartElement()) {
                if (xml.name() == QStringLiteral("v"))
                    text = QStringLiteral("n:") + xml.readElementText();
                else if (xml.name() == QStringLiteral("is") && xml.readNextStartElement())
                    text = xml.readElementText(), xml.skipCurrentElement();
                else
                    xml.skipCurrentElement();
            }
            // A cell without a type attribute has to be a number and one with a type a text. An
            // empty cell element without a type fails here as well, since a null should leave no
            // cell.
            EXPECT_EQ(text.startsWith(QStringLiteral("n:")), type.isEmpty()) << ref.toStdString() << " t=" << type.toStdString();
            if (column >= 0 && column < columnCount)
                out.back()[column] = text;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

Lines readBack(int format, const QString& path, const QList<ExportColumn>& columns)
{
    // The readers return the same shape, captions first and then one list per row, so one
    // comparison serves all four formats.
    switch (format) {
    case 0: return readWorkbook(path, static_cast<int>(columns.size()));
    case 1: return readText(path);
    case 2: return readXml(path, columns);
    default: return readHtml(path);
    }
}

// The lines a generated export of `count` rows reads back as.
Lines expectedLines(int format, qint64 count)
{
    const QList<ExportColumn> columns = GeneratedRows::columns();
    Lines out;
    QStringList captions;
    for (const ExportColumn& column : columns)
        captions << column.caption;
    out << captions;
    for (qint64 i = 0; i < count; ++i) {
        const QVariantList values = GeneratedRows::values(i);
        QStringList cells;
        for (int c = 0; c < columns.size(); ++c) {
            // A workbook stores the amount and the count as numbers, so their full value is
            // expected there: row 1234 reads "n:1234.1234", while the other formats show
            // "1,234.12".
            if (format == 0 && c == 1)
                cells << QStringLiteral("n:%1.1234").arg(i);
            else if (format == 0 && c == 2)
                cells << QStringLiteral("n:%1").arg(i);
            else
                cells << formatCell(values[c], columns[c].displayFormat);
        }
        out << cells;
    }
    return out;
}

QStringList entries(const test::TempDir& dir)
{
    // Including hidden entries makes this list the complete content of the folder, so the tests
    // can tell that no scratch file stayed behind.
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A few pages of rows, with a part page at the end.
constexpr qint64 SomePages = 1300;

TEST(StreamedExport, EveryFormatHoldsEveryRowReadOnceAndReportsProgress)
{
    for (int format = 0; format < ExportFormatCount; ++format) {
        SCOPED_TRACE(format);
        test::TempDir dir;
        const QString path = dir.file(QStringLiteral("a") + exportFormat(format).extension);
        GeneratedRows rows(SomePages);
        std::vector<std::pair<qint64, qint64>> reports;
        // The callback looks at the source while the export runs, so a report that is ahead of or
        // behind the rows read so far fails at once.
        const bool written = writeExport(GeneratedRows::columns(), rows, format, path, [&](qint64 done, qint64 total) {
            EXPECT_EQ(done, rows.read) << "reported as the rows are written";
            reports.emplace_back(done, total);
            return true;
        });
        EXPECT_TRUE(written);
        EXPECT_EQ(rows.countCalls, 1);
        EXPECT_EQ(rows.read, SomePages);

        const Lines lines = readBack(format, path, GeneratedRows::columns());
        const Lines expected = expectedLines(format, SomePages);
        // The sizes have to agree before the lines are compared by index.
        ASSERT_EQ(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            ASSERT_EQ(lines[i], expected[i]) << "line " << i;
        EXPECT_EQ(entries(dir), QStringList{QStringLiteral("a") + exportFormat(format).extension})
            << "no scratch file is left behind";

        // From 0 to the total, every few hundred rows; the total may come
        // again while the file is finished.
        ASSERT_GE(reports.size(), 3u);
        EXPECT_EQ(reports.front(), std::make_pair(qint64(0), SomePages));
        EXPECT_EQ(reports.back(), std::make_pair(SomePages, SomePages));
        for (size_t i = 1; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].second, SomePages);
            // Below the total each report has to be higher than the one before. Once the total is
            // reached only repeats of it are allowed. The limit of 500 keeps the gaps short enough
            // for a cancel to take effect soon.
            if (reports[i - 1].first < SomePages)
                EXPECT_GT(reports[i].first, reports[i - 1].first);
            else
                EXPECT_EQ(reports[i].first, SomePages);
            EXPECT_LE(reports[i].first - reports[i - 1].first, 500);
        }
    }
}

// A cancel (the progress answers false) or a source that fails mid-way
// stops the export at once and leaves no file: an earlier file of that name
// stays as it was, and no scratch file stays beside it.
TEST(StreamedExport, AStoppedExportLeavesNoFileAndTheEarlierOneAsItWas)
{
    struct Case {
        const char* name;
        qint64 cancelAt; // the report that answers false; -1 none
        qint64 failAt;   // the row the source fails at; -1 none
        qint64 read;     // rows read when the export stops
    };
    // The progress is not asked after each row, so the export stops at the first report that
    // reaches the limit: with 500 that is the one at 512. A limit of 0 stops at the opening
    // report, before a row is read.
    const Case cases[] = {
        {"cancelled before the first row", 0, -1, 0},
        {"cancelled mid-way", 500, -1, 512},
        {"cancelled after the last row", SomePages, -1, SomePages},
        {"the source fails mid-way", -1, 600, 601},
    };
    for (int format = 0; format < ExportFormatCount; ++format) {
        for (const Case& c : cases) {
            // Both starting points are needed: with an earlier file the test shows that it is
            // kept, without one that none is created.
            for (const bool earlier : {true, false}) {
                SCOPED_TRACE(testing::Message() << "format " << format << ", " << c.name << ", earlier file " << earlier);
                test::TempDir dir;
                const QString path = dir.file(QStringLiteral("a") + exportFormat(format).extension);
                if (earlier) {
                    QFile f(path);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write("earlier");
                }
                GeneratedRows rows(SomePages, c.failAt);
                // Answers false from the given number of rows on, and always true when the limit
                // is -1.
                const ExportProgress progress = [&](qint64 done, qint64) {
                    return c.cancelAt < 0 || done < c.cancelAt;
                };
                // The two ways to stop are reported differently: a cancel makes writeExport return
                // false, while an exception from the source reaches the caller.
                if (c.failAt >= 0)
                    EXPECT_THROW(writeExport(GeneratedRows::columns(), rows, format, path, progress), std::runtime_error);
                else
                    EXPECT_FALSE(writeExport(GeneratedRows::columns(), rows, format, path, progress));
                EXPECT_EQ(rows.read, c.read);
                if (earlier) {
                    EXPECT_EQ(readFile(path), QByteArray("earlier"));
                    EXPECT_EQ(entries(dir), QStringList{QFileInfo(path).fileName()});
                } else {
                    EXPECT_EQ(entries(dir), QStringList());
                }
            }
        }
    }
}

// A workbook is still being assembled after its last row; the progress is
// asked meanwhile, and a cancel then still leaves no file.
TEST(StreamedExport, AWorkbookCancelledWhileItIsFinishedLeavesNoFile)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("a.xlsx"));
    constexpr qint64 Rows = 60000; // long enough to assemble that the progress is asked meanwhile
    GeneratedRows rows(Rows);
    int finalReports = 0;
    const bool written = writeExport(GeneratedRows::columns(), rows, 0, path, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, Rows);
        if (done < total)
            return true;
        // The first report at the total is answered with true, the second with false. A final
        // count of 2 therefore shows both that the progress was asked while the file was being
        // finished and that no question followed the cancel.
        return ++finalReports < 2; // the first comes right after the last row
    });
    EXPECT_FALSE(written);
    EXPECT_EQ(finalReports, 2) << "asked once more while finishing, not again once cancelled";
    EXPECT_EQ(rows.read, Rows);
    EXPECT_EQ(entries(dir), QStringList());
}

// Counts rows but must never be read: the export refuses or stops first.
class UnreadRows final : public ExportRows {
public:
    explicit UnreadRows(qint64 count) : count_(count) {}
    qint64 rowCount() override { return count_; }
    // Marks the test as failed but returns an empty row instead of throwing, so that the failure
    // is not mistaken for the refusal the test expects.
    QVariantList row(qint64 index) override
    {
        ADD_FAILURE() << "row " << index << " was read";
        return {};
    }

private:
    qint64 count_;
};

// A sheet has 1,048,576 rows, the first for the captions. More rows than
// that are refused before anything is written, not cut off or left damaged;
// the other formats have no such limit.
TEST(StreamedExport, AWorkbookRefusesMoreRowsThanASheetHoldsBeforeWriting)
{
    struct Case {
        int format;
        qint64 rows;
        bool refused;
    };
    // The workbook is tried at its limit and one row beyond it. The other formats get a count the
    // workbook refuses and have to start all the same. No rows are made, so even five million cost
    // nothing.
    const Case cases[] = {
        {0, ExcelMaxDataRows, false},
        {0, ExcelMaxDataRows + 1, true},
        {0, 5000000, true},
        {1, ExcelMaxDataRows + 1, false},
        {3, ExcelMaxDataRows + 1, false},
    };
    // Ties the constant to the sheet size: 1048575 data rows and one caption row make 1048576.
    EXPECT_EQ(ExcelMaxDataRows + 1, 1048576);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.rows << " rows");
        test::TempDir dir;
        const QString path = dir.file(QStringLiteral("a") + exportFormat(c.format).extension);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        UnreadRows rows(c.rows);
        int reports = 0;
        // A limit that is not reached lets the export start; it is then cancelled at once.
        const ExportProgress cancel = [&](qint64, qint64) {
            ++reports;
            return false;
        };
        // A refusal is an exception raised before the progress is asked even once. An accepted
        // count asks once, is told to stop and returns false, so the number of reports tells the
        // two apart.
        if (c.refused) {
            try {
                writeExport(GeneratedRows::columns(), rows, c.format, path, cancel);
                ADD_FAILURE() << "not refused";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()),
                          QStringLiteral("数据行数超过Excel文件的上限(1048575行),请改用其他格式导出或缩小查询范围!"));
            }
            EXPECT_EQ(reports, 0);
        } else {
            EXPECT_FALSE(writeExport(GeneratedRows::columns(), rows, c.format, path, cancel));
            EXPECT_EQ(reports, 1);
        }
        // Holds for both outcomes: neither a refusal nor a cancel at the start may touch the
        // earlier file or leave another one beside it.
        EXPECT_EQ(readFile(path), QByteArray("earlier"));
        EXPECT_EQ(entries(dir), QStringList{QFileInfo(path).fileName()});
    }
}

} // namespace
} // namespace kx
