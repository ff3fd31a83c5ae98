/*
 * Implements the property grid: a two-column name/value table over a row model, with a filter line
 * above and a help frame below, all backed by a shared clsPropertyGridItems collection. Each row
 * stores its item's index and shows the item's caption in column 0; finding an item from a row
 * goes through that caption text. Typing, clicking the current row again or double-clicking calls
 * EditControlShow, which opens one editor in the value cell. EditControlHide reads it, emits
 * AfterEdit, converts and stores the value, and emits Commit on change. Scrolling, layout, row
 * changes and most public calls first close any open editor, committing it.
 */
#include "properties/uctlPropertyGrid.h"
#include "properties/clsPropertyGridParts.h"
#include "platform/modKeyCodes.h"
#include "platform/modColor.h"
#include "platform/modLocale.h"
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
#include <QShortcut>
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
    // Control characters such as backspace always pass, so editing keys keep working. A hex row
    // upper-cases the character before checking it, which lets 'a' through as 'A'.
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
    // Text that TryReadLenientNumber cannot read becomes an overflow error, which EditControlHide
    // shows in a message box.
    if (!TryReadLenientNumber(text, d)) throw clsError::Overflow();
    return d;
}

// The edited text as a value of the type the row's value has now.
QVariant ConvertEditedText(const QString& text, VarType t) {
    switch (t) {
    // Integer, Long and Single all pass through a double first, so the range and rounding rules of
    // CInt, CLng and CSng apply to the number read.
    case VarType::Integer: return QVariant(CInt(QVariant(LeadingValue(text))));
    case VarType::Long: return QVariant(CLng(QVariant(LeadingValue(text))));
    case VarType::Single: return QVariant(CSng(QVariant(LeadingValue(text))));
    case VarType::Double: return QVariant(LeadingValue(text));
    case VarType::Byte: {
        // A byte rounds half to even before the range check: 2.5 gives 2, 255.4 gives 255, and
        // 255.6 rounds to 256, which is rejected.
        const double d = RoundHalfEven(LeadingValue(text));
        if (d < 0 || d > 255) throw clsError::Overflow();
        return QVariant::fromValue(static_cast<uchar>(d));
    }
    // Dates and booleans convert the whole text, not a leading number.
    case VarType::Date: return MakeDate(CDate(QVariant(text)));
    case VarType::Boolean: return QVariant(CBool(QVariant(text)));
    // Any other current type, Empty included, stores the text just as it was typed.
    default: return QVariant(text);
    }
}

// Boolean counts as a number here, so a Boolean and a Long are compared through CDbl.
bool IsNumeric(VarType t) {
    return t == VarType::Integer || t == VarType::Long || t == VarType::Single || t == VarType::Double ||
           t == VarType::Byte || t == VarType::Boolean;
}

// False when both values are known to be equal; a pair that cannot be compared
// counts as changed.
bool ValueChanged(const QVariant& a, const QVariant& b) {
    // Only pairs of the same family are compared. A Long 5 against a Double 5.0 counts as
    // unchanged, but a String "5" against a Long 5 falls through every branch and counts as
    // changed.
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

// The bits are 1 for Shift, 2 for Control and 4 for Alt, so Control+Shift gives 3; Meta adds
// nothing.
qint16 ShiftState(Qt::KeyboardModifiers m) {
    qint16 s = 0;
    if (m & Qt::ShiftModifier) s |= 1;
    if (m & Qt::ControlModifier) s |= 2;
    if (m & Qt::AltModifier) s |= 4;
    return s;
}

} // namespace

// ---------------------------------------------------------------- grid

