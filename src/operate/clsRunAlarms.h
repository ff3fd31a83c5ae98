#pragma once
// clsRunAlarms: what the main window shows of alarms in run mode, wired in one
// place so the window needs two calls: a strip above the panel (the banner, in a
// toolbar of the window's own that cannot be moved or closed) and the alarm
// window it opens. Both appear only in run mode and only when the variable store
// has an alarm journal (an alarm server ran on it); design mode shows nothing.
// Owns the watch, the banner's toolbar (parented to the window) and the alarm
// window. GUI thread.
#include <QObject>
#include <memory>

class QMainWindow;
class QToolBar;

namespace qv {

class clsAlarmWatch;
class frmAlarmWindow;
class wndAlarmBanner;

class clsRunAlarms : public QObject {
    Q_OBJECT
public:
    explicit clsRunAlarms(QMainWindow& window);
    ~clsRunAlarms() override;

    // Run mode on `varsUrl`, or design mode (run false): hides and stops everything.
    void SetRunMode(bool run, const QString& varsUrl);
    void OpenWindow();

    clsAlarmWatch& Watch() { return *m_watch; }
    wndAlarmBanner* Banner() const { return m_banner; }
    frmAlarmWindow* Window() const { return m_window; }

private:
    void UpdateVisibility();

    QMainWindow& m_mainWindow;
    std::unique_ptr<clsAlarmWatch> m_watch;
    QToolBar* m_bar = nullptr;
    wndAlarmBanner* m_banner = nullptr;
    frmAlarmWindow* m_window = nullptr; // child of the main window, made on first use
    bool m_bRun = false;
};

} // namespace qv
