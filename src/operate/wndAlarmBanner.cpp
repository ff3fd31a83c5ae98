/*
 * Builds the banner strip: four count boxes indexed by priority, followed by a headline label and
 * an optional silence button. Every change signal from the watch runs Update, which rewrites the
 * texts and starts or stops the blink timer. Paint only recolours the boxes; it runs on each blink
 * tick and at the end of Update. Mouse and key handlers turn a click, Enter or Space into
 * activated().
 */
#include "operate/wndAlarmBanner.h"
#include "alarms/modAlarmRequests.h"
#include "operate/clsAlarmWatch.h"
#include "operate/modAlarmLook.h"
#include "platform/modLocale.h"
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QToolButton>

namespace qv {

wndAlarmBanner::wndAlarmBanner(clsAlarmWatch& watch, QWidget* parent) : QFrame(parent), m_watch(watch) {
    setObjectName(QStringLiteral("AlarmBanner"));
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    // The boxes are indexed by priority 1..4; slot 0 of m_boxes stays null.
    for (int p = 1; p <= 4; ++p) {
        m_boxes[p] = new QLabel(this);
        m_boxes[p]->setObjectName(QStringLiteral("AlarmCount%1").arg(p));
        m_boxes[p]->setAlignment(Qt::AlignCenter);
        m_boxes[p]->setMinimumWidth(90);
        m_boxes[p]->setAutoFillBackground(true);
        row->addWidget(m_boxes[p]);
    }
    m_headline = new QLabel(this);
    m_headline->setObjectName(QStringLiteral("AlarmHeadline"));
    m_headline->setTextFormat(Qt::PlainText);
    row->addWidget(m_headline, 1);
    m_blink.setInterval(500);
    // Each tick flips the blink phase every 500 ms and repaints the colours; the texts are left
    // unchanged.
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_bBlinkOn = !m_bBlinkOn;
        Paint();
    });
    connect(&m_watch, &clsAlarmWatch::changed, this, &wndAlarmBanner::Update);
    Update();
}

QString wndAlarmBanner::CountText(int priority) const {
    const AlarmCounts& c = m_watch.Counts();
    // The text shows the priority name, then unacknowledged/active, e.g. 2 unacknowledged of 5
    // active reads "… 2/5".
    return QStringLiteral("%1 %2/%3").arg(AlarmPriorityName(priority)).arg(c.unacked[priority]).arg(c.active[priority]);
}

QString wndAlarmBanner::HeadlineText() const {
    const AlarmCurrent* h = m_watch.Headline();
    // With no headline alarm, a fixed localized string is shown instead.
    if (!h) return LStr(8127);
    return QStringLiteral("%1  %2  %3").arg(AlarmTimeText(h->llSinceMs), AlarmPriorityName(h->lPriority), h->Message(IsJapaneseUi()));
}

void wndAlarmBanner::SetSilenceAction(QAction* silence) {
    // The button is created and added to the row only on the first call; later calls just swap the
    // action it shows.
    if (!m_silence) {
        m_silence = new QToolButton(this);
        m_silence->setObjectName(QStringLiteral("SilenceButton"));
        m_silence->setFocusPolicy(Qt::StrongFocus);
        m_silence->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_silence->setCursor(Qt::ArrowCursor);
        layout()->addWidget(m_silence);
    }
    m_silence->setDefaultAction(silence);
    // The button is visible only while the action is enabled, and this is checked again on every
    // change of the action.
    auto show = [this, silence] { m_silence->setVisible(silence->isEnabled()); };
    connect(silence, &QAction::changed, m_silence, show);
    show();
}

void wndAlarmBanner::Update() {
    const AlarmCounts& c = m_watch.Counts();
    for (int p = 1; p <= 4; ++p) {
        m_boxes[p]->setText(CountText(p));
        m_boxes[p]->setToolTip(LFormat(8145, c.unacked[p], c.active[p]));
    }
    m_headline->setText(HeadlineText());
    setAccessibleName(LStr(8100) + QStringLiteral(": ") + HeadlineText());
    // The blink runs while any alarm is unacknowledged. When none are left, it stops and the phase
    // is reset to on, so the next blink starts coloured.
    if (c.Unacked() > 0 && !m_blink.isActive()) m_blink.start();
    if (c.Unacked() == 0) {
        m_blink.stop();
        m_bBlinkOn = true;
    }
    Paint();
}

void wndAlarmBanner::Paint() {
    const AlarmCounts& c = m_watch.Counts();
    for (int p = 1; p <= 4; ++p) {
        // Colour only where there is something to see; steady for acknowledged
        // ones, blinking while any is unacknowledged. A style sheet of its own:
        // the main window's style sheet would hide a palette's colours.
        const bool coloured = c.unacked[p] > 0 ? m_bBlinkOn : c.active[p] > 0;
        const QString style = coloured ? QStringLiteral("QLabel { background-color: %1; color: %2; }")
                                             .arg(AlarmPriorityColor(p).name(), AlarmPriorityTextColor(p).name())
                                       : QString();
        // The style sheet is set only when it differs, so widgets are not re-polished on every 500
        // ms tick when nothing changed.
        if (m_boxes[p]->styleSheet() != style) m_boxes[p]->setStyleSheet(style);
    }
}

void wndAlarmBanner::mousePressEvent(QMouseEvent* event) {
    // The press is still passed on to QFrame after the signal.
    if (event->button() == Qt::LeftButton) emit activated();
    QFrame::mousePressEvent(event);
}

void wndAlarmBanner::keyPressEvent(QKeyEvent* event) {
    // Return, Enter and Space are consumed here; other keys go to QFrame.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit activated();
        return;
    }
    QFrame::keyPressEvent(event);
}

void wndAlarmBanner::changeEvent(QEvent* event) {
    // Rebuilds the names, tooltips and headline so they follow the new interface language.
    if (event->type() == QEvent::LanguageChange) Update();
    QFrame::changeEvent(event);
}

} // namespace qv
