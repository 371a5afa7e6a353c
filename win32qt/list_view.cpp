// The SysListView32 class in report view: rows of text cells under column
// headers, over compact storage.
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "win32qt/dialog_manager.h"
#include "win32qt/list_model.h"
#include "win32qt/list_painting.h"
#include "win32qt/window.h"

namespace win32qt {
namespace {

constexpr std::uint32_t lvs_typemask = 0x0003;
constexpr std::uint32_t lvs_report = 0x0001;
constexpr std::uint32_t lvs_singlesel = 0x0004;
constexpr std::uint32_t lvs_nocolumnheader = 0x4000;
constexpr std::uint32_t lvs_nosortheader = 0x8000;

ListModel& model_of(QWidget* view) {
    return *static_cast<ListModel*>(static_cast<QTableView*>(view)->model());
}

ListModel& model_of(const Window& w) { return model_of(w.widget); }

// Item and column fields the list does not keep are reported.
void check_item(const Window& w, const LVITEMA& item) {
    if (item.mask & ~UINT(LVIF_TEXT | LVIF_PARAM)) unsupported(w, "item mask 0x%x", item.mask);
}

LRESULT insert_column(Window& w, WPARAM index, LPARAM lparam) {
    if (!lparam) return -1;
    const auto& column = *reinterpret_cast<const LVCOLUMNA*>(lparam);
    if (column.mask & ~UINT(LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM))
        unsupported(w, "column mask 0x%x", column.mask);
    if ((column.mask & LVCF_FMT) && (column.fmt & ~lvcfmt_justifymask))
        unsupported(w, "column format 0x%x", unsigned(column.fmt));
    return model_of(w).insert_column(int(index), column);
}

LRESULT delete_all_items(Window& w) {
    model_of(w).delete_all();
    return TRUE;
}

LRESULT set_item_count(Window& w, WPARAM rows) { return model_of(w).reserve_rows(rows); }

LRESULT insert_item(Window& w, LPARAM lparam) {
    if (!lparam) return -1;
    const auto& item = *reinterpret_cast<const LVITEMA*>(lparam);
    check_item(w, item);
    return model_of(w).insert_item(item);
}

LRESULT set_item(Window& w, LPARAM lparam) {
    if (!lparam) return FALSE;
    const auto& item = *reinterpret_cast<const LVITEMA*>(lparam);
    check_item(w, item);
    return model_of(w).set_item(item);
}

LRESULT get_item(Window& w, LPARAM item) {
    return item && model_of(w).get_item(*reinterpret_cast<LVITEMA*>(item));
}

LRESULT get_item_text(Window& w, WPARAM index, LPARAM item) {
    return item ? model_of(w).copy_text(int(index), *reinterpret_cast<const LVITEMA*>(item)) : 0;
}

LRESULT sort_items(Window& w, WPARAM param, LPARAM compare) {
    return model_of(w).sort_items(reinterpret_cast<PFNLVCOMPARE>(compare), LPARAM(param));
}

LRESULT header_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
    ListModel& model = model_of(w.widget->parentWidget());
    auto* item = reinterpret_cast<HDITEMA*>(lparam);
    switch (message) {
        case HDM_GETITEMA: {
            const int format = model.header_format(int(wparam));
            if (!item || format < 0) return FALSE;
            if (item->mask & HDI_FORMAT) item->fmt = format;
            return TRUE;
        }
        case HDM_SETITEMA:
            if (!item || model.header_format(int(wparam)) < 0) return FALSE;
            return !(item->mask & HDI_FORMAT) || model.set_header_format(int(wparam), item->fmt);
        default: return default_proc(w, message, wparam, lparam);
    }
}

// The next selected item after start (-1: from the first), or -1.
LRESULT next_selected(Window& w, WPARAM start, LPARAM flags) {
    if (!(flags & LVNI_SELECTED)) return -1;  // the only search the layer has
    const auto* view = static_cast<QTableView*>(w.widget);
    const int rows = view->model()->rowCount();
    for (int row = std::max(int(start) + 1, 0); row < rows; ++row) {
        if (view->selectionModel()->isRowSelected(row)) return row;
    }
    return -1;
}

// Keys the list view reports to its owner as LVN_KEYDOWN: letters, digits
// and the space bar, whose virtual-key codes are their characters.
class KeyDown final : public QObject {
public:
    KeyDown(Window& list) : QObject(list.widget), list_(list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
            key == Qt::Key_Space) {
            NMLVKEYDOWN down = {};
            down.hdr.code = LVN_KEYDOWN;
            down.wVKey = WORD(key);
            notify_parent(list_, down.hdr);
        }
        // Qt's own copy of the current cell is not the list view's: the owner decides.
        return static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy);
    }

private:
    Window& list_;
};

