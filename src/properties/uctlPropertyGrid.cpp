#include "properties/uctlPropertyGrid.h"
#include "platform/modKeyCodes.h"
#include "model/modNotation.h"
#include "platform/clsMessageService.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include "platform/modWindows.h"
#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <utility>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <cmath>
#include <limits>
#include <vector>

namespace qv {

namespace {

// The characters a text editor takes on number rows (below 32 always passes).
bool AcceptsCharacter(qint32 lEditType, QChar c) {
    if (c.unicode() < 32) return true;
    switch (lEditType) {
    case PROPTYPE_LONG: return QStringLiteral("+-0123456789").contains(c);
    case PROPTYPE_HEX: return QStringLiteral("0123456789ABCDEF").contains(c.toUpper());
    case PROPTYPE_DOUBLE: return QStringLiteral("+-.0123456789").contains(c);
    default: return true;
    }
}

// The characters a binding is written with ("value;#" + direction + number).
bool IsBindingMark(QChar c) { return c == QLatin1Char('#') || c == QLatin1Char(';') || c == QLatin1Char('*'); }

double LeadingValue(const QString& text) {
    double d = 0;
    if (!TryReadLenientNumber(text, d)) throw clsError::Overflow();
    return d;
}

// The edited text as a value of the type the row's value has now.
QVariant ConvertEditedText(const QString& text, VarType t) {
    switch (t) {
    case VarType::Integer: return QVariant(CInt(QVariant(LeadingValue(text))));
    case VarType::Long: return QVariant(CLng(QVariant(LeadingValue(text))));
    case VarType::Single: return QVariant(CSng(QVariant(LeadingValue(text))));
    case VarType::Double: return QVariant(LeadingValue(text));
    case VarType::Byte: {
        const double d = RoundHalfEven(LeadingValue(text));
        if (d < 0 || d > 255) throw clsError::Overflow();
        return QVariant::fromValue(static_cast<uchar>(d));
    }
    case VarType::Date: return MakeDate(CDate(QVariant(text)));
    case VarType::Boolean: return QVariant(CBool(QVariant(text)));
    default: return QVariant(text);
    }
}

bool IsNumeric(VarType t) {
    return t == VarType::Integer || t == VarType::Long || t == VarType::Single || t == VarType::Double ||
           t == VarType::Byte || t == VarType::Boolean;
}

// False when both values are known to be equal; a pair that cannot be compared
// counts as changed.
bool ValueChanged(const QVariant& a, const QVariant& b) {
    const VarType ta = VarTypeOf(a);
    const VarType tb = VarTypeOf(b);
    try {
        if (ta == VarType::String && tb == VarType::String) return a.toString() != b.toString();
        if (IsNumeric(ta) && IsNumeric(tb)) return CDbl(a) != CDbl(b);
        if (ta == VarType::Date && tb == VarType::Date) return CDate(a) != CDate(b);
        if (ta == VarType::Empty && tb == VarType::Empty) return false;
    } catch (const clsError&) {
    }
    return true;
}

qint16 ShiftState(Qt::KeyboardModifiers m) {
    qint16 s = 0;
    if (m & Qt::ShiftModifier) s |= 1;
    if (m & Qt::ControlModifier) s |= 2;
    if (m & Qt::AltModifier) s |= 4;
    return s;
}

const QColor kNameShade(0xf3, 0xf4, 0xf6);
const QColor kGridLine(0xdd, 0xe0, 0xe5);

} // namespace

// ---------------------------------------------------------------- model
// The list's rows: per grid row the item's Index and the two cell texts, set by
// the grid (RefreshRow), never computed here.
class clsPropertyGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    struct Row {
        qint32 lIndex = 0;
        QString strName;
        QString strValue;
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
        m_rows.push_back(Row{lIndex, {}, {}});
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
    const Row& At(int r) const { return m_rows[size_t(r)]; }

private:
    std::vector<Row> m_rows;
};

// ---------------------------------------------------------------- view
// The list: reports clicks, double-clicks, row changes and scrolling to the grid,
// and lets the grid open and close editors through the view's own machinery.
class clsPropertyGridView : public QTableView {
public:
    clsPropertyGridView(uctlPropertyGrid* grid, QWidget* parent) : QTableView(parent), m_grid(grid) {}

