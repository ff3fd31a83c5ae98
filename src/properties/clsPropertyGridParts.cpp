/*
 * Forwards the list view's mouse and current-row events, and the delegate's editor, painting and
 * filter hooks, to the owning grid, which does the editing. Every mouse handler first records the
 * held buttons in the grid. A left double-click sets a flag that makes the following left release
 * report no click. Row changes are reported as a leave before the view moves its current index,
 * and as an enter after it. Painting adds the name shade, a swatch outline and a dialog row's
 * button on top of the style's normal cell.
 */
#include "properties/clsPropertyGridParts.h"
#include "platform/modUnits.h"
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace qv {

// ---------------------------------------------------------------- view

void clsPropertyGridView::mousePressEvent(QMouseEvent* event) {
    m_grid->m_nMouseButton = event->buttons();
    // A press on another row leaves the open editor first, so its commit runs
    // against the row it was opened for.
    if (m_grid->m_ctlCurrentEdit) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (!at.isValid() || at.row() != currentIndex().row()) m_grid->EditControlHide(true, true);
    }
    QTableView::mousePressEvent(event);
}

void clsPropertyGridView::mouseReleaseEvent(QMouseEvent* event) {
    // This is read before the grid field is overwritten. After a release, buttons() no longer
    // includes the released button, so held keeps what the last press or move saw.
    const Qt::MouseButtons held = m_grid->m_nMouseButton;
    QTableView::mouseReleaseEvent(event);
    m_grid->m_nMouseButton = event->buttons();
    if (event->button() == Qt::RightButton) {
        const QPoint p = event->position().toPoint();
        // A right release only raises Popup, with the position in twips; it never counts as a
        // click.
        emit m_grid->Popup(PixelsToTwipsX(p.x()), PixelsToTwipsY(p.y()));
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // This is the release that ends a double-click, already reported through ListDoubleClicked.
    if (m_grid->m_bSkipRelease) {
        m_grid->m_bSkipRelease = false;
        return;
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    // The row is -1 when the release falls below the last row.
    m_grid->ListClicked(at.isValid() ? at.row() : -1, held | event->buttons());
}

void clsPropertyGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    m_grid->m_nMouseButton = event->buttons();
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    m_grid->m_bSkipRelease = true;
    m_grid->ListDoubleClicked(event->buttons());
}

void clsPropertyGridView::mouseMoveEvent(QMouseEvent* event) {
    m_grid->m_nMouseButton = event->buttons();
    emit m_grid->MouseMove();
    QTableView::mouseMoveEvent(event);
}

void clsPropertyGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Moving between columns of the same row raises neither call.
    const bool rowChanged = current.row() != previous.row();
    if (rowChanged && previous.isValid()) m_grid->ListRowLeaving();
    QTableView::currentChanged(current, previous);
    if (rowChanged && current.isValid()) m_grid->ListRowEntered();
}

// ---------------------------------------------------------------- delegate

QWidget* clsPropertyGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex&) const {
    // The grid builds the editor for the cell that is being opened.
    return m_grid->CreateEditor(parent);
}

void clsPropertyGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex&) const {
    m_grid->PlaceEditor(editor, option.rect);
}

void clsPropertyGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    // Clearing the focus state stops the style from drawing a focus frame around the cell.
    opt.state &= ~QStyle::State_HasFocus;
    if (index.column() == 0 && !(opt.state & QStyle::State_Selected))
        painter->fillRect(opt.rect, kPropertyNameShade);
    // A dialog row offers its "..." where the button will appear.
    bool dialogMark = false;
    if (index.column() == 1 && index.row() == m_grid->Row()) {
        const PropertyItemRef item = m_grid->ItemOfGridRow(index.row());
        dialogMark = item && item->TypeID() == PROPTYPE_DIALOG;
    }
    const int side = opt.rect.height();
    // The text area loses a square of the row's height. A cell 200 wide and 20 high keeps 180 for
    // its text.
    if (dialogMark) opt.rect.setWidth(qMax(0, opt.rect.width() - side));
    QStyledItemDelegate::paint(painter, opt, index);
    // A colour row's swatch (the model's decoration) is drawn again in its own
    // colour (the style tints the decoration of a chosen row) with an outline,
    // so that a colour like the cell's background still shows as a box.
    if (const QVariant colour = index.data(Qt::DecorationRole); index.column() == 1 && colour.canConvert<QColor>()) {
        QStyleOptionViewItem deco(opt);
        initStyleOption(&deco, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The style computes the same decoration rectangle it painted into, so the outline covers
        // the tinted swatch.
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &deco, widget);
        painter->save();
        painter->setPen(kPropertyGridLine.darker(170));
        painter->setBrush(colour.value<QColor>());
        // One pixel is trimmed at the right and bottom so the outline stays inside the box.
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        painter->restore();
    }
    // While an editor is open the mark is not drawn.
    if (dialogMark && !m_grid->m_ctlCurrentEdit) {
        // The box uses the unnarrowed option.rect. With right edge 199 and side 20, it spans x 180
        // to 199.
        const QRect box(option.rect.right() - side + 1, option.rect.top(), side, side);
        painter->save();
        painter->setPen(kPropertyGridLine.darker(130));
        painter->setBrush(opt.palette.button());
        painter->drawRect(box.adjusted(1, 1, -2, -2));
        painter->setPen(opt.palette.buttonText().color());
        painter->drawText(box, Qt::AlignCenter, QStringLiteral("..."));
        painter->restore();
    }
}

bool clsPropertyGridDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Objects that are not widgets pass unfiltered. A true result from the grid stops the event
    // before the editor sees it.
    return w && m_grid->EditorEvent(w, event);
}

} // namespace qv