uctlPropertyGrid::uctlPropertyGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("uctlPropertyGrid"));
    // The item collection exists before the model and view, so any later call already finds one.
    m_colItems = std::make_shared<clsPropertyGridItems>();
    m_mdlRows = new clsPropertyGridModel(this);
    m_grdGrid = new clsPropertyGridView(this, this);
    m_grdGrid->setObjectName(QStringLiteral("Grid"));
    m_grdGrid->setModel(m_mdlRows);
    m_dlgRows = new clsPropertyGridDelegate(this);
    m_grdGrid->setItemDelegate(m_dlgRows);
    // Qt's own edit triggers are off; editing starts only through EditControlShow, which the key,
    // click and double-click handlers call.
    m_grdGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // With this off, Tab leaves the grid instead of stepping from cell to cell.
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
    m_grdGrid->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(kPropertyGridLine.name()));
    // The grid's key events pass through eventFilter and on to ListKeyEvent.
    m_grdGrid->installEventFilter(this);
    // Any scroll closes and commits an open editor, because it would no longer sit over its cell.
    connect(m_grdGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ListScrolled(); });
    connect(m_grdGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { ListScrolled(); });
    // A row is as high as a drop-down list, so that one fits a row exactly.
    {
        // A throw-away combo box only measures the row height. Rows are fixed at that height, so
        // the user cannot resize them.
        QComboBox probe;
        const int h = probe.sizeHint().height();
        m_grdGrid->verticalHeader()->setMinimumSectionSize(h);
        m_grdGrid->verticalHeader()->setDefaultSectionSize(h);
        m_grdGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    }
    // The saved mode is what EditControlHide puts back after EditControlShow has fixed the name
    // column.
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
        // The description and its frame both take the palette's Button colour, so the help area
        // reads as one panel.
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        m_txtDescription->setPalette(pal);
        m_fraHelp->setAutoFillBackground(true);
        QPalette fp = m_fraHelp->palette();
        fp.setColor(QPalette::Window, pal.color(QPalette::Button));
        m_fraHelp->setPalette(fp);
    }
    m_txtFilter = new QLineEdit(this);
    m_txtFilter->setObjectName(QStringLiteral("txtFilter"));
    // One text serves as both placeholder and tool tip.
    m_txtFilter->setPlaceholderText(LStr(8190));
    m_txtFilter->setToolTip(LStr(8190));
    m_txtFilter->setClearButtonEnabled(true);
    m_txtFilter->installEventFilter(this);
    // Each change to the filter text filters all rows again.
    connect(m_txtFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    setTabOrder(m_txtFilter, m_grdGrid);
    auto* find = new QShortcut(QKeySequence::Find, this);
    // The whole window's: the grid is where a user looks for a property by name.
    find->setContext(Qt::WindowShortcut);
    // The Find shortcut commits and closes an open editor without moving focus to the grid. It
    // then selects the whole filter text, so typing replaces it.
    connect(find, &QShortcut::activated, this, [this] {
        EditControlHide(true, false);
        m_txtFilter->setFocus(Qt::ShortcutFocusReason);
        m_txtFilter->selectAll();
    });
    // The kept font gives its family and size to editors that are created later.
    m_oMyFont = QWidget::font();
    ArrangeControls();
}

uctlPropertyGrid::~uctlPropertyGrid() {
    // Whoever listens may be gone already; the last Clear is the grid's own.
    blockSignals(true);
    // Signals are blocked first, so the Cleared signal this Clear emits reaches no one.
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
    // A row or column out of range gives an empty string instead of failing.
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
    // The current index is set on column 1, the value cell.
    m_grdGrid->setCurrentIndex(m_mdlRows->index(lRow, 1));
}

QString uctlPropertyGrid::GetItemKey(qint32 lGridRow) const { return CellText(lGridRow, 0); }

PropertyItemRef uctlPropertyGrid::ItemOfGridRow(qint32 lGridRow) const {
    if (lGridRow < 0 || lGridRow >= RowCount()) return nullptr;
    // A row leads to its item through its caption text and the collection's lookup, not through
    // its position.
    return m_colItems->Item(GetItemKey(lGridRow));
}

PropertyItemRef uctlPropertyGrid::SelectedItem() const { return ItemOfGridRow(Row()); }

void uctlPropertyGrid::SetSelectedItem(const PropertyItemRef& Item) {
    // Any open editor is closed and committed, even when Item is null or matches no row.
    EditControlHide(true, true);
    if (!Item) return;
    for (qint32 r = 0; r < RowCount(); ++r) {
        // Rows are matched by the index AppendItemRow gave the item, not by caption.
        if (m_mdlRows->At(r).lIndex == Item->Index()) {
            SetRow(r);
            return;
        }
    }
}

qint32 uctlPropertyGrid::GridRowOf(const QVariant& vntIndexKey) const {
    // A string key is compared with the captions without regard to case. Any other key is read as
    // a row number, so 2 and 2.0 both mean row 2. Unlike FindItem, a string is never read as a
    // number here.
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
    // A negative or too large number gives -1, as does a key that cannot be converted.
    return r >= 0 && r < RowCount() ? r : -1;
}

