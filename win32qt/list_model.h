// win32qt: the rows and columns behind a SysListView32 in report view, in
// compact storage, and how they show in the Qt view. Internal to the layer.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

#include "win32qt/window.h"

class QHeaderView;

namespace win32qt {

constexpr int lvcfmt_justifymask = 0x0003;  // LVCFMT_LEFT, _RIGHT or _CENTER

// Every cell text lives in one buffer, and a row is a run of (offset,
// length) pairs. Changes made while a message is handled are shown to the
// view once, when the handling ends. The model's parent is its QTableView.
class ListModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~ListModel() override;

    // The header control gets a handle of its own, living as long as the list.
    void attach_header(QHeaderView* header, LRESULT (*proc)(Window&, UINT, WPARAM, LPARAM));
    HWND header_window() { return &header_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // LVM_INSERTCOLUMNA: where the column went.
    int insert_column(int index, const LVCOLUMNA& column);
    // LVM_SETITEMCOUNT: room for rows rows, so that a long fill does not
    // move the cells again and again. Only a hint: more rows still fit.
    bool reserve_rows(WPARAM rows);
    void delete_all();
    int insert_item(const LVITEMA& item);
    bool set_item(const LVITEMA& item);
    // The cell's bytes into the item's buffer, cut to its room; their count.
    int copy_text(int row, const LVITEMA& item) const;
    bool get_item(LVITEMA& item) const;

    // Orders the rows by compare, which gets their lParams; a stable merge
    // sort that stays in bounds whatever compare answers. Nothing moves if
    // compare changed the list.
    bool sort_items(PFNLVCOMPARE compare, LPARAM param);

    int header_format(int index) const;
    // The header shows one sort mark: that of the first column with one.
    bool set_header_format(int index, int format);
    void show_sort_mark();

    // Shows the changes made since the last call, all at once.
    void publish();
    // The user dragged a column edge: later passes keep that width.
    void column_resized(int index, int width);

private:
    struct Column {
        QString title;
        int width = 0;
        int format = 0;
        int header_format = HDF_STRING;
    };
    struct Cell {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    Qt::Alignment alignment(int column) const;
    // Row new_row becomes what row order[new_row] was; selection and current
    // row go with their rows, as the list view's item states do.
    void permute(const std::vector<int>& order);
    // Changes made outside the handling of a message show once the loop runs.
    void begin_change();
    bool store(const char* text, Cell& cell);

    std::vector<Column> columns_;
    std::vector<Cell> cells_;     // rows_ * columns_.size()
    std::vector<LPARAM> params_;  // one per row
    std::string text_;
    int rows_ = 0;
    bool changing_ = false;
    Window header_;
    std::uint64_t generation_ = 0;  // counts changes, so a sort sees one made by its comparison
};

}  // namespace win32qt
