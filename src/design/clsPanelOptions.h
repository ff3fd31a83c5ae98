#pragma once
// clsPanelOptions: the panel-wide options the options dialog edits (design grid,
// canvas size, run-window options) as one value. A change of them is a pair of
// such values (before, after), so it can be recorded and put back; it enters the
// panel through clsDesignChanges::SetPanelOptions.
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

} // namespace qv