    bool OpenEditor(const QModelIndex& index) { return edit(index, QAbstractItemView::AllEditTriggers, nullptr); }
    void CloseEditorWidget(QWidget* editor) { closeEditor(editor, QAbstractItemDelegate::NoHint); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        m_grid->m_nMouseButton = event->buttons();
        // A press on another row leaves the open editor first, so its commit runs
        // against the row it was opened for.
        if (m_grid->m_ctlCurrentEdit) {
            const QModelIndex at = indexAt(event->position().toPoint());
            if (!at.isValid() || at.row() != currentIndex().row()) m_grid->EditControlHide(true, true);
        }
        QTableView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const Qt::MouseButtons held = m_grid->m_nMouseButton;
        QTableView::mouseReleaseEvent(event);
        m_grid->m_nMouseButton = event->buttons();
        if (event->button() == Qt::RightButton) {
            const QPoint p = event->position().toPoint();
            emit m_grid->Popup(PixelsToTwipsX(p.x()), PixelsToTwipsY(p.y()));
            return;
        }
        if (event->button() != Qt::LeftButton) return;
        if (m_grid->m_bSkipRelease) {
            m_grid->m_bSkipRelease = false;
            return;
        }
        const QModelIndex at = indexAt(event->position().toPoint());
        m_grid->ListClicked(at.isValid() ? at.row() : -1, held | event->buttons());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        m_grid->m_nMouseButton = event->buttons();
        QTableView::mouseDoubleClickEvent(event);
        if (event->button() != Qt::LeftButton) return;
        m_grid->m_bSkipRelease = true;
        m_grid->ListDoubleClicked(event->buttons());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        m_grid->m_nMouseButton = event->buttons();
        emit m_grid->MouseMove();
        QTableView::mouseMoveEvent(event);
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        const bool rowChanged = current.row() != previous.row();
        if (rowChanged && previous.isValid()) m_grid->ListRowLeaving();
        QTableView::currentChanged(current, previous);
        if (rowChanged && current.isValid()) m_grid->ListRowEntered();
    }

private:
    uctlPropertyGrid* m_grid;
};

// ---------------------------------------------------------------- delegate
// Shades the name column, marks dialog rows with "...", and hands editor creation,
// placement and the editors' keys to the grid.
class clsPropertyGridDelegate : public QStyledItemDelegate {
public:
    clsPropertyGridDelegate(uctlPropertyGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return m_grid->CreateEditor(parent);
    }
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        m_grid->PlaceEditor(editor, option.rect);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_HasFocus;
        if (index.column() == 0 && !(opt.state & QStyle::State_Selected)) painter->fillRect(opt.rect, kNameShade);
        // A dialog row offers its "..." where the button will appear.
        bool dialogMark = false;
        if (index.column() == 1 && index.row() == m_grid->Row()) {
            const PropertyItemRef item = m_grid->ItemOfGridRow(index.row());
            dialogMark = item && item->TypeID() == PROPTYPE_DIALOG;
        }
        const int side = opt.rect.height();
        if (dialogMark) opt.rect.setWidth(qMax(0, opt.rect.width() - side));
        QStyledItemDelegate::paint(painter, opt, index);
        if (dialogMark && !m_grid->m_ctlCurrentEdit) {
            const QRect box(option.rect.right() - side + 1, option.rect.top(), side, side);
            painter->save();
            painter->setPen(kGridLine.darker(130));
            painter->setBrush(opt.palette.button());
            painter->drawRect(box.adjusted(1, 1, -2, -2));
            painter->setPen(opt.palette.buttonText().color());
            painter->drawText(box, Qt::AlignCenter, QStringLiteral("..."));
            painter->restore();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        return w && m_grid->EditorEvent(w, event);
    }

private:
    uctlPropertyGrid* m_grid;
};

namespace {
// cmbEdit: tells the grid when its list drops down.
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
} // namespace

// ---------------------------------------------------------------- grid

uctlPropertyGrid::uctlPropertyGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("uctlPropertyGrid"));
    m_colItems = std::make_shared<clsPropertyGridItems>();
    m_mdlRows = new clsPropertyGridModel(this);
    m_grdGrid = new clsPropertyGridView(this, this);
    m_grdGrid->setObjectName(QStringLiteral("Grid"));
    m_grdGrid->setModel(m_mdlRows);
    m_dlgRows = new clsPropertyGridDelegate(this);
    m_grdGrid->setItemDelegate(m_dlgRows);
    m_grdGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdGrid->setTabKeyNavigation(false);
    m_grdGrid->setWordWrap(false);
    m_grdGrid->setTextElideMode(Qt::ElideRight);
    m_grdGrid->horizontalHeader()->hide();
    // The value column takes what the name column leaves; long values are cut
    // with "..." and shown whole in their tool tip and editor.
    m_grdGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grdGrid->verticalHeader()->hide();
    m_grdGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_grdGrid->horizontalHeader()->setStretchLastSection(true);
    m_grdGrid->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(kGridLine.name()));
    m_grdGrid->installEventFilter(this);
    connect(m_grdGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ListScrolled(); });
    connect(m_grdGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { ListScrolled(); });
    // A row is as high as a drop-down list, so that one fits a row exactly.
    {
        QComboBox probe;
        const int h = probe.sizeHint().height();
        m_grdGrid->verticalHeader()->setMinimumSectionSize(h);
        m_grdGrid->verticalHeader()->setDefaultSectionSize(h);
        m_grdGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    }
    m_lGridResizing = int(QHeaderView::Interactive);

    m_fraHelp = new QFrame(this);
    m_fraHelp->setObjectName(QStringLiteral("HelpFrame"));
    m_fraHelp->setFrameShape(QFrame::StyledPanel);
    m_lblCaption = new QLabel(m_fraHelp);
    m_lblCaption->setObjectName(QStringLiteral("Caption"));
    QFont bold = m_lblCaption->font();
    bold.setBold(true);
    m_lblCaption->setFont(bold);
    m_txtDescription = new QPlainTextEdit(m_fraHelp);
    m_txtDescription->setObjectName(QStringLiteral("Description"));
    m_txtDescription->setReadOnly(true);
    m_txtDescription->setFrameShape(QFrame::NoFrame);
    m_txtDescription->setFocusPolicy(Qt::NoFocus);
    m_txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    {
        QPalette pal = m_txtDescription->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        m_txtDescription->setPalette(pal);
        m_fraHelp->setAutoFillBackground(true);
        QPalette fp = m_fraHelp->palette();
        fp.setColor(QPalette::Window, pal.color(QPalette::Button));
        m_fraHelp->setPalette(fp);
    }
    m_oMyFont = QWidget::font();
    ArrangeControls();
}

