#pragma once
// clsViewMenu: the zoom of the design canvas — the main window's View menu (Zoom
// In, Zoom Out, Actual Size), their keys (Ctrl++ and Ctrl+=, Ctrl+-, Ctrl+0; they
// work while the menu bar is hidden), Ctrl with the wheel over a canvas, and the
// scale shown in the status bar. The scale goes through the levels of
// clsCanvasZoom, held at 50 % and 400 %, and is the window's: every page canvas
// shows it in design mode, run mode shows 100 % and the scale comes back with
// design mode. It is a view setting: no step of the design history, no change to
// the panel or its modified mark, never saved in the panel file.
//
// The wheel zooms about the pointer: the point of the page under it stays under
// it where the scroll bars can reach; the keys and the menu keep the point of
// the page at the view's top-left corner there (unscrolled, the page's corner).
//
// Ownership: made and owned by the main window (a child of it); the menu belongs
// to the window's menu bar, the status label to its status bar, the actions to
// this object. Refers to the page area it scrolls. User-interface thread only.
#include <QObject>
#include <QPoint>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;

namespace qv {

class IDesignHost;
class clsPageArea;
class uctlPage;

class clsViewMenu : public QObject {
    Q_OBJECT
public:
    // The menu is put before the menu bar's entry `before` (at the end when null).
    clsViewMenu(QMainWindow& w, IDesignHost& host, clsPageArea& area, QAction* before);
    ~clsViewMenu() override;

    // The window's design scale in per cent.
    int Percent() const { return m_iPercent; }
    // Sets the design scale (held between 50 and 400) on every canvas and lays
    // the page area out for it; ptGlobal, when given, is kept over the same
    // point of the page, else the view's top-left corner is.
    void SetPercent(int iPercent, const QPoint* ptGlobal = nullptr);
    void ZoomIn();
    void ZoomOut();
    void ActualSize();

    // A canvas the window loaded: it gets the window's scale and its wheel.
    void Attach(uctlPage& canvas);
    // Availability and the status bar after the mode changed (the status bar is
    // design mode's).
    void Refresh();

    QMenu* Menu() const { return m_mnuView; }
    // "zoomin", "zoomout", "actualsize"; null for another key.
    QAction* Action(const QString& strKey) const;
    QLabel* StatusLabel() const { return m_lblZoom; }

private:
    IDesignHost& m_w;
    clsPageArea& m_area;
    QMainWindow& m_window;
    QMenu* m_mnuView = nullptr; // owned by the window's menu bar
    QAction* m_actIn = nullptr;
    QAction* m_actOut = nullptr;
    QAction* m_actActual = nullptr;
    QLabel* m_lblZoom = nullptr; // owned by the status bar
    int m_iPercent = 100;
};

} // namespace qv
