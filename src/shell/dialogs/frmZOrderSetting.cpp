/*
 * Builds the z-order tool window: a toolbar of four actions wired through a table of
 * member-function pointers, and a two-column list. Column 0 shows the row number and carries the
 * control's window handle under Qt::UserRole; column 1 shows the control's name. LoadZOrderList
 * rebuilds the rows in the order GetChildWindows leaves in g_colWindowList. Up, Down and mouse
 * drags move rows only through MoveRow, and ReflectZOrder reads the handles back from top to
 * bottom, passes them to clsDesignChanges::ApplyControlOrder, and reloads. Moving a row does not
 * renumber it; the "n -" texts change only at the next reload.
 */
#include "shell/dialogs/frmZOrderSetting.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "platform/modLocale.h"
#include "platform/modUnits.h"
#include "platform/modWindows.h"
#include "design/clsDesignChanges.h"
#include "platform/modWindowOrder.h"
#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

// Kept outside the namespace because Q_INIT_RESOURCE cannot be used inside one. The constructor
// calls it before any icon is loaded.
static void InitZOrderResources() { Q_INIT_RESOURCE(icons); }

namespace qv {

namespace {

QString Caption(const char* english, int id) { return QString::fromUtf8(english) + QLatin1Char('#') + QString::number(id); }

// The key picks the file: "up" gives ".../zorder/up.svg".
QIcon Picture(const char* name) {
    return QIcon(QStringLiteral(":/quorvel/icons/zorder/%1.svg").arg(QLatin1String(name)));
}

// The cursor of a dragged row: the "arrow" picture, its tip the hot spot.
QCursor DragCursor() {
    const QPixmap pix = Picture("arrow").pixmap(QSize(32, 32));
    // A picture that cannot be loaded gives a null pixmap, and the standard drag-move cursor is
    // used instead. The hot spot sits at (4, 3) of the 32x32 picture.
    return pix.isNull() ? QCursor(Qt::DragMoveCursor) : QCursor(pix, 4, 3);
}

} // namespace

// A tool window kept above others and modeless. WA_DeleteOnClose means closing it destroys it.
frmZOrderSetting::frmZOrderSetting(clsDesignChanges& changes, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_changes(changes) {
    InitZOrderResources();
    setObjectName(QStringLiteral("frmZOrderSetting"));
    setWindowTitle(Caption("ZOrder", 7000));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    m_tbrList = new QToolBar(this);
    m_tbrList->setObjectName(QStringLiteral("tbrList"));
    m_tbrList->setIconSize(QSize(20, 20));
    m_tbrList->setMovable(false);
    m_tbrList->addSeparator();
    struct ButtonDef {
        const char* key;
        const char* tip;
        int id;
        void (frmZOrderSetting::*fn)();
    };
    // Each key becomes the object name of its action, which is what Button() looks up, and picks
    // the action's picture.
    const ButtonDef buttons[] = {
        {"up", "Up", 7001, &frmZOrderSetting::MoveRowUp},
        {"down", "Down", 7002, &frmZOrderSetting::MoveRowDown},
        {"reload", "Reload", 7003, &frmZOrderSetting::LoadZOrderList},
        {"reflection", "Reflect in the page", 7004, &frmZOrderSetting::ReflectZOrder},
    };
    for (const ButtonDef& s : buttons) {
        QAction* a = m_tbrList->addAction(Picture(s.key), Caption(s.tip, s.id));
        a->setObjectName(QLatin1String(s.key));
        a->setToolTip(Caption(s.tip, s.id));
        // Connects the triggered signal straight to the member function named in the table row.
        connect(a, &QAction::triggered, this, s.fn);
    }

    m_grdList = new QTableWidget(0, 2, this);
    m_grdList->setObjectName(QStringLiteral("grdList"));
    m_grdList->horizontalHeader()->hide();
    m_grdList->verticalHeader()->hide();
    m_grdList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_grdList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Column 0 is at least 500 twips wide, or wider if the text "000 -" plus 10 pixels needs more,
    // so three-digit numbers fit.
    m_grdList->setColumnWidth(
        0, qMax(TwipsToPixelsX(500), m_grdList->fontMetrics().horizontalAdvance(QStringLiteral("000 -")) + 10));
    m_grdList->verticalHeader()->setDefaultSectionSize(m_grdList->fontMetrics().height() + 6);
    m_grdList->setShowGrid(false);
    m_grdList->setFrameShape(QFrame::NoFrame);
    m_grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdList->setWordWrap(false);
    QPalette pal = m_grdList->palette();
    // The list's background takes the window colour so it blends with the dialog.
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    m_grdList->setPalette(pal);
    // Mouse events of a table arrive at its viewport, not at the table itself, so the drag filter
    // sits there.
    m_grdList->viewport()->installEventFilter(this);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(m_tbrList);
    main->addWidget(m_grdList, 1);
    resize(260, 340);

    LocalizeForm(this);
}

frmZOrderSetting::~frmZOrderSetting() = default;

// The QPointer becomes null if the canvas is deleted, and LoadZOrderList then shows an empty list.
void frmZOrderSetting::SetPage(uctlPage* canvas) { m_uctlPage = canvas; }

uctlPage* frmZOrderSetting::Page() const { return m_uctlPage; }

QAction* frmZOrderSetting::Button(const QString& strKey) const {
    return m_tbrList->findChild<QAction*>(strKey);
}

// Reloads on every call, but places the window only when it is hidden, so a position the user
// chose is kept. First placement puts its right edge 24 pixels inside the owner's right edge and
// its top 120 pixels below the owner's top.
void frmZOrderSetting::ShowForm() {
    LoadZOrderList();
    if (!isVisible()) {
        if (QWidget* owner = parentWidget()) {
            // Beside the main window's right edge, inside the screen.
            const QRect o = owner->window()->frameGeometry();
            move(o.right() - width() - 24, o.top() + 120);
        }
    }
    show();
    // Raising and activating also brings forward a window that was already visible.
    RaiseWindow(this);
    activateWindow();
}

// The handle rides on the number item; ReflectZOrder reads it back from column 0.
void frmZOrderSetting::AddRow(const QString& strNumber, const QString& strName, qint32 hwnd) {
    const int r = m_grdList->rowCount();
    m_grdList->insertRow(r);
    auto* no = new QTableWidgetItem(strNumber);
    no->setTextAlignment(Qt::AlignCenter);
    no->setData(Qt::UserRole, hwnd);
    m_grdList->setItem(r, 0, no);
    m_grdList->setItem(r, 1, new QTableWidgetItem(strName));
}

void frmZOrderSetting::LoadZOrderList() {
    // Cleared first, so a missing canvas or page leaves the list empty.
    m_grdList->setRowCount(0);
    uctlPage* canvas = m_uctlPage;
    if (!canvas) return;
    try {
        const PageRef page = canvas->m_objPage.lock();
        if (!page) return;
        GetChildWindows(canvas->m_lHwnd);
        // GetChildWindows leaves its result in the global list, which is copied before the loop.
        const QList<qint32> handles = g_colWindowList;
        for (const qint32 h : handles) {
            QWidget* ctl = canvas->GetControlFromHwnd(h);
            if (!ctl) continue;
            const CtrlRef model = page->GetCurrentCtrlCls(ctl);
            if (!model) continue;
            // Numbers come from the rows already added, so skipped handles leave no gaps: handles
            // A, B (no control), C give "1 - A" and "2 - C".
            AddRow(QString::number(m_grdList->rowCount() + 1) + QStringLiteral(" -"), model->Name(), h);
        }
    } catch (const std::exception&) {
        // The rows listed so far stay.
    }
}

// Example with four rows, from 0 to 2: removing row 0 shifts rows 1 and 2 up to 0 and 1, and
// inserting at 2 places the moved row after them. Updates are off while the row is briefly
// missing.
void frmZOrderSetting::MoveRow(int from, int to) {
    const int n = m_grdList->rowCount();
    if (from < 0 || from >= n || to < 0 || to >= n) return;
    m_grdList->setUpdatesEnabled(false);
    QTableWidgetItem* no = m_grdList->takeItem(from, 0);
    QTableWidgetItem* name = m_grdList->takeItem(from, 1);
    m_grdList->removeRow(from);
    m_grdList->insertRow(to);
    m_grdList->setItem(to, 0, no);
    m_grdList->setItem(to, 1, name);
    // The moved row becomes current, so the next Up or Down acts on it again.
    m_grdList->setCurrentCell(to, 1);
    m_grdList->selectRow(to);
    m_grdList->setUpdatesEnabled(true);
}

void frmZOrderSetting::MoveRowUp() {
    const int r = m_grdList->currentRow();
    if (r > 0) MoveRow(r, r - 1);
}

void frmZOrderSetting::MoveRowDown() {
    const int r = m_grdList->currentRow();
    // The last row (r = rowCount - 1) cannot move down.
    if (r >= 0 && r <= m_grdList->rowCount() - 2) MoveRow(r, r + 1);
}

void frmZOrderSetting::ReflectZOrder() {
    QList<qint32> handles;
    for (int r = 0; r < m_grdList->rowCount(); ++r)
        if (const QTableWidgetItem* no = m_grdList->item(r, 0)) handles.append(no->data(Qt::UserRole).toInt());
    m_changes.ApplyControlOrder(m_uctlPage, handles);
    // Reloading shows the order the page really has now, numbered again from 1.
    LoadZOrderList();
    emit Reflected();
}

QStringList frmZOrderSetting::RowTexts() const {
    QStringList out;
    for (int r = 0; r < m_grdList->rowCount(); ++r) {
        const QTableWidgetItem* no = m_grdList->item(r, 0);
        const QTableWidgetItem* name = m_grdList->item(r, 1);
        // Number, a space, then the name: "1 -" and "Label_1" give "1 - Label_1".
        out << (no ? no->text() : QString()) + QLatin1Char(' ') + (name ? name->text() : QString());
    }
    return out;
}

bool frmZOrderSetting::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_grdList->viewport()) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) break;
        // rowAt gives -1 for a press below the last row, and the release then moves nothing.
        m_lDragRow = m_grdList->rowAt(me->position().toPoint().y());
        m_bMouseDown = true;
        m_bDragging = false;
        break;
    }
    case QEvent::MouseMove:
        if (!m_bMouseDown) break;
        // The drag cursor is set on the first move after the press only.
        if (!m_bDragging) m_grdList->viewport()->setCursor(DragCursor());
        m_bDragging = true;
        // The selection stays on the pressed row while it is dragged.
        return true;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) break;
        const int n = m_grdList->rowCount();
        // A release with no move in between is a plain click and moves nothing.
        if (m_bMouseDown && m_bDragging && n > 1 && m_lDragRow >= 0) {
            const int y = me->position().toPoint().y();
            int to = m_grdList->rowAt(y);
            // Above the first row or below the last: the nearest end.
            if (to < 0) to = y < 0 ? 0 : n - 1;
            MoveRow(m_lDragRow, to);
        }
        // Every left release resets the cursor and the drag state, whether or not a row moved.
        m_grdList->viewport()->unsetCursor();
        m_bMouseDown = false;
        m_bDragging = false;
        break;
    }
    default: break;
    }
    // Presses and releases still reach the table, so a plain click selects its row.
    return QDialog::eventFilter(watched, event);
}

} // namespace qv