uctlPropertyGrid::~uctlPropertyGrid() {
    // Whoever listens may be gone already; the last Clear is the grid's own.
    blockSignals(true);
    Clear();
    // The list goes while the grid is whole: its editors (a closed one may still
    // wait for deletion) report their last events through the delegate to the
    // grid, which by the time QWidget deletes the children is no grid any more.
    delete m_grdGrid;
    m_grdGrid = nullptr;
}

qint32 uctlPropertyGrid::hwnd() { return HwndOf(this); }

void uctlPropertyGrid::SetHelpFrameSize(qint32 lSize) {
    if (lSize < 0) return;
    m_lHelpFrameSize = lSize;
    ArrangeControls();
}

void uctlPropertyGrid::SetNameColumSize(qint32 lSize) {
    if (lSize < 0) return;
    m_lNameColumSize = lSize;
    ArrangeControls();
}

void uctlPropertyGrid::SetAutoRedraw(bool bEnable) {
    m_bAutoRedraw = bEnable;
    ArrangeControls();
}

QTableView* uctlPropertyGrid::GridControl() const { return m_grdGrid; }

qint32 uctlPropertyGrid::RowCount() const { return m_mdlRows->rowCount(); }

QString uctlPropertyGrid::CellText(qint32 lRow, qint32 lCol) const {
    if (lRow < 0 || lRow >= RowCount() || lCol < 0 || lCol > 1) return {};
    return lCol == 0 ? m_mdlRows->At(lRow).strName : m_mdlRows->At(lRow).strValue;
}

QString uctlPropertyGrid::HelpCaption() const { return m_lblCaption->text(); }
QString uctlPropertyGrid::HelpDescription() const { return m_txtDescription->toPlainText(); }