void uctlPropertyGrid::Clear() {
    // The editor closes and commits before Cleared fires and the items go, so a last commit still
    // reaches the old items.
    EditControlHide(true, true);
    emit Cleared();
    m_bModified = false;
    m_lNextIndex = 0;
    m_lLastClickRow = -1;
    m_mdlRows->Reset();
    m_lblCaption->clear();
    m_txtDescription->clear();
    // A new empty collection replaces the shared one instead of emptying it, so a caller still
    // holding the old pointer from Items() keeps its items.
    m_colItems = std::make_shared<clsPropertyGridItems>();
}

void uctlPropertyGrid::Refresh() {
    ArrangeControls();
    // Each row's item is looked up again by the caption shown in column 0.
    for (qint32 r = 0; r < RowCount(); ++r) RefreshRow(r, m_colItems->Item(CellText(r, 0)));
}

// Does the same as Clear but keeps m_colItems and emits nothing. It then appends one row per item,
// in collection order.
void uctlPropertyGrid::ReBuild() {
    EditControlHide(true, true);
    m_bModified = false;
    m_lNextIndex = 0;
    m_lLastClickRow = -1;
    m_mdlRows->Reset();
    m_lblCaption->clear();
    m_txtDescription->clear();
    // Painting is held off while the rows are appended one by one.
    m_grdGrid->setUpdatesEnabled(false);
    // The local copy of the shared pointer keeps the collection alive for the whole loop.
    const PropertyItemsRef items = m_colItems;
    for (const PropertyItemRef& item : *items) AppendItemRow(item);
    m_grdGrid->setUpdatesEnabled(true);
}

PropertyItemRef uctlPropertyGrid::AddItem(const QString& Caption, std::optional<qint32> TypeID,
                                          const std::optional<QVariant>& Value,
                                          const std::optional<QString>& Description,
                                          const std::optional<QVariant>& Contents, const std::optional<QVariant>& Tag) {
    // The collection's Add settles the key and defaults. The new row goes at the end, and the
    // filter is applied to it at once.
    const PropertyItemRef item = m_colItems->Add(Caption, TypeID, Value, Description, Contents, Tag);
    AppendItemRow(item);
    return item;
}

void uctlPropertyGrid::RemoveItem(const QVariant& vntIndexKey) {
    EditControlHide(true, true);
    const qint32 r = GridRowOf(vntIndexKey);
    // A key that finds no row throws subscript out of range before anything is removed.
    if (r < 0) throw clsError::SubscriptOutOfRange();
    m_colItems->Remove(GetItemKey(r));
    // When only one row is left, the model is reset instead of removing row 0.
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
    // Unlike GridRowOf, a numeric string such as "3" counts as a row number here. Any other string
    // goes to the collection lookup unchanged.
    const bool numericText = t == VarType::String && TryParseNumber(vntIndexKey.toString(), d);
    if (IsNumeric(t) || numericText) {
        qint32 r = -1;
        try {
            r = CLng(numericText ? QVariant(d) : vntIndexKey);
        } catch (const clsError&) {
            return nullptr;
        }
        if (r < 0 || r >= RowCount()) return nullptr;
        // A row number is turned into that row's caption, which is then looked up like any key.
        key = GetItemKey(r);
    }
    return m_colItems->Item(key);
}

PropertyItemsRef uctlPropertyGrid::Items() {
    // This never returns null: an empty collection is made if none is held.
    if (!m_colItems) m_colItems = std::make_shared<clsPropertyGridItems>();
    return m_colItems;
}

void uctlPropertyGrid::SetItems(const PropertyItemsRef& NewItems) {
    // A null argument installs an empty collection; in both cases every row is rebuilt.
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
        // A negative row means the current row. Standard exceptions thrown while refreshing are
        // swallowed.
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
    QList<QWidget*> parts{m_grdGrid, m_lblCaption, m_txtDescription, m_txtFilter};
    // An open editor takes the new font as well.
    if (m_ctlCurrentEdit) parts << m_ctlCurrentEdit.data();
    for (QWidget* w : parts) {
        QFont f = w->font();
        f.setFamily(m_oMyFont.family());
        // Only the family and, when positive, the point size are copied over, so each part keeps
        // its own weight and style.
        if (m_oMyFont.pointSizeF() > 0) f.setPointSizeF(m_oMyFont.pointSizeF());
        w->setFont(f);
    }
}

// ---------------------------------------------------------------- rows

