/*
 * Computes an order's printed totals and lays reports out on A4 pages. salesReport turns order
 * data into a neutral TableReport of sections, columns, rows, totals and summary, and
 * paintTableReport can draw such a table on a printer or into a PDF. ReportPainter decides what
 * comes in which order, while ReportWriter wraps the text, keeps the vertical position and starts
 * new pages. The page layout has to be set before the writer is created, because it reads the page
 * size and resolution once. Painting doesn't count as printing: recordOrderPrint is a separate
 * call.
 */
#include "orders/OrderReport.h"

#include "orders/SalesOrderStore.h"

#include "db/ResultSet.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <functional>
#include <stdexcept>

namespace kx::orders {

namespace {

// The Chinese literals are read as UTF-8.
QString text(const char* s) { return QString::fromUtf8(s); }

// printf's "%8.0f": the nearest whole number of the binary value, halves to
// even as the C library rounds them, right-aligned in eight characters.
QString wholeNumber(double value)
{
    // Eight is a minimum width: 1234 gives "    1234", and a number with more digits makes the
    // text longer. Callers that need the bare number trim it. Halves go to the even side, so 2.5
    // gives 2 and 3.5 gives 4.
    char buffer[64];
    // -0 would print as "-0": a difference of two equal totals is plain 0.
    std::snprintf(buffer, sizeof buffer, "%8.0f", value + 0.0);
    return QString::fromLatin1(buffer);
}

// A footer that isn't a number gives no value, so callers can tell it from a real zero.
std::optional<double> number(const QString& footerText)
{
    const std::optional<Currency> c = Currency::parse(footerText);
    if (!c)
        return std::nullopt;
    return c->toDouble();
}

// A rounded total: "%8.0f" of the footer's number, "0" when it is none.
QString roundedTotal(const QString& footerText)
{
    // The padding of wholeNumber stays in the result, so a total of 0.3 comes back as "       0"
    // while a footer without a number gives a bare "0".
    const std::optional<double> n = number(footerText);
    return n ? wholeNumber(*n) : QStringLiteral("0");
}

// The difference of two rounded totals as the report states it: both
// given -> a - b; only a -> a; a missing (0) -> "-" and b. A "0" total is
// the number 0, so every case is a - b of the printed numbers.
QString difference(const QString& a, const QString& b)
{
    const double x = number(a).value_or(0);
    const double y = number(b).value_or(0);
    // Trimmed first, because a rounded zero may arrive padded with spaces.
    const bool hasA = a.trimmed() != QLatin1String("0");
    const bool hasB = b.trimmed() != QLatin1String("0");
    if (hasA && hasB)
        return wholeNumber(x - y).trimmed();
    if (hasA)
        return wholeNumber(x).trimmed();
    // Also reached when both totals are 0; -y is then negative zero, which wholeNumber turns into
    // "0". With 0 and 300 the result is "-300".
    return wholeNumber(-y).trimmed();
}

} // namespace

// Profit and outstanding are differences of the rounded totals, so the printed figures agree with
// each other: 100.6 due and 50.4 received print as 101 and 50, and 51 is outstanding. The
// receivable is the footer's text itself, unrounded.
ReportTotals computeReportTotals(const QString& amountFooterText, const QString& costFooterText,
                                 const QList<Currency>& receiptAmounts, const QStringList& waysOfPaymentInReadOrder)
{
    ReportTotals t;
    t.amountTotal = roundedTotal(amountFooterText);
    t.costTotal = roundedTotal(costFooterText);
    t.receivable = amountFooterText.trimmed();
    t.profit = difference(t.amountTotal, t.costTotal);
    if (receiptAmounts.isEmpty()) {
        t.received = QStringLiteral("0");
    } else {
        // Added up as Currency and rounded once at the end. Three payments of 0.4 make 1.2 and
        // print as 1; rounding each one first would give 0.
        Currency sum;
        for (const Currency& c : receiptAmounts)
            sum += c;
        t.received = wholeNumber(sum.toDouble()).trimmed();
    }
    t.outstanding = difference(t.amountTotal, t.received);
    QStringList ways;
    // Each way is listed once, and a new one goes to the front: A, B, A read in this order gives
    // "B,A". Empty ways are left out.
    for (const QString& way : waysOfPaymentInReadOrder) {
        if (!way.isEmpty() && !ways.contains(way))
            ways.prepend(way);
    }
    t.waysOfPayment = ways.join(QLatin1Char(','));
    return t;
}

namespace {

constexpr double MarginMm = 13.97;
// Free space inside a cell on every side. row() allows for it in the height, wrap() in the width
// and draw() in both, so they must use the same value.
constexpr double PaddingMm = 0.8;

QFont reportFont(double points, bool bold = false)
{
    QFont f;
    // Chinese text needs a CJK face; the others are what a machine without
    // the Noto fonts may have.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                   QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Droid Sans Fallback"),
                   QStringLiteral("sans-serif")});
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// One cell of a printed row: its place across the page, its text and how it
// looks. Text wraps at word boundaries (anywhere in a word too long).
struct Cell {
    double x = 0, width = 0; // device units
    QString text;
    Qt::Alignment align = Qt::AlignLeft;
    // Not owned. It must be set before the cell goes to row(), which dereferences it, and the font
    // must live until row() returns.
    const QFont* font = nullptr;
    bool shaded = false;
    bool framed = true;
};

// A cell laid out: the texts of its lines.
struct LaidOutCell {
    Cell cell;
    // Holds at least one entry after wrap(), even for an empty text.
    QStringList lines;
};

// Puts rows on pages top to bottom. A row that does not fit below the rows
// already on the page goes to the next page; one taller than a whole page is
// continued there line by line. `pageStarted` draws what every further page
// begins with (the column titles while the lines are printed).
class ReportWriter {
public:
    // One scale from the vertical resolution serves both directions: 600 dpi gives about 23.6
    // units per mm. Height and width are those of the device at this moment, so a later change of
    // the layout would go unnoticed.
    ReportWriter(QPagedPaintDevice& device, QPainter& painter)
        : device_(device), painter_(painter), perMm_(device.logicalDpiY() / 25.4),
          pageHeight_(device.height()), pageWidth_(device.width())
    {
        painter_.setPen(QPen(Qt::black, mm(0.15)));
    }

