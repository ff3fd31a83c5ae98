#include "shell/modScreenshot.h"
#include <QApplication>
#include <QEvent>
#include <QGraphicsLayout>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QWidget>

namespace qv {

namespace {
// Graphics layouts (charts' title, axes and legend) are only activated by a posted
// layout request; activating them now does the same work without waiting for it.
void ActivateGraphicsLayouts(QWidget& window) {
    for (QGraphicsView* view : window.findChildren<QGraphicsView*>()) {
        QGraphicsScene* scene = view->scene();
        if (!scene) continue;
        for (QGraphicsItem* item : scene->items()) {
            if (!item->isWidget()) continue;
            if (QGraphicsLayout* layout = static_cast<QGraphicsWidget*>(item)->layout()) layout->activate();
        }
    }
}
} // namespace

void SettleWindow(QWidget& window) {
    // Work done in one round may post more (a rebuild posts its layout request), so
    // a few rounds are run; each is cheap when nothing is pending.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QApplication::processEvents();
        ActivateGraphicsLayouts(window);
    }
}

QPixmap GrabSettled(QWidget& window) {
    SettleWindow(window);
    return window.grab();
}

bool WriteScreenshot(QWidget& window, const QString& path, QString* error) {
    const QPixmap shot = GrabSettled(window);
    if (shot.isNull() || !shot.save(path, "PNG")) {
        if (error) *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

} // namespace qv