void uctlPropertyGrid::AppendItemRow(const PropertyItemRef& item) {
    // Indices count up from 0 and restart only in Clear and ReBuild, so a removed item's index is
    // not reused before then.
    item->SetIndex(m_lNextIndex++);
    m_mdlRows->AppendRow(item->Index());
    RefreshRow(RowCount() - 1, item);
    // A new row that does not match the current filter is hidden at once.
    ApplyFilter(RowCount() - 1);
}

// ---------------------------------------------------------------- filter and swatches

QString uctlPropertyGrid::Filter() const { return m_txtFilter->text(); }

void uctlPropertyGrid::SetFilter(const QString& strText) { m_txtFilter->setText(strText); }

bool uctlPropertyGrid::RowShown(qint32 lRow) const {
    return lRow >= 0 && lRow < RowCount() && !m_grdGrid->isRowHidden(lRow);
}

void uctlPropertyGrid::ApplyFilter(qint32 lRow) {
    // The filter is trimmed and matched anywhere in the caption without regard to case: " col "
    // shows BackColor and ForeColor but not Caption.
    const QString wanted = m_txtFilter->text().trimmed();
    const auto apply = [&](qint32 r) {
        const bool shown = wanted.isEmpty() || CellText(r, 0).contains(wanted, Qt::CaseInsensitive);
        // setRowHidden is called only when the row's state actually changes.
        if (m_grdGrid->isRowHidden(r) == shown) m_grdGrid->setRowHidden(r, !shown);
    };
    // With one row given, only that row is checked, and the selection is left alone.
    if (lRow >= 0) {
        if (lRow < RowCount()) apply(lRow);
        return;
    }
    for (qint32 r = 0; r < RowCount(); ++r) apply(r);
    const qint32 cur = Row();
    // If the current row has just been hidden, the selection moves to the first shown row; if no
    // row is shown, it stays where it is.
    if (cur >= 0 && !RowShown(cur)) {
        for (qint32 r = 0; r < RowCount(); ++r)
            if (RowShown(r)) {
                SetRow(r);
                return;
            }
    }
}

bool uctlPropertyGrid::FilterEvent(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    switch (ke->key()) {
    case Qt::Key_Escape:
        // Escape on an empty filter is passed on; otherwise it clears the filter and is consumed.
        if (m_txtFilter->text().isEmpty()) return false;
        m_txtFilter->clear();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Down and Enter send focus to the grid, onto the current row if it is shown or else onto
        // the first shown row.
        qint32 target = RowShown(Row()) ? Row() : -1;
        for (qint32 r = 0; r < RowCount() && target < 0; ++r)
            if (RowShown(r)) target = r;
        if (target >= 0) SetRow(target);
        m_grdGrid->setFocus(Qt::TabFocusReason);
        return true;
    }
    default: return false;
    }
}

void uctlPropertyGrid::SetColourRows(ColourRowRule fnRule) {
    m_fnColourRow = std::move(fnRule);
    // Every row's swatch is worked out again at once; an invalid QColor clears the swatch.
    for (qint32 r = 0; r < RowCount(); ++r) m_mdlRows->SetSwatch(r, SwatchColour(r).value_or(QColor()));
}

std::optional<QColor> uctlPropertyGrid::SwatchColour(qint32 lRow) const {
    const PropertyItemRef item = ItemOfGridRow(lRow);
    // There is no swatch when no rule is set, when the row is mixed, or when the rule turns the
    // item down.
    if (!item || !m_fnColourRow || item->Mixed() || !m_fnColourRow(*item)) return std::nullopt;
    QString text;
    try {
        // The value as text is used, or the shown text when the value cannot be turned into a
        // string.
        text = CStr(item->Value());
    } catch (const clsError&) {
        text = item->Text();
    }
    qint32 number = 0;
    // The result of SplitPropertyPart, trimmed, must read as a colour number, or the row gets no
    // swatch.
    if (!TryReadColor(SplitPropertyPart(text).trimmed(), number)) return std::nullopt;
    return ColorFromNumber(number);
}

void uctlPropertyGrid::ShowHelp(const PropertyItemRef& item) {
    m_lblCaption->setText(item ? item->Caption() : QString());
    m_txtDescription->setPlainText(item ? item->Description() : QString());
}