    double mm(double v) const { return v * perMm_; }
    double width() const { return pageWidth_; }
    double y() const { return y_; }
    // Moves down without looking at the page end; the next row() finds too little room and starts
    // a new page.
    void skip(double height) { y_ += height; }
    std::function<void()> pageStarted;

    void newPage()
    {
        if (!device_.newPage())
            throw std::runtime_error("the report cannot start a new page");
        y_ = 0;
        // Reset before the callback, because the titles are drawn through row(), which reads
        // freshTop_. Afterwards it is set below them, so a page holding just its titles counts as
        // fresh. The first page doesn't come through here, so its titles are drawn by the caller.
        freshTop_ = 0;
        if (pageStarted)
            pageStarted();
        freshTop_ = y_;
    }

    // Measures all cells before drawing: the largest font gives the line height and the longest
    // cell the number of lines, so all frames of the row are equally high. At least one cell is
    // needed, as the line height is a divisor below.
    void row(const QList<Cell>& cells)
    {
        QList<LaidOutCell> laid;
        double lineHeight = 0;
        qsizetype lineCount = 1;
        for (const Cell& c : cells) {
            const QFontMetricsF fm(*c.font, &device_);
            lineHeight = std::max(lineHeight, fm.lineSpacing());
            LaidOutCell l{c, wrap(c)};
            lineCount = std::max(lineCount, l.lines.size());
            laid << l;
        }
        const double pad = mm(PaddingMm);
        const auto fitting = [&](double room) {
            // Whole lines that fit into `room` once the padding above and below is taken off. With
            // lines of 40 and a padding of 10, a room of 230 holds 5. A position past the page end
            // gives a negative number.
            return static_cast<qsizetype>(std::floor((room - 2 * pad) / lineHeight));
        };
        // Lines of the row already printed. Each pass either prints some or moves to a fresh page,
        // where the next pass has to print.
        qsizetype done = 0;
        while (done < lineCount) {
            const qsizetype room = fitting(pageHeight_ - y_);
            const qsizetype rest = lineCount - done;
            if (rest <= room) {
                draw(laid, done, rest, lineHeight);
                break;
            }
            // A row is split only when even a page of its own cannot hold
            // it; then it fills this page and goes on on the next.
            const bool fitsFreshPage = rest <= fitting(pageHeight_ - freshTop_);
            // Suppose 4 lines fit here and 30 on a fresh page. A row of 10 moves there whole; a
            // row of 40 prints 4 here, 30 on the next page and 6 on the last. Without the test
            // against freshTop_, a page too small for one line would be followed by new pages
            // forever.
            if (y_ > freshTop_ && (fitsFreshPage || room <= 0)) {
                newPage();
                continue;
            }
            // At least one line is printed even where none fits, so the loop comes to an end.
            const qsizetype n = std::max<qsizetype>(1, room);
            draw(laid, done, n, lineHeight);
            done += n;
            if (done < lineCount)
                newPage();
        }
    }

private:
    QStringList wrap(const Cell& c) const
    {
        QString t = c.text;
        // The pair "\r\n" goes first; replacing "\n" alone would leave the carriage return in the
        // text. QTextLayout starts a new line at the separator.
        t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        t.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(t, *c.font, &device_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        // A column narrower than its padding still gets a positive width to break lines in.
        const double inner = std::max(1.0, c.width - 2 * mm(PaddingMm));
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the line's length is read, since it decides how much
            // text the line takes.
            line.setLineWidth(inner);
            QString part = t.mid(line.textStart(), line.textLength());
            // The separator belongs to the line it ends and has done its work. Outer spaces go
            // too, so that right-aligned and centred texts sit exactly.
            part.remove(QChar::LineSeparator);
            lines << part.trimmed();
        }
        layout.endLayout();
        if (lines.isEmpty())
            lines << QString();
        return lines;
    }

