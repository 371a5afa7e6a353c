// The list view's rows and columns (list_model.h).
#include "win32qt/list_model.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <cstring>

namespace win32qt {

// The handle given out is the address of header_, so it is withdrawn here, while the member still
// exists.
ListModel::~ListModel() { remove_window(&header_); }

void ListModel::attach_header(QHeaderView* header, LRESULT (*proc)(Window&, UINT, WPARAM, LPARAM)) {
    header_.widget = header;
    header_.proc = proc;
    add_window(&header_);
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    // The bounds are checked against the current rows and columns because the arrays change at
    // once while the view hears of it later: after delete_all, an index still held for row 5 gets
    // an empty value.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= int(columns_.size())) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // Cells lie row after row: with 3 columns, row 2, column 1 is cells_[7].
        const Cell& c = cells_[std::size_t(index.row()) * columns_.size() + std::size_t(index.column())];
        const QString text = to_qstring(text_.data() + c.offset, c.length);
        return role == Qt::ToolTipRole ? plain_tooltip(text) : text;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(index.column()) | Qt::AlignVCenter);
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size())) return {};
    if (role == Qt::DisplayRole) return columns_[std::size_t(section)].title;
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignment(section) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int ListModel::insert_column(int index, const LVCOLUMNA& column) {
    begin_change();
    const std::size_t count = columns_.size();
    // A negative index appends and one past the end is clamped: with 2 columns, both -1 and 7 give
    // place 2.
    const std::size_t at = index < 0 ? count : std::min(std::size_t(index), count);
    Column c;
    if (column.mask & LVCF_TEXT) c.title = to_qstring(column.pszText);
    if (column.mask & LVCF_WIDTH) c.width = column.cx;
    if (column.mask & LVCF_FMT) c.format = column.fmt;
    if (at == 0) c.format = 0;  // the first column is always left-aligned
    // Every row must grow by one cell to keep cells_ at rows_ * columns_.size(). With two columns
    // and at = 1, a row A B becomes A, empty, B. This runs before columns_ grows, since count is
    // still the old row length.
    if (rows_ > 0) {
        std::vector<Cell> wider;
        wider.reserve(std::size_t(rows_) * (count + 1));
        for (std::size_t r = 0; r < std::size_t(rows_); ++r) {
            const Cell* row = &cells_[r * count];
            wider.insert(wider.end(), row, row + at);
            wider.push_back(Cell{});
            wider.insert(wider.end(), row + at, row + count);
        }
        cells_ = std::move(wider);
    }
    columns_.insert(columns_.begin() + std::ptrdiff_t(at), c);
    return int(at);
}

bool ListModel::reserve_rows(WPARAM rows) {
    constexpr WPARAM most = 1 << 22;  // a hint beyond this is not taken
    // WPARAM is unsigned, so a negative count arrives as a huge one and is refused here too.
    if (rows > most) return false;
    // Before the first column exists, room is made for one cell a row.
    cells_.reserve(std::size_t(rows) * std::max<std::size_t>(columns_.size(), 1));
    return true;
}

void ListModel::delete_all() {
    begin_change();
    rows_ = 0;
    cells_.clear();  // keeps its capacity for the next pass
    params_.clear();
    // Nothing else shrinks text_. The cells that point into it have to go in the same step, or
    // their offsets would outlive the bytes.
    text_.clear();
}

int ListModel::insert_item(const LVITEMA& item) {
    // A row is always created through its first column; set_item fills the others afterwards.
    if (item.iItem < 0 || item.iSubItem != 0 || columns_.empty()) return -1;
    const int at = std::min(item.iItem, rows_);
    Cell first;
    // The text is stored before anything else changes, so a failure leaves the rows as they were
    // and starts no reset.
    if ((item.mask & LVIF_TEXT) && !store(item.pszText, first)) return -1;
    begin_change();
    const std::size_t stride = columns_.size();
    const auto position = cells_.begin() + std::ptrdiff_t(std::size_t(at) * stride);
    // The insertion may move the whole array, so only the returned iterator, at the new row's
    // first cell, is used from here on.
    const auto inserted = cells_.insert(position, stride, Cell{});
    *inserted = first;
    params_.insert(params_.begin() + at, (item.mask & LVIF_PARAM) ? item.lParam : 0);
    ++rows_;
    return at;
}

