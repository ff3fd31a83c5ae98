#pragma once
// clsPageArea: the page area of the main window and its layout — the page tab strip
// with its client frame, the shown canvas placed in it with its two scroll bars,
// the separator the user drags, and the pane beside it that holds the property
// grid (design mode only). Measures are twips, as the canvas and the settings
// file have them; the window's client area is the reference.
//
// The scroll bars scroll the shown canvas's surface; they are shown only while the
// canvas needs them, and their ranges follow the panel's canvas size
// (ApplyCanvasSize). The separator moves between 1,000 twips from either edge.
//
// Ownership: the widgets are children of the client widget given (Qt parent
// chain); this object owns the layout state only. The canvases are the page tabs'
// (clsPageTabs), the panel is the window's. User-interface thread only.
#include <QObject>
#include <functional>

class QEvent;
class QFrame;
class QScrollBar;
class QTabBar;
class QToolBar;
class QWidget;

namespace qv {

class clsPages;
class uctlPage;
class uctlPropertyGrid;

// What the page area needs of the main window.
class IPageAreaWindow {
public:
    virtual ~IPageAreaWindow() = default;
    virtual bool DesignMode() const = 0;
    virtual uctlPage* ShownCanvas() const = 0;
    // The window's outer width (frame included), twips.
    virtual qint32 OuterWidthTwips() const = 0;
    // The whole window laid out again (a separator moved).
    virtual void LayoutWindow() = 0;
};

class clsPageArea : public QObject {
    Q_OBJECT
public:
    clsPageArea(IPageAreaWindow& window, QWidget& client);

    QTabBar* TabStrip() const { return m_tabPage; }
    // The pane beside the page area that holds the property grid (a layout
    // without margins), and the grid in it.
    QFrame* PropertyGridPane() const { return m_fraPropertyGrid; }
    uctlPropertyGrid* PropertyGrid() const { return m_grdProperties; }
    QScrollBar* ScrollBar(Qt::Orientation o) const;
    // True while the scroll bar is shown (not hidden by the layout).
    bool ScrollBarShown(Qt::Orientation o) const;
    // What a scroll bar takes of the page area when shown, twips.
    static qint32 ScrollBarThickness();

    // The property grid pane and the separator are shown in design mode only.
    void ShowDesignTools(bool bDesign);
    // The canvas (the shown one, or the template) takes the panel's canvas size;
    // the scroll ranges follow it.
    void ApplyCanvasSize(const clsPages& pages, uctlPage* canvas);
    // Lays out the client area: the two toolbars as wide as it (edit on top; the
    // toolbox in design mode only), the tab strip, its frame and the canvas with its
    // scroll bars, the separator and the grid pane. fnSizesTaken runs once the page
    // area has its place, before the scroll bars are decided (the window notes its
    // size then).
    void Layout(bool bDesign, QToolBar& edit, QToolBar& toolbox, uctlPage* canvas, const clsPages* pages,
                const std::function<void()>& fnSizesTaken);
    // The separator's left edge, twips (design mode: kept 1,000 twips from either
    // edge; run mode: the page area takes the width).
    void MoveSeparator(qint32 lLeft);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SplitterMouse(QEvent* event);
    void ScrollChanged(Qt::Orientation o, int value);

    IPageAreaWindow& m_w;
    QWidget& m_client;
    QTabBar* m_tabPage = nullptr;
    QFrame* m_fraTabClient = nullptr; // the tab strip's client area
    QScrollBar* m_scrlCanvasH = nullptr;
    QScrollBar* m_scrlCanvasV = nullptr;
    QWidget* m_imgSeparate = nullptr;
    QFrame* m_fraPropertyGrid = nullptr;
    uctlPropertyGrid* m_grdProperties = nullptr; // the grid inside the pane
    // Geometry of the tab strip (tab bar and client) in twips, as last laid out.
    qint32 m_lTabLeft = 0, m_lTabTop = 0, m_lTabWidth = 0, m_lTabHeight = 0;
    qint32 m_lSplitLeft = 0;
    qint32 m_lGridWidth = 2895;
    bool m_bSeparatorDrag = false;
    qint32 m_lSeparatorGrab = 0; // twips from the splitter's left where it was grabbed
};

} // namespace qv
