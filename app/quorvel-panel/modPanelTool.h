#pragma once
// modPanelTool: what quorvel-panel reports about a panel read without a display —
// the bindings its property texts carry, the values the designer's validation would
// refuse, and variables that more than one property writes. Works on a clsPages the
// caller owns; nothing here keeps a reference to it.
#include <QList>
#include <QString>

namespace qv {

class clsPages;
struct PanelLoadChange;

struct PanelBinding {
    qint32 lPage = 0;       // position from 1
    QString strPageName;
    QString strControl;     // control key; empty for the page itself
    QString strProperty;
    QString strDirection;   // the character as written ("+", "-", "*" or any other)
    qint32 lVariable = 0;
    QString strValue;       // value part
};

struct PanelRefusal {
    qint32 lPage = 0;
    QString strControl;
    QString strProperty;
    QString strMessage;     // the text the designer would have shown
};

// Every property text that parses as a binding, in document order: pages in order;
// in each page its controls (kinds in kind-number order, each collection in order,
// properties in declaration order), then the page's own properties.
QList<PanelBinding> CollectBindings(clsPages& pages);

// Every stored value the designer's validation refuses. Values a new control of the
// kind holds anyway, and the combo and list box Height (set by the control itself,
// never typed) are not checked. Message boxes are answered silently meanwhile.
QList<PanelRefusal> CheckPanelValues(clsPages& pages);

// What reading the file did not keep as it stands (clsPanelFile::LoadChanges), as
// refusals placed by page and control: page 0 for the panel's own settings. The
// message names the stored text and what a load does instead.
QList<PanelRefusal> LoadChangeRefusals(clsPages& pages, const QList<PanelLoadChange>& changes);

// Picture properties naming a picture of a type older panel readers do not know
// (PNG, .jpeg), one text per property.
QStringList PictureFormatWarnings(clsPages& pages);

// Output bindings ("-" or "*") that share a variable, one text per variable.
QStringList SharedOutputWarnings(const QList<PanelBinding>& bindings);

} // namespace qv