qint32 uctlPropertyGrid::Row() const {
    const QModelIndex cur = m_grdGrid->currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

void uctlPropertyGrid::SetRow(qint32 lRow) {
    if (lRow < 0 || lRow >= RowCount()) return;
    m_grdGrid->setCurrentIndex(m_mdlRows->index(lRow, 1));
}

QString uctlPropertyGrid::GetItemKey(qint32 lGridRow) const { return CellText(lGridRow, 0); }

PropertyItemRef uctlPropertyGrid::ItemOfGridRow(qint32 lGridRow) const {
    if (lGridRow < 0 || lGridRow >= RowCount()) return nullptr;
    return m_colItems->Item(GetItemKey(lGridRow));
}

PropertyItemRef uctlPropertyGrid::SelectedItem() const { return ItemOfGridRow(Row()); }

void uctlPropertyGrid::SetSelectedItem(const PropertyItemRef& Item) {
    EditControlHide(true, true);
    if (!Item) return;
    for (qint32 r = 0; r < RowCount(); ++r) {
        if (m_mdlRows->At(r).lIndex == Item->Index()) {
            SetRow(r);
            return;
        }
    }
}

qint32 uctlPropertyGrid::GridRowOf(const QVariant& vntIndexKey) const {
    if (VarTypeOf(vntIndexKey) == VarType::String) {
        const QString key = vntIndexKey.toString();
        for (qint32 r = 0; r < RowCount(); ++r)
            if (CellText(r, 0).compare(key, Qt::CaseInsensitive) == 0) return r;
        return -1;
    }
    qint32 r = -1;
    try {
        r = CLng(vntIndexKey);
    } catch (const clsError&) {
        return -1;
    }
    return r >= 0 && r < RowCount() ? r : -1;
}

void uctlPropertyGrid::Clear() {
    EditControlHide(true, true);
    emit Cleared();
    m_bModified = false;
    m_lNextIndex = 0;
    m_lLastClickRow = -1;
    m_mdlRows->Reset();
    m_lblCaption->clear();
    m_txtDescription->clear();
    m_colItems = std::make_shared<clsPropertyGridItems>();
}

void uctlPropertyGrid::Refresh() {
    ArrangeControls();
    for (qint32 r = 0; r < RowCount(); ++r) RefreshRow(r, m_colItems->Item(CellText(r, 0)));
}

void uctlPropertyGrid::ReBuild() {
    EditControlHide(true, true);
    m_bModified = false;
    m_lNextIndex = 0;
    m_lLastClickRow = -1;
    m_mdlRows->Reset();
    m_lblCaption->clear();
    m_txtDescription->clear();
    m_grdGrid->setUpdatesEnabled(false);
    const PropertyItemsRef items = m_colItems;
    for (const PropertyItemRef& item : *items) AppendItemRow(item);
    m_grdGrid->setUpdatesEnabled(true);
}

PropertyItemRef uctlPropertyGrid::AddItem(const QString& Caption, std::optional<qint32> TypeID,
                                          const std::optional<QVariant>& Value,
                                          const std::optional<QString>& Description,
                                          const std::optional<QVariant>& Contents, const std::optional<QVariant>& Tag) {
    const PropertyItemRef item = m_colItems->Add(Caption, TypeID, Value, Description, Contents, Tag);
    AppendItemRow(item);
    return item;
}

void uctlPropertyGrid::RemoveItem(const QVariant& vntIndexKey) {
    EditControlHide(true, true);
    const qint32 r = GridRowOf(vntIndexKey);
    if (r < 0) throw clsError::SubscriptOutOfRange();
    m_colItems->Remove(GetItemKey(r));
    if (RowCount() == 1) m_mdlRows->Reset();
    else m_mdlRows->RemoveRowAt(r);
}

void uctlPropertyGrid::SelectItem(const QVariant& vntIndexKey) {
    EditControlHide(true, true);
    const qint32 r = GridRowOf(vntIndexKey);
    if (r >= 0) SetRow(r);
}

PropertyItemRef uctlPropertyGrid::FindItem(const QVariant& vntIndexKey) const {
    QVariant key = vntIndexKey;
    double d = 0;
    const VarType t = VarTypeOf(vntIndexKey);
    const bool numericText = t == VarType::String && TryParseNumber(vntIndexKey.toString(), d);
    if (IsNumeric(t) || numericText) {
        qint32 r = -1;
        try {
            r = CLng(numericText ? QVariant(d) : vntIndexKey);
        } catch (const clsError&) {
            return nullptr;
        }
        if (r < 0 || r >= RowCount()) return nullptr;
        key = GetItemKey(r);
    }
    return m_colItems->Item(key);
}

PropertyItemsRef uctlPropertyGrid::Items() {
    if (!m_colItems) m_colItems = std::make_shared<clsPropertyGridItems>();
    return m_colItems;
}

void uctlPropertyGrid::SetItems(const PropertyItemsRef& NewItems) {
    m_colItems = NewItems ? NewItems : std::make_shared<clsPropertyGridItems>();
    ReBuild();
}

void uctlPropertyGrid::FireCommit(const PropertyItemRef& PropertyItem) { emit Commit(PropertyItem); }

void uctlPropertyGrid::GetCurEditCtrlPos(qint32& lLeft, qint32& lBottom, qint32& lWidth, qint32& lHeight) const {
    lLeft = m_lEditLeft;
    lBottom = m_lEditBottom;
    lWidth = m_lEditWidth;
    lHeight = m_lEditHeight;
}

void uctlPropertyGrid::RefreshPropertyItem(qint32 ItemRow) {
    try {
        const qint32 r = ItemRow < 0 ? Row() : ItemRow;
        RefreshRow(r, ItemOfGridRow(r));
    } catch (const std::exception&) {
    }
}

void uctlPropertyGrid::SetFont(const QFont& oArg) {
    m_oMyFont = oArg;
    ApplyFontToParts();
}

void uctlPropertyGrid::ApplyFontToParts() {
    QList<QWidget*> parts{m_grdGrid, m_lblCaption, m_txtDescription};
    if (m_ctlCurrentEdit) parts << m_ctlCurrentEdit.data();
    for (QWidget* w : parts) {
        QFont f = w->font();
        f.setFamily(m_oMyFont.family());
        if (m_oMyFont.pointSizeF() > 0) f.setPointSizeF(m_oMyFont.pointSizeF());
        w->setFont(f);
    }
}

// ---------------------------------------------------------------- rows

void uctlPropertyGrid::AppendItemRow(const PropertyItemRef& item) {
    item->SetIndex(m_lNextIndex++);
    m_mdlRows->AppendRow(item->Index());
    RefreshRow(RowCount() - 1, item);
}

void uctlPropertyGrid::ShowHelp(const PropertyItemRef& item) {
    m_lblCaption->setText(item ? item->Caption() : QString());
    m_txtDescription->setPlainText(item ? item->Description() : QString());
}

void uctlPropertyGrid::RefreshRow(qint32 lGridRow, const PropertyItemRef& item) {
    if (!item || lGridRow < 0 || lGridRow >= RowCount()) return;
    m_mdlRows->SetCell(lGridRow, 0, item->Caption());
    if (lGridRow == Row()) ShowHelp(item);
    const QVariant v = item->Value();
    const VarType t = VarTypeOf(v);
    const qint32 type = item->TypeID();
    if (!m_ctlCurrentEdit) {
        try {
            if (type == PROPTYPE_LIST) {
                if (t == VarType::String) {
                    item->SetText(v.toString());
                } else if (t != VarType::Empty) {
                    const QStringList texts = item->ContentTexts();
                    const qint32 n = CLng(v);
                    item->SetText(n >= 0 && n < texts.size() ? texts[n] : CStr(v));
                }
            } else if (type == PROPTYPE_HEX) {
                if (t != VarType::Empty) item->SetText(QString::number(quint32(CLng(v)), 16).toUpper());
            } else if (type != PROPTYPE_DIALOG) {
                if (IsNumeric(t) || t == VarType::Date || t == VarType::String) item->SetText(CStr(v));
            }
        } catch (const clsError&) {
            // The text stays as it was.
        }
    }
    QString display = item->Text();
    if (type == PROPTYPE_DIALOG && t != VarType::Empty) {
        try {
            display = CStr(v);
        } catch (const clsError&) {
        }
    }
    emit FormatText(item, display);
    item->SetText(display);
    m_mdlRows->SetCell(lGridRow, 1, display);
}

// ---------------------------------------------------------------- layout

void uctlPropertyGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls();
    emit Resized();
}