// The keys and clicks of a Windows list view in report view: a row at a
// time, Home and End to the first and last row, Page Down and Page Up first
// to the last or first fully visible row and then a page on, Left and Right
// scroll; Space selects the focused row alone, Shift+Space the rows from the
// anchor to it, Ctrl+arrows move the focus without selecting, Ctrl+A selects
// nothing. Only a click on a row's first column selects it (left or right
// button); one elsewhere clears the selection unless Shift or Ctrl is held,
// and a drag from there selects the rows its rectangle crosses; the middle
// button does nothing. Type-ahead looks at the first column. Ctrl with the
// keypad's plus fits the columns to their texts. Ctrl+C is the owner's
// (KeyDown above).
class ListView final : public QTableView {
public:
    using QTableView::QTableView;

protected:
    // Qt makes the first row current when the list gets the focus; Windows
    // leaves the list without a focused row until a key or click gives it one,
    // so QAbstractItemView's handler, which does that, is passed over.
    void focusInEvent(QFocusEvent* event) override {
        QAbstractScrollArea::focusInEvent(event);  // NOLINT(bugprone-parent-virtual-call): see above
        viewport()->update();
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const int rows = model()->rowCount();
        // With no focused row, Down starts at the first row and Up does nothing.
        if (!currentIndex().isValid() && (action == MoveUp || action == MoveDown))
            return action == MoveDown && rows > 0 ? model()->index(0, 0) : QModelIndex();
        switch (action) {
            case MoveHome: return rows > 0 ? model()->index(0, 0) : QModelIndex();
            case MoveEnd: return rows > 0 ? model()->index(rows - 1, 0) : QModelIndex();
            case MoveLeft:
            case MoveRight:
                horizontalScrollBar()->triggerAction(action == MoveLeft
                                                         ? QAbstractSlider::SliderSingleStepSub
                                                         : QAbstractSlider::SliderSingleStepAdd);
                return currentIndex();
            case MovePageDown:
            case MovePageUp: return page(action == MovePageDown);
            default: {
                const QModelIndex to = QTableView::moveCursor(action, modifiers);
                return to.isValid() ? to.siblingAtColumn(0) : to;
            }
        }
    }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (event && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // With no focused row, Space changes nothing.
            if (key->key() == Qt::Key_Space && !index.isValid()) return QItemSelectionModel::NoUpdate;
            if (key->key() == Qt::Key_Space && !(key->modifiers() & Qt::ControlModifier))
                return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        }
        return QTableView::selectionCommand(index, event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::SelectAll)) return event->accept();
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        if (event->key() == Qt::Key_Plus && (modifiers & Qt::KeypadModifier) &&
            (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) ==
                Qt::ControlModifier) {
            fit_columns();
            return event->accept();
        }
        const bool moves = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                           event->key() == Qt::Key_Home || event->key() == Qt::Key_End ||
                           event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
        // Shift+Space, with Ctrl too, selects from the anchor to the focused
        // row alone and leaves the anchor where it was.
        if (event->key() == Qt::Key_Space && (modifiers & Qt::ShiftModifier)) {
            if (currentIndex().isValid()) {
                select_from_anchor(currentIndex().row());
                scrollTo(currentIndex());
            }
            return event->accept();
        }
        const QPersistentModelIndex before = currentIndex();
        QTableView::keyPressEvent(event);
        if (!currentIndex().isValid()) return;
        // Space, with Ctrl or without, brings the focused row into view.
        if (event->key() == Qt::Key_Space) scrollTo(currentIndex());
        // A key that leaves the focused row where it was changes nothing, the
        // selection and the anchor alike (Shift+Home on the first row).
        if (moves && currentIndex() == before) return;
        // The first row a key focuses is the anchor, with Ctrl too.
        if (moves && !before.isValid()) anchor_ = currentIndex();
        // Shift selects from the anchor, with Ctrl too.
        if (moves && (modifiers & Qt::ShiftModifier)) {
            select_from_anchor(currentIndex().row());
        } else if ((moves && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) ||
                   (event->key() == Qt::Key_Space && selectionModel()->isSelected(currentIndex()))) {
            // Space anchors at the row it selects; a Ctrl+Space that clears
            // the row leaves the anchor.
            anchor_ = currentIndex();
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return event->accept();
        setFocus(Qt::MouseFocusReason);
        delete marquee_.band;
        marquee_ = {};
        const QModelIndex at = indexAt(event->position().toPoint());
        // A left press off the first column may start a selection rectangle.
        if (event->button() == Qt::LeftButton && selectionMode() == ExtendedSelection &&
            (!at.isValid() || at.column() != 0))
            marquee_.from = event->position().toPoint() + QPoint(horizontalOffset(), verticalOffset());
        if (at.isValid() && at.column() != 0) {
            // Shift or Ctrl held, it keeps the selection.
            if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
                selectionModel()->clearSelection();
            return event->accept();
        }
        // Shift+click selects from the anchor (the row last clicked, or
        // reached without Ctrl) to the row clicked, and nothing else; with no
        // anchor yet, from the row clicked.
        if (at.isValid() && (event->modifiers() & Qt::ShiftModifier)) {
            selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
            select_from_anchor(at.row());
            return event->accept();
        }
        // Qt scrolls the row pressed into view only once no double click can
        // come, to whatever row is focused by then; Windows does it at once.
        setAutoScroll(false);
        QTableView::mousePressEvent(event);
        setAutoScroll(true);
        if (!at.isValid()) return;
        anchor_ = at;
        scrollTo(at);
    }

    // A drag that starts on a row's first column selects nothing more on
    // Windows (it would drag the row); one that starts elsewhere draws a
    // selection rectangle, which selects the rows it crosses.
    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        if (!marquee_.from || !(event->buttons() & Qt::LeftButton)) return;
        const QPoint to = event->position().toPoint() + QPoint(horizontalOffset(), verticalOffset());
        if (!marquee_.band) {
            if ((to - *marquee_.from).manhattanLength() < QApplication::startDragDistance()) return;
            marquee_.band = new QRubberBand(QRubberBand::Rectangle, viewport());
            marquee_.band->show();
        }
        const QRect area = QRect(*marquee_.from, to).normalized();
        marquee_.band->setGeometry(area.translated(-horizontalOffset(), -verticalOffset()));
        select_rows_in(area);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool dragged = marquee_.band;
        delete marquee_.band;
        marquee_ = {};
        if (dragged) return event->accept();
        QTableView::mouseReleaseEvent(event);
    }

    // The second press of a double click selects nothing, even on another
    // row (the list scrolled between the presses); the first one did.
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

    // Windows counts the columns a little wider than they are when it decides
    // on the horizontal scroll bar: 300 pixels of columns in a client 301
    // wide get one under Wine. The two pixels make the same rows fit.
    void updateGeometries() override {
        QTableView::updateGeometries();
        constexpr int slack = 2;
        const int over = horizontalHeader()->length() + slack - viewport()->width();
        QScrollBar* bar = horizontalScrollBar();
        if (over > 0 && bar->maximum() < over) bar->setRange(0, over);
        keep_top_row_whole();
    }

    void scrollContentsBy(int dx, int dy) override {
        QTableView::scrollContentsBy(dx, dy);
        keep_top_row_whole();
    }

