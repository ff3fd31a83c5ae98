#pragma once
// clsRepaintCoalescer: gathers the repaints the drawn controls of one canvas surface
// ask for within one turn of the event loop (a run tick gives thousands of labels
// their new values) and hands them to the toolkit together when that turn is over.
//
// Why: the toolkit repaints a child widget on its own by walking every sibling
// stacked above it to see what covers it, so a page of N labels that all change
// costs it about N * N / 2 steps per tick. Repainting the rectangle around the
// changed controls through the surface walks the siblings once. The coalescer takes
// whichever costs less: each control on its own when few changed (then nothing but
// their own rectangles is painted), the rectangle around them when many did.
// Controls that use it must not claim to paint opaquely (Qt::WA_OpaquePaintEvent):
// an opaque child hides its rectangle from a repaint of its parent.
//
// Owned by the canvas (uctlPage), which makes one per surface; a control finds it
// through its parent widget (Of). Holds the controls only as guarded pointers.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace qv {

class clsRepaintCoalescer : public QObject {
public:
    explicit clsRepaintCoalescer(QWidget* surface);
    ~clsRepaintCoalescer() override;

    // Asks for a repaint of `control` as a whole: through the coalescer of the
    // surface it sits on, or with its own update() when it sits on none.
    static void Update(QWidget* control);
    static clsRepaintCoalescer* Of(const QWidget* control);

    // Repaints asked for and not yet handed on (tests).
    int Pending() const { return static_cast<int>(m_vPending.size()); }
    // Hands the pending repaints on now (also done by itself after the current turn).
    void Flush();

protected:
    bool event(QEvent* e) override;

private:
    void Request(QWidget* control);

    QPointer<QWidget> m_pSurface;
    std::vector<QPointer<QWidget>> m_vPending;
    bool m_bPosted = false;
};

} // namespace qv
