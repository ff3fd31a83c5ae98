#pragma once
// uctlPropertyGrid: a reusable two-column property list with in-place editors and a
// help frame. Its host fills it with rows (clsPropertyGridItem), learns through its
// signals when the user edits a row (BeforeEdit may cancel, AfterEdit validates and
// may change the text, Commit when the value changed, CustomEditClick for rows the
// host edits in a dialog), and applies the change. The grid knows nothing of
// panels: it keeps its rows in its own clsPropertyGridItems, lists them in order of
// addition, chooses the editor by the row's TypeID and turns the edited text back
// into a value of the row's current value type.
//
// Parts: the list (a QTableView with the grid's own model and delegate: column 0
// the row's Caption, column 1 its display text, each grid row's data the item's
// Index), the help frame (bold caption, read-only description) and the editors
// txtEdit (types 2, 4, 5, 6), cmbList (3, 7), cmbEdit (8) and picEdit (9, the
// "..." button, shown while the host's dialog is open). A key typed on a dialog row
// opens txtEdit in place instead, starting with that key (a dialog that opened on
// the key would miss the keys typed while it appears); its text replaces the value
// part, the row's binding (";#" and after) stays, and it commits as the dialog does.
// A row standing for several objects that differ (Mixed) shows no value.
//
// Above the list a filter box (txtFilter) narrows the rows to those whose name
// holds its text, in any case; the filter stays while the rows are filled again
// (another selection). Ctrl+F anywhere in the grid's window goes to it (while the
// grid is shown); Down or Enter in
// it goes to the first row shown, Esc empties it. Rows the host names as colour
// rows (SetColourRows) show a swatch of their colour before the number.
//
// Only one editor is open at
// a time; the list's delegate creates it when the grid opens it and the grid alone
// closes it (EditControlHide), so every way of leaving an editor passes through
// the same commit rules.
//
// Measures are twips. The grid owns its parts and its Items (shared with readers);
// signal arguments passed by reference (Cancel, NewString, Text) must be handled
// by direct connections.
#include "properties/clsPropertyGridItems.h"
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QTableView;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QComboBox;
class QLineEdit;

namespace qv {

class clsPropertyGridModel;
class clsPropertyGridView;
class clsPropertyGridDelegate;

class uctlPropertyGrid : public QWidget {
    Q_OBJECT
public:
    explicit uctlPropertyGrid(QWidget* parent = nullptr);
    ~uctlPropertyGrid() override;

    // The character that opened the editor; 0 when it was opened by mouse.
    qint16 GetPreKeyAscii() const { return m_nPreKeyAscii; }
    qint32 hwnd();
    // Height of the help frame; 0 or less hides it. Default 800. Negative ignored.
    qint32 HelpFrameSize() const { return m_lHelpFrameSize; }
    void SetHelpFrameSize(qint32 lSize);
    // Width of the name column. Default 1600. Negative ignored.
    qint32 NameColumSize() const { return m_lNameColumSize; }
    void SetNameColumSize(qint32 lSize);
    // False: the parts are not laid out.
    bool AutoRedraw() const { return m_bAutoRedraw; }
    void SetAutoRedraw(bool bEnable);
    // True once an edit was accepted; False after Clear and ReBuild.
    bool Modified() const { return m_bModified; }
    void SetModified(bool bEnable) { m_bModified = bEnable; }

    // The item of the current grid row; none when the list is empty.
    PropertyItemRef SelectedItem() const;
    // Closes an open editor (commit, focus), then makes current the grid row whose
    // data is the item's Index (nothing when none is).
    void SetSelectedItem(const PropertyItemRef& Item);
    // Current grid row (from 0; -1 for none). An impossible row is ignored.
    qint32 Row() const;
    void SetRow(qint32 lRow);

