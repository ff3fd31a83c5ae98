#pragma once
// frmZOrderSetting: the z-order dialog. Lists the controls of one page canvas from
// the top-most down ("1 -", "2 -", ... and the control's name), lets the user
// reorder the list with the Up and Down buttons or by dragging a row, and applies
// the list to the canvas ("Reflect in the page"): the first row ends on top, the
// last at the bottom, the selection handles stay above all of them. The stacking
// order read and applied here is the one the panel file stores and restores
// (modWindow's GetChildWindows / ApplyWindowOrder).
//
// A tool window that stays on top and does not block the main window. It keeps its
// canvas until it is closed or given another one; switching pages in the main
// window changes the list only at the next reload. Reflect goes through
// clsDesignChanges::ApplyControlOrder (which marks the panel modified), then the
// list is loaded again and Reflected() is emitted so that the main window hides
// the handles and clears the current control.
//
// Ownership: the dialog owns its widgets; it keeps a guarded, non-owning pointer to
// the canvas (the main window owns canvases) and uses the caller's
// clsDesignChanges, which must outlive it.
#include <QDialog>
#include <QPointer>

class QTableWidget;
class QToolBar;

namespace qv {

class clsDesignChanges;
class uctlPage;

class frmZOrderSetting : public QDialog {
    Q_OBJECT
public:
    explicit frmZOrderSetting(clsDesignChanges& changes, QWidget* parent = nullptr);
    ~frmZOrderSetting() override;

    // The canvas whose controls are listed; null for none (no page shown).
    void SetPage(uctlPage* canvas);
    uctlPage* Page() const;
    // Loads the list and shows the dialog without blocking, above other windows.
    void ShowForm();

    // The toolbar's commands ("up", "down", "reload", "reflection").
    void MoveRowUp();
    void MoveRowDown();
    void LoadZOrderList();
    void ReflectZOrder();

    // The list's rows as shown: "n -" and name, one text per row ("1 - Label_1").
    QStringList RowTexts() const;
    // The toolbar's button for a key, for callers that click it.
    QAction* Button(const QString& strKey) const;

signals:
    // The order was applied to the page.
    void Reflected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes a row out and puts it back at another position (counted after taking
    // it out), with both texts and its handle; that row becomes the selected one.
    void MoveRow(int from, int to);
    void AddRow(const QString& strNumber, const QString& strName, qint32 hwnd);

    clsDesignChanges& m_changes;
    QPointer<uctlPage> m_uctlPage;
    QToolBar* m_tbrList = nullptr;
    QTableWidget* m_grdList = nullptr;
    int m_lDragRow = -1;
    bool m_bMouseDown = false;
    bool m_bDragging = false;
};

} // namespace qv