    // Draws `count` lines of every cell beginning with line `from`, and moves y_ below them. It
    // doesn't check the page end; row() has chosen `count` to fit.
    void draw(const QList<LaidOutCell>& cells, qsizetype from, qsizetype count, double lineHeight)
    {
        const double pad = mm(PaddingMm);
        const double height = count * lineHeight + 2 * pad;
        for (const LaidOutCell& l : cells) {
            // Filling comes before the frame and the text, which it would otherwise cover.
            const QRectF box(l.cell.x, y_, l.cell.width, height);
            if (l.cell.shaded)
                painter_.fillRect(box, QColor(0xe8, 0xe8, 0xe8));
            if (l.cell.framed)
                painter_.drawRect(box);
            painter_.setFont(*l.cell.font);
            // A cell with fewer lines than the row keeps its frame at full height and leaves the
            // remaining lines blank.
            for (qsizetype i = 0; i < count && from + i < l.lines.size(); ++i) {
                const QRectF lineBox(l.cell.x + pad, y_ + pad + i * lineHeight, l.cell.width - 2 * pad, lineHeight);
                painter_.drawText(lineBox, int(l.cell.align | Qt::AlignVCenter), l.lines.at(from + i));
            }
        }
        y_ += height;
    }

    QPagedPaintDevice& device_;
    QPainter& painter_;
    double perMm_;
    double pageHeight_;
    double pageWidth_;
    double y_ = 0;
    double freshTop_ = 0; // where the rows of the current page begin
};

// Column edges in device units: x and width of each column; a column of
// width 0 takes whatever the others leave.
QList<QPair<double, double>> columnPlaces(const QList<ReportColumn>& columns, const ReportWriter& w)
{
    double fixed = 0;
    for (const ReportColumn& c : columns)
        fixed += w.mm(c.widthMm);
    // Each column of width 0 receives the whole rest, so a table should have one at most. It gets
    // 10 mm even when the fixed columns leave less.
    const double rest = std::max(w.mm(10), w.width() - fixed);
    QList<QPair<double, double>> places;
    double x = 0;
    for (const ReportColumn& c : columns) {
        const double width = c.widthMm > 0 ? w.mm(c.widthMm) : rest;
        places.append({x, width});
        x += width;
    }
    return places;
}

// Draws one report through the writer from top to bottom. It keeps references to both, so they
// must outlive it, and its cells point to the fonts stored here.
class ReportPainter {
public:
    ReportPainter(ReportWriter& writer, const TableReport& report)
        : w_(writer), report_(report), places_(columnPlaces(report.columns, writer)), body_(reportFont(9)),
          bold_(reportFont(9, true)), title_(reportFont(18, true)), small_(reportFont(7))
    {
    }

