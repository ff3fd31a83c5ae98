#pragma once
// clsInsertMenu: the main window's Insert menu — one entry per control kind, in
// the toolbox's order and with its picture, each making a control of that kind
// on the page shown without the mouse (clsEditCommands::InsertControl: the kind's
// own size, at the first free place from the page's top-left, chosen, one step
// of the design history). Reached by Alt+I while the menu bar is shown; the
// canvas's context menu carries the same entries (AddTo), which put the control
// where the menu was opened instead. Entries are available in design mode on an
// unlocked page only.
//
// Ownership: made and owned by the main window; the menu belongs to the
// window's menu bar, the actions to this object. Keeps references to the window
// as design host and to its edit commands, both of which outlive it.
// User-interface thread only.
#include <QList>
#include <QObject>
#include <QPoint>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace qv {

class IDesignHost;
class clsDesignToolbars;
class clsEditCommands;

class clsInsertMenu : public QObject {
    Q_OBJECT
public:
    // The menu goes before `before` in w's menu bar (at its end when null).
    clsInsertMenu(QMainWindow& w, IDesignHost& host, clsEditCommands& commands, const clsDesignToolbars& toolbars,
                  QMenu* before);
    ~clsInsertMenu() override;

    // Availability from the mode and the page's lock.
    void Refresh();

    QMenu* Menu() const { return m_mnuInsert; }
    // The entry of a kind 0-16; null for another.
    QAction* Action(qint32 kind) const { return m_actions.value(kind); }
    // An Insert submenu on `menu` whose entries call fnPlace with their kind.
    void AddTo(QMenu& menu, const std::function<void(qint32)>& fnPlace) const;

private:
    bool Available() const;

    IDesignHost& m_w;
    clsEditCommands& m_commands;
    QMenu* m_mnuInsert = nullptr; // owned by the window's menu bar
    QList<QAction*> m_actions;    // by kind
};

} // namespace qv
