#pragma once
// modPanelDiff: what changed between two panels, said in pages, controls and
// properties rather than lines. Pages are matched by key, controls by key within
// their page; a control that left one key (or page) and appears under another with
// the same kind and the same properties is reported as renamed (or moved between
// pages), not as removed and added. Z-order is compared as the stacking order of
// the controls both panels share, so renumbering after an addition is no change and
// raising one control is one change.
//
// Works on images the caller owns; pure functions, any thread.
#include "paneldiff/modPanelImage.h"
#include <QJsonArray>

namespace qv {

enum class PanelChangeKind {
    Option,          // strProperty: strOld -> strNew
    PageAdded,       // strPage (strNew: its name, lPosition)
    PageRemoved,     // strPage (strOld: its name)
    PageMoved,       // strPage, tab position lOldPosition -> lPosition
    PageProperty,    // strPage.strProperty: strOld -> strNew
    ControlAdded,    // strPage/strControl (strKind)
    ControlRemoved,  // strPage/strControl (strKind)
    ControlRenamed,  // strPage/strControl -> strPage/strToControl
    ControlMoved,    // strPage/strControl -> strToPage/strToControl
    Property,        // strPage/strControl.strProperty: strOld -> strNew
    ZOrder,          // strPage/strControl: lOldPosition -> lPosition (the file's numbers)
};

struct PanelChange {
    PanelChangeKind eKind = PanelChangeKind::Property;
    QString strPage;
    QString strControl;
    QString strKind;       // control kind ("Label")
    QString strProperty;   // shown name
    QString strOld, strNew; // shown values (colours in &H notation, escapes applied)
    QString strToPage, strToControl;
    qint32 lOldPosition = 0, lPosition = 0;
};

// Every difference from a to b, in a stable order: panel options, then page
// additions, removals and moves, then per page (b's tab order, removed pages
// last) its own properties and its controls' changes.
QList<PanelChange> DiffPanelImages(const PanelImage& a, const PanelImage& b);

// One line per change (see docs/version-control.md); with bColor, ANSI colours.
QString PanelChangesText(const QList<PanelChange>& changes, bool bColor);
// The changes as JSON objects ({"change": "property", "page": ..., ...}).
QJsonArray PanelChangesJson(const QList<PanelChange>& changes);

// The indexes of a longest strictly increasing run within values (not contiguous),
// in order: whatever lies outside it is what moved.
QList<qsizetype> LongestIncreasing(const QList<qint64>& values);

} // namespace qv