public:
    void keyboardSearch(const QString& search) override {
        if (currentIndex().isValid())
            selectionModel()->setCurrentIndex(currentIndex().siblingAtColumn(0),
                                              QItemSelectionModel::NoUpdate);
        QTableView::keyboardSearch(search);
    }

private:
    // Each column as wide as its widest text and a margin either side, as
    // the list view's Ctrl with the keypad's plus makes them.
    void fit_columns() {
        const int rows = model()->rowCount();
        if (rows == 0) return;
        constexpr int margins = 12;
        const QFontMetrics metrics(font());
        for (int column = 0; column < model()->columnCount(); ++column) {
            int widest = 0;
            for (int row = 0; row < rows; ++row)
                widest = std::max(widest,
                                  metrics.horizontalAdvance(model()->index(row, column).data().toString()));
            horizontalHeader()->resizeSection(column, widest + margins);
        }
    }

    // The rows that area (in the list's content, all rows as high) reaches
    // into, whichever columns it covers; the rest lose their selection.
    void select_rows_in(const QRect& area) {
        const int height = std::max(verticalHeader()->defaultSectionSize(), 1);
        const int first = std::max(area.top() / height, 0);
        const int last = std::min(area.bottom() / height, model()->rowCount() - 1);
        QItemSelection rows;
        if (first <= last)
            rows.select(model()->index(first, 0), model()->index(last, model()->columnCount() - 1));
        selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    }

    // Scrolled to the end, Qt puts the last row at the bottom and shows a part
    // of the one above the first whole row; Windows keeps the top row whole and
    // leaves room below the last.
    void keep_top_row_whole() {
        const QScrollBar* bar = verticalScrollBar();
        if (bar->maximum() <= 0 || bar->value() != bar->maximum()) return;
        const int top = verticalHeader()->sectionPosition(bar->value());
        if (verticalHeader()->offset() == top) return;
        verticalHeader()->setOffset(top);
        viewport()->update();
    }

    // With no anchor yet, the row reached becomes it.
    void select_from_anchor(int row) {
        if (!anchor_.isValid()) anchor_ = model()->index(row, 0);
        const int from = anchor_.row();
        const QItemSelection rows(model()->index(std::min(from, row), 0),
                                  model()->index(std::max(from, row), model()->columnCount() - 1));
        selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    }

    QModelIndex page(bool down) const {
        const int rows = model()->rowCount();
        if (rows == 0) return {};
        const int height = std::max(verticalHeader()->defaultSectionSize(), 1);
        const int visible = std::max(viewport()->height() / height, 1);
        int top = std::max(rowAt(0), 0);
        if (rowViewportPosition(top) < 0 && top + 1 < rows) ++top;  // the first row shown whole
        const int current = currentIndex().isValid() ? currentIndex().row() : -1;
        int to;
        // From anywhere but the last (first) row shown whole, even a focused
        // row scrolled out of sight, the key goes to that row first.
        if (down) {
            const int last = std::min(top + visible - 1, rows - 1);
            to = current != last ? last : std::min(current + visible - 1, rows - 1);
        } else {
            to = current != top ? top : std::max(current - (visible - 1), 0);
        }
        return model()->index(to, 0);
    }

    // Where a Shift selection starts; a sort moves it with its row, as it
    // does the focused row.
    QPersistentModelIndex anchor_;

    // A selection rectangle: where its press was (in the list's content),
    // and its band once the pointer has moved far enough to draw it.
    struct Marquee {
        std::optional<QPoint> from;
        QRubberBand* band = nullptr;
    };
    Marquee marquee_;
};

