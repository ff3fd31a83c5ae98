#pragma once
// clsRunTrends: how an operator reaches the trend window in run mode.
//   - A right-click on a control that is bound to variables (or the context-menu
//     key, Shift+F10, on a focused one) shows a menu with "Trend", which opens
//     the trend window with the elements that control binds.
//   - The menu bar's Trend menu (run mode only) opens a picker of the panel's
//     bound variables and the recorded ones (several may be chosen, or an
//     element number typed), then the trend window with them.
// The history is the one the historian records into by default
// (HistoryUrlOrDefault); one that is not there yet is reported in a message box
// naming it, and is never made by looking for it.
//
// Design mode shows nothing of this. Needs the window as a run host (which page
// is shown, the pages); owns its menu and the trend windows it opened (children
// of the main window, deleted on close). GUI thread.
#include "history/IHistory.h"
#include "operate/frmTrend.h"
#include <QObject>
#include <QPointer>

class QAction;
class QMainWindow;
class QMenu;

namespace qv {

class IRunHost;

class clsRunTrends : public QObject {
    Q_OBJECT
public:
    clsRunTrends(QMainWindow& window, const IRunHost& host);
    ~clsRunTrends() override;

    void SetRunMode(bool run);
    bool RunMode() const { return m_bRun; }
    // The history URL to read (default: HistoryUrlOrDefault()).
    void SetHistoryUrl(const QString& url) { m_strHistoryUrl = url; }

    // The series a trend of this control would show (its bound elements).
    QList<TrendSeriesSpec> SeriesOfControl(QWidget* widget) const;
    // Opens a trend window with these series; null (after a message) when the
    // history cannot be read.
    frmTrend* OpenTrend(const QList<TrendSeriesSpec>& series);
    // The picker, then the trend (the menu entry's action).
    frmTrend* PickAndOpen();
    QAction* TrendAction() const { return m_actTrend; }
    // The trend windows open now.
    QList<frmTrend*> Windows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HistoryRef History();

    QMainWindow& m_window;
    const IRunHost& m_host;
    QMenu* m_menu = nullptr;
    QAction* m_actTrend = nullptr;
    QString m_strHistoryUrl;
    HistoryRef m_history;
    QList<QPointer<frmTrend>> m_windows;
    bool m_bRun = false;
};

} // namespace qv