void uctlPropertyGrid::ArrangeControls() {
    EditControlHide(true, true);
    if (!m_bAutoRedraw) return;
    const int W = width();
    const int H = height();
    const int helpPx = m_lHelpFrameSize > 0 ? TwipsToPixelsY(m_lHelpFrameSize) : 0;
    const int listH = qMax(0, H - helpPx);
    m_grdGrid->setGeometry(0, 0, W, listH);
    m_grdGrid->setColumnWidth(0, TwipsToPixelsX(m_lNameColumSize));
    if (helpPx <= 0) {
        m_fraHelp->hide();
        return;
    }
    const int gap = TwipsToPixelsY(60);
    const int frameH = qMax(0, helpPx - gap);
    m_fraHelp->setGeometry(0, listH + gap, W, frameH);
    const int x = TwipsToPixelsX(60);
    const int captionTop = TwipsToPixelsY(60);
    const int textTop = TwipsToPixelsY(280);
    m_lblCaption->setGeometry(x, captionTop, qMax(0, W - 2 * x), qMax(0, textTop - captionTop));
    m_txtDescription->setGeometry(x, textTop, qMax(0, W - 2 * x), qMax(0, frameH - textTop - 2));
    m_fraHelp->show();
}

// ---------------------------------------------------------------- editing

