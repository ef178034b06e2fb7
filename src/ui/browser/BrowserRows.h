#pragma once
// The rows of a browser grid as a table model: the rows are ids into the page's
// source and each cell is formatted when the view asks for it, so thousands of
// rows cost nothing to list. The id of a row (model index, record index, share
// id) is its hidden column, given under IdRole.

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

namespace irt {

class TBrowserRows : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int IdRole = Qt::UserRole + 1;
    using CellText = std::function<QString(int32_t Row, int Column)>;
    using RowId = std::function<int32_t(int32_t Row)>;
    TBrowserRows(QStringList Headers, CellText Cell, RowId Id, QObject* Parent);

    void SetRows(std::vector<int32_t> Rows);
    // Back to the headings given at construction.
    void ResetHeaders();
    const std::vector<int32_t>& Rows() const { return rows_; }
    // The hidden id of a view row; -1 for none.
    int32_t IdAt(int Row) const;

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    // The translated column headings.
    bool setHeaderData(int Section, Qt::Orientation Orientation, const QVariant& Value, int Role) override;

private:
    QStringList headers_, designHeaders_;
    CellText cell_;
    RowId id_;
    std::vector<int32_t> rows_;
};

} // namespace irt
