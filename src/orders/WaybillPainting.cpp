// Filling the variables of a waybill template and drawing it on a page: the
// preview over the scanned form, the print onto the carrier's own form.

#include "orders/WaybillTemplate.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTextOption>

#include <stdexcept>

namespace kx::orders {

namespace {

// Chinese needs a CJK face whatever the template names; the others are
// what a machine without the Noto fonts may have.
const QStringList CjkFamilies = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                 QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Droid Sans Fallback")};

QFont textFont(const WaybillText& t)
{
    QFont f;
    QStringList families;
    if (!t.fontFamily.isEmpty() && QFontDatabase::hasFamily(t.fontFamily))
        families << t.fontFamily;
    families << CjkFamilies << QStringLiteral("sans-serif");
    f.setFamilies(families);
    f.setPointSizeF(t.sizePt);
    f.setBold(t.bold);
    f.setItalic(t.italic);
    // Without shaping each character keeps its own glyph, so a PDF of the
    // waybill reads back (and searches) as the text that was printed.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Millimetres on the painter's device: its resolution, not the screen's.
struct Millimetres {
    double x, y; // device units per millimetre

    explicit Millimetres(const QPaintDevice& d) : x(d.logicalDpiX() / 25.4), y(d.logicalDpiY() / 25.4) {}

    QRectF operator()(const QRectF& mm) const
    {
        return QRectF(mm.x() * x, mm.y() * y, mm.width() * x, mm.height() * y);
    }
};

QImage pictureImage(const WaybillPicture& p)
{
    QImage image;
    if (!image.loadFromData(p.data, p.format.isEmpty() ? nullptr : p.format.toLatin1().constData()))
        image.loadFromData(p.data); // a format named wrongly: let the content decide
    return image;
}

QPageLayout pageLayout(const WaybillTemplate& w)
{
    // ExactMatch: a custom size must not be swapped for a near standard one.
    const QPageSize size(QSizeF(w.widthMm, w.heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

QString fillWaybillText(const QString& text, const WaybillVariables& variables)
{
    if (!variables)
        return text;
    QString filled;
    filled.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        // "[[S01]": the name starts at the last '[' before the ']'.
        const qsizetype nameStart = text.lastIndexOf(QLatin1Char('['), close) + 1;
        filled += QStringView(text).mid(i, nameStart - 1 - i);
        const QString name = text.mid(nameStart, close - nameStart);
        bool known = false;
        const QString value = variables(name, known);
        // A value is put in as it is: brackets in it name nothing.
        filled += known ? value : text.mid(nameStart - 1, close - nameStart + 2);
        i = close + 1;
    }
    filled += QStringView(text).mid(i);
    return filled;
}

void paintWaybill(QPainter& painter, const WaybillTemplate& waybill, const WaybillVariables& variables,
                  WaybillOutput output)
{
    const Millimetres mm(*painter.device());
    painter.save();
    if (output == WaybillOutput::Preview) {
        if (const WaybillPicture* background = waybill.background()) {
            const QImage image = pictureImage(*background);
            // A picture that cannot be decoded leaves the texts to show.
            if (!image.isNull())
                painter.drawImage(mm(background->rectMm), image);
        }
    }
    // The offset calibrates the printer against the carrier's form; the
    // preview shows the design as it is.
    const QPointF offset = output == WaybillOutput::Print ? waybill.printOffsetMm : QPointF();
    painter.setPen(Qt::black);
    for (const WaybillText& t : waybill.texts) {
        const QString text = fillWaybillText(t.text, variables);
        if (text.isEmpty())
            continue;
        painter.setFont(textFont(t));
        QTextOption option(t.alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Not clipped: a text longer than its rectangle runs on below it, as
        // a line missing from a waybill is worse than one over a box's edge.
        painter.drawText(mm(t.rectMm.translated(offset)), text, option);
    }
    painter.restore();
}

void paintWaybills(QPagedPaintDevice& device, const QList<WaybillTemplate>& waybills,
                   const QList<WaybillVariables>& variables, WaybillOutput output)
{
    if (waybills.isEmpty())
        return;
    // The templates place their texts from the paper's edge: no margins.
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        printer->setFullPage(true);
    device.setPageLayout(pageLayout(waybills.first()));
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("the waybill cannot be printed: the device does not start");
    for (qsizetype i = 0; i < waybills.size(); ++i) {
        if (i > 0) {
            device.setPageLayout(pageLayout(waybills[i]));
            if (!device.newPage()) {
                painter.end();
                throw std::runtime_error("the waybill cannot be printed: no new page");
            }
        }
        paintWaybill(painter, waybills[i], i < variables.size() ? variables[i] : WaybillVariables(), output);
    }
    if (!painter.end())
        throw std::runtime_error("the waybill could not be finished");
}

} // namespace kx::orders