void uctlPropertyGrid::RefreshRow(qint32 lGridRow, const PropertyItemRef& item) {
    if (!item || lGridRow < 0 || lGridRow >= RowCount()) return;
    m_mdlRows->SetCell(lGridRow, 0, item->Caption());
    // The help frame follows the current row only.
    if (lGridRow == Row()) ShowHelp(item);
    const QVariant v = item->Value();
    const VarType t = VarTypeOf(v);
    const qint32 type = item->TypeID();
    // A mixed row shows empty text. While an editor is open, the text is not rebuilt from the
    // value, so the editor's text is not overwritten.
    if (item->Mixed()) {
        item->SetText(QString());
    } else if (!m_ctlCurrentEdit) {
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
                // A hex row shows the value as unsigned upper-case hex: 255 shows FF and -1 shows
                // FFFFFFFF.
                if (t != VarType::Empty) item->SetText(QString::number(quint32(CLng(v)), 16).toUpper());
            } else if (type != PROPTYPE_DIALOG) {
                // Dialog rows are skipped here. Other types copy the value as text only for
                // numbers, dates and strings.
                if (IsNumeric(t) || t == VarType::Date || t == VarType::String) item->SetText(CStr(v));
            }
        } catch (const clsError&) {
            // The text stays as it was.
        }
    }
    QString display = item->Text();
    // On a dialog row, the value as text takes the place of Text whenever it converts.
    if (type == PROPTYPE_DIALOG && t != VarType::Empty && !item->Mixed()) {
        try {
            display = CStr(v);
        } catch (const clsError&) {
        }
    }
    // FormatText lets the host change display before it is stored and shown.
    emit FormatText(item, display);
    // The shown text becomes the item's Text, which is where the next RefreshRow and any text
    // editor start from.
    item->SetText(display);
    m_mdlRows->SetCell(lGridRow, 1, display);
    m_mdlRows->SetSwatch(lGridRow, SwatchColour(lGridRow).value_or(QColor()));
}

// ---------------------------------------------------------------- layout

void uctlPropertyGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls();
    emit Resized();
}

