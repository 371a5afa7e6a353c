// win32qt/list_painting: how the list view draws its rows as Windows' does
// in report view, apart from what it does with keys and clicks.
#pragma once

#include <QProxyStyle>
#include <QStyledItemDelegate>

namespace win32qt {

// Report view without full-row select: a selected row is highlighted on its
// first column's text only, and the focused row has a dotted rectangle there
// while the list has the focus. The other columns never show either.
class CellPainter final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// Scroll bars as wide as Windows' (SM_CXVSCROLL), so that the columns need
// the horizontal one exactly when they do there and as many rows show; and
// no row-wide highlight under the cells (CellPainter draws the selection).
class ListStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

}  // namespace win32qt
