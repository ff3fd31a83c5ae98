/*
 * Builds the Format menu and the matching toolbar buttons from clsFormatCommands' action list,
 * adds Bring to Front and Send to Back, and puts Select All in the Edit menu. Each command is one
 * QAction that the menu, the toolbar and the canvas's context menu (AddTo) all share, and
 * m_actions maps command keys to those actions. Every trigger passes through Ready. Refresh sets
 * availability, and it runs once at construction and again before either menu opens.
 */
#include "shell/clsFormatMenu.h"
#include "canvas/uctlPage.h"
#include "model/clsPage.h"
#include "platform/modLocale.h"
#include "design/clsEditCommands.h"
#include "design/IDesignHost.h"
#include "shell/clsDesignToolbars.h"
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace qv {

clsFormatMenu::clsFormatMenu(QMainWindow& w, IDesignHost& host, clsDesignChanges& changes, clsEditCommands& edit,
                             QMenu& editMenu, QToolBar& toolbar)
    : QObject(&w), m_w(host), m_edit(edit), m_commands(host, changes) {
    m_mnuFormat = w.menuBar()->addMenu(LStr(8048));
    m_mnuFormat->setObjectName(QStringLiteral("mnuFormat"));
    toolbar.addSeparator();
    // Makes one action with the picture "format/<key>", the object name "act_<key>" and a tooltip
    // equal to its text, then puts it in both the menu and the toolbar. fn runs only if Ready
    // holds when the action is triggered. Keys must be distinct, because inserting an existing key
    // replaces that hash entry.
    auto add = [&](const QString& key, const QString& text, std::function<void()> fn) {
        auto* a = new QAction(clsDesignToolbars::Picture(QStringLiteral("format/") + key), text, this);
        a->setObjectName(QStringLiteral("act_") + key);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, [this, fn] {
            if (Ready()) fn();
        });
        m_actions.insert(key, a);
        m_mnuFormat->addAction(a);
        toolbar.addAction(a);
        return a;
    };
    for (int i = 0; i < clsFormatCommands::ActionCount; ++i) {
        const auto action = clsFormatCommands::Action(i);
        add(clsFormatCommands::Key(action), clsFormatCommands::Text(action), [this, action] { m_commands.Run(action); });
        // The loop walks the actions in index order, so these two separators split the list into
        // groups after AlignMiddles and after DistributeDown.
        if (action == clsFormatCommands::AlignMiddles || action == clsFormatCommands::DistributeDown) {
            m_mnuFormat->addSeparator();
            toolbar.addSeparator();
        }
    }
    m_mnuFormat->addSeparator();
    toolbar.addSeparator();
    add(QStringLiteral("front"), LStr(8046), [this] { m_edit.BringToFront(); });
    add(QStringLiteral("back"), LStr(8047), [this] { m_edit.SendToBack(); });

    // Select All belongs to the Edit menu; its key works while the bar is hidden
    // (a text field keeps its own Ctrl+A).
    auto* all = new QAction(LStr(8049), this);
    all->setObjectName(QStringLiteral("actSelectAll"));
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    all->setShortcutContext(Qt::WindowShortcut);
    connect(all, &QAction::triggered, this, [this] {
        if (Ready()) m_edit.SelectAll();
    });
    editMenu.addSeparator();
    editMenu.addAction(all);
    w.addAction(all);
    m_actions.insert(QStringLiteral("selectall"), all);
    connect(m_mnuFormat, &QMenu::aboutToShow, this, &clsFormatMenu::Refresh);
    connect(&editMenu, &QMenu::aboutToShow, this, &clsFormatMenu::Refresh);
    Refresh();
}

clsFormatMenu::~clsFormatMenu() = default;

bool clsFormatMenu::Ready() const {
    // A gesture under way (a button held on the canvas) finishes first.
    return m_w.DesignMode() && QApplication::mouseButtons() == Qt::NoButton;
}

void clsFormatMenu::Refresh() {
    // Outside design mode canvas is null, so every flag below is false. For example, two chosen
    // controls on an unlocked page in run mode still disable front, back and Select All. Select
    // All needs only a canvas, even on a locked page.
    const uctlPage* canvas = m_w.DesignMode() ? m_w.ShownCanvas() : nullptr;
    const auto page = m_w.ShownPage();
    const bool editable = canvas && page && !page->Locked();
    const qsizetype chosen = canvas ? canvas->Selection().Count() : 0;
    for (int i = 0; i < clsFormatCommands::ActionCount; ++i) {
        const auto action = clsFormatCommands::Action(i);
        m_actions.value(clsFormatCommands::Key(action))->setEnabled(m_commands.Available(action));
    }
    m_actions.value(QStringLiteral("front"))->setEnabled(editable && chosen > 0);
    m_actions.value(QStringLiteral("back"))->setEnabled(editable && chosen > 0);
    m_actions.value(QStringLiteral("selectall"))->setEnabled(canvas != nullptr);
}

// This reuses the same actions, so the context menu shows whatever enabled state the last Refresh
// gave them. The align submenu holds every clsFormatCommands action and the restack pair follows
// it; Select All is left out.
void clsFormatMenu::AddTo(QMenu& menu) const {
    QMenu* align = menu.addMenu(LStr(8052));
    align->setObjectName(QStringLiteral("mnuAlign"));
    for (int i = 0; i < clsFormatCommands::ActionCount; ++i)
        align->addAction(m_actions.value(clsFormatCommands::Key(clsFormatCommands::Action(i))));
    menu.addAction(m_actions.value(QStringLiteral("front")));
    menu.addAction(m_actions.value(QStringLiteral("back")));
}

} // namespace qv