void uctlPropertyGrid::ArrangeControls() {
    EditControlHide(true, true);
    // With auto redraw off nothing is laid out, but an open editor has still been closed.
    if (!m_bAutoRedraw) return;
    const int W = width();
    const int H = height();
    // A help size of 0 or less hides the frame, and the list takes all the height below the
    // filter.
    const int helpPx = m_lHelpFrameSize > 0 ? TwipsToPixelsY(m_lHelpFrameSize) : 0;
    const int filterH = m_txtFilter->sizeHint().height();
    m_txtFilter->setGeometry(0, 0, W, filterH);
    const int listH = qMax(0, H - helpPx - filterH);
    m_grdGrid->setGeometry(0, filterH, W, listH);
    m_grdGrid->setColumnWidth(0, TwipsToPixelsX(m_lNameColumSize));
    if (helpPx <= 0) {
        m_fraHelp->hide();
        return;
    }
    // There is a 60-twip gap above the frame. The caption sits 60 twips in from the edges, and the
    // description starts 280 twips down.
    const int gap = TwipsToPixelsY(60);
    const int frameH = qMax(0, helpPx - gap);
    m_fraHelp->setGeometry(0, filterH + listH + gap, W, frameH);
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
    // The editor kind comes from m_lEditType, which EditControlShow sets. It can differ from the
    // item's type: a dialog row that is typed over gets a text editor.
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
            // The yes/no choices are False then True as CStr writes them, with data 0 and 1. A
            // value that is not Boolean starts on False.
            cmb->addItem(CStr(QVariant(false)), 0);
            cmb->addItem(CStr(QVariant(true)), 1);
            bool b = false;
            if (VarTypeOf(v) == VarType::Boolean) b = v.toBool();
            selected = b ? 1 : 0;
        } else {
            const QStringList texts = item->ContentTexts();
            for (int i = 0; i < texts.size(); ++i) cmb->addItem(texts[i], i);
            if (VarTypeOf(v) == VarType::String) {
                // A string value selects the text that matches it, or the first entry when none
                // does.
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
        // A mixed row opens with nothing selected, and EditControlHide treats that as "leave every
        // value as it is".
        cmb->setCurrentIndex(item->Mixed() ? -1 : selected);
        connect(cmb, &QComboBox::activated, this, [this, cmb] {
            // Choosing an entry commits and closes at once; the check ignores a combo box that is
            // no longer the open editor.
            if (m_ctlCurrentEdit == cmb) EditControlHide(true, true);
        });
        editor = cmb;
        break;
    }
    case PROPTYPE_SUGGEST: {
        // The opening callback records the text from before the drop-down, which DropDownChosen
        // can put back.
        auto* cmb = new clsDropCombo([this] { DropDownOpening(); }, parent);
        cmb->setObjectName(QStringLiteral("cmbEdit"));
        cmb->setEditable(true);
        cmb->setInsertPolicy(QComboBox::NoInsert);
        const QStringList texts = item->ContentTexts();
        for (int i = 0; i < texts.size(); ++i) cmb->addItem(texts[i], i);
        cmb->setEditText(item->Text());
        // Keys typed in the combo box's line edit also pass through the delegate.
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
    // This becomes the one open editor; EditControlShow looks for it here once the view has opened
    // the cell.
    m_ctlCurrentEdit = editor;
    return editor;
}

void uctlPropertyGrid::PlaceEditor(QWidget* editor, const QRect& cellRect) {
    if (!editor) return;
    if (m_lEditType == PROPTYPE_DIALOG) {
        const int side = cellRect.height();
        // A dialog row gets a square button at the right end of the cell, as wide as the row is
        // high.
        editor->setGeometry(cellRect.x() + cellRect.width() - side, cellRect.y(), side, side);
    } else {
        // Other editors fill the cell, less one pixel of width.
        editor->setGeometry(cellRect.x(), cellRect.y(), qMax(0, cellRect.width() - 1), cellRect.height());
    }
}

void uctlPropertyGrid::EditControlShow(qint16 KeyAscii) {
    // The key is stored even when an editor is already open; in that case nothing else happens.
    m_nPreKeyAscii = KeyAscii;
    if (m_ctlCurrentEdit) return;
    bool cancel = false;
    // A BeforeEdit handler cancels by setting its argument to true.
    emit BeforeEdit(cancel);
    if (cancel) return;
    const qint32 row = Row();
    const PropertyItemRef item = ItemOfGridRow(row);
    if (!item) return;
    m_vOldValue = item->Value();
    m_bEditMixed = item->Mixed();
    m_lEditType = item->TypeID();
    // Types outside the PROPTYPE_TEXT to PROPTYPE_DIALOG range open nothing.
    if (m_lEditType < PROPTYPE_TEXT || m_lEditType > PROPTYPE_DIALOG) {
        m_lEditType = 0;
        return;
    }
    // A printable key on a dialog row opens a plain text editor instead of the button. The text
    // from the Vars separator onward is kept, so only the part before it is replaced, and the kept
    // part is added back on commit.
    m_bTypedOverDialog = m_lEditType == PROPTYPE_DIALOG && KeyAscii > 32;
    m_strKeptBinding.clear();
    if (m_bTypedOverDialog) {
        m_lEditType = PROPTYPE_TEXT;
        const QString text = item->Text();
        const qsizetype at = text.indexOf(VarsSeparator());
        if (at >= 0) m_strKeptBinding = text.mid(at);
    }
    QHeaderView* header = m_grdGrid->horizontalHeader();
    // The name column is fixed while editing so the editor's cell cannot move; EditControlHide
    // restores the saved mode.
    m_lGridResizing = int(header->sectionResizeMode(0));
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    m_grdGrid->OpenEditor(m_mdlRows->index(row, 1));
    QWidget* editor = m_ctlCurrentEdit.data();
    // If CreateEditor made nothing, m_ctlCurrentEdit is still null; the edit type and column mode
    // are then reset.
    if (!editor) {
        m_lEditType = 0;
        header->setSectionResizeMode(0, QHeaderView::ResizeMode(m_lGridResizing));
        return;
    }
    // The editor's screen position and size are kept in twips for GetCurEditCtrlPos.
    const QPoint topLeft = editor->mapToGlobal(QPoint(0, 0));
    m_lEditLeft = PixelsToTwipsX(topLeft.x());
    m_lEditBottom = PixelsToTwipsY(topLeft.y() + editor->height());
    m_lEditWidth = PixelsToTwipsX(editor->width());
    m_lEditHeight = PixelsToTwipsY(editor->height());
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);

    if (auto* txt = qobject_cast<QLineEdit*>(editor)) {
        // The key that opened a text editor replaces its text. With KeyAscii 0 or a control key,
        // the old text stays and the cursor goes to its end.
        if (KeyAscii > 32) txt->setText(QString(QChar(ushort(KeyAscii))));
        txt->deselect();
        txt->setCursorPosition(txt->text().size());
    } else if (auto* cmb = qobject_cast<QComboBox*>(editor); cmb && !cmb->isEditable() && KeyAscii == 0) {
        // Opened by the mouse: the choices are what the user came for.
        if (isVisible()) cmb->showPopup();
    }
    // A dialog row that was not typed over runs its custom edit straight away, and then the button
    // closes again.
    if (m_lEditType == PROPTYPE_DIALOG) {
        RunCustomEdit();
        EditControlHide(true, true);
    }
}

