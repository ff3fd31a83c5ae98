#pragma once
// wndAlarmBanner: the strip the run-mode window shows above the panel: for each
// priority the number of unacknowledged and of active alarms, and the newest
// message of the highest priority with its time. Boxes with unacknowledged
// alarms blink in their priority's colour. A click, Enter or Space asks for the
// alarm window (activated()). While the audible alert sounds, a Silence button
// (the action it is given, reachable with Tab and by its shortcut) stands at
// the strip's end. Shows what the watch it is given says; does not own the
// watch or the action. GUI thread.
#include <QFrame>
#include <QTimer>

class QAction;
class QLabel;
class QToolButton;

namespace qv {

class clsAlarmWatch;

class wndAlarmBanner : public QFrame {
    Q_OBJECT
public:
    explicit wndAlarmBanner(clsAlarmWatch& watch, QWidget* parent = nullptr);

    // The texts shown now (tests).
    QString CountText(int priority) const;
    QString HeadlineText() const;
    bool Blinking() const { return m_blink.isActive(); }
    // The silence button shows `silence` and is there while it is enabled.
    void SetSilenceAction(QAction* silence);
    QToolButton* SilenceButton() const { return m_silence; }

signals:
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Update();
    void Paint();

    clsAlarmWatch& m_watch;
    QLabel* m_boxes[5] = {};
    QLabel* m_headline = nullptr;
    QToolButton* m_silence = nullptr;
    QTimer m_blink;
    bool m_bBlinkOn = true;
};

} // namespace qv
