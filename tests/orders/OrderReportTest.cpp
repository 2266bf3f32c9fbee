// The printed sales order report: the footer values it derives, what a PDF
// of it holds when read back as text (pdftotext), and the print counter on
// both kinds.

#include "orders/OrderReport.h"
#include "orders/PurchaseReport.h"

#include "support/DbTest.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QFont>
#include <QHash>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>

#include <stdexcept>

using kx::Currency;
using namespace kx::orders;

namespace {

// The Chinese literals are UTF-8; reading them as Latin-1 would garble them.
QString u(const char* s) { return QString::fromUtf8(s); }

// ---------------------------------------------------------------- totals

struct TotalsCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* amount;            // the line grid's footer texts
    const char* cost;
    QStringList receipts;          // sopMoney of each receipt
    // Need not match the receipts in number, and may hold repeats and empty texts.
    QStringList ways;              // sopModeOfPayment in read order
    // Compared as exact text, so the leading blanks count: a parsed grid total is padded to eight
    // characters, while one that is no number gives a bare "0".
    ReportTotals expected;
};

// GoogleTest finds this by argument type and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const TotalsCase& c, std::ostream* os) { *os << c.name; }

// Takes each parse result without a check, so the receipt texts in the table must be valid
// amounts. The footer texts are passed on unparsed, as reading them is part of what is tested.
QList<Currency> amounts(const QStringList& texts)
{
    QList<Currency> list;
    for (const QString& t : texts)
        list << Currency::parse(t).value();
    return list;
}

class ReportTotalsTest : public ::testing::TestWithParam<TotalsCase> {};

TEST_P(ReportTotalsTest, FooterValues)
{
    const TotalsCase& c = GetParam();
    const ReportTotals t = computeReportTotals(u(c.amount), u(c.cost), amounts(c.receipts), c.ways);
    EXPECT_EQ(t.amountTotal, c.expected.amountTotal);
    EXPECT_EQ(t.costTotal, c.expected.costTotal);
    // First case: 1,234.56 prints as 1235 and 100.40 as 100, so the profit is 1135.
    EXPECT_EQ(t.profit, c.expected.profit);
    // The amount text comes back unchanged, with its separators, and even when it is "abc".
    EXPECT_EQ(t.receivable, c.expected.receivable);
    // Receipts are summed before rounding: 3.30 + 3.30 = 6.60 gives 7, while rounding each one
    // first would give 6.
    EXPECT_EQ(t.received, c.expected.received);
    // Uses the rounded figures too: 10 - 7 = 3. It goes negative on overpayment, as in 50 - 70 =
    // -20.
    EXPECT_EQ(t.outstanding, c.expected.outstanding);
    // Each distinct way appears once, with a newly met one in front of the earlier ones: A, B, A
    // gives "B,A". Empty ways are dropped.
    EXPECT_EQ(t.waysOfPayment, c.expected.waysOfPayment);
}