    // Closes an open editor (commit, focus), raises Cleared, empties list, help
    // texts and Items (a new empty collection), Modified False.
    void Clear();
    // Lays the parts out and redraws every row.
    void Refresh();
    // Closes an open editor (commit, focus) and lists every item of Items again.
    void ReBuild();
    // Adds a row to Items under the key Caption (given members set in the order
    // TypeID, Value, Description, Contents, Tag) and appends it to the list.
    // Throws clsError like clsPropertyGridItems::Add (457 for a key in use, a value
    // the type cannot take); nothing is added then.
    PropertyItemRef AddItem(const QString& Caption, std::optional<qint32> TypeID = std::nullopt,
                            const std::optional<QVariant>& Value = std::nullopt,
                            const std::optional<QString>& Description = std::nullopt,
                            const std::optional<QVariant>& Contents = std::nullopt,
                            const std::optional<QVariant>& Tag = std::nullopt);
    // A text finds the first grid row whose column 0 text equals it without regard
    // to case; a number is a grid row. Closes an open editor first (commit, focus).
    // clsError 9 when there is no such row.
    void RemoveItem(const QVariant& vntIndexKey);
    // Closes an open editor (commit, focus) and makes the row found as by
    // RemoveItem current; a missing key or row is ignored.
    void SelectItem(const QVariant& vntIndexKey);
    // A number, or a text that reads as a number, is a grid row (its key is its
    // column 0 text); any other text is a key. None when there is no such item.
    PropertyItemRef FindItem(const QVariant& vntIndexKey) const;
    PropertyItemsRef Items();
    // Replaces the collection and lists it (ReBuild).
    void SetItems(const PropertyItemsRef& NewItems);

    // Closes the open editor; with bCommit the edit is offered to AfterEdit,
    // converted and committed. Without one (Esc) the row shows its value again.
    void EditControlHide(bool bCommit, bool bFocus);
    // Opens the editor of the current row (after BeforeEdit). KeyAscii > 32 starts
    // a text editor with that one character.
    void EditControlShow(qint16 KeyAscii);
    // Raises Commit with the item.
    void FireCommit(const PropertyItemRef& PropertyItem);
    // Screen position (left edge, bottom edge) and size of the open editor, twips;
    // 0 when none is open.
    void GetCurEditCtrlPos(qint32& lLeft, qint32& lBottom, qint32& lWidth, qint32& lHeight) const;
    // Redraws one grid row (negative: the current row); failures are ignored.
    void RefreshPropertyItem(qint32 ItemRow);
    // The open editor; null while none is open.
    QWidget* CurrentEditControl() const { return m_ctlCurrentEdit.data(); }
    QTableView* GridControl() const;
    // The grid's font; its family and size reach every part, other attributes not.
    QFont Font() const { return m_oMyFont; }
    void SetFont(const QFont& oArg);

    // ---- the filter box
    QString Filter() const;
    // Sets the filter box's text (the rows follow at once).
    void SetFilter(const QString& strText);
    QLineEdit* FilterBox() const { return m_txtFilter; }
    // False for a row the filter hides (and for no row at all).
    bool RowShown(qint32 lRow) const;

    // ---- colour rows
    // Names the rows that hold a colour number (red in the lowest byte, system
    // colours from &H80000000); none by default.
    using ColourRowRule = std::function<bool(const clsPropertyGridItem&)>;
    void SetColourRows(ColourRowRule fnRule);
    // The colour a row's swatch shows: its value part (before a binding) read as
    // a colour number. None for other rows, mixed rows and texts that are no
    // colour number.
    std::optional<QColor> SwatchColour(qint32 lRow) const;

