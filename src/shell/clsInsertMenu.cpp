/*
 * Builds the Insert menu with one action per control kind, in kind order. Each action creates its
 * kind through clsEditCommands::InsertControl, but only if Available holds when it is triggered.
 * m_actions is indexed by kind. AddTo copies its icons and texts into a context submenu whose
 * entries call a placement function supplied by the caller.
 */
#include "shell/clsInsertMenu.h"
#include "canvas/uctlPage.h"
#include "design/IDesignHost.h"
#include "design/clsEditCommands.h"
#include "model/clsPage.h"
#include "model/modCtrlKinds.h"
#include "platform/modLocale.h"
#include "shell/clsDesignToolbars.h"
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace qv {

namespace {
constexpr int kKindTextFirst = 2020; // the kinds' names, in kind order
constexpr int kMenuText = 8060;
} // namespace

clsInsertMenu::clsInsertMenu(QMainWindow& w, IDesignHost& host, clsEditCommands& commands,
                             const clsDesignToolbars& toolbars, QMenu* before)
    : QObject(&w), m_w(host), m_commands(commands) {
    m_mnuInsert = new QMenu(LStr(kMenuText), w.menuBar());
    m_mnuInsert->setObjectName(QStringLiteral("mnuInsert"));
    // Inserting before the given menu's action keeps the bar's order; with no anchor the menu goes
    // last.
    if (before) w.menuBar()->insertMenu(before->menuAction(), m_mnuInsert);
    else w.menuBar()->addMenu(m_mnuInsert);
    for (qint32 kind = 0; kind < KIND_COUNT; ++kind) {
        auto* a = new QAction(toolbars.KindPicture(kind), LStr(kKindTextFirst + kind), this);
        a->setObjectName(QStringLiteral("actInsert%1").arg(kind));
        connect(a, &QAction::triggered, this, [this, kind] {
            if (Available()) m_commands.InsertControl(kind);
        });
        m_mnuInsert->addAction(a);
        m_actions.append(a);
    }
    connect(m_mnuInsert, &QMenu::aboutToShow, this, &clsInsertMenu::Refresh);
    Refresh();
}

clsInsertMenu::~clsInsertMenu() = default;

// Besides design mode, a shown canvas and an unlocked page, a held mouse button blocks insertion
// until the canvas gesture ends.
bool clsInsertMenu::Available() const {
    const auto page = m_w.ShownPage();
    // A gesture under way (a button held on the canvas) finishes first.
    return m_w.DesignMode() && m_w.ShownCanvas() && page && !page->Locked() &&
           QApplication::mouseButtons() == Qt::NoButton;
}

void clsInsertMenu::Refresh() {
    const bool on = Available();
    for (QAction* a : std::as_const(m_actions)) a->setEnabled(on);
}

void clsInsertMenu::AddTo(QMenu& menu, const std::function<void(qint32)>& fnPlace) const {
    QMenu* sub = menu.addMenu(LStr(kMenuText));
    sub->setObjectName(QStringLiteral("mnuInsertHere"));
    // Availability is fixed when the submenu is built. Unlike Available, it checks neither the
    // canvas nor the mouse buttons. The entries are new actions owned by the submenu, so they go
    // when it does.
    const bool on = m_w.DesignMode() && m_w.ShownPage() && !m_w.ShownPage()->Locked();
    for (qint32 kind = 0; kind < KIND_COUNT; ++kind) {
        const QAction* from = m_actions.value(kind);
        QAction* a = sub->addAction(from->icon(), from->text());
        a->setEnabled(on);
        QObject::connect(a, &QAction::triggered, sub, [fnPlace, kind] { fnPlace(kind); });
    }
}

} // namespace qv