bool ListModel::set_item(const LVITEMA& item) {
    if (item.iItem < 0 || item.iItem >= rows_ || item.iSubItem < 0 || item.iSubItem >= int(columns_.size()))
        return false;
    // The view never shows lParam, so this needs no reset. It belongs to the row, whichever column
    // the item names.
    if (item.mask & LVIF_PARAM) params_[std::size_t(item.iItem)] = item.lParam;
    if (!(item.mask & LVIF_TEXT)) return true;
    Cell c;
    // New text is appended and the cell pointed at it; the old bytes stay in text_, unused, until
    // delete_all.
    if (!store(item.pszText, c)) return false;
    begin_change();
    cells_[std::size_t(item.iItem) * columns_.size() + std::size_t(item.iSubItem)] = c;
    return true;
}

int ListModel::copy_text(int row, const LVITEMA& item) const {
    if (!item.pszText || item.cchTextMax <= 0) return 0;
    std::size_t n = 0;
    if (row >= 0 && row < rows_ && item.iSubItem >= 0 && item.iSubItem < int(columns_.size())) {
        const Cell& c = cells_[std::size_t(row) * columns_.size() + std::size_t(item.iSubItem)];
        // cchTextMax counts the terminator: a 10-byte text with room for 8 gives 7 bytes and a
        // zero, and returns 7. A row or column out of range gives an empty string.
        n = std::min(std::size_t(c.length), std::size_t(item.cchTextMax - 1));
        std::memcpy(item.pszText, text_.data() + c.offset, n);
    }
    item.pszText[n] = '\0';
    return int(n);
}

bool ListModel::get_item(LVITEMA& item) const {
    if (item.iItem < 0 || item.iItem >= rows_ || item.iSubItem < 0 || item.iSubItem >= int(columns_.size()))
        return false;
    if (item.mask & LVIF_PARAM) item.lParam = params_[std::size_t(item.iItem)];
    if (item.mask & LVIF_TEXT) copy_text(item.iItem, item);
    return true;
}

bool ListModel::sort_items(PFNLVCOMPARE compare, LPARAM param) {
    if (!compare) return false;
    const std::uint64_t generation = generation_;
    const std::vector<LPARAM> params = params_;  // compare may change the list
    std::vector<int> order(static_cast<std::size_t>(rows_));
    std::vector<int> merged(order.size());
    for (int i = 0; i < rows_; ++i) order[std::size_t(i)] = i;
    // Sorted runs of width rows are merged in pairs, the width doubling each pass. For 5 rows the
    // passes use widths 1, 2 and 4; at width 1 the row at lo = 4 has no partner, so mid and hi are
    // both 5 and it is just copied.
    for (std::size_t width = 1; width < order.size(); width *= 2) {
        for (std::size_t lo = 0; lo < order.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, order.size());
            const std::size_t hi = std::min(lo + 2 * width, order.size());
            std::size_t a = lo, b = mid, out = lo;
            // The later run's row goes first only if it compares strictly less, so equal rows keep
            // their order. The run ends alone bound a and b, so an inconsistent compare can give a
            // poor order but no stray index.
            while (a < mid && b < hi)
                merged[out++] =
                    compare(params[std::size_t(order[b])], params[std::size_t(order[a])], param) < 0
                        ? order[b++]
                        : order[a++];
            while (a < mid) merged[out++] = order[a++];
            while (b < hi) merged[out++] = order[b++];
        }
        if (generation != generation_) return false;
        // The old order becomes scratch space, which the next pass overwrites in full.
        order.swap(merged);
    }
    if (generation != generation_) return false;
    permute(order);
    return true;
}

int ListModel::header_format(int index) const {
    return index >= 0 && index < int(columns_.size()) ? columns_[std::size_t(index)].header_format : -1;
}

bool ListModel::set_header_format(int index, int format) {
    if (index < 0 || index >= int(columns_.size())) return false;
    columns_[std::size_t(index)].header_format = format;
    show_sort_mark();
    return true;
}

