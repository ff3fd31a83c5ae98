/*
 * Collects element bindings from the texts of a model's scalar properties. Each text that parses
 * as a binding with a direction yields one entry, and entries are deduplicated by element number
 * so the first one wins. The panel-wide list visits each tab's controls and then the page itself,
 * merging by the same rule. ModelOfWidget walks up from a widget to find the live control's model
 * on the shown page.
 */
#include "operate/modBoundElements.h"
#include "model/clsCtrlBase.h"
#include "model/modModelWalk.h"
#include "model/modNotation.h"
#include "runtime/IRunHost.h"
#include <QSet>
#include <QWidget>

namespace qv {

QString BoundElement::Name() const {
    return strControl.isEmpty() ? strProperty : strControl + QLatin1Char('.') + strProperty;
}

QList<BoundElement> BoundElementsOf(clsObject& model, const QString& control) {
    QList<BoundElement> out;
    QSet<qint32> seen;
    ForEachScalarText(model, [&](const clsMemberInfo& mi, const QString& text) {
        QString part;
        qint32 direction = VARS_DIR_NONE, number = 0;
        if (!ParseVarsProperty(text, part, direction, number) || direction == VARS_DIR_NONE) return;
        if (seen.contains(number)) return;
        seen.insert(number);
        out.append(BoundElement{control, mi.strName, number});
    });
    return out;
}

QList<BoundElement> BoundElementsOfPanel(const IRunHost& host) {
    QList<BoundElement> out;
    QSet<qint32> seen;
    auto add = [&](const QList<BoundElement>& some) {
        for (const BoundElement& b : some)
            if (!seen.contains(b.lElement)) {
                seen.insert(b.lElement);
                out.append(b);
            }
    };
    // Tabs are numbered from 1 up to TabCount inclusive; a tab without a page is skipped.
    for (qint32 t = 1; t <= host.TabCount(); ++t) {
        const PageRef page = host.PageOfTab(t);
        if (!page) continue;
        ForEachControl(*page, [&](qint32, clsCtrlBase& model) { add(BoundElementsOf(model, model.m_strKey)); });
        add(BoundElementsOf(*page, QString()));
    }
    return out;
}

CtrlRef ModelOfWidget(const IRunHost& host, QWidget* widget) {
    const PageRef page = host.ShownPage();
    if (!page) return nullptr;
    // The walk stops at the top-level window; if the lookup throws, the search ends with null
    // instead of trying further parents.
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        try {
            if (CtrlRef model = page->GetCurrentCtrlCls(w)) return model;
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace qv
