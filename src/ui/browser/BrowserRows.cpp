/*
 * Serves a browser grid from a list of row ids. rows_ holds ids into the caller's source, cell_
 * formats a cell when the view asks, and id_ maps a row to its hidden id. SetRows replaces the
 * list inside a model reset. setHeaderData stores translated headings, and ResetHeaders restores
 * them from designHeaders_.
 */
#include "ui/browser/BrowserRows.h"

namespace irt {

TBrowserRows::TBrowserRows(QStringList Headers, CellText Cell, RowId Id, QObject* Parent)
    : QAbstractTableModel(Parent), headers_(std::move(Headers)), designHeaders_(headers_), cell_(std::move(Cell)),
      id_(std::move(Id)) {}

void TBrowserRows::ResetHeaders() {
    headers_ = designHeaders_;
    // A single signal covers every column; none is sent when there are no headings.
    if (!headers_.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, int(headers_.size()) - 1);
}

void TBrowserRows::SetRows(std::vector<int32_t> Rows) {
    beginResetModel();
    rows_ = std::move(Rows);
    endResetModel();
}

int32_t TBrowserRows::IdAt(int Row) const {
    // The range check lets callers pass a view's -1 for "no row"; the answer is then -1.
    if (Row < 0 || size_t(Row) >= rows_.size()) return -1;
    return id_(rows_[size_t(Row)]);
}

// The table is flat: a valid parent has no rows or columns beneath it.
int TBrowserRows::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : int(rows_.size()); }
int TBrowserRows::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : int(headers_.size()); }

QVariant TBrowserRows::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || size_t(Index.row()) >= rows_.size()) return {};
    if (Role == Qt::DisplayRole) return cell_(rows_[size_t(Index.row())], Index.column());
    if (Role == IdRole) return id_(rows_[size_t(Index.row())]);
    return {};
}

QVariant TBrowserRows::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role == Qt::DisplayRole && Orientation == Qt::Horizontal && Section >= 0 && Section < headers_.size())
        return headers_[Section];
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

bool TBrowserRows::setHeaderData(int Section, Qt::Orientation Orientation, const QVariant& Value, int Role) {
    // Only horizontal headings within range and the display or edit role are accepted; any other
    // call returns false and changes nothing.
    if ((Role != Qt::DisplayRole && Role != Qt::EditRole) || Orientation != Qt::Horizontal || Section < 0 || Section >= headers_.size())
        return false;
    headers_[Section] = Value.toString();
    emit headerDataChanged(Orientation, Section, Section);
    return true;
}

} // namespace irt