// Fields: amountTotal, costTotal, profit, receivable, received, outstanding, waysOfPayment.
const TotalsCase TotalsCases[] = {
    {"GridFooterWithSeparatorsNewestWayFirst", "1,234.56", "100.40", {"600.25"}, {"A", "B", "A"},
     {"    1235", "     100", "1135", "1,234.56", "600", "635", "B,A"}},
    // 10.4 - 5.6 = 4.8 would print 5: the report subtracts what it prints.
    {"DifferencesOfTheRoundedTotals", "10.40", "5.60", {"3.30", "3.30"}, {},
     {"      10", "       6", "4", "10.40", "7", "3", ""}},
    // printf rounds an exact binary half to the even neighbour.
    {"HalvesRoundAsPrintfDoes", "2.50", "3.50", {"500.50"}, {u("现金")},
     {"       2", "       4", "-2", "2.50", "500", "-498", u("现金")}},
    {"NoAmountGivesMinusTheCost", "0.00", "80.00", {}, {}, {"       0", "      80", "-80", "0.00", "0", "0", ""}},
    {"AmountOnlyNoReceipts", "99.90", "", {}, {}, {"     100", "0", "100", "99.90", "0", "100", ""}},
    {"FooterTextsThatAreNoNumber", "abc", "--", {}, {}, {"0", "0", "0", "abc", "0", "0", ""}},
    {"RefundsAndOverpayment", "50.00", "20.00", {"100.00", "-30.00"}, {u("支付宝"), "", u("现金"), u("支付宝"), ""},
     {"      50", "      20", "30", "50.00", "70", "-20", u("现金,支付宝")}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportTotalsTest, ::testing::ValuesIn(TotalsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- PDF

QString code3(int i) { return QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')); }

// Numbers most cells by line, so a text found in the PDF points to its line. Quantity, price and
// amount are the same on every line and can't serve for that.
OrderReportLine line(int i)
{
    OrderReportLine l;
    l.productName = QStringLiteral("PN%1X").arg(code3(i));
    l.quantity = QStringLiteral("2");
    l.price = QStringLiteral("10.50");
    l.totalCost = QStringLiteral("TC%1").arg(code3(i));
    l.fileCost = QStringLiteral("FC%1").arg(code3(i));
    l.unitCost = QStringLiteral("UC%1").arg(code3(i));
    l.supplierName = u("供方") + code3(i);
    l.amount = QStringLiteral("21.00");
    l.remarks = QStringLiteral("RM%1").arg(code3(i));
    l.productCode = QStringLiteral("PC%1").arg(code3(i));
    return l;
}

// Fills everything but showCost, which keeps its default unless a test sets it.
OrderReportData sampleReport(int lines)
{
    OrderReportData d;
    d.headerText = u("凯迅测试商行销售单");
    d.printTime = QStringLiteral("2026-12-16 09:30:05");
    d.orderInfo = {{u("订单日期"), QStringLiteral("2026-12-01")}, {u("产品发往"), u("浙江 杭州")},
                   {u("物流选择"), u("顺丰")},                     {u("订单代码"), QStringLiteral("SO-4711")},
                   {u("发货日期"), QStringLiteral("2026-12-02")}, {u("物流单号"), QStringLiteral("SF99887766")},
                   {u("客户姓名"), u("王小明")},                   {u("订单执行"), u("交易成功")},
                   {u("物流费用"), QStringLiteral("12.00")},      {u("订单ID"), QStringLiteral("4711")},
                   {u("货物发送"), u("已发送")},                   {u("其他费用"), QStringLiteral("3.00")},
                   {u("备注"), u("请在周末送达")}};
    // Some captions and values also stand in the order section, so a search for them shows only
    // that they were printed somewhere.
    d.recipientInfo = {{u("客户姓名"), u("王小明")}, {u("省"), u("浙江")},
                       {u("市"), u("杭州")},         {u("县"), u("桐庐")},
                       {u("区/镇"), u("城南街道")},  {u("移动电话"), QStringLiteral("13800001111")},
                       {u("其他电话"), QStringLiteral("0571-1234567")}, {u("产品发往"), u("浙江 杭州")},
                       {u("单位名称"), u("迅捷贸易")}};
    d.expressInfo = {{u("寄件日期"), QStringLiteral("2026-12-02")}, {u("内件品名"), u("茶叶")},
                     {u("数量"), QStringLiteral("3")},            {u("重量"), QStringLiteral("1.5")},
                     {u("保价费"), QStringLiteral("2.00")},       {u("资费"), QStringLiteral("18.00")}};
    for (int i = 1; i <= lines; ++i)
        d.lines << line(i);
    d.lineCount = QString::number(lines);
    // The footer values are markers, not sums of the lines: the PDF must show them exactly as
    // given, and each can be found without matching another number.
    d.quantityTotal = QStringLiteral("QT777");
    d.amountTotal = QStringLiteral("AT888");
    d.costTotal = QStringLiteral("CT999");
    d.userName = u("张会计");
    d.profit = QStringLiteral("PF111");
    d.receivable = QStringLiteral("RV222");
    d.received = QStringLiteral("RC333");
    d.outstanding = QStringLiteral("OS444");
    d.waysOfPayment = u("支付宝,现金");
    return d;
}

// Text as pdftotext reads it back. Qt's PDF writer names each glyph by the
// first character the font maps to it, so an ideograph that shares its
// glyph with a Kangxi radical (日, 行, 户) reads back as the radical. The
// print is right; only the PDF's text layer differs.
QString readable(const QString& text)
{
    // Built on the first call and kept, because it asks the font about more than fifty thousand
    // characters.
    static const QHash<quint32, QChar> firstOfGlyph = [] {
        const QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC")));
        QHash<quint32, QChar> first;
        // Ascending order makes the lowest character win: the radical U+2F47 is met before the
        // ideograph 日, U+65E5. The loop stops before the surrogates, which are no characters on
        // their own.
        for (char16_t c = 0x20; c < 0xd800; ++c) {
            const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(c)));
            // Glyph 0 stands for a missing character. Storing it would map all characters the font
            // lacks to a single one.
            if (!glyphs.isEmpty() && glyphs.first() != 0 && !first.contains(glyphs.first()))
                first.insert(glyphs.first(), QChar(c));
        }
        return first;
    }();
    static const QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC")));
    QString read;
    for (const QChar c : text) {
        const QList<quint32> glyphs = font.glyphIndexesForString(QString(c));
        // A character without a glyph, or whose glyph is not in the map, stays as it is.
        read += glyphs.isEmpty() ? c : firstOfGlyph.value(glyphs.first(), c);
    }
    return read;
}

// A report's pages as pdftotext reads them; `write` writes the PDF file.
QStringList pdfPagesOf(const std::function<void(const QString& path)>& write)
{
    // The folder must last until pdftotext has finished reading; only the text leaves this
    // function.
    kx::test::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("order.pdf"));
    write(pdf);
    QProcess p;
    // The -layout option keeps the columns side by side as printed, and the final "-" sends the
    // text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void. After a
    // failure the caller still gets whatever was read.
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftotext did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // pdftotext ends each page with a form feed, so two pages split into three parts, the last one
    // empty. Dropping it makes the list size the page count.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QStringList pdfPages(const OrderReportData& data)
{
    // Capturing by reference is fine here, as the callback runs before pdfPagesOf returns.
    return pdfPagesOf([&data](const QString& path) { writeOrderReportPdf(path, data); });
}

TEST(OrderReportPdfTest, HeaderInfoSectionsAndFooterAreReadBack)
{
    OrderReportData data = sampleReport(3);
    // Needed because the expected texts include the cost total and the profit, which are printed
    // only with this option.
    data.showCost = true;
    const QStringList pages = pdfPages(data);
    // ASSERT stops the test here, since first() on an empty list is not allowed.
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages.first();
    QStringList expected = {data.headerText, u("凯迅订单打印"), u("打印日期"), data.printTime, u("订单信息"),
                            u("收件人信息"), u("快递信息"), u("合计"), u("用户："), data.userName, u("本单利润"),
                            u("本单应收"), u("本单已收"), u("本单待收"), u("支付方式"), data.quantityTotal,
                            data.amountTotal, data.costTotal, data.profit, data.receivable, data.received,
                            data.outstanding, data.waysOfPayment};
    for (const auto* section : {&data.orderInfo, &data.recipientInfo, &data.expressInfo})
        for (const auto& [caption, value] : *section)
            expected << caption << value;
    // The expected texts go through the same glyph mapping as the PDF, or captions such as 打印日期
    // would not be found.
    for (const QString& text : expected)
        EXPECT_TRUE(page.contains(readable(text))) << text.toStdString();
}

// The purchase order report: its own caption, section and footer, the
// lines' file cost and no cost or profit.
TEST(OrderReportPdfTest, PurchaseReportIsReadBack)
{
    PurchaseReportData data;
    data.headerText = u("某某商行采购单");
    data.printTime = QStringLiteral("2026-12-16 10:11:12");
    data.orderInfo = {{u("采购日期"), QStringLiteral("2026-03-04")}, {u("采购代码"), QStringLiteral("B-77")},
                      {u("供方姓名"), u("供方甲")},                   {u("其他费用"), QStringLiteral("6.00")}};
    // The file cost 3.50 differs from the price 4.00, so finding it shows that the cost column was
    // filled from its own field. The amount is 3.00 x 4.00 = 12.00.
    data.lines = {{u("茶杯"), QStringLiteral("3.00"), QStringLiteral("4.00"), QStringLiteral("3.50"), u("急"),
                   QStringLiteral("12.00")}};
    data.lineCount = QStringLiteral("1");
    data.quantityTotal = QStringLiteral("3.00");
    data.amountTotal = QStringLiteral("12");
    data.userName = u("管理员");
    data.payable = QStringLiteral("12.00");
    data.paid = QStringLiteral("5");
    data.outstanding = QStringLiteral("7");
    data.waysOfPayment = u("支付宝,现金");
    const QStringList pages =
        pdfPagesOf([&data](const QString& path) { writeTableReportPdf(path, purchaseReport(data)); });
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages.first();
    QStringList expected = {data.headerText, u("凯迅采购单打印"), u("采购单信息"), u("档案成本"), u("总应付"),
                            u("合计"), u("本单应付"), u("本单已付"), u("本单待付"), u("支付方式"), u("用户："),
                            data.userName, data.printTime, u("茶杯"), QStringLiteral("3.50"), QStringLiteral("12.00"),
                            data.waysOfPayment, u("急")};
    for (const auto& [caption, value] : data.orderInfo)
        expected << caption << value;
    for (const QString& text : expected)
        EXPECT_TRUE(page.contains(readable(text))) << text.toStdString();
    // These captions belong to the sales report. They need readable() as well: without it a
    // caption holding a shared glyph would count as absent even when printed.
    for (const char* absent : {"本单利润", "总成本", "收件人信息", "本单应收"})
        EXPECT_FALSE(page.contains(readable(u(absent)))) << absent;
}

TEST(OrderReportPdfTest, EightyLinesRunOverPagesEachOnceWithColumnTitlesOnEveryPage)
{
    const OrderReportData data = sampleReport(80);
    const QStringList pages = pdfPages(data);
    // The checks on the first and last page below need them to be different pages.
    ASSERT_GE(pages.size(), 2);
    const QString all = pages.join(QLatin1Char('\n'));
    // Product names are plain ASCII, so they are searched without readable().
    for (int i = 1; i <= 80; ++i)
        EXPECT_EQ(all.count(data.lines[i - 1].productName), 1) << i;
    for (qsizetype p = 0; p < pages.size(); ++p)
        for (const char* title : {"产品名称", "数量", "单价", "供方名称", "备注", "总应收", "产品代码"})
            EXPECT_TRUE(pages[p].contains(readable(u(title)))) << "page " << p + 1 << ": " << title;
    // The header band is printed once, the footer after the last line.
    EXPECT_EQ(all.count(readable(data.headerText)), 1);
    EXPECT_TRUE(pages.last().contains(readable(u("本单待收"))));
    EXPECT_FALSE(pages.first().contains(readable(u("本单待收"))));
    // The last line must share the final page with the footer and stand above the total. indexOf
    // gives -1 for a missing text, so the check against 0 is needed: -1 would pass the comparison
    // that follows. A missing total fails that comparison.
    const qsizetype lastLine = pages.last().indexOf(data.lines.last().productName);
    EXPECT_GE(lastLine, 0);
    EXPECT_LT(lastLine, pages.last().indexOf(readable(u("合计"))));
}

struct CostCase {
    const char* name;
    bool showCost;
};

void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

class OrderReportCostTest : public ::testing::TestWithParam<CostCase> {};

// Comparing contains() with the flag checks both directions in one loop: with cost the cost texts
// must be there and the product codes must not, and without cost the reverse.
TEST_P(OrderReportCostTest, CostOptionSwapsCostColumnsAndProductCode)
{
    OrderReportData data = sampleReport(2);
    data.showCost = GetParam().showCost;
    const QString page = pdfPages(data).join(QLatin1Char('\n'));
    const bool cost = data.showCost;
    for (const char* costText : {"总成本", "单件成本", "档案成本", "本单利润", "TC001", "FC001", "UC002", "CT999", "PF111"})
        EXPECT_EQ(page.contains(readable(u(costText))), cost) << costText;
    for (const char* codeText : {"产品代码", "PC001", "PC002"})
        EXPECT_EQ(page.contains(readable(u(codeText))), !cost) << codeText;
    // Shown either way.
    for (const char* always : {"RM001", "RM002", "AT888", "RV222", "OS444"})
        EXPECT_TRUE(page.contains(u(always))) << always;
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderReportCostTest,
                         ::testing::Values(CostCase{"WithCost", true}, CostCase{"WithoutCost", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrderReportPdfTest, LongRemarksWrapAndAreFullyPresentEvenOverAPage)
{
    // In the narrow remarks column (cost shown) 400 words take more than a
    // page: the row goes on on the next pages, every word once.
    OrderReportData data = sampleReport(3);
    data.showCost = true;
    QStringList words;
    for (int i = 1; i <= 400; ++i)
        words << QStringLiteral("w%1").arg(code3(i));
    // The long text sits in the middle line, so there is a row before it and one that must still
    // follow after the page breaks.
    data.lines[1].remarks = words.join(QLatin1Char(' '));
    // A word wider than the column is broken, not lost or cut off.
    data.lines[2].remarks = QStringLiteral("Z").repeated(40);
    const QStringList pages = pdfPages(data);
    // A row longer than one page touches at least two, and the rest of the report needs more room.
    ASSERT_GE(pages.size(), 3);
    const QString all = pages.join(QLatin1Char('\n'));
    // The word boundaries make a word count only when it stands alone, so two words run together,
    // like w001w002, would fail.
    for (const QString& w : words)
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(w))), 1) << w.toStdString();
    // Counts single letters because the word is broken over several lines. No other text in the
    // sample holds a Z.
    EXPECT_EQ(all.count(QLatin1Char('Z')), 40);
    // The name of the split row must not be repeated on the pages it continues on.
    for (const OrderReportLine& l : data.lines)
        EXPECT_EQ(all.count(l.productName), 1) << l.productName.toStdString();
}

TEST(OrderReportPdfTest, UnwritablePathRaises)
{
    kx::test::TempDir dir;
    // The parent folders don't exist inside the fresh temporary folder, so the file can't be
    // opened, and the writer must report that by throwing.
    EXPECT_THROW(writeOrderReportPdf(dir.file(QStringLiteral("no/such/folder/order.pdf")), sampleReport(1)),
                 std::runtime_error);
}

// ---------------------------------------------------------------- counter

class OrderPrintCounterTest : public kx::test::DbTest {
protected:
    // An empty QVariant stores NULL as the counter. The print date is not set here, so the test
    // can tell a stamped order from an untouched one.
    void addOrder(const QString& code, const QVariant& prints)
    {
        conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, salDPrint) VALUES (?, ?)"), {code, prints});
    }
    QVariant prints(const QString& code)
    {
        return conn().scalar(QStringLiteral("SELECT salDPrint FROM SalesOrder WHERE salID = ?"), {code});
    }
    QString printDate(const QString& code)
    {
        return kx::db::value::toText(
            conn().scalar(QStringLiteral("SELECT salDPrintDate FROM SalesOrder WHERE salID = ?"), {code}));
    }
};

