#include "canvas/clsRepaintCoalescer.h"
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <algorithm>

namespace qv {

namespace {

// A control painted through its surface costs about as much as this many steps of
// the toolkit's walk over the siblings above a control repainted on its own
// (measured with drawn labels: a few microseconds against a few nanoseconds).
constexpr qint64 kPaintSteps = 500;

const QEvent::Type kFlushEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Surface -> its coalescer. Everything here runs on the one user-interface thread.
QHash<const QWidget*, clsRepaintCoalescer*>& Registry() {
    static QHash<const QWidget*, clsRepaintCoalescer*> registry;
    return registry;
}

} // namespace

clsRepaintCoalescer::clsRepaintCoalescer(QWidget* surface) : m_pSurface(surface) {
    if (surface) Registry().insert(surface, this);
}

clsRepaintCoalescer::~clsRepaintCoalescer() {
    for (auto it = Registry().begin(); it != Registry().end();) {
        if (it.value() == this) it = Registry().erase(it);
        else ++it;
    }
}

clsRepaintCoalescer* clsRepaintCoalescer::Of(const QWidget* control) {
    const QWidget* parent = control ? control->parentWidget() : nullptr;
    return parent ? Registry().value(parent) : nullptr;
}

void clsRepaintCoalescer::Update(QWidget* control) {
    if (!control) return;
    if (clsRepaintCoalescer* c = Of(control); c && control->isVisible()) c->Request(control);
    else control->update();
}

void clsRepaintCoalescer::Request(QWidget* control) {
    m_vPending.emplace_back(control);
    if (m_bPosted) return;
    m_bPosted = true;
    QCoreApplication::postEvent(this, new QEvent(kFlushEvent));
}

bool clsRepaintCoalescer::event(QEvent* e) {
    if (e->type() != kFlushEvent) return QObject::event(e);
    Flush();
    return true;
}

void clsRepaintCoalescer::Flush() {
    m_bPosted = false;
    std::vector<QPointer<QWidget>> pending;
    pending.swap(m_vPending);
    QWidget* surface = m_pSurface.data();
    std::vector<QWidget*> controls;
    controls.reserve(pending.size());
    for (const QPointer<QWidget>& p : pending) {
        QWidget* w = p.data();
        if (!w) continue;
        // Moved elsewhere or hidden meanwhile: the toolkit's own way.
        if (!surface || w->parentWidget() != surface || !w->isVisible()) w->update();
        else controls.push_back(w);
    }
    std::sort(controls.begin(), controls.end());
    controls.erase(std::unique(controls.begin(), controls.end()), controls.end());
    if (controls.size() < 2) {
        for (QWidget* w : controls) w->update();
        return;
    }
    QRect around;
    for (QWidget* w : controls) around |= w->geometry();
    // Each on its own: for each, the toolkit steps over the siblings above it (half
    // of them on average). Through the surface: every shown control in the
    // rectangle is painted once, changed or not.
    const QObjectList& siblings = surface->children();
    qint64 inside = 0;
    for (QObject* o : siblings) {
        if (!o->isWidgetType()) continue;
        const auto* w = static_cast<const QWidget*>(o);
        if (!w->isHidden() && w->geometry().intersects(around)) ++inside;
    }
    const qint64 alone = qint64(controls.size()) * siblings.size() / 2;
    if (inside * kPaintSteps < alone) {
        surface->update(around);
    } else {
        for (QWidget* w : controls) w->update();
    }
}

} // namespace qv
