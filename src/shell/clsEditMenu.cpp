/*
 * Adds an Edit menu to the window's menu bar. Undo and Redo call the design history; Cut, Copy,
 * Paste and Delete pass the edit toolbar's keys to the host. Every action ignores triggers outside
 * design mode or while a mouse button is held. Refresh runs once at construction and on each
 * Changed from the history; it rereads texts and enabled states from the host and the history.
 */
#include "shell/clsEditMenu.h"
#include "platform/modLocale.h"
#include "design/clsDesignHistory.h"
#include "design/IDesignHost.h"
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace qv {

clsEditMenu::clsEditMenu(QMainWindow& w, IDesignHost& host, clsDesignHistory& history)
    : QObject(&w), m_w(host), m_history(history) {
    m_mnuEdit = w.menuBar()->addMenu(LStr(8010));
    m_mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    // Each action is created without text, since Refresh supplies it, and its shortcuts act
    // anywhere in the window.
    auto make = [&](const char* name, const QList<QKeySequence>& keys) {
        QAction* a = m_mnuEdit->addAction(QString());
        a->setObjectName(QLatin1String(name));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        // On the window too, so the keys work while the menu bar is hidden.
        w.addAction(a);
        return a;
    };
    m_actUndo = make("actUndo", {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    m_actRedo = make("actRedo", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    m_mnuEdit->addSeparator();
    m_actCut = make("actCut", {QKeySequence(Qt::CTRL | Qt::Key_X)});
    m_actCopy = make("actCopy", {QKeySequence(Qt::CTRL | Qt::Key_C)});
    m_actPaste = make("actPaste", {QKeySequence(Qt::CTRL | Qt::Key_V)});
    // The Delete key belongs to the canvas (its own failure text); the menu only
    // names it.
    m_actDelete = m_mnuEdit->addAction(QString());
    m_actDelete->setObjectName(QStringLiteral("actDelete"));

    connect(m_actUndo, &QAction::triggered, this, [this] { RunUndo(false); });
    connect(m_actRedo, &QAction::triggered, this, [this] { RunUndo(true); });
    connect(m_actCopy, &QAction::triggered, this, [this] {
        if (Ready()) m_w.EditToolbarClick(QStringLiteral("copyctrl"));
    });
    connect(m_actPaste, &QAction::triggered, this, [this] {
        if (Ready()) m_w.EditToolbarClick(QStringLiteral("pastectrl"));
    });
    connect(m_actDelete, &QAction::triggered, this, [this] {
        if (Ready()) m_w.EditToolbarClick(QStringLiteral("delctrl"));
    });
    // Copy runs before delete, so the control is copied while it still exists. The two are
    // separate host commands.
    connect(m_actCut, &QAction::triggered, this, [this] {
        if (!Ready()) return;
        m_w.EditToolbarClick(QStringLiteral("copyctrl"));
        m_w.EditToolbarClick(QStringLiteral("delctrl"));
    });
    connect(&m_history, &clsDesignHistory::Changed, this, &clsEditMenu::Refresh);
    Refresh();
}

clsEditMenu::~clsEditMenu() = default;

bool clsEditMenu::Ready() const {
    // A gesture still under way (a button held on the canvas) finishes first;
    // undoing beneath it would leave it working on a state that is gone.
    return m_w.DesignMode() && QApplication::mouseButtons() == Qt::NoButton;
}

// Redo or undo one step of the history, only when Ready.
void clsEditMenu::RunUndo(bool bRedo) {
    if (!Ready()) return;
    if (bRedo) m_history.Redo();
    else m_history.Undo();
}

// Texts come from LStr on every refresh, never cached. Outside design mode Undo and Redo are
// disabled, and so is every action that depends on the host.
void clsEditMenu::Refresh() {
    const bool design = m_w.DesignMode();
    const bool canUndo = design && m_history.CanUndo();
    const bool canRedo = design && m_history.CanRedo();
    m_mnuEdit->setTitle(LStr(8010));
    // When undo is possible, the text names the step from UndoText through a format string;
    // otherwise it uses the plain text.
    m_actUndo->setText(canUndo ? LFormat(8012, m_history.UndoText()) : LStr(8011));
    m_actRedo->setText(canRedo ? LFormat(8014, m_history.RedoText()) : LStr(8013));
    m_actUndo->setEnabled(canUndo);
    m_actRedo->setEnabled(canRedo);
    auto available = [&](const char* key) { return design && m_w.EditCommandEnabled(QLatin1String(key)); };
    m_actCopy->setText(LStr(8016));
    m_actPaste->setText(LStr(8017));
    m_actCut->setText(LStr(8015));
    // A tab before the native key name shows Delete as the menu's shortcut text without binding
    // the key.
    m_actDelete->setText(LStr(8018) + QLatin1Char('\t') + QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText));
    m_actCopy->setEnabled(available("copyctrl"));
    m_actPaste->setEnabled(available("pastectrl"));
    m_actDelete->setEnabled(available("delctrl"));
    // Cut is enabled only when both copy and delete are.
    m_actCut->setEnabled(available("copyctrl") && available("delctrl"));
}

} // namespace qv
