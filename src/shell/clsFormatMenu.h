#pragma once
// clsFormatMenu: the main window's Format menu and the Format buttons at the end
// of the toolbox row — align left, right, top, bottom, horizontal and vertical
// centres to the primary chosen control, distribute across and down, same width,
// height and size, then Bring to Front and Send to Back — and "Select All"
// (Ctrl+A) in the Edit menu. Each command is one step of the design history; the
// menu, its keys and the buttons are available in design mode only, with enough
// controls chosen on an unlocked page (two, three to distribute, one to restack).
// The menu is reached by Alt+O while the menu bar is shown, and its commands
// from the canvas's context menu; Ctrl+A works also while the bar is hidden.
//
// Ownership: made and owned by the main window; the menu belongs to the window's
// menu bar, the buttons to the toolbox toolbar, the actions to this object. Owns
// the Format commands (clsFormatCommands). User-interface thread only.
#include "design/clsFormatCommands.h"
#include <QHash>
#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace qv {

class IDesignHost;
class clsDesignChanges;
class clsEditCommands;

class clsFormatMenu : public QObject {
    Q_OBJECT
public:
    clsFormatMenu(QMainWindow& w, IDesignHost& host, clsDesignChanges& changes, clsEditCommands& edit,
                  QMenu& editMenu, QToolBar& toolbar);
    ~clsFormatMenu() override;

    // Availability from the mode, the page's lock and the chosen controls.
    void Refresh();

    QMenu* Menu() const { return m_mnuFormat; }
    // The action of a command by key ("alignleft" ... "samesize", "front",
    // "back", "selectall"); null for another key. Menu and toolbar share them.
    QAction* Action(const QString& strKey) const { return m_actions.value(strKey); }
    // Adds the align and order commands to a context menu (the canvas's).
    void AddTo(QMenu& menu) const;
    clsFormatCommands& Commands() { return m_commands; }

private:
    bool Ready() const;

    IDesignHost& m_w;
    clsEditCommands& m_edit;
    clsFormatCommands m_commands;
    QMenu* m_mnuFormat = nullptr; // owned by the window's menu bar
    QHash<QString, QAction*> m_actions;
};

} // namespace qv
