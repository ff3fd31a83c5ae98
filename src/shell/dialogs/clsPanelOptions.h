#pragma once
// clsPanelOptions: the panel-wide options the options dialog edits (design grid,
// canvas size, run-window options) as one value, and the one place through which
// a new set of them enters the panel. Keeping the change a value (before, after)
// lets a caller record it and put the old value back later.
#include <QtGlobal>

namespace qv {

class clsPages;

struct clsPanelOptions {
    bool m_bShowGrid = false;
    qint32 m_lFormGridWidth = 120;  // twips
    qint32 m_lFormGridHeight = 120; // twips
    qint32 m_lCanvasSizeType = 0;   // 0 display preset, 1 custom
    qint32 m_lDisplay = 1;          // display preset 0-9
    qint32 m_lCanvasWidth = 800;    // pixels
    qint32 m_lCanvasHeight = 600;   // pixels
    bool m_bShowOnTop = false;
    bool m_bHideToolBar = false;

    // The options a panel holds now.
    static clsPanelOptions From(const clsPages& pages);
    // Writes the options into the panel, in the order the dialog's OK applies them.
    void ApplyTo(clsPages& pages) const;

    bool operator==(const clsPanelOptions&) const = default;
};

// Applies a new set of options to the panel and marks the panel modified
// (g_bModified), even when nothing differs: the user confirmed the dialog. The
// window's follow-ups (canvas size, grid, layout, caption) are the caller's.
void ApplyPanelOptions(clsPages& pages, const clsPanelOptions& options);

} // namespace qv
