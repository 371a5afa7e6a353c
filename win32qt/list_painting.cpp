/*
 * Painting takes two passes: Qt's delegate draws a cell as if neither selected nor focused, then a
 * first-column cell gets its highlight and dotted frame on top. The style leaves out the row
 * panel, which would otherwise show the selection behind every cell, and passes other requests to
 * its base.
 */
#include "win32qt/list_painting.h"

#include <QPainter>

#include <algorithm>

#include "win32qt/window.h"

namespace win32qt {

void CellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    QStyleOptionViewItem plain = option;
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = (option.state & QStyle::State_HasFocus) && focus_cues_shown(*option.widget);
    // The selected and focused flags above must be read first, as they steer the second pass.
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    QStyledItemDelegate::paint(painter, plain, index);
    if (index.column() != 0 || !(selected || focused)) return;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QWidget* view = option.widget;
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    QRect label = option.rect;
    // With a margin of 3, a 40 pixel text gives a label 46 wide, or 30 in a 30 pixel column.
    label.setWidth(std::min(option.rect.width(), option.fontMetrics.horizontalAdvance(text) + 2 * margin));
    painter->save();
    if (selected) {
        painter->fillRect(label, option.palette.brush(QPalette::Highlight));
        painter->setPen(option.palette.color(QPalette::HighlightedText));
        const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
        // The fill has covered the first pass's text, so it is drawn again, elided to fit between
        // the margins.
        const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, room.width());
        painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    if (focused) {
        QPen dots(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 0);
        dots.setDashPattern({1, 1});
        painter->setPen(dots);
        painter->setBrush(Qt::NoBrush);
        // A one pixel outline extends one pixel past the rectangle's right and bottom, hence the
        // shrinking.
        painter->drawRect(label.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

int ListStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_ScrollBarExtent) return 17;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void ListStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    if (element == PE_PanelItemViewRow) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

}  // namespace win32qt
