#pragma once
// modPanelMerge: three-way merge of panels by meaning. Changes of the two sides
// combine when they touch different members, controls or pages; one member changed
// differently on both sides is a conflict, as is a control or page removed on one
// side and changed on the other, or the stacking order (or page order) changed
// differently on both. Controls (and pages) both sides added under one key with
// different content keep ours under the key and give theirs the next free key of
// its kind, with a note. Key counters take the largest of the three, so a key once
// made is not made again. Z-order numbers are renumbered only where the merged
// stacking order differs from ours.
//
// Pure function on images the caller owns; any thread.
#include "paneldiff/modPanelImage.h"

namespace qv {

enum class MergeResolve { None, Ours, Theirs };

struct PanelConflict {
    QString strWhere; // "Page1/Label_3.Caption", "Page1/Label_3", "Page1 z-order", "page order" ...
    QString strBase, strOurs, strTheirs; // shown values
};

struct PanelMergeResult {
    PanelImage image;                // the merged panel; with conflicts, each resolved as asked
                                     // (None leaves ours in place)
    QList<PanelConflict> conflicts;
    QStringList notes;               // keys given anew
};

PanelMergeResult MergePanelImages(const PanelImage& base, const PanelImage& ours, const PanelImage& theirs,
                                  MergeResolve resolve);

// "Page1/Label_3.Caption: base | ours | theirs"
QString PanelConflictText(const PanelConflict& c);

} // namespace qv
