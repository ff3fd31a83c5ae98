#pragma once
// clsPages: the panel — the root of the panel file. Holds the panel-wide settings
// (design grid, canvas size, run-window options, the read-only flag) and owns its
// pages in m_colPages, in tab order.
#include "model/clsPage.h"
#include "platform/clsCollection.h"

namespace qv {

class clsPages : public clsObject {
public:
    clsPages();
    const clsTypeInfo& TypeInfo() const override;

    // ---- fields, in file order ----
    bool m_bSystem = false;       // read-only panel; only ever set by a panel file
    bool m_bShowGrid = false;
    qint32 m_lFormGridWidth = 120;  // twips
    qint32 m_lFormGridHeight = 120; // twips
    qint32 m_lCanvasSizeType = 0;   // 1: custom size, else the display preset
    qint32 m_lDisplay = 1;          // display preset 0-9
    qint32 m_lCanvasWidth = 800;    // pixels
    qint32 m_lCanvasHeight = 600;   // pixels
    bool m_bShowOnTop = false;
    bool m_bHideToolBar = false;
    CollectionRef m_colPages;

    // ---- operations ----
    // A new empty page collection; the settings stay.
    void Clear();
    // Appends a page under a key (converted to text; Empty for none). Throws
    // clsError 457 for a key already used.
    void Add(const PageRef& cPage, const QVariant& vntKey = {});
    // The page at a position (number from 1) or under a key; null when none.
    PageRef Item(const QVariant& vntIndexKey) const;
    qint32 Count() const;
    // Removes the first page whose m_strPageKey equals the text of the argument
    // exactly; throws clsError 9 when none does.
    void Remove(const QVariant& vntIndexKey);
    // The pages in order (an array, so the file holds each page only once).
    QVariantList NewEnum() const;
    // The canvas size in pixels: the custom size for m_lCanvasSizeType 1, else the
    // preset m_lDisplay (0 x 0 for an unknown preset).
    void GetCanvasSize(qint32& lWidth, qint32& lHeight) const;

    // The size of a display preset, 0 x 0 outside 0-9.
    static void DisplayPresetSize(qint32 lDisplay, qint32& lWidth, qint32& lHeight);
};

using PagesRef = std::shared_ptr<clsPages>;

} // namespace qv