void ListModel::show_sort_mark() {
    QHeaderView* header = static_cast<QTableView*>(parent())->horizontalHeader();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const int format = columns_[i].header_format;
        if (format & (HDF_SORTUP | HDF_SORTDOWN)) {
            // Qt draws its ascending mark pointing down; HDF_SORTUP points up.
            const Qt::SortOrder order = (format & HDF_SORTUP) ? Qt::DescendingOrder : Qt::AscendingOrder;
            // setSortIndicator emits sortIndicatorChanged, which is connected back to this method.
            // Setting only a differing mark ends that loop, and a mark moved by the header itself
            // is put back.
            if (header->sortIndicatorSection() != int(i) || header->sortIndicatorOrder() != order)
                header->setSortIndicator(int(i), order);
            header->setSortIndicatorShown(true);
            return;
        }
    }
    header->setSortIndicatorShown(false);
}

void ListModel::publish() {
    // Both the end of a message and the queued call from begin_change lead here; whichever finds
    // nothing pending does nothing.
    if (!changing_) return;
    changing_ = false;
    endResetModel();
    QHeaderView* header = static_cast<QTableView*>(parent())->horizontalHeader();
    // The widths go in after the reset, when the header has sections for any new columns.
    for (std::size_t i = 0; i < columns_.size(); ++i) header->resizeSection(int(i), columns_[i].width);
}

void ListModel::column_resized(int index, int width) {
    // During a pending change the header may still number the columns the old way: after an
    // insertion at 0, a width for its section 0 would land on the new column.
    if (index >= 0 && index < int(columns_.size()) && !changing_) columns_[std::size_t(index)].width = width;
}

Qt::Alignment ListModel::alignment(int column) const {
    switch (columns_[std::size_t(column)].format & lvcfmt_justifymask) {
        case 1: return Qt::AlignRight;
        case 2: return Qt::AlignHCenter;
        default: return Qt::AlignLeft;
    }
}

void ListModel::permute(const std::vector<int>& order) {
    const std::size_t stride = columns_.size();
    std::vector<Cell> cells(cells_.size());
    std::vector<LPARAM> params(params_.size());
    // The inverse of order: it says where each old row went. For order {2, 0, 1} it is {1, 2, 0}.
    std::vector<int> new_row_of(order.size());
    for (std::size_t r = 0; r < order.size(); ++r) {
        const std::size_t from = std::size_t(order[r]);
        std::copy_n(cells_.begin() + std::ptrdiff_t(from * stride), stride,
                    cells.begin() + std::ptrdiff_t(r * stride));
        params[r] = params_[from];
        new_row_of[from] = int(r);
    }
    if (changing_) {  // a reset is under way: it shows everything anyway
        cells_ = std::move(cells);
        params_ = std::move(params);
        return;
    }
    ++generation_;
    emit layoutAboutToBeChanged();
    cells_ = std::move(cells);
    params_ = std::move(params);
    // The list is taken after layoutAboutToBeChanged, because selection models and views may
    // create persistent indexes in answer to that signal. Those must be moved too.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& i : before) after.push_back(index(new_row_of[std::size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void ListModel::begin_change() {
    ++generation_;
    // One reset covers all changes until publish, so beginResetModel is paired with a single
    // endResetModel. Callers come here before touching rows or columns, as Qt requires.
    if (changing_) return;
    changing_ = true;
    beginResetModel();
    QMetaObject::invokeMethod(this, &ListModel::publish, Qt::QueuedConnection);
}

bool ListModel::store(const char* text, Cell& cell) {
    // LPSTR_TEXTCALLBACKA asks the owner for the text later; we keep none.
    if (!text || text == reinterpret_cast<const char*>(-1)) {
        cell = Cell{};
        return true;
    }
    const std::size_t length = std::strlen(text);
    // The total is limited so that offset and length both fit in 32 bits. On failure neither text_
    // nor the cell has changed.
    if (text_.size() + length > 0xFFFFFFFFu) return false;
    // The offset is the size before the append, where the new text will start.
    cell.offset = std::uint32_t(text_.size());
    cell.length = std::uint32_t(length);
    text_.append(text, length);
    return true;
}

}  // namespace win32qt