    void paint()
    {
        header();
        for (const ReportSection& s : report_.sections)
            section(s.title, s.pairs);
        w_.skip(w_.mm(3));
        // Set only now, so that pages begun during the header and the sections carry no column
        // titles. The titles are also drawn once directly, since the table usually begins in the
        // middle of a page.
        w_.pageStarted = [this] { columnTitles(); };
        columnTitles();
        for (const QStringList& row : report_.rows)
            detail(row);
        totalsRow();
        w_.skip(w_.mm(2));
        // Cleared before the summary: when that runs onto a new page, there are no table columns
        // to title.
        w_.pageStarted = nullptr;
        pairs(report_.summary);
    }

private:
    Cell cell(double x, double width, const QString& t, const QFont& font, Qt::Alignment align = Qt::AlignLeft,
              bool shaded = false, bool framed = true) const
    {
        Cell c;
        c.x = x;
        c.width = width;
        c.text = t;
        // Keeps the address only, so `font` must be one of the member fonts, not a temporary.
        c.font = &font;
        c.align = align;
        c.shaded = shaded;
        c.framed = framed;
        return c;
    }

    void header()
    {
        const double width = w_.width();
        w_.row({cell(0, width, report_.caption, small_, Qt::AlignRight, false, false)});
        w_.row({cell(0, width, report_.headerText, title_, Qt::AlignHCenter, false, false)});
        w_.row({cell(0, width, text("打印日期：") + report_.printTime, body_, Qt::AlignRight, false, false)});
        w_.skip(w_.mm(1));
    }

    void section(const QString& title, const QList<QPair<QString, QString>>& items)
    {
        w_.skip(w_.mm(2));
        w_.row({cell(0, w_.width(), title, bold_, Qt::AlignLeft, true)});
        pairs(items);
    }

    // Caption/value pairs three to a row; the last pair of a row that is
    // not full takes the rest of it (the remarks of the order).
    void pairs(const QList<QPair<QString, QString>>& items)
    {
        constexpr int PerRow = 3;
        const double slot = w_.width() / PerRow;
        const double captionWidth = w_.mm(20);
        // On a page 182 mm wide a slot has about 60.7 mm. With four pairs the last stands alone in
        // the second row, and its value gets 182 - 20 = 162 mm. In a full row the third pair ends
        // at the right edge in the same way.
        for (qsizetype i = 0; i < items.size(); i += PerRow) {
            QList<Cell> cells;
            const qsizetype n = std::min<qsizetype>(PerRow, items.size() - i);
            for (qsizetype k = 0; k < n; ++k) {
                const double x = k * slot;
                const double valueWidth = (k == n - 1 ? w_.width() - x : slot) - captionWidth;
                cells << cell(x, captionWidth, items.at(i + k).first, bold_, Qt::AlignLeft, true)
                      << cell(x + captionWidth, valueWidth, items.at(i + k).second, body_);
            }
            w_.row(cells);
        }
    }

    Qt::Alignment alignment(qsizetype column) const
    {
        return report_.columns[column].rightAligned ? Qt::AlignRight : Qt::AlignLeft;
    }

    void columnTitles()
    {
        QList<Cell> cells;
        for (qsizetype i = 0; i < report_.columns.size(); ++i)
            cells << cell(places_[i].first, places_[i].second, report_.columns[i].title, bold_, Qt::AlignHCenter,
                          true);
        w_.row(cells);
    }

    // A row with fewer texts than there are columns is allowed: value() gives an empty text for
    // the missing ones, and the cells are still framed.
    void detail(const QStringList& row)
    {
        QList<Cell> cells;
        for (qsizetype i = 0; i < report_.columns.size(); ++i)
            cells << cell(places_[i].first, places_[i].second, row.value(i), body_, alignment(i));
        w_.row(cells);
    }

    void totalsRow()
    {
        QList<Cell> cells;
        for (qsizetype i = 0; i < report_.columns.size(); ++i)
            cells << cell(places_[i].first, places_[i].second, report_.totals.value(i), bold_, alignment(i), true);
        w_.row(cells);
    }