QWidget* uctlPropertyGrid::CreateEditor(QWidget* parent) {
    const PropertyItemRef item = ItemOfGridRow(Row());
    if (!item) return nullptr;
    QWidget* editor = nullptr;
    switch (m_lEditType) {
    case PROPTYPE_TEXT:
    case PROPTYPE_LONG:
    case PROPTYPE_HEX:
    case PROPTYPE_DOUBLE: {
        auto* txt = new QLineEdit(parent);
        txt->setObjectName(QStringLiteral("txtEdit"));
        txt->setFrame(false);
        txt->setText(item->Text());
        editor = txt;
        break;
    }
    case PROPTYPE_BOOL:
    case PROPTYPE_LIST: {
        auto* cmb = new QComboBox(parent);
        cmb->setObjectName(QStringLiteral("cmbList"));
        const QVariant v = item->Value();
        int selected = 0;
        if (m_lEditType == PROPTYPE_BOOL) {
            cmb->addItem(CStr(QVariant(false)), 0);
            cmb->addItem(CStr(QVariant(true)), 1);
            bool b = false;
            if (VarTypeOf(v) == VarType::Boolean) b = v.toBool();
            selected = b ? 1 : 0;
        } else {
            const QStringList texts = item->ContentTexts();
            for (int i = 0; i < texts.size(); ++i) cmb->addItem(texts[i], i);
            if (VarTypeOf(v) == VarType::String) {
                selected = qMax(0, texts.indexOf(v.toString()));
            } else {
                try {
                    const qint32 n = CLng(v);
                    selected = n >= 0 && n < texts.size() ? n : 0;
                } catch (const clsError&) {
                    selected = 0;
                }
            }
        }
        cmb->setCurrentIndex(selected);
        connect(cmb, &QComboBox::activated, this, [this, cmb] {
            if (m_ctlCurrentEdit == cmb) EditControlHide(true, true);
        });
        editor = cmb;
        break;
    }
    case PROPTYPE_SUGGEST: {
        auto* cmb = new clsDropCombo([this] { DropDownOpening(); }, parent);
        cmb->setObjectName(QStringLiteral("cmbEdit"));
        cmb->setEditable(true);
        cmb->setInsertPolicy(QComboBox::NoInsert);
        const QStringList texts = item->ContentTexts();
        for (int i = 0; i < texts.size(); ++i) cmb->addItem(texts[i], i);
        cmb->setEditText(item->Text());
        cmb->lineEdit()->installEventFilter(m_dlgRows);
        connect(cmb, &QComboBox::activated, this, [this](int index) { DropDownChosen(index); });
        editor = cmb;
        break;
    }
    case PROPTYPE_DIALOG: {
        auto* pic = new QToolButton(parent);
        pic->setObjectName(QStringLiteral("picEdit"));
        pic->setText(QStringLiteral("..."));
        connect(pic, &QToolButton::clicked, this, [this] { RunCustomEdit(); });
        editor = pic;
        break;
    }
    default: return nullptr;
    }
    QFont f = editor->font();
    f.setFamily(m_oMyFont.family());
    if (m_oMyFont.pointSizeF() > 0) f.setPointSizeF(m_oMyFont.pointSizeF());
    editor->setFont(f);
    editor->setAutoFillBackground(true);
    m_ctlCurrentEdit = editor;
    return editor;
}

void uctlPropertyGrid::PlaceEditor(QWidget* editor, const QRect& cellRect) {
    if (!editor) return;
    if (m_lEditType == PROPTYPE_DIALOG) {
        const int side = cellRect.height();
        editor->setGeometry(cellRect.x() + cellRect.width() - side, cellRect.y(), side, side);
    } else {
        editor->setGeometry(cellRect.x(), cellRect.y(), qMax(0, cellRect.width() - 1), cellRect.height());
    }
}

