#pragma once
// clsEditMenu: the main window's Edit menu beside its File menu — "Undo <what>"
// and "Redo <what>" from the design history, then Cut, Copy, Paste and Delete,
// which run the edit toolbar's control commands. Ctrl+Z undoes, Ctrl+Shift+Z and
// Ctrl+Y redo, Ctrl+X/C/V cut, copy and paste; the keys work wherever the focus is
// in the window (a text field keeps its own undo and clipboard keys), also while
// the menu bar is hidden. Everything is unavailable in run mode, and the control
// commands follow the availability of their toolbar buttons.
//
// Picture-library imports and removals change files on disk; they are not steps
// of the history and never appear in the menu.
//
// Ownership: made and owned by the main window; the menu belongs to the window's
// menu bar, the actions to this object's menu and to the window.
#include <QObject>

class QAction;
class QMainWindow;
class QMenu;

namespace qv {

class IDesignHost;
class clsDesignHistory;

class clsEditMenu : public QObject {
    Q_OBJECT
public:
    // w: the window whose menu bar gets the menu; host: the same window as the
    // design host whose commands the menu runs.
    clsEditMenu(QMainWindow& w, IDesignHost& host, clsDesignHistory& history);
    ~clsEditMenu() override;

    // Texts and availability from the history and the window's mode and buttons.
    void Refresh();

    QMenu* Menu() const { return m_mnuEdit; }
    QAction* UndoAction() const { return m_actUndo; }
    QAction* RedoAction() const { return m_actRedo; }
    QAction* CutAction() const { return m_actCut; }
    QAction* CopyAction() const { return m_actCopy; }
    QAction* PasteAction() const { return m_actPaste; }
    QAction* DeleteAction() const { return m_actDelete; }

private:
    void RunUndo(bool bRedo);
    bool Ready() const;

    IDesignHost& m_w;
    clsDesignHistory& m_history;
    QMenu* m_mnuEdit = nullptr; // owned by the window's menu bar
    QAction* m_actUndo = nullptr;
    QAction* m_actRedo = nullptr;
    QAction* m_actCut = nullptr;
    QAction* m_actCopy = nullptr;
    QAction* m_actPaste = nullptr;
    QAction* m_actDelete = nullptr;
};

} // namespace qv
