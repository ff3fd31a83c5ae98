/*
 * Builds the design context menu from actions that belong to the Edit, Format and Insert menus,
 * adding two of its own: Duplicate and Properties. Duplicate is also inserted into the Edit menu
 * before Delete and added to the window, so Ctrl+D works outside the menu. Each Show clears the
 * one QMenu, refreshes the Edit and Format states, and refills the menu in a fixed order before
 * popping it up.
 */
#include "shell/clsDesignContextMenu.h"
#include "canvas/uctlPage.h"
#include "model/clsPage.h"
#include "platform/modLocale.h"
#include "design/clsEditCommands.h"
#include "design/IDesignHost.h"
#include "shell/clsEditMenu.h"
#include "shell/clsFormatMenu.h"
#include "shell/clsInsertMenu.h"
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

namespace qv {

clsDesignContextMenu::clsDesignContextMenu(QMainWindow& w, IDesignHost& host, clsEditMenu& edit,
                                           clsFormatMenu& format, const clsInsertMenu& insert,
                                           clsEditCommands& commands, std::function<void()> fnProperties)
    : QObject(&w), m_w(host), m_edit(edit), m_format(format), m_insert(insert), m_commands(commands),
      m_fnProperties(std::move(fnProperties)) {
    m_actDuplicate = new QAction(LStr(8050), this);
    m_actDuplicate->setObjectName(QStringLiteral("actDuplicate"));
    m_actDuplicate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_actDuplicate->setShortcutContext(Qt::WindowShortcut);
    connect(m_actDuplicate, &QAction::triggered, this, [this] {
        // Ignored outside design mode and while a mouse button is held, and also when the host
        // reports pastectrl disabled. The shortcut can fire whatever the menu's enabled state.
        if (!m_w.DesignMode() || QApplication::mouseButtons() != Qt::NoButton) return;
        if (!m_w.EditCommandEnabled(QStringLiteral("pastectrl"))) return;
        m_commands.Duplicate();
    });
    w.addAction(m_actDuplicate);
    m_edit.Menu()->insertAction(m_edit.DeleteAction(), m_actDuplicate);
    m_actProperties = new QAction(LStr(8051), this);
    m_actProperties->setObjectName(QStringLiteral("actProperties"));
    connect(m_actProperties, &QAction::triggered, this, [this] {
        if (m_fnProperties) m_fnProperties();
    });
    m_menu = new QMenu(&w);
    m_menu->setObjectName(QStringLiteral("mnuDesignContext"));
}

clsDesignContextMenu::~clsDesignContextMenu() = default;

void clsDesignContextMenu::Show(uctlPage& canvas, QWidget* ctl, const QPoint& ptGlobal) {
    if (!m_w.DesignMode()) return;
    // A control right-clicked outside the selection becomes the current one, with handles and
    // property grid updated. A control already chosen leaves the selection as it is.
    if (ctl && !canvas.Selection().Contains(ctl)) {
        canvas.SetCurrentControl(ctl);
        m_w.ShowHandles(true);
        m_w.RefreshProperties();
    }
    // Both menus refresh first, so the shared actions carry current texts and enabled states
    // before they are listed.
    m_edit.Refresh();
    m_format.Refresh();
    const bool chosen = canvas.GetCurrentControl() != nullptr;
    m_actDuplicate->setEnabled(chosen && m_w.EditCommandEnabled(QStringLiteral("pastectrl")));
    m_menu->clear();
    m_menu->addAction(m_edit.CutAction());
    m_menu->addAction(m_edit.CopyAction());
    m_menu->addAction(m_edit.PasteAction());
    m_menu->addAction(m_edit.DeleteAction());
    m_menu->addAction(m_actDuplicate);
    m_menu->addSeparator();
    m_format.AddTo(*m_menu);
    m_menu->addSeparator();
    if (!ctl) {
        // The Insert entries hold a QPointer, so an entry chosen after the canvas is destroyed
        // does nothing.
        QPointer<uctlPage> on(&canvas);
        m_insert.AddTo(*m_menu, [on, ptGlobal](qint32 kind) {
            if (on) on->Gestures().DropControl(kind, ptGlobal);
        });
        m_menu->addSeparator();
    }
    m_menu->addAction(m_actProperties);
    // popup returns at once; the menu stays filled until the next Show clears it.
    m_menu->popup(ptGlobal);
}

} // namespace qv
