// The SysListView32 class in report view: rows of text cells under column
// headers, over compact storage.
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstring>
#include <vector>

#include "win32qt/dialog_manager.h"
#include "win32qt/list_model.h"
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

ListModel& model_of(const HWND__& w) { return model_of(w.widget); }

// Item and column fields the list does not keep are reported.
void check_item(const HWND__& w, const LVITEMA& item) {
    if (item.mask & ~UINT(LVIF_TEXT | LVIF_PARAM)) unsupported(w, "item mask 0x%x", item.mask);
}

LRESULT insert_column(HWND__& w, WPARAM index, LPARAM lparam) {
    if (!lparam) return -1;
    const auto& column = *reinterpret_cast<const LVCOLUMNA*>(lparam);
    if (column.mask & ~UINT(LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM))
        unsupported(w, "column mask 0x%x", column.mask);
    if ((column.mask & LVCF_FMT) && (column.fmt & ~lvcfmt_justifymask))
        unsupported(w, "column format 0x%x", unsigned(column.fmt));
    return model_of(w).insert_column(int(index), column);
}

LRESULT delete_all_items(HWND__& w) {
    model_of(w).delete_all();
    return TRUE;
}

LRESULT set_item_count(HWND__& w, WPARAM rows) { return model_of(w).reserve_rows(rows); }

LRESULT insert_item(HWND__& w, LPARAM lparam) {
    if (!lparam) return -1;
    const auto& item = *reinterpret_cast<const LVITEMA*>(lparam);
    check_item(w, item);
    return model_of(w).insert_item(item);
}

LRESULT set_item(HWND__& w, LPARAM lparam) {
    if (!lparam) return FALSE;
    const auto& item = *reinterpret_cast<const LVITEMA*>(lparam);
    check_item(w, item);
    return model_of(w).set_item(item);
}

LRESULT get_item(HWND__& w, LPARAM item) {
    return item && model_of(w).get_item(*reinterpret_cast<LVITEMA*>(item));
}

LRESULT get_item_text(HWND__& w, WPARAM index, LPARAM item) {
    return item ? model_of(w).copy_text(int(index), *reinterpret_cast<const LVITEMA*>(item)) : 0;
}

LRESULT sort_items(HWND__& w, WPARAM param, LPARAM compare) {
    return model_of(w).sort_items(reinterpret_cast<PFNLVCOMPARE>(compare), LPARAM(param));
}

LRESULT header_proc(HWND__& w, UINT message, WPARAM wparam, LPARAM lparam) {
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
LRESULT next_selected(HWND__& w, WPARAM start, LPARAM flags) {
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
    KeyDown(HWND__& list) : QObject(list.widget), list_(list) {}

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
    HWND__& list_;
};

// The keys of a Windows list view in report view: a row at a time, Home and
// End to the first and last row, Left and Right scroll; type-ahead looks at
// the first column. Ctrl+C is the owner's (KeyDown above).
class ListView final : public QTableView {
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const int rows = model()->rowCount();
        switch (action) {
            case MoveHome: return rows > 0 ? model()->index(0, 0) : QModelIndex();
            case MoveEnd: return rows > 0 ? model()->index(rows - 1, 0) : QModelIndex();
            case MoveLeft:
            case MoveRight:
                horizontalScrollBar()->triggerAction(action == MoveLeft
                                                         ? QAbstractSlider::SliderSingleStepSub
                                                         : QAbstractSlider::SliderSingleStepAdd);
                return currentIndex();
            default: {
                const QModelIndex to = QTableView::moveCursor(action, modifiers);
                return to.isValid() ? to.siblingAtColumn(0) : to;
            }
        }
    }

public:
    void keyboardSearch(const QString& search) override {
        if (currentIndex().isValid())
            selectionModel()->setCurrentIndex(currentIndex().siblingAtColumn(0),
                                              QItemSelectionModel::NoUpdate);
        QTableView::keyboardSearch(search);
    }
};

LRESULT list_view_proc(HWND__& w, UINT message, WPARAM wparam, LPARAM lparam) {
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

bool create_list_view(HWND__& w, QWidget* parent) {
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
    HWND__* list = &w;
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

void publish_list(HWND__& list_view) { model_of(list_view).publish(); }

}  // namespace win32qt