LRESULT list_view_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case LVM_INSERTCOLUMNA: return insert_column(w, wparam, lparam);
        case LVM_DELETEALLITEMS: return delete_all_items(w);
        case LVM_INSERTITEMA: return insert_item(w, lparam);
        case LVM_SETITEMA: return set_item(w, lparam);
        case LVM_GETITEMA: return get_item(w, lparam);
        case LVM_GETITEMTEXTA: return get_item_text(w, wparam, lparam);
        case LVM_GETITEMCOUNT: return model_of(w).rowCount();
        case LVM_GETNEXTITEM: return next_selected(w, wparam, lparam);
        case LVM_SORTITEMS: return sort_items(w, wparam, lparam);
        case LVM_GETHEADER: return reinterpret_cast<LRESULT>(model_of(w).header_window());
        case LVM_SETITEMCOUNT: return set_item_count(w, wparam);
        default: return default_proc(w, message, wparam, lparam);
    }
}

}  // namespace

bool create_list_view(Window& w, QWidget* parent) {
    w.class_name = "SysListView32";
    // Every list shows as a report.
    if ((w.style & lvs_typemask) != lvs_report)
        unsupported(w, "list view type %u", unsigned(w.style & lvs_typemask));
    check_style(w, control_styles | ws_border | lvs_typemask | lvs_singlesel | lvs_nocolumnheader);
    auto* view = new ListView(parent);
    auto* model = new ListModel(view);
    view->setModel(model);
    view->setFrameShape((w.style & ws_border) ? QFrame::StyledPanel : QFrame::NoFrame);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setSortingEnabled(false);
    view->setTabKeyNavigation(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode((w.style & lvs_singlesel) ? QAbstractItemView::SingleSelection
                                                     : QAbstractItemView::ExtendedSelection);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setItemDelegate(new CellPainter(view));
    auto* style = new ListStyle;
    style->setParent(view);
    view->setStyle(style);
    view->verticalScrollBar()->setStyle(style);
    view->horizontalScrollBar()->setStyle(style);
    view->verticalHeader()->hide();
    view->verticalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows as high as on Windows, so that a click lands on the same row there.
    view->verticalHeader()->setDefaultSectionSize(QFontMetrics(parent->font()).height() + 1);
    QHeaderView* header = view->horizontalHeader();
    header->setVisible(!(w.style & lvs_nocolumnheader));
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    // A header click is the owner's to act on: LVN_COLUMNCLICK, pressed look
    // while the button is down, and the sort mark only as HDM_SETITEMA sets it.
    header->setSectionsClickable(!(w.style & lvs_nosortheader));
    header->setSortIndicatorShown(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(0);
    QObject::connect(header, &QHeaderView::sectionResized, model,
                     [model](int index, int, int width) { model->column_resized(index, width); });
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, model, [model] { model->show_sort_mark(); });
    Window* list = &w;
    QObject::connect(header, &QHeaderView::sectionClicked, model, [list](int section) {
        NMLISTVIEW click = {};
        click.hdr.code = LVN_COLUMNCLICK;
        click.iItem = -1;
        click.iSubItem = section;
        notify_parent(*list, click.hdr);
    });
    model->attach_header(header, header_proc);
    w.kind = Kind::ListView;
    w.widget = view;
    view->installEventFilter(new KeyDown(w));
    w.proc = list_view_proc;
    return true;
}

void publish_list(Window& list_view) { model_of(list_view).publish(); }

}  // namespace win32qt
