#include "operate/clsRunAlarms.h"
#include "operate/clsAlarmWatch.h"
#include "operate/frmAlarmWindow.h"
#include "operate/wndAlarmBanner.h"
#include "platform/modLocale.h"
#include <QMainWindow>
#include <QToolBar>

namespace qv {

clsRunAlarms::clsRunAlarms(QMainWindow& window) : QObject(&window), m_mainWindow(window) {
    m_watch = std::make_unique<clsAlarmWatch>();
    m_bar = new QToolBar(&window);
    m_bar->setObjectName(QStringLiteral("tbrAlarms"));
    m_bar->setWindowTitle(LStr(8100));
    m_bar->setMovable(false);
    m_bar->setFloatable(false);
    m_bar->toggleViewAction()->setVisible(false);
    m_banner = new wndAlarmBanner(*m_watch, m_bar);
    m_bar->addWidget(m_banner);
    window.addToolBar(Qt::TopToolBarArea, m_bar);
    m_bar->hide();
    connect(m_banner, &wndAlarmBanner::activated, this, &clsRunAlarms::OpenWindow);
    connect(m_watch.get(), &clsAlarmWatch::changed, this, &clsRunAlarms::UpdateVisibility);
}

clsRunAlarms::~clsRunAlarms() {
    delete m_window;
}

void clsRunAlarms::SetRunMode(bool run, const QString& varsUrl) {
    m_bRun = run;
    if (run) {
        m_watch->Watch(varsUrl);
    } else {
        m_watch->Stop();
        if (m_window) m_window->hide();
    }
    UpdateVisibility();
}

void clsRunAlarms::UpdateVisibility() {
    m_bar->setVisible(m_bRun && m_watch->HasJournal());
}

void clsRunAlarms::OpenWindow() {
    if (!m_bRun) return;
    if (!m_window) m_window = new frmAlarmWindow(*m_watch, &m_mainWindow);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace qv
