/*
 * Copies the nine panel options field by field between a clsPages and a clsPanelOptions value.
 * From and ApplyTo touch the same fields, so a value read by From and written back by ApplyTo
 * leaves the panel as it was.
 */
#include "design/clsPanelOptions.h"
#include "model/clsPages.h"

namespace qv {

clsPanelOptions clsPanelOptions::From(const clsPages& p) {
    clsPanelOptions o;
    o.m_bShowGrid = p.m_bShowGrid;
    o.m_lFormGridWidth = p.m_lFormGridWidth;
    o.m_lFormGridHeight = p.m_lFormGridHeight;
    o.m_lCanvasSizeType = p.m_lCanvasSizeType;
    o.m_lDisplay = p.m_lDisplay;
    o.m_lCanvasWidth = p.m_lCanvasWidth;
    o.m_lCanvasHeight = p.m_lCanvasHeight;
    o.m_bShowOnTop = p.m_bShowOnTop;
    o.m_bHideToolBar = p.m_bHideToolBar;
    return o;
}

void clsPanelOptions::ApplyTo(clsPages& p) const {
    p.m_bShowGrid = m_bShowGrid;
    p.m_lFormGridWidth = m_lFormGridWidth;
    p.m_lFormGridHeight = m_lFormGridHeight;
    p.m_lCanvasSizeType = m_lCanvasSizeType;
    p.m_lDisplay = m_lDisplay;
    p.m_lCanvasWidth = m_lCanvasWidth;
    p.m_lCanvasHeight = m_lCanvasHeight;
    p.m_bShowOnTop = m_bShowOnTop;
    p.m_bHideToolBar = m_bHideToolBar;
}

} // namespace qv