void uctlPropertyGrid::EditControlHide(bool bCommit, bool bFocus) {
    QWidget* editor = m_ctlCurrentEdit.data();
    // Nothing happens without an open, visible editor, so calling again after it has closed does
    // nothing.
    if (!editor || editor->isHidden()) return;
    qint32 row = Row();
    const PropertyItemRef editedItem = ItemOfGridRow(row);
    const qint32 editType = m_lEditType;
    // The flags of this edit are read and reset together, so they never carry over into the next
    // edit.
    const bool overDialog = std::exchange(m_bTypedOverDialog, false);
    const bool mixed = std::exchange(m_bEditMixed, false);
    QString text;
    QVariant itemData;
    // A row of differing values left as it opened (nothing chosen, nothing
    // typed) keeps every object's own value. A text the user typed and erased
    // again is an entry: the way to empty the value on all of them.
    if (bCommit && mixed) {
        if (auto* cmb = qobject_cast<QComboBox*>(editor))
            bCommit = cmb->isEditable()
                          ? !cmb->currentText().isEmpty() || (cmb->lineEdit() && cmb->lineEdit()->isModified())
                          : cmb->currentIndex() >= 0;
        else if (auto* txt = qobject_cast<QLineEdit*>(editor))
            bCommit = !txt->text().isEmpty() || txt->isModified();
    }
    if (bCommit) {
        if (qobject_cast<QToolButton*>(editor)) {
            // The dialog button commits the item's current text unchanged.
            text = editedItem ? editedItem->Text() : QString();
        } else if (auto* cmb = qobject_cast<QComboBox*>(editor)) {
            text = cmb->currentText();
            // A fixed list also hands over the position of the chosen entry.
            if (!cmb->isEditable()) itemData = cmb->currentData();
        } else if (auto* txt = qobject_cast<QLineEdit*>(editor)) {
            text = txt->text();
            // Text typed over a dialog row gets back the binding part kept when the editor opened.
            if (overDialog) text += m_strKeptBinding;
        }
    }
    // The field is cleared before hiding, so a focus-out caused by the hide finds no open editor
    // and does not come back in.
    m_ctlCurrentEdit = nullptr;
    editor->hide();
    m_grdGrid->CloseEditorWidget(editor);

    bool cancel = false;
    if (bCommit) {
        // An AfterEdit handler may cancel or rewrite the text.
        emit AfterEdit(cancel, text);
        if (!cancel) {
            m_bModified = true;
            // The row is read again, since an AfterEdit handler may have moved the selection.
            row = Row();
            const PropertyItemRef item = ItemOfGridRow(row);
            if (item) {
                const VarType t = VarTypeOf(item->Value());
                // Hex text without "&H" gets "&H0" in front, so "FF" becomes "&H0FF".
                if (editType == PROPTYPE_HEX && !text.contains(QStringLiteral("&H"), Qt::CaseInsensitive))
                    text.prepend(QStringLiteral("&H0"));
                // A list row whose value is not a string stores the chosen position: choosing the
                // third text stores "2".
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
                // Commit always fires for a row that was mixed; otherwise it fires only when
                // ValueChanged finds a difference.
                if (mixed || ValueChanged(item->Value(), m_vOldValue)) {
                    item->SetMixed(false);
                    emit Commit(item);
                }
                RefreshRow(row, ItemOfGridRow(row));
            }
        }
    }
    m_lEditType = 0;
    m_lEditLeft = m_lEditBottom = m_lEditWidth = m_lEditHeight = 0;
    // A cancelled or abandoned edit redraws the row from the item, which drops the editor's text.
    if (!bCommit || cancel) RefreshRow(Row(), ItemOfGridRow(Row()));
    m_grdGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeMode(m_lGridResizing));
    // bFocus is false when focus is leaving for another part of the window, so the grid does not
    // take it back.
    if (bFocus) m_grdGrid->setFocus(Qt::OtherFocusReason);
}