    // ---- for the host's and tests' eyes ----
    qint32 RowCount() const;
    // Text of a cell (column 0 name, 1 value); empty outside the list.
    QString CellText(qint32 lRow, qint32 lCol) const;
    QFrame* HelpFrame() const { return m_fraHelp; }
    QString HelpCaption() const;
    QString HelpDescription() const;
    // Type id of the open editor's row; 0 when none is open.
    qint32 EditType() const { return m_lEditType; }

signals:
    void Cleared();
    void Scrolled(); // the rows scrolled
    void Resized(); // the grid took a new size
    void MouseMove();
    void Click();
    void DblClick();
    void EnterCell();
    void LeaveCell();
    void KeyDown(qint16 KeyCode, qint16 Shift);
    void KeyPress(qint16 KeyAscii);
    void KeyUp(qint16 KeyCode, qint16 Shift);
    void Popup(qint32 X, qint32 Y);
    // Before a row's display text is shown; the host may change Text.
    void FormatText(const qv::PropertyItemRef& PropertyItem, QString& Text);
    // Before an editor opens; Cancel True keeps it closed.
    void BeforeEdit(bool& Cancel);
    // An editor closes with commit; the host may change NewString; Cancel True
    // discards the edit.
    void AfterEdit(bool& Cancel, QString& NewString);
    // The row's value was changed, or a dialog edit was confirmed.
    void Commit(const qv::PropertyItemRef& PropertyItem);
    // A dialog-edited row is being edited; set Commit True to accept.
    void CustomEditClick(bool& Commit, QString& NewString);
    // An entry of cmbEdit's list was clicked; Text is the editor's text before
    // the list dropped down, and becomes its text when Accept stays True.
    void CustomSelectClick(qint32 Index, bool& Accept, QString& Text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class clsPropertyGridView;
    friend class clsPropertyGridDelegate;

    void ArrangeControls();
    void AppendItemRow(const PropertyItemRef& item);
    void RefreshRow(qint32 lGridRow, const PropertyItemRef& item);
    void RunCustomEdit(const std::optional<QString>& strNewText = std::nullopt);
    PropertyItemRef ItemOfGridRow(qint32 lGridRow) const;
    QString GetItemKey(qint32 lGridRow) const;
    qint32 GridRowOf(const QVariant& vntIndexKey) const; // -1 when none
    void ShowHelp(const PropertyItemRef& item);
    void ApplyFontToParts();
    // Shows or hides one row (all rows: -1) by the filter; a hidden current row
    // gives its place to the first row shown.
    void ApplyFilter(qint32 lRow = -1);
    bool FilterEvent(QEvent* event);

    // Called by the list and its delegate.
    QWidget* CreateEditor(QWidget* parent);
    void PlaceEditor(QWidget* editor, const QRect& cellRect);
    bool EditorEvent(QWidget* editor, QEvent* event);
    bool ListKeyEvent(QEvent* event);
    void ListClicked(qint32 lGridRow, Qt::MouseButtons buttons);
    void ListDoubleClicked(Qt::MouseButtons buttons);
    void ListRowLeaving();
    void ListRowEntered();
    void ListScrolled();
    void DropDownOpening();
    void DropDownChosen(int index);

    clsPropertyGridModel* m_mdlRows = nullptr;
    clsPropertyGridView* m_grdGrid = nullptr;
    clsPropertyGridDelegate* m_dlgRows = nullptr;
    QFrame* m_fraHelp = nullptr;
    QLabel* m_lblCaption = nullptr;
    QPlainTextEdit* m_txtDescription = nullptr;
    QLineEdit* m_txtFilter = nullptr;
    ColourRowRule m_fnColourRow;
    QPointer<QWidget> m_ctlCurrentEdit;
    PropertyItemsRef m_colItems;

    qint32 m_lHelpFrameSize = 800;
    qint32 m_lNameColumSize = 1600;
    bool m_bAutoRedraw = true;
    bool m_bModified = false;

    qint32 m_lEditType = 0;
    qint32 m_lEditLeft = 0, m_lEditBottom = 0, m_lEditWidth = 0, m_lEditHeight = 0;
    int m_lGridResizing = 0;       // the name column's resize mode while an editor is open
    qint32 m_lLastClickRow = -1;
    QVariant m_vOldValue;
    QString m_strDropText;
    Qt::MouseButtons m_nMouseButton;
    qint16 m_nPreKeyAscii = 0;
    bool m_bEditMixed = false;       // the open editor's row stands for differing values
    bool m_bTypedOverDialog = false; // txtEdit open in place on a dialog row
    QString m_strKeptBinding;        // that row's binding part, kept through the edit
    qint32 m_lNextIndex = 0;
    QFont m_oMyFont;
    bool m_bSkipRelease = false;   // the release that ends a double-click is no click
    bool m_bClearing = false;
};

} // namespace qv