    ReportWriter& w_;
    const TableReport& report_;
    QList<QPair<double, double>> places_;
    QFont body_, bold_, title_, small_;
};

// The sales order report's columns, left to right, with their widths in mm
// (0: the remarks column takes the rest), and the line value each shows.
struct SalesColumn {
    const char* title;
    double widthMm;
    bool rightAligned;
    // Serves two ends: it fetches the text from a line, and salesReport compares it to recognise a
    // column.
    QString OrderReportLine::*value;
};

TableReport salesReport(const OrderReportData& data)
{
    const SalesColumn all[] = {
        {"产品名称", 32, false, &OrderReportLine::productName},
        {"数量", 14, true, &OrderReportLine::quantity},
        {"单价", 16, true, &OrderReportLine::price},
        {"总成本", 17, true, &OrderReportLine::totalCost},
        {"档案成本", 17, true, &OrderReportLine::fileCost},
        {"单件成本", 17, true, &OrderReportLine::unitCost},
        {"供方名称", 24, false, &OrderReportLine::supplierName},
        {"备注", 0, false, &OrderReportLine::remarks},
        {"总应收", 18, true, &OrderReportLine::amount},
        {"产品代码", 22, false, &OrderReportLine::productCode},
    };
    // With costs shown there are nine columns, without the product code; otherwise seven, without
    // the three cost columns. On the 182.06 mm between the margins, the fixed widths add up to 155
    // or 126 mm, which leaves the remarks about 27 or 56 mm.
    QList<SalesColumn> shown;
    for (const SalesColumn& c : all) {
        const bool cost = c.value == &OrderReportLine::totalCost || c.value == &OrderReportLine::fileCost ||
                          c.value == &OrderReportLine::unitCost;
        const bool code = c.value == &OrderReportLine::productCode;
        if ((cost && !data.showCost) || (code && data.showCost))
            continue;
        shown << c;
    }
    TableReport r;
    r.caption = text("凯迅订单打印");
    r.headerText = data.headerText;
    r.printTime = data.printTime;
    r.sections = {{text("订单信息"), data.orderInfo},
                  {text("收件人信息"), data.recipientInfo},
                  {text("快递信息"), data.expressInfo}};
    for (const SalesColumn& c : shown) {
        r.columns.append({text(c.title), c.widthMm, c.rightAligned});
        QString total;
        if (c.value == &OrderReportLine::productName)
            total = text("合计  ") + data.lineCount.trimmed();
        else if (c.value == &OrderReportLine::quantity)
            total = data.quantityTotal;
        else if (c.value == &OrderReportLine::amount)
            total = data.amountTotal;
        else if (c.value == &OrderReportLine::totalCost)
            total = data.costTotal;
        // Appended for every column, empty where there is no total. Skipping one would shift the
        // following totals under the wrong columns.
        r.totals << total;
    }
    for (const OrderReportLine& line : data.lines) {
        QStringList row;
        // Uses the same filtered list as the titles, so values and columns keep the same order.
        for (const SalesColumn& c : shown)
            row << line.*c.value;
        r.rows << row;
    }
    // The summary has six pairs with the profit and five without. At three to a row, five leave
    // the ways of payment as the last of a short row, with the wider field.
    r.summary = {{text("用户："), data.userName}};
    if (data.showCost)
        r.summary.append({text("本单利润"), data.profit});
    r.summary.append({{text("本单应收"), data.receivable},
                      {text("本单已收"), data.received},
                      {text("本单待收"), data.outstanding},
                      {text("支付方式"), data.waysOfPayment}});
    return r;
}

} // namespace

// Throws std::runtime_error when the device refuses the page, can't be painted on or can't be
// finished. Pages drawn before a failure are not taken back.
void paintTableReport(QPagedPaintDevice& device, const TableReport& report)
{
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
    // Done before the painter begins, so that the first page already has this size and these
    // margins.
    if (!device.setPageLayout(layout))
        throw std::runtime_error("the device does not take an A4 page");
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("the report cannot be painted on the device");
    try {
        ReportWriter writer(device, painter);
        ReportPainter(writer, report).paint();
    } catch (...) {
        // Ends the painting before the exception leaves, so the device isn't left with an active
        // painter.
        painter.end();
        throw;
    }
    if (!painter.end())
        throw std::runtime_error("the report could not be finished");
}

void writeTableReportPdf(const QString& path, const TableReport& report)
{
    // The caption printed at the top of the report is also the document's title. Errors come out
    // of paintTableReport as exceptions; there is no return value to check.
    QPdfWriter pdf(path);
    pdf.setCreator(QStringLiteral("Kaixun"));
    pdf.setTitle(report.caption);
    paintTableReport(pdf, report);
}

// Builds the same table as writeOrderReportPdf, so preview, print and PDF have the same content.
void paintOrderReport(QPagedPaintDevice& device, const OrderReportData& data)
{
    paintTableReport(device, salesReport(data));
}

void writeOrderReportPdf(const QString& path, const OrderReportData& data)
{
    writeTableReportPdf(path, salesReport(data));
}

// Meant to be called once after a finished print run, not from a paint callback, which a preview
// may run repeatedly.
void recordOrderPrint(db::Connection& c, const QString& orderCode)
{
    SalesOrderStore(c, {}).recordPrint(orderCode, PrintCounter::OrderReport);
}

} // namespace kx::orders
