/*
 * Draws the pieces of the designer's page and turns mouse gestures on them into new rectangles. A
 * press on a text object either grabs a handle, which starts a resize kept in the object's own
 * state, or goes to Qt's standard move and select handling. During either gesture only the item
 * changes; its copy of the model's text keeps the old rectangle until setText() brings a new one.
 * On release a signal tells the listener to read the live rectangle. Behind the texts lies the
 * page item, which caches the decoded scan.
 */
#include "orders/WaybillDesignerItems.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPaintDevice>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace kx::orders {

namespace {

// Screen pixels, not millimetres; handleMm() converts it for the current zoom.
constexpr double HandlePixels = 7.0;

// The codes are sums of edge bits: left and top is 1 + 4 = 5, right and bottom 2 + 8 = 10, the two
// ends of one diagonal. NoEdge falls to the default, so the rest of the object shows the move
// cursor.
Qt::CursorShape cursorFor(int edges)
{
    using E = WaybillTextItem;
    switch (edges) {
    case E::LeftEdge | E::TopEdge:
    case E::RightEdge | E::BottomEdge:
        return Qt::SizeFDiagCursor;
    case E::RightEdge | E::TopEdge:
    case E::LeftEdge | E::BottomEdge:
        return Qt::SizeBDiagCursor;
    case E::LeftEdge:
    case E::RightEdge:
        return Qt::SizeHorCursor;
    case E::TopEdge:
    case E::BottomEdge:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeAllCursor;
    }
}

} // namespace

WaybillTextItem::WaybillTextItem(const WaybillText& text, QGraphicsItem* parent) : QGraphicsObject(parent)
{
    setFlags(ItemIsSelectable | ItemIsMovable);
    setAcceptHoverEvents(true);
    setText(text);
}

// Emits nothing, so the owner can call it to refresh the item without being told of a drag.
// update() is needed because a change of text or font alone leaves the geometry as it was.
void WaybillTextItem::setText(const WaybillText& text)
{
    setSize(text.rectMm.size());
    setPos(text.rectMm.topLeft());
    text_ = text;
    update();
}

void WaybillTextItem::setSize(const QSizeF& size)
{
    if (size == size_)
        return;
    // Must come before size_ changes: boundingRect() reads size_, and the scene has to drop the
    // old area first.
    prepareGeometryChange();
    size_ = size;
}

QRectF WaybillTextItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), size_);
}

double WaybillTextItem::handleMm() const
{
    // Stands in until a view shows the scene: 96 dpi is about 3.78 pixels per millimetre, so a
    // handle is about 1.85 mm. With a view, m11() is the horizontal scale; at 7.56 the handle
    // shrinks to about 0.93 mm.
    double pixelsPerMm = 96 / 25.4;
    if (scene() && !scene()->views().isEmpty())
        pixelsPerMm = scene()->views().constFirst()->transform().m11();
    const double side = HandlePixels / std::max(pixelsPerMm, 0.01);
    // Small objects keep a middle part to drag them by.
    return std::min(side, std::min(size_.width(), size_.height()) / 3);
}

int WaybillTextItem::edgesAt(const QPointF& local) const
{
    if (!isSelected())
        return NoEdge;
    const double s = handleMm();
    const double w = size_.width();
    const double h = size_.height();
    // Sorts one coordinate into the low end, the high end, the middle (-1) or none (0). As s is at
    // most a third of the shorter side, the three zones cannot overlap.
    auto zone = [s](double v, double length, int low, int high) {
        if (v >= 0 && v <= s)
            return low;
        if (v >= length - s && v <= length)
            return high;
        if (std::abs(v - length / 2) <= s / 2)
            return -1; // the middle of a side
        return 0;
    };
    const int horizontal = zone(local.x(), w, LeftEdge, RightEdge);
    const int vertical = zone(local.y(), h, TopEdge, BottomEdge);
    // Both coordinates must hit a zone, and the centre is no handle. On a 30 × 10 object with s =
    // 1.85, (29, 5) gives RightEdge and -1, so RightEdge; (10, 0.5) lies on the top side but
    // between handles, so it moves the object.
    if (horizontal == 0 || vertical == 0 || (horizontal == -1 && vertical == -1))
        return NoEdge;
    return (horizontal > 0 ? horizontal : 0) | (vertical > 0 ? vertical : 0);
}

void WaybillTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF frame = boundingRect();
    painter->save();
    QPen border(isSelected() ? QColor(0, 120, 215) : QColor(128, 128, 128));
    border.setCosmetic(true);
    border.setStyle(isSelected() ? Qt::SolidLine : Qt::DashLine);
    painter->setPen(border);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame);

    // A font's point size is turned into device pixels at the device's DPI;
    // drawing in pixel units of that DPI makes a 10 pt text 10 pt on paper.
    const double dpi = painter->device() ? painter->device()->logicalDpiY() : 96;
    const double pixelsPerMm = dpi / 25.4;
    QFont font(text_.fontFamily);
    font.setPointSizeF(text_.sizePt > 0 ? text_.sizePt : 10);
    font.setBold(text_.bold);
    font.setItalic(text_.italic);
    // At 96 dpi a 10 pt font is 13.3 pixels high, which this scale brings to about 3.53 mm, the
    // true size of 10 pt.
    painter->scale(1 / pixelsPerMm, 1 / pixelsPerMm);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QRectF textRect(0, 0, frame.width() * pixelsPerMm, frame.height() * pixelsPerMm);
    // Intersecting keeps a clip the view has already set. Here text is cut at its box, while
    // paintWaybill() lets it run on.
    painter->setClipRect(textRect, Qt::IntersectClip);
    painter->drawText(textRect, int(text_.alignment) | Qt::TextWordWrap, text_.text);
    painter->restore();

    if (isSelected()) {
        const double s = handleMm();
        const double w = frame.width();
        const double h = frame.height();
        painter->save();
        QPen pen(QColor(0, 120, 215));
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::white);
        // Three by three positions without the centre give eight squares, the same areas edgesAt()
        // tests; change both together.
        for (double x : {0.0, (w - s) / 2, w - s})
            for (double y : {0.0, (h - s) / 2, h - s})
                if (x != (w - s) / 2 || y != (h - s) / 2)
                    painter->drawRect(QRectF(x, y, s, s));
        painter->restore();
    }
}

void WaybillTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    resizing_ = event->button() == Qt::LeftButton ? edgesAt(event->pos()) : NoEdge;
    if (resizing_ == NoEdge) {
        QGraphicsObject::mousePressEvent(event);
        return;
    }
    // The base class is not called for a handle, or it would start moving the object as well.
    pressRect_ = rectMm();
    pressScenePos_ = event->scenePos();
    event->accept();
}

void WaybillTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (resizing_ == NoEdge) {
        QGraphicsObject::mouseMoveEvent(event);
        return;
    }
    // Measured in scene coordinates from the press, since the item's own origin shifts when the
    // left or top edge moves. Each step starts from pressRect_, so errors do not add up. With
    // edges at 10 and 30, pulling the left one by 25 gives min(35, 28) = 28, leaving the minimum
    // width of 2.
    const QPointF d = event->scenePos() - pressScenePos_;
    QRectF r = pressRect_;
    if (resizing_ & LeftEdge)
        r.setLeft(std::min(pressRect_.left() + d.x(), pressRect_.right() - MinimumSizeMm));
    if (resizing_ & RightEdge)
        r.setRight(std::max(pressRect_.right() + d.x(), pressRect_.left() + MinimumSizeMm));
    if (resizing_ & TopEdge)
        r.setTop(std::min(pressRect_.top() + d.y(), pressRect_.bottom() - MinimumSizeMm));
    if (resizing_ & BottomEdge)
        r.setBottom(std::max(pressRect_.bottom() + d.y(), pressRect_.top() + MinimumSizeMm));
    setSize(r.size());
    setPos(r.topLeft());
    update();
}

void WaybillTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const bool resized = resizing_ != NoEdge;
    // Cleared before the signal, so a slot finds the item out of its resize.
    resizing_ = NoEdge;
    if (!resized)
        QGraphicsObject::mouseReleaseEvent(event);
    // A plain click ends here too, with false, so the receiver has to compare rectangles. When
    // several selected objects are moved together, only the one under the mouse emits.
    emit released(resized);
}

void WaybillTextItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    setCursor(cursorFor(edgesAt(event->pos())));
}

void WaybillTextItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    unsetCursor();
}

WaybillPageItem::WaybillPageItem()
{
    // Texts keep the default z value of 0 and so lie above the page.
    setZValue(-1);
}

void WaybillPageItem::setPage(double widthMm, double heightMm)
{
    const QSizeF page(widthMm, heightMm);
    if (page == page_)
        return;
    prepareGeometryChange();
    page_ = page;
}

// The pointer is not kept. A null one clears the scan. Image bytes are decoded only when they
// differ, so a new rectangle alone costs no decoding.
void WaybillPageItem::setPicture(const WaybillPicture* picture)
{
    const QByteArray data = picture ? picture->data : QByteArray();
    const QRectF rect = picture ? picture->rectMm : QRectF();
    if (data == pictureData_ && rect == pictureRect_)
        return;
    prepareGeometryChange();
    if (data != pictureData_)
        image_ = QImage::fromData(data);
    pictureData_ = data;
    pictureRect_ = rect;
    update();
}

QRectF WaybillPageItem::boundingRect() const
{
    QRectF page(QPointF(0, 0), page_);
    // The scan may reach beyond the paper; without the union, that part would not be repainted
    // reliably.
    if (!image_.isNull())
        page = page.united(pictureRect_);
    return page;
}

void WaybillPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF page(QPointF(0, 0), page_);
    // White comes first so that transparent parts of a scan look like paper; the outline comes
    // last so the scan cannot cover it.
    painter->fillRect(page, Qt::white);
    if (!image_.isNull())
        painter->drawImage(pictureRect_, image_);
    QPen pen(Qt::darkGray);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(page);
}

} // namespace kx::orders
