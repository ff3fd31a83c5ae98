/*
 * Builds the main window's alarm strip and alarm window around one watch and one sound. The
 * constructor wires everything hidden and silent; SetRunMode starts or stops the watch and the
 * sound, and each changed() from the watch re-decides whether the strip shows.
 */
#include "operate/clsRunAlarms.h"
#include "operate/clsAlarmSound.h"
#include "operate/clsAlarmWatch.h"
#include "operate/frmAlarmWindow.h"
#include "operate/wndAlarmBanner.h"
#include "platform/modLocale.h"
#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QToolBar>

namespace qv {

clsRunAlarms::clsRunAlarms(QMainWindow& window, std::unique_ptr<IAlarmTone> tone)
    : QObject(&window), m_mainWindow(window) {
    m_watch = std::make_unique<clsAlarmWatch>();
    m_sound = std::make_unique<clsAlarmSound>(*m_watch, tone ? std::move(tone) : MakeAudioTone());
    // Silent until SetRunMode(true), so the construction-time Update cannot sound in design mode.
    m_sound->SetEnabled(false);
    m_actSilence = new QAction(LStr(8146), this);
    m_actSilence->setObjectName(QStringLiteral("actSilenceAlarms"));
    m_actSilence->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    m_actSilence->setShortcutContext(Qt::WindowShortcut);
    m_actSilence->setToolTip(LFormat(8147, m_actSilence->shortcut().toString(QKeySequence::NativeText)));
    m_actSilence->setEnabled(false);
    window.addAction(m_actSilence);
    connect(m_actSilence, &QAction::triggered, m_sound.get(), &clsAlarmSound::Silence);
    // The silence action is usable only while the alert is due, and it follows each
    // soundingChanged.
    connect(m_sound.get(), &clsAlarmSound::soundingChanged, m_actSilence, &QAction::setEnabled);
    m_bar = new QToolBar(&window);
    m_bar->setObjectName(QStringLiteral("tbrAlarms"));
    m_bar->setWindowTitle(LStr(8100));
    m_bar->setMovable(false);
    m_bar->setFloatable(false);
    // Hidden so the window's toolbar menu cannot offer to hide the strip.
    m_bar->toggleViewAction()->setVisible(false);
    m_banner = new wndAlarmBanner(*m_watch, m_bar);
    m_banner->SetSilenceAction(m_actSilence);
    m_bar->addWidget(m_banner);
    window.addToolBar(Qt::TopToolBarArea, m_bar);
    // Hidden until UpdateVisibility sees a journal.
    m_bar->hide();
    connect(m_banner, &wndAlarmBanner::activated, this, &clsRunAlarms::OpenWindow);
    connect(m_watch.get(), &clsAlarmWatch::changed, this, &clsRunAlarms::UpdateVisibility);
}

clsRunAlarms::~clsRunAlarms() {
    // The alarm window is deleted here rather than left to the main window.
    delete m_window;
    m_sound.reset(); // before the watch it listens to
}

void clsRunAlarms::SetRunMode(bool run, const QString& varsUrl) {
    m_bRun = run;
    if (run) {
        // Only the vars URL is passed, so an empty one leaves the watch stopped and the strip
        // hidden.
        m_watch->Watch(varsUrl);
    } else {
        m_watch->Stop();
        if (m_window) m_window->hide();
    }
    m_sound->SetEnabled(run);
    UpdateVisibility();
}

void clsRunAlarms::UpdateVisibility() {
    m_bar->setVisible(m_bRun && m_watch->HasJournal());
}

void clsRunAlarms::OpenWindow() {
    if (!m_bRun) return;
    if (!m_window) {
        m_window = new frmAlarmWindow(*m_watch, &m_mainWindow);
        m_window->SetSilenceAction(m_actSilence);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace qv
