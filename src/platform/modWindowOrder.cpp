/*
 * Walks a widget's children into the shared handle list and replays that list by lowering each
 * widget in turn.
 */
#include "platform/modWindowOrder.h"
#include "platform/modWindows.h"
#include <QWidget>

namespace qv {

QList<qint32> g_colWindowList;

namespace {
void AppendDescendants(QWidget* parent) {
    const QObjectList& kids = parent->children();
    // children() runs bottom-up, so reading it backwards puts the top-most sibling first.
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w || w->isWindow()) continue;
        // Each widget's handle comes before the handles of its own descendants.
        g_colWindowList.append(HwndOf(w));
        AppendDescendants(w);
    }
}
} // namespace

void GetChildWindows(qint32 hwnd) {
    g_colWindowList.clear();
    if (QWidget* w = WidgetFromHwnd(hwnd)) AppendDescendants(w);
}

bool ApplyWindowOrder() {
    for (qint32 h : std::as_const(g_colWindowList)) {
        QWidget* w = WidgetFromHwnd(h);
        if (!w) return false;
        w->lower();
    }
    return true;
}

void ClearWindowList() { g_colWindowList.clear(); }

} // namespace qv
