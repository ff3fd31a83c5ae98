#pragma once
// The parts of uctlPropertyGrid's list, kept apart from the grid's editing rules:
// the rows' model (per grid row the item's Index and the two cell texts, set by
// the grid, never computed here), the list view (reports clicks, double-clicks,
// row changes and scrolling to the grid and opens and closes editors through the
// view's own machinery), the delegate (shades the name column, draws a colour
// row's swatch and a dialog row's "...", hands editor creation, placement and the
// editors' keys to the grid) and cmbEdit's combo box (tells the grid when its list
// drops down).
//
// Ownership: the grid owns all of them (as Qt children) and they keep a plain
// pointer to it. User-interface thread only. Only uctlPropertyGrid.cpp and
// clsPropertyGridParts.cpp include this header.
#include "properties/uctlPropertyGrid.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <vector>

namespace qv {

inline const QColor kPropertyNameShade(0xf3, 0xf4, 0xf6);
inline const QColor kPropertyGridLine(0xdd, 0xe0, 0xe5);

class clsPropertyGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    struct Row {
        qint32 lIndex = 0;
        QString strName;
        QString strValue;
        QColor clrSwatch; // a colour row's colour; invalid for other rows
    };

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const Row& r = m_rows[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return index.column() == 0 ? r.strName : r.strValue;
        case Qt::ToolTipRole: return index.column() == 1 && !r.strValue.isEmpty() ? QVariant(r.strValue) : QVariant();
        case Qt::UserRole: return r.lIndex;
        case Qt::DecorationRole:
            return index.column() == 1 && r.clrSwatch.isValid() ? QVariant(r.clrSwatch) : QVariant();
        case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The grid opens editors itself; the view only hosts them.
        if (index.column() == 1) f |= Qt::ItemIsEditable;
        return f;
    }

    void Reset() {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }
    void AppendRow(qint32 lIndex) {
        const int r = rowCount();
        beginInsertRows({}, r, r);
        m_rows.push_back(Row{lIndex, {}, {}, {}});
        endInsertRows();
    }
    void RemoveRowAt(int r) {
        beginRemoveRows({}, r, r);
        m_rows.erase(m_rows.begin() + r);
        endRemoveRows();
    }
    void SetCell(int r, int c, const QString& text) {
        Row& row = m_rows[size_t(r)];
        QString& cell = c == 0 ? row.strName : row.strValue;
        if (cell == text) return;
        cell = text;
        emit dataChanged(index(r, c), index(r, c));
    }
    void SetSwatch(int r, const QColor& colour) {
        Row& row = m_rows[size_t(r)];
        if (row.clrSwatch == colour) return;
        row.clrSwatch = colour;
        emit dataChanged(index(r, 1), index(r, 1));
    }
    const Row& At(int r) const { return m_rows[size_t(r)]; }

private:
    std::vector<Row> m_rows;
};

class clsPropertyGridView : public QTableView {
public:
    clsPropertyGridView(uctlPropertyGrid* grid, QWidget* parent) : QTableView(parent), m_grid(grid) {}

    bool OpenEditor(const QModelIndex& index) { return edit(index, QAbstractItemView::AllEditTriggers, nullptr); }
    void CloseEditorWidget(QWidget* editor) { closeEditor(editor, QAbstractItemDelegate::NoHint); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    uctlPropertyGrid* m_grid;
};

class clsPropertyGridDelegate : public QStyledItemDelegate {
public:
    explicit clsPropertyGridDelegate(uctlPropertyGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    uctlPropertyGrid* m_grid;
};

class clsDropCombo : public QComboBox {
public:
    clsDropCombo(std::function<void()> fnDrop, QWidget* parent) : QComboBox(parent), m_fnDrop(std::move(fnDrop)) {}
    void showPopup() override {
        if (m_fnDrop) m_fnDrop();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_fnDrop;
};

} // namespace qv