void uctlPropertyGrid::EditControlShow(qint16 KeyAscii) {
    m_nPreKeyAscii = KeyAscii;
    if (m_ctlCurrentEdit) return;
    bool cancel = false;
    emit BeforeEdit(cancel);
    if (cancel) return;
    const qint32 row = Row();
    const PropertyItemRef item = ItemOfGridRow(row);
    if (!item) return;
    m_vOldValue = item->Value();
    m_lEditType = item->TypeID();
    if (m_lEditType < PROPTYPE_TEXT || m_lEditType > PROPTYPE_DIALOG) {
        m_lEditType = 0;
        return;
    }
    m_bTypedOverDialog = m_lEditType == PROPTYPE_DIALOG && KeyAscii > 32;
    m_strKeptBinding.clear();
    if (m_bTypedOverDialog) {
        m_lEditType = PROPTYPE_TEXT;
        const QString text = item->Text();
        const qsizetype at = text.indexOf(VarsSeparator());
        if (at >= 0) m_strKeptBinding = text.mid(at);
    }
    QHeaderView* header = m_grdGrid->horizontalHeader();
    m_lGridResizing = int(header->sectionResizeMode(0));
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    m_grdGrid->OpenEditor(m_mdlRows->index(row, 1));
    QWidget* editor = m_ctlCurrentEdit.data();
    if (!editor) {
        m_lEditType = 0;
        header->setSectionResizeMode(0, QHeaderView::ResizeMode(m_lGridResizing));
        return;
    }
    const QPoint topLeft = editor->mapToGlobal(QPoint(0, 0));
    m_lEditLeft = PixelsToTwipsX(topLeft.x());
    m_lEditBottom = PixelsToTwipsY(topLeft.y() + editor->height());
    m_lEditWidth = PixelsToTwipsX(editor->width());
    m_lEditHeight = PixelsToTwipsY(editor->height());
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);

    if (auto* txt = qobject_cast<QLineEdit*>(editor)) {
        if (KeyAscii > 32) txt->setText(QString(QChar(ushort(KeyAscii))));
        txt->deselect();
        txt->setCursorPosition(txt->text().size());
    } else if (auto* cmb = qobject_cast<QComboBox*>(editor); cmb && !cmb->isEditable() && KeyAscii == 0) {
        // Opened by the mouse: the choices are what the user came for.
        if (isVisible()) cmb->showPopup();
    }
    if (m_lEditType == PROPTYPE_DIALOG) {
        RunCustomEdit();
        EditControlHide(true, true);
    }
}

void uctlPropertyGrid::EditControlHide(bool bCommit, bool bFocus) {
    QWidget* editor = m_ctlCurrentEdit.data();
    if (!editor || editor->isHidden()) return;
    qint32 row = Row();
    const PropertyItemRef editedItem = ItemOfGridRow(row);
    const qint32 editType = m_lEditType;
    const bool overDialog = std::exchange(m_bTypedOverDialog, false);
    QString text;
    QVariant itemData;
    if (bCommit) {
        if (qobject_cast<QToolButton*>(editor)) {
            text = editedItem ? editedItem->Text() : QString();
        } else if (auto* cmb = qobject_cast<QComboBox*>(editor)) {
            text = cmb->currentText();
            if (!cmb->isEditable()) itemData = cmb->currentData();
        } else if (auto* txt = qobject_cast<QLineEdit*>(editor)) {
            text = txt->text();
            if (overDialog) text += m_strKeptBinding;
        }
    }
    m_ctlCurrentEdit = nullptr;
    editor->hide();
    m_grdGrid->CloseEditorWidget(editor);

    bool cancel = false;
    if (bCommit) {
        emit AfterEdit(cancel, text);
        if (!cancel) {
            m_bModified = true;
            row = Row();
            const PropertyItemRef item = ItemOfGridRow(row);
            if (item) {
                const VarType t = VarTypeOf(item->Value());
                if (editType == PROPTYPE_HEX && !text.contains(QStringLiteral("&H"), Qt::CaseInsensitive))
                    text.prepend(QStringLiteral("&H0"));
                if (editType == PROPTYPE_LIST && t != VarType::String) {
                    try {
                        text = CStr(itemData);
                    } catch (const clsError&) {
                    }
                }
                if (overDialog) {
                    // As the row's dialog commits: the text, validated by the host.
                    item->SetText(text);
                } else if (editType != PROPTYPE_DIALOG) {
                    try {
                        item->SetValue(ConvertEditedText(text, t));
                    } catch (const clsError& e) {
                        MessageRequest r;
                        r.strPrompt = e.Description();
                        r.strTitle = QCoreApplication::applicationName();
                        r.lButtons = MsgBox::OKOnly;
                        clsMessageService::Instance().Show(r);
                    }
                }
                if (ValueChanged(item->Value(), m_vOldValue)) emit Commit(item);
                RefreshRow(row, ItemOfGridRow(row));
            }
        }
    }
    m_lEditType = 0;
    m_lEditLeft = m_lEditBottom = m_lEditWidth = m_lEditHeight = 0;
    if (!bCommit || cancel) RefreshRow(Row(), ItemOfGridRow(Row()));
    m_grdGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeMode(m_lGridResizing));
    if (bFocus) m_grdGrid->setFocus(Qt::OtherFocusReason);
}

