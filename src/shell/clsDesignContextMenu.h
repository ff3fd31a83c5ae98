#pragma once
// clsDesignContextMenu: the context menu of a page canvas in design mode, on a
// control or on the empty canvas (right button, menu key, Shift+F10): Cut,
// Copy, Paste, Delete, Duplicate (Ctrl+D), Bring to Front, Send to Back, the
// Align submenu of the Format commands and Properties (the focus to the
// property grid); on the empty canvas also an Insert submenu, whose entries put
// a control of their kind with its top-left where the menu was opened (on the
// grid; the same change as a drop from the toolbox). A right press on a control that is not chosen chooses it
// alone first; on a chosen one the selection stays. Every entry runs the same
// command as the Edit and Format menus, so each is one undo step.
//
// Ownership: made and owned by the main window (a child of it); keeps
// references to the window as design host, its Edit, Format and Insert menus,
// and the edit commands, all of which outlive it. User-interface thread only.
#include <QObject>
#include <QPoint>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

namespace qv {

class IDesignHost;
class clsEditCommands;
class clsEditMenu;
class clsFormatMenu;
class clsInsertMenu;
class uctlPage;

class clsDesignContextMenu : public QObject {
    Q_OBJECT
public:
    clsDesignContextMenu(QMainWindow& w, IDesignHost& host, clsEditMenu& edit, clsFormatMenu& format,
                         const clsInsertMenu& insert, clsEditCommands& commands, std::function<void()> fnProperties);
    ~clsDesignContextMenu() override;

    // Shows the menu for a canvas's request (ctl null: the empty canvas).
    void Show(uctlPage& canvas, QWidget* ctl, const QPoint& ptGlobal);
    // The menu as it was last built (tests look at it while it is open).
    QMenu* Menu() const { return m_menu; }
    // Duplicate (Ctrl+D), also in the Edit menu.
    QAction* DuplicateAction() const { return m_actDuplicate; }

private:
    IDesignHost& m_w;
    clsEditMenu& m_edit;
    clsFormatMenu& m_format;
    const clsInsertMenu& m_insert;
    clsEditCommands& m_commands;
    std::function<void()> m_fnProperties;
    QMenu* m_menu = nullptr;
    QAction* m_actDuplicate = nullptr;
    QAction* m_actProperties = nullptr;
};

} // namespace qv