// The three orders cover a NULL counter (N1: 1, then 2), a zero (Z1: 1) and a bystander (O1: stays
// 5). NULL needs its own case because in SQL NULL + 1 is still NULL.
TEST_P(OrderPrintCounterTest, EachPrintCountsOneAndStampsTheServerDate)
{
    addOrder(QStringLiteral("N1"), QVariant());
    addOrder(QStringLiteral("Z1"), 0);
    addOrder(QStringLiteral("O1"), 5);
    // Taken from the server's clock, as the test machine may have another date. Only the part
    // before the first blank is kept: "2026-12-16 09:30:05" gives "2026-12-16".
    const QString today =
        kx::db::value::toText(conn().scalar(conn().dialect().serverTimeSql())).section(QLatin1Char(' '), 0, 0);

    recordOrderPrint(conn(), QStringLiteral("N1"));
    // Checked before the second print, so a first print that left NULL in place shows here.
    EXPECT_EQ(kx::db::value::toInt64(prints(QStringLiteral("N1"))), 1);
    recordOrderPrint(conn(), QStringLiteral("N1"));
    recordOrderPrint(conn(), QStringLiteral("Z1"));

    EXPECT_EQ(kx::db::value::toInt64(prints(QStringLiteral("N1"))), 2);
    EXPECT_EQ(kx::db::value::toInt64(prints(QStringLiteral("Z1"))), 1);
    // Compares only the start, because the stored value may carry a time after the date.
    EXPECT_TRUE(printDate(QStringLiteral("N1")).startsWith(today)) << printDate(QStringLiteral("N1")).toStdString();
    EXPECT_TRUE(printDate(QStringLiteral("Z1")).startsWith(today));
    // Other orders are left alone.
    EXPECT_EQ(kx::db::value::toInt64(prints(QStringLiteral("O1"))), 5);
    EXPECT_TRUE(printDate(QStringLiteral("O1")).isEmpty());
}

KX_INSTANTIATE_BOTH_KINDS(OrderPrintCounterTest);

} // namespace