void uctlPropertyGrid::RunCustomEdit(const std::optional<QString>& strNewText) {
    const PropertyItemRef item = ItemOfGridRow(Row());
    if (!item) return;
    bool commit = false;
    QString text;
    if (!strNewText) {
        text = item->Text();
        emit CustomEditClick(commit, text);
    } else {
        text = *strNewText;
        commit = true;
    }
    if (commit) {
        item->SetText(text);
        emit Commit(item);
    }
    RefreshRow(Row(), ItemOfGridRow(Row()));
}

void uctlPropertyGrid::DropDownOpening() {
    if (auto* cmb = qobject_cast<QComboBox*>(m_ctlCurrentEdit.data())) m_strDropText = cmb->currentText();
}

void uctlPropertyGrid::DropDownChosen(int index) {
    auto* cmb = qobject_cast<QComboBox*>(m_ctlCurrentEdit.data());
    if (!cmb) return;
    bool accept = true;
    QString text = m_strDropText;
    emit CustomSelectClick(index, accept, text);
    cmb->setEditText(accept ? text : m_strDropText);
    m_strDropText = cmb->currentText();
}

bool uctlPropertyGrid::EditorEvent(QWidget* editor, QEvent* event) {
    QWidget* open = m_ctlCurrentEdit.data();
    if (!open || (editor != open && !open->isAncestorOf(editor))) return false;
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            EditControlHide(true, true);
            return true;
        case Qt::Key_Escape:
            EditControlHide(false, true);
            return true;
        case Qt::Key_Delete:
            if (qobject_cast<QToolButton*>(open) && open->isVisible()) {
                RunCustomEdit(QString());
                return true;
            }
            break;
        default: break;
        }
        const QString typed = ke->text();
        if (qobject_cast<QLineEdit*>(open) && !typed.isEmpty() && !AcceptsCharacter(m_lEditType, typed.at(0)))
            return true;
        // The value part typed over a dialog row holds none of the binding's marks.
        if (m_bTypedOverDialog && !typed.isEmpty() && IsBindingMark(typed.at(0))) return true;
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return false;
        // The editor's own parts keep it open, its drop-down list (a window of
        // its own) included.
        for (QWidget* to = QApplication::focusWidget(); to; to = to->parentWidget())
            if (to == open) return false;
        // Leaving the editor for another part of the window keeps what was typed.
        EditControlHide(true, false);
        return false;
    }
    return false;
}

// ---------------------------------------------------------------- list events

bool uctlPropertyGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grdGrid) return ListKeyEvent(event);
    return QWidget::eventFilter(watched, event);
}

bool uctlPropertyGrid::ListKeyEvent(QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        auto* ke = static_cast<QKeyEvent*>(event);
        emit KeyUp(KeyCodeOfQtKey(ke->key(), ke->modifiers()), ShiftState(ke->modifiers()));
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    emit KeyDown(KeyCodeOfQtKey(ke->key(), ke->modifiers()), ShiftState(ke->modifiers()));
    const QString typed = ke->text();
    if (typed.isEmpty() || ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab)
        return false;
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const qint16 ascii = qint16(typed.at(0).unicode());
    emit KeyPress(ascii);
    EditControlShow(ascii);
    return true;
}

void uctlPropertyGrid::ListClicked(qint32 lGridRow, Qt::MouseButtons buttons) {
    if (buttons & Qt::RightButton) return;
    emit Click();
    const qint32 last = m_lLastClickRow;
    m_lLastClickRow = lGridRow;
    if (lGridRow >= 0 && lGridRow == last && lGridRow == Row()) EditControlShow(0);
}

void uctlPropertyGrid::ListDoubleClicked(Qt::MouseButtons buttons) {
    if (buttons & Qt::RightButton) return;
    emit DblClick();
    EditControlShow(0);
}

void uctlPropertyGrid::ListRowLeaving() {
    EditControlHide(true, true);
    emit LeaveCell();
}

void uctlPropertyGrid::ListRowEntered() {
    ShowHelp(SelectedItem());
    emit EnterCell();
}

void uctlPropertyGrid::ListScrolled() {
    EditControlHide(true, true);
    emit Scrolled();
}

} // namespace qv
