#include "operate/clsAlarmSound.h"
#include "operate/clsAlarmWatch.h"

namespace qv {

clsAlarmSound::clsAlarmSound(clsAlarmWatch& watch, std::unique_ptr<IAlarmTone> tone, QObject* parent)
    : QObject(parent), m_watch(watch), m_tone(std::move(tone)) {
    connect(&m_watch, &clsAlarmWatch::changed, this, &clsAlarmSound::Update);
    Update();
}

clsAlarmSound::~clsAlarmSound() {
    if (m_tone) m_tone->Stop();
}

QSet<QString> clsAlarmSound::Due() const {
    QSet<QString> due;
    for (const AlarmCurrent& a : m_watch.Shown())
        if (a.lPriority >= 1 && a.lPriority <= kSoundingPriority && IsUnacknowledged(a.eState))
            due.insert(a.strId);
    return due;
}

void clsAlarmSound::Update() {
    const QSet<QString> due = Due();
    // An alarm stays silenced while it stays unacknowledged (active or returned);
    // acknowledged or normal it leaves the set, so its next activation sounds.
    m_silenced.intersect(due);
    const bool sounding = m_bEnabled && !(due - m_silenced).isEmpty();
    if (sounding == m_bSounding) return;
    m_bSounding = sounding;
    if (sounding) m_tone->Start();
    else m_tone->Stop();
    emit soundingChanged(sounding);
}

void clsAlarmSound::Silence() {
    m_silenced.unite(Due());
    Update();
}

void clsAlarmSound::SetEnabled(bool bEnabled) {
    m_bEnabled = bEnabled;
    if (!bEnabled) m_silenced.clear();
    Update();
}

} // namespace qv
