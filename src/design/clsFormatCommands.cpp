/*
 * Works out and applies the Format commands on the chosen controls of the shown page. Arrange is
 * plain arithmetic on rectangles in twips: it aligns or resizes each rectangle to the primary's,
 * or spreads them through Distribute. Run reads the rectangles of the canvas selection, through
 * each control's model where there is one, and calls Arrange. It then hands only the changed
 * rectangles of controls not held back to clsDesignChanges as one step named by Text. Available is
 * the gate that Run checks first.
 */
#include "design/clsFormatCommands.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "platform/modLocale.h"
#include "design/clsDesignChanges.h"
#include "design/IDesignHost.h"
#include "design/undo/clsControlCommands.h"
#include <algorithm>
#include <numeric>

namespace qv {

namespace {

// Indexed by Action, so the order must follow the enum's; Key hands these out as the toolbar and
// icon keys.
const char* const kKeys[clsFormatCommands::ActionCount] = {
    "alignleft",  "alignright",  "aligntop",  "alignbottom", "aligncentres", "alignmiddles",
    "distributeacross", "distributedown", "samewidth", "sameheight", "samesize"};

// Equal gaps between neighbours along one axis: pos/len give a rectangle's start
// and extent, set puts a new start.
template <typename Pos, typename Len, typename Set>
void Distribute(std::vector<QRect>& out, Pos pos, Len len, Set set) {
    const size_t n = out.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    // Orders the rectangles by their start; stable_sort keeps equal starts in selection order, so
    // ties come out the same way each time.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pos(out[a]) < pos(out[b]); });
    const qint64 first = pos(out[order.front()]);
    const qint64 last = pos(out[order.back()]) + len(out[order.back()]);
    qint64 sum = 0;
    for (size_t i : order) sum += len(out[i]);
    const qint64 gaps = last - first - sum; // may be negative: overlaps spread evenly too
    qint64 at = first;
    // Example across: x 0 w10, x 50 w10 and x 100 w20 give first 0, last 120, sum 40 and gaps 80.
    // k=1 starts at 10 + (160+2)/4 = 50, and k=2 would start at 20 + 322/4 = 100, its own place,
    // so it is never set.
    for (size_t k = 0; k < n; ++k) {
        QRect& r = out[order[k]];
        // The share of the gaps up to this control, rounded once, so that the
        // last control keeps its place exactly.
        const qint64 start = at + (k == 0 ? 0 : (gaps * qint64(k) * 2 + qint64(n - 1)) / (2 * qint64(n - 1)));
        if (k + 1 < n) set(r, qint32(start));
        at += len(r);
    }
}

} // namespace

clsFormatCommands::clsFormatCommands(IDesignHost& window, clsDesignChanges& changes)
    : m_window(window), m_changes(changes) {}

int clsFormatCommands::LeastChosen(Action action) {
    // Distributing needs three, since the outer two stay where they are and only those between
    // them move.
    return action == DistributeAcross || action == DistributeDown ? 3 : 2;
}

// One locale text per action, taken in Action order from AlignLeft's entry on.
QString clsFormatCommands::Text(Action action) { return LStr(8035 + int(action)); }

QString clsFormatCommands::Key(Action action) {
    return action >= 0 && action < ActionCount ? QLatin1String(kKeys[action]) : QString();
}

std::vector<QRect> clsFormatCommands::Arrange(Action action, const std::vector<QRect>& rects, size_t iPrimary) {
    std::vector<QRect> out = rects;
    // Too few rectangles, or a primary index outside them, returns the copy unchanged.
    if (out.size() < size_t(LeastChosen(action)) || iPrimary >= out.size()) return out;
    const QRect p = rects[iPrimary];
    // Centres in twice the unit, so an odd extent keeps its half.
    const qint64 cx2 = 2 * qint64(p.x()) + p.width();
    const qint64 cy2 = 2 * qint64(p.y()) + p.height();
    for (QRect& r : out) {
        switch (action) {
        case AlignLeft: r.moveLeft(p.x()); break;
        case AlignRight: r.moveLeft(p.x() + p.width() - r.width()); break;
        case AlignTop: r.moveTop(p.y()); break;
        case AlignBottom: r.moveTop(p.y() + p.height() - r.height()); break;
        case AlignCentres: r.moveLeft(qint32((cx2 - r.width()) / 2)); break;
        case AlignMiddles: r.moveTop(qint32((cy2 - r.height()) / 2)); break;
        case SameWidth: r.setWidth(p.width()); break;
        case SameHeight: r.setHeight(p.height()); break;
        case SameSize: r.setSize(p.size()); break;
        default: break;
        }
    }
    // Distributing runs after the loop, because the switch leaves every rectangle untouched for
    // these two actions.
    if (action == DistributeAcross)
        Distribute(out, [](const QRect& r) { return qint64(r.x()); }, [](const QRect& r) { return qint64(r.width()); },
                   [](QRect& r, qint32 v) { r.moveLeft(v); });
    else if (action == DistributeDown)
        Distribute(out, [](const QRect& r) { return qint64(r.y()); }, [](const QRect& r) { return qint64(r.height()); },
                   [](QRect& r, qint32 v) { r.moveTop(v); });
    return out;
}

bool clsFormatCommands::Available(Action action) const {
    const uctlPage* canvas = m_window.DesignMode() ? m_window.ShownCanvas() : nullptr;
    const auto page = m_window.ShownPage();
    // False in run mode, without a shown page or canvas, or on a locked page.
    return canvas && page && !page->Locked() && canvas->Selection().Count() >= LeastChosen(action);
}

bool clsFormatCommands::Run(Action action) {
    if (action < 0 || action >= ActionCount || !Available(action)) return false;
    uctlPage* canvas = m_window.ShownCanvas();
    const auto page = m_window.ShownPage();
    QWidget* primary = canvas->GetCurrentControl();
    const QList<QWidget*> chosen = canvas->Selection().Items();
    std::vector<QRect> rects;
    std::vector<bool> locked;
    // Stays 0 when the current control is not among the chosen, so the first chosen control
    // becomes the measure.
    size_t iPrimary = 0;
    for (QWidget* ctl : chosen) {
        const CtrlRef model = page->GetCurrentCtrlCls(ctl);
        if (ctl == primary) iPrimary = rects.size();
        // Uses the model's geometry when there is a model, else the widget's own rectangle in
        // twips.
        rects.push_back(model ? clsCtrlGeometryCommand::RectOf(model) : clsCanvasSelection::TwipsRectOf(ctl));
        // A control without a model, or whose model has m_bEnableCtrl set, still counts for
        // Arrange but is left out of the changes.
        locked.push_back(!model || model->m_bEnableCtrl);
    }
    const std::vector<QRect> after = Arrange(action, rects, iPrimary);
    QList<std::pair<QWidget*, QRect>> changes;
    for (qsizetype i = 0; i < chosen.size(); ++i)
        if (!locked[size_t(i)] && after[size_t(i)] != rects[size_t(i)]) changes.append({chosen[i], after[size_t(i)]});
    // Run returns what SetControlRects returns; on false the handles and the grid are not
    // refreshed.
    if (!m_changes.SetControlRects(*canvas, changes, Text(action), false)) return false;
    m_window.ShowHandles(true);
    m_window.RefreshProperties();
    return true;
}

} // namespace qv
