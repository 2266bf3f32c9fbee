#pragma once

#include "orders/WaybillTemplate.h"

#include <QGraphicsObject>
#include <QImage>

namespace kx::orders {

// A text object of the waybill designer's page. Scene units are millimetres:
// pos() is the object's top left corner on the page, the item's own rectangle
// starts at (0, 0). The item only shows and drags; the window owns the model
// and learns of a finished drag through released().
class WaybillTextItem : public QGraphicsObject {
    Q_OBJECT

public:
    // Edges an item is being resized by, combined for the corners.
    enum Edge { NoEdge = 0, LeftEdge = 1, RightEdge = 2, TopEdge = 4, BottomEdge = 8 };

    static constexpr double MinimumSizeMm = 2.0;

    explicit WaybillTextItem(const WaybillText& text, QGraphicsItem* parent = nullptr);

    const QString& name() const { return text_.name; }
    // Takes position, size, text and format from the model.
    void setText(const WaybillText& text);
    // Where the item is now, dragged or not: position and size on the page.
    QRectF rectMm() const { return QRectF(pos(), size_); }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The edges the handle under `local` resizes; NoEdge off the handles or
    // when the item is not selected.
    int edgesAt(const QPointF& local) const;

signals:
    // A drag with the mouse ended; `resized` when it moved a handle.
    void released(bool resized);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    // Side of a handle in millimetres: a few screen pixels at any zoom.
    double handleMm() const;
    void setSize(const QSizeF& size);

    WaybillText text_;
    QSizeF size_;
    int resizing_ = NoEdge;
    QRectF pressRect_;
    QPointF pressScenePos_;
};

// The page with the scanned form behind the text objects.
class WaybillPageItem : public QGraphicsItem {
public:
    WaybillPageItem();

    void setPage(double widthMm, double heightMm);
    // Shows the picture in its rectangle; an empty or unreadable picture
    // shows the bare page.
    void setPicture(const WaybillPicture* picture);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QSizeF page_;
    QRectF pictureRect_;
    QByteArray pictureData_;
    QImage image_;
};

} // namespace kx::orders