void uctlPropertyGrid::RunCustomEdit(const std::optional<QString>& strNewText) {
    const PropertyItemRef item = ItemOfGridRow(Row());
    if (!item) return;
    bool commit = false;
    QString text;
    if (!strNewText) {
        text = item->Text();
        // Without a text, the host's CustomEditClick decides whether to commit and may replace the
        // text. With a text given (Delete passes an empty one), that text is committed without
        // asking.
        emit CustomEditClick(commit, text);
    } else {
        text = *strNewText;
        commit = true;
    }
    if (commit) {
        item->SetText(text);
        // Committing clears the mixed flag, and Commit fires without comparing old and new text.
        item->SetMixed(false);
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
    // The host is offered the text from before the drop-down opened. If it refuses, that old text
    // is put back; the result becomes the base for the next choice.
    QString text = m_strDropText;
    emit CustomSelectClick(index, accept, text);
    cmb->setEditText(accept ? text : m_strDropText);
    m_strDropText = cmb->currentText();
}

bool uctlPropertyGrid::EditorEvent(QWidget* editor, QEvent* event) {
    QWidget* open = m_ctlCurrentEdit.data();
    // Events from anything other than the open editor or its child widgets are passed on.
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
            // Delete on a visible dialog button empties the value through RunCustomEdit.
            if (qobject_cast<QToolButton*>(open) && open->isVisible()) {
                RunCustomEdit(QString());
                return true;
            }
            break;
        default: break;
        }
        const QString typed = ke->text();
        // Characters that a number row does not take are swallowed: 'x' on a whole-number row
        // never reaches the editor.
        if (qobject_cast<QLineEdit*>(open) && !typed.isEmpty() && !AcceptsCharacter(m_lEditType, typed.at(0)))
            return true;
        // The value part typed over a dialog row holds none of the binding's marks.
        if (m_bTypedOverDialog && !typed.isEmpty() && IsBindingMark(typed.at(0))) return true;
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to a popup or to a switch of window keeps the editor open.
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
    // Events from the grid and the filter are routed to their handlers; everything else goes to
    // QWidget.
    if (watched == m_grdGrid) return ListKeyEvent(event);
    if (watched == m_txtFilter) return FilterEvent(event);
    return QWidget::eventFilter(watched, event);
}

bool uctlPropertyGrid::ListKeyEvent(QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Key releases are reported but never consumed.
        emit KeyUp(KeyCodeOfQtKey(ke->key(), ke->modifiers()), ShiftState(ke->modifiers()));
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    emit KeyDown(KeyCodeOfQtKey(ke->key(), ke->modifiers()), ShiftState(ke->modifiers()));
    const QString typed = ke->text();
    // Keys without text, and Escape and Tab, keep the grid's usual handling.
    if (typed.isEmpty() || ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab)
        return false;
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // The first character's code opens the editor, and a printable one becomes the editor's
    // starting text.
    const qint16 ascii = qint16(typed.at(0).unicode());
    emit KeyPress(ascii);
    EditControlShow(ascii);
    return true;
}

void uctlPropertyGrid::ListClicked(qint32 lGridRow, Qt::MouseButtons buttons) {
    // Right clicks are ignored completely and do not count toward a second click.
    if (buttons & Qt::RightButton) return;
    emit Click();
    const qint32 last = m_lLastClickRow;
    m_lLastClickRow = lGridRow;
    // A click opens the editor only when it lands on the same, current row as the click before it;
    // the first click just selects.
    if (lGridRow >= 0 && lGridRow == last && lGridRow == Row()) EditControlShow(0);
}

void uctlPropertyGrid::ListDoubleClicked(Qt::MouseButtons buttons) {
    if (buttons & Qt::RightButton) return;
    emit DblClick();
    // A double click opens the editor at once, with no key.
    EditControlShow(0);
}

void uctlPropertyGrid::ListRowLeaving() {
    // Leaving a row commits its edit before LeaveCell fires.
    EditControlHide(true, true);
    emit LeaveCell();
}

void uctlPropertyGrid::ListRowEntered() {
    // The help frame changes to the row that has just become current.
    ShowHelp(SelectedItem());
    emit EnterCell();
}

void uctlPropertyGrid::ListScrolled() {
    EditControlHide(true, true);
    emit Scrolled();
}

} // namespace qv
