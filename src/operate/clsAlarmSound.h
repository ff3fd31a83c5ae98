#pragma once
// clsAlarmSound: the audible alert of run mode. It sounds while any alarm of
// priority 1 or 2 is unacknowledged and the operator has not silenced it; a
// silence holds for the alarms unacknowledged at that moment, for as long as
// they stay unacknowledged, so a new one (or one that comes again after it was
// acknowledged or went back to normal) sounds again. It stops by itself when none is left
// (acknowledged, returned, shelved) and when run mode ends.
//
// The sound itself goes through an IAlarmTone: by default a tone played on the
// default audio output through Qt Multimedia, opened only when something is to
// sound. No audio output (a headless machine, a server without sound) means no
// sound and no message: the banner and the window still show the alarm and the
// silence action, which is all an operator needs there.
//
// Owns its tone; does not own the watch. GUI thread.
#include <QObject>
#include <QSet>
#include <memory>

namespace qv {

class clsAlarmWatch;

// What makes the sound. Start and Stop may be called in any order and again.
class IAlarmTone {
public:
    virtual ~IAlarmTone() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // True while a sound device plays (false without one).
    virtual bool Playing() const = 0;
};

// The tone on the system's default audio output (Qt Multimedia).
std::unique_ptr<IAlarmTone> MakeAudioTone();

class clsAlarmSound : public QObject {
    Q_OBJECT
public:
    // Alarms of this priority and more urgent sound.
    static constexpr int kSoundingPriority = 2;

    explicit clsAlarmSound(clsAlarmWatch& watch, std::unique_ptr<IAlarmTone> tone = MakeAudioTone(),
                           QObject* parent = nullptr);
    ~clsAlarmSound() override;

    // Off: nothing sounds (design mode); on again: sounds for what is unsilenced.
    void SetEnabled(bool bEnabled);
    // True while the alert is due (whether or not a device plays it).
    bool Sounding() const { return m_bSounding; }
    IAlarmTone& Tone() { return *m_tone; }

public slots:
    // Silences the alarms unacknowledged now.
    void Silence();

signals:
    void soundingChanged(bool sounding);

private:
    void Update();
    QSet<QString> Due() const;

    clsAlarmWatch& m_watch;
    std::unique_ptr<IAlarmTone> m_tone;
    QSet<QString> m_silenced; // ids of alarms silenced while unacknowledged
    bool m_bEnabled = true;
    bool m_bSounding = false;
};

} // namespace qv
