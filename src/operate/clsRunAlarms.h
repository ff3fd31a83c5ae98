#pragma once
// clsRunAlarms: what the main window shows of alarms in run mode, wired in one
// place so the window needs two calls: a strip above the panel (the banner, in a
// toolbar of the window's own that cannot be moved or closed) and the alarm
// window it opens. Both appear only in run mode and only when the variable store
// has an alarm journal (an alarm server ran on it); design mode shows nothing.
// The audible alert for priorities 1 and 2 sounds in run mode only; its silence
// action (Ctrl+Shift+M) works in the main window and the alarm window and shows
// as a button in both while the alert sounds.
// Owns the watch, the sound, the banner's toolbar (parented to the window) and
// the alarm window. GUI thread.
#include "operate/clsAlarmSound.h"
#include <QObject>
#include <memory>

class QAction;
class QMainWindow;
class QToolBar;

namespace qv {

class clsAlarmWatch;
class frmAlarmWindow;
class wndAlarmBanner;

class clsRunAlarms : public QObject {
    Q_OBJECT
public:
    // `tone` replaces the audio output's tone (tests); null: the audio output.
    explicit clsRunAlarms(QMainWindow& window, std::unique_ptr<IAlarmTone> tone = nullptr);
    ~clsRunAlarms() override;

    // Run mode on `varsUrl`, or design mode (run false): hides and stops everything.
    void SetRunMode(bool run, const QString& varsUrl);
    void OpenWindow();

    clsAlarmWatch& Watch() { return *m_watch; }
    clsAlarmSound& Sound() { return *m_sound; }
    QAction* SilenceAction() const { return m_actSilence; }
    wndAlarmBanner* Banner() const { return m_banner; }
    frmAlarmWindow* Window() const { return m_window; }

private:
    void UpdateVisibility();

    QMainWindow& m_mainWindow;
    std::unique_ptr<clsAlarmWatch> m_watch;
    std::unique_ptr<clsAlarmSound> m_sound;
    QAction* m_actSilence = nullptr;
    QToolBar* m_bar = nullptr;
    wndAlarmBanner* m_banner = nullptr;
    frmAlarmWindow* m_window = nullptr; // child of the main window, made on first use
    bool m_bRun = false;
};

} // namespace qv
