/*
 * Alarm window with two tabs over one clsAlarmWatch. The active tab shows the watch's picture
 * through clsAlarmListModel and clsAlarmFilterModel, is rebuilt on every changed(), and keeps the
 * selection by alarm id. Its buttons and Enter turn the selection into journal requests through
 * Post, which reports failures together and refreshes the watch at once. The history tab queries
 * the journal when shown or asked, keeps the result in m_events, and exports exactly those rows as
 * CSV.
 */
#include "operate/frmAlarmWindow.h"
#include "alarms/modAlarmRequests.h"
#include "operate/clsAlarmListModel.h"
#include "operate/clsAlarmWatch.h"
#include "operate/modAlarmLook.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "platform/modSafeFile.h"
#include <QAction>
#include <QComboBox>
#include <functional>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {
namespace {

// Removes mnemonic ampersands, e.g. "&Export" becomes "Export".
QString Plain(const QString& text) { return QString(text).remove(QLatin1Char('&')); }

QString CsvField(const QString& s) {
    // Quoted always; a leading = + - @ is defused so a spreadsheet does not run it.
    QString t = s;
    // Example: =SUM(A1) becomes "'=SUM(A1)", and say "hi" becomes "say ""hi""" once its quotes are
    // doubled.
    if (!t.isEmpty() && QStringLiteral("=+-@").contains(t.front())) t.prepend(QLatin1Char('\''));
    return QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Enter in the list acknowledges what is selected.
class AlarmTableView : public QTableView {
public:
    std::function<void()> onEnter;
    using QTableView::QTableView;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Return and Enter go to onEnter only once it is set; every other key keeps the table's
        // normal handling.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onEnter) {
            onEnter();
            return;
        }
        QTableView::keyPressEvent(e);
    }
};

} // namespace

frmAlarmWindow::frmAlarmWindow(clsAlarmWatch& watch, QWidget* parent) : QDialog(parent), m_watch(watch) {
    setObjectName(QStringLiteral("AlarmWindow"));
    setWindowTitle(LStr(8100));
    resize(900, 480);
    auto* top = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(BuildActiveTab(), LStr(8101));
    m_tabs->addTab(BuildHistoryTab(), LStr(8102));
    top->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(LStr(8144));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    connect(&m_watch, &clsAlarmWatch::changed, this, &frmAlarmWindow::Rebuild);
    // Index 1 is the history tab, which queries again each time it is brought forward.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1) LoadHistory();
    });
    m_blink.setInterval(500);
    // Every 500 ms the flag flips and the model is told, which drives the blinking of
    // unacknowledged rows.
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_bBlinkOn = !m_bBlinkOn;
        m_model->SetBlinkOn(m_bBlinkOn);
    });
    m_blink.start();
    // Fills the list and the area filter before the window is first shown.
    Rebuild();
    m_priority->setFocus(); // Tab goes on to the area, the state, the list, the buttons
}

QWidget* frmAlarmWindow::BuildActiveTab() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    auto* filters = new QHBoxLayout;
    m_priority = new QComboBox(page);
    m_priority->setObjectName(QStringLiteral("PriorityFilter"));
    // The item data is what the filter takes: 0 for any priority, then 1..4.
    m_priority->addItem(LStr(8113), 0);
    for (int p = 1; p <= 4; ++p) m_priority->addItem(AlarmPriorityName(p), p);
    m_area = new QComboBox(page);
    m_area->setObjectName(QStringLiteral("AreaFilter"));
    // Only the "any" entry with an empty area exists here; UpdateAreas adds the areas found in the
    // picture.
    m_area->addItem(LStr(8114), QString());
    m_state = new QComboBox(page);
    m_state->setObjectName(QStringLiteral("StateFilter"));
    m_state->addItem(LStr(8115), -1);
    // State codes start at 1, and -1 stands for any state.
    for (int s = 1; s < kAlarmStateCount; ++s) m_state->addItem(AlarmStateName(static_cast<AlarmState>(s)), s);
    for (QComboBox* c : {m_priority, m_area, m_state}) filters->addWidget(c);
    filters->addStretch(1);
    col->addLayout(filters);

    m_model = new clsAlarmListModel(this);
    m_filter = new clsAlarmFilterModel(this);
    m_filter->setSourceModel(m_model);
    // Sorting uses kSortRole, so the columns sort by the model's sort values rather than by the
    // shown text.
    m_filter->setSortRole(clsAlarmListModel::kSortRole);
    auto* view = new AlarmTableView(page);
    view->onEnter = [this] { AcknowledgeSelected(); };
    m_view = view;
    m_view->setObjectName(QStringLiteral("ActiveAlarms"));
    m_view->setModel(m_filter);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(clsAlarmListModel::ColPriority, Qt::AscendingOrder);
    m_view->horizontalHeader()->setSectionResizeMode(clsAlarmListModel::ColMessage, QHeaderView::Stretch);
    m_view->verticalHeader()->hide();
    m_view->setWordWrap(false);
    col->addWidget(m_view, 1);

    auto* actions = new QHBoxLayout;
    // A helper that makes a button, names it, connects it to a slot and adds it to the button row.
    auto button = [&](int text, const char* name, void (frmAlarmWindow::*slot)()) {
        auto* b = new QPushButton(LStr(text), page);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, slot);
        actions->addWidget(b);
        return b;
    };
    button(8109, "AckButton", &frmAlarmWindow::AcknowledgeSelected);
    button(8110, "AckVisibleButton", &frmAlarmWindow::AcknowledgeVisible);
    button(8111, "ShelveButton", &frmAlarmWindow::ShelveSelected);
    button(8112, "UnshelveButton", &frmAlarmWindow::UnshelveSelected);
    actions->addStretch(1);
    m_silence = new QPushButton(LStr(8146), page);
    m_silence->setObjectName(QStringLiteral("SilenceButton"));
    // Hidden until SetSilenceAction ties it to the action's enabled state.
    m_silence->hide();
    actions->addWidget(m_silence);
    col->addLayout(actions);

    // Each combo passes its item data straight to the matching filter setter.
    connect(m_priority, &QComboBox::currentIndexChanged, this,
            [this] { m_filter->SetPriority(m_priority->currentData().toInt()); });
    connect(m_area, &QComboBox::currentIndexChanged, this, [this] { m_filter->SetArea(m_area->currentData().toString()); });
    connect(m_state, &QComboBox::currentIndexChanged, this, [this] { m_filter->SetState(m_state->currentData().toInt()); });
    return page;
}

QWidget* frmAlarmWindow::BuildHistoryTab() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    const QDateTime now = QDateTime::currentDateTime();
    // The range starts one day back and ends one hour ahead.
    m_from = new QDateTimeEdit(now.addDays(-1), page);
    m_to = new QDateTimeEdit(now.addSecs(3600), page);
    for (QDateTimeEdit* e : {m_from, m_to}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setCalendarPopup(true);
    }
    m_from->setObjectName(QStringLiteral("HistoryFrom"));
    m_to->setObjectName(QStringLiteral("HistoryTo"));
    m_historyAlarm = new QLineEdit(page);
    m_historyAlarm->setObjectName(QStringLiteral("HistoryAlarm"));
    m_historyAlarm->setPlaceholderText(LStr(8121));
    m_historyPriority = new QComboBox(page);
    m_historyPriority->setObjectName(QStringLiteral("HistoryPriority"));
    // Each entry means "this priority and more urgent", sent as lMaxPriority. "Any" carries 4,
    // which takes in priorities 1 to 4.
    m_historyPriority->addItem(LStr(8113), 4);
    for (int p = 1; p <= 4; ++p) m_historyPriority->addItem(AlarmPriorityName(p) + QStringLiteral(" +"), p);
    auto* fromLabel = new QLabel(LStr(8119), page);
    fromLabel->setBuddy(m_from);
    auto* toLabel = new QLabel(LStr(8120), page);
    toLabel->setBuddy(m_to);
    auto* refresh = new QPushButton(LStr(8122), page);
    refresh->setObjectName(QStringLiteral("HistoryRefresh"));
    auto* exportButton = new QPushButton(LStr(8123), page);
    exportButton->setObjectName(QStringLiteral("HistoryExport"));
    row->addWidget(fromLabel);
    row->addWidget(m_from);
    row->addWidget(toLabel);
    row->addWidget(m_to);
    row->addWidget(m_historyAlarm);
    row->addWidget(m_historyPriority);
    row->addWidget(refresh);
    row->addWidget(exportButton);
    col->addLayout(row);
    // Eight columns, matching the eight cells LoadHistory fills for each row.
    m_history = new QTableWidget(0, 8, page);
    m_history->setObjectName(QStringLiteral("HistoryTable"));
    m_history->setHorizontalHeaderLabels({LStr(8103), LStr(8121), LStr(8104), LStr(8124), LStr(8108), LStr(8107),
                                          LStr(8125), LStr(8126)});
    m_history->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_history->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_history->verticalHeader()->hide();
    m_history->horizontalHeader()->setStretchLastSection(true);
    col->addWidget(m_history, 1);
    connect(refresh, &QPushButton::clicked, this, &frmAlarmWindow::LoadHistory);
    connect(m_historyAlarm, &QLineEdit::returnPressed, this, &frmAlarmWindow::LoadHistory);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        FileRequest req;
        req.lKind = 1;
        req.strTitle = Plain(LStr(8123));
        req.strFilter = LStr(8142);
        const QString path = clsMessageService::Instance().AskFile(req);
        // An empty path means the file choice was cancelled.
        if (path.isEmpty()) return;
        QString error;
        // Writes m_events, the last loaded rows, not a fresh query.
        if (!ExportHistory(path, error)) {
            MessageRequest m;
            m.strPrompt = LFormat(8143, error);
            m.strTitle = LStr(8100);
            m.lButtons = MsgBox::Exclamation;
            clsMessageService::Instance().Show(m);
        }
    });
    return page;
}

void frmAlarmWindow::SetSilenceAction(QAction* silence) {
    addAction(silence); // its shortcut works here too
    connect(m_silence, &QPushButton::clicked, silence, &QAction::trigger);
    // The button is visible only while the action is enabled and shows the action's tooltip;
    // QAction::changed fires on each enable change.
    auto show = [this, silence] {
        m_silence->setVisible(silence->isEnabled());
        m_silence->setToolTip(silence->toolTip());
    };
    connect(silence, &QAction::changed, m_silence, show);
    // Matches the action's current state at once.
    show();
}

void frmAlarmWindow::Rebuild() {
    // The ids are taken before SetAlarms changes the rows the selection refers to.
    const QStringList selected = SelectedIds();
    m_model->SetAlarms(m_watch.Shown());
    UpdateAreas();
    if (selected.isEmpty()) return;
    const QSet<QString> keep(selected.cbegin(), selected.cend());
    QItemSelection sel;
    // Each row still shown and passing the filter is selected across all columns if its id was
    // selected before; ids that left the picture are dropped.
    for (int r = 0; r < m_filter->rowCount(); ++r)
        if (keep.contains(m_filter->index(r, 0).data(clsAlarmListModel::kIdRole).toString()))
            sel.select(m_filter->index(r, 0), m_filter->index(r, clsAlarmListModel::ColCount - 1));
    m_view->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

void frmAlarmWindow::UpdateAreas() {
    QStringList areas;
    for (const AlarmCurrent& a : m_watch.Shown())
        if (!a.strArea.isEmpty() && !areas.contains(a.strArea)) areas.append(a.strArea);
    areas.sort();
    const QString current = m_area->currentData().toString();
    // The chosen area is kept after the sorted ones even when no alarm has it, e.g. shown B and A
    // with C chosen gives A, B, C.
    if (!current.isEmpty() && !areas.contains(current)) areas.append(current); // keep the chosen filter
    QStringList shown;
    for (int i = 1; i < m_area->count(); ++i) shown << m_area->itemData(i).toString();
    // When the list is unchanged the combo is left untouched.
    if (shown == areas) return;
    // Blocked so removing and re-adding items does not fire currentIndexChanged and reset the
    // filter.
    const QSignalBlocker block(m_area);
    while (m_area->count() > 1) m_area->removeItem(1);
    for (const QString& a : std::as_const(areas)) m_area->addItem(a, a);
    // An empty current area matches the "any" item, and max(0, …) falls back to it when findData
    // finds nothing.
    m_area->setCurrentIndex(std::max(0, m_area->findData(current)));
}

QStringList frmAlarmWindow::SelectedIds() const {
    QStringList ids;
    // Guards against being called before the view and its selection model exist.
    if (!m_view || !m_view->selectionModel()) return ids;
    // selectedRows gives one column-0 proxy index per row, and kIdRole reads the id through the
    // proxy.
    for (const QModelIndex& i : m_view->selectionModel()->selectedRows())
        ids << i.data(clsAlarmListModel::kIdRole).toString();
    return ids;
}

void frmAlarmWindow::Post(AlarmRequestKind kind, const QStringList& ids, qint64 durationMs, const QString& reason) {
    m_problems.clear();
    for (const QString& id : ids) {
        AlarmRequest r;
        r.eKind = kind;
        r.strAlarm = id;
        r.llDurationMs = durationMs;
        r.strReason = reason;
        QString error;
        // Each id is posted on its own, so one failure does not stop the rest; failures are
        // collected as "id: reason".
        if (!m_watch.Request(r, error)) m_problems << QStringLiteral("%1: %2").arg(id, error);
    }
    if (!m_problems.isEmpty()) {
        MessageRequest m;
        m.strPrompt = LFormat(8141, m_problems.join(QLatin1Char('\n')));
        m.strTitle = LStr(8100);
        m.lButtons = MsgBox::Exclamation;
        clsMessageService::Instance().Show(m);
    }
    // Refreshes even when nothing was posted, so the list shows the results without waiting for
    // the timer.
    m_watch.Refresh();
}

void frmAlarmWindow::AcknowledgeSelected() {
    QStringList ids;
    // Only selected alarms that are unacknowledged in the current picture are sent; the others are
    // skipped without a message.
    for (const QString& id : SelectedIds()) {
        for (const AlarmCurrent& a : m_watch.Shown())
            if (a.strId == id && IsUnacknowledged(a.eState)) ids << id;
    }
    Post(AlarmRequestKind::Acknowledge, ids);
}

void frmAlarmWindow::AcknowledgeVisible() {
    QStringList ids;
    // Visible rows are those passing the filter; each is mapped to its source row to read the
    // alarm.
    for (int r = 0; r < m_filter->rowCount(); ++r) {
        const QModelIndex src = m_filter->mapToSource(m_filter->index(r, 0));
        const AlarmCurrent& a = m_model->At(src.row());
        if (IsUnacknowledged(a.eState)) ids << a.strId;
    }
    Post(AlarmRequestKind::Acknowledge, ids);
}

void frmAlarmWindow::ShelveSelected() {
    const QStringList ids = SelectedIds();
    if (ids.isEmpty()) return;
    QDialog ask(this);
    ask.setObjectName(QStringLiteral("ShelveDialog"));
    ask.setWindowTitle(LFormat(8118, ids.join(QStringLiteral(", "))));
    auto* form = new QFormLayout(&ask);
    auto* minutes = new QSpinBox(&ask);
    minutes->setObjectName(QStringLiteral("ShelveMinutes"));
    // From one minute to 7 × 24 × 60 = 10080 minutes, i.e. one week.
    minutes->setRange(1, 7 * 24 * 60);
    minutes->setValue(60);
    auto* reason = new QLineEdit(&ask);
    reason->setObjectName(QStringLiteral("ShelveReason"));
    reason->setMaxLength(200);
    form->addRow(LStr(8116), minutes);
    form->addRow(LStr(8117), reason);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    // OK stays disabled until the reason holds something other than blanks.
    box->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(reason, &QLineEdit::textChanged, &ask,
            [box](const QString& t) { box->button(QDialogButtonBox::Ok)->setEnabled(!t.trimmed().isEmpty()); });
    connect(box, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    form->addRow(box);
    reason->setFocus();
    // The reason is checked again after the dialog, so a blank one never posts.
    if (clsMessageService::Instance().ExecDialog(ask) != QDialog::Accepted || reason->text().trimmed().isEmpty()) return;
    // Cast before multiplying, e.g. 60 minutes × 60000 gives 3600000 ms.
    Post(AlarmRequestKind::Shelve, ids, static_cast<qint64>(minutes->value()) * 60000, reason->text().trimmed());
}

void frmAlarmWindow::UnshelveSelected() {
    QStringList ids;
    // Only selected alarms that are shelved now are sent.
    for (const QString& id : SelectedIds())
        for (const AlarmCurrent& a : m_watch.Shown())
            if (a.strId == id && a.eState == AlarmState::Shelved) ids << id;
    Post(AlarmRequestKind::Unshelve, ids);
}

void frmAlarmWindow::LoadHistory() {
    AlarmHistoryQuery q;
    // Both ends are sent as milliseconds since the epoch.
    q.llFromMs = m_from->dateTime().toMSecsSinceEpoch();
    q.llToMs = m_to->dateTime().toMSecsSinceEpoch();
    q.strAlarm = m_historyAlarm->text().trimmed();
    q.lMaxPriority = m_historyPriority->currentData().toInt();
    QString error;
    m_events = m_watch.History(q, error);
    // Rows are sized to the result first, then each cell is replaced.
    m_history->setRowCount(static_cast<int>(m_events.size()));
    const bool ja = IsJapaneseUi();
    for (int r = 0; r < m_events.size(); ++r) {
        const AlarmTransition& t = m_events[r];
        // "user@host", or empty when the transition has no user.
        const QString who = t.strUser.isEmpty() ? QString() : t.strUser + QLatin1Char('@') + t.strHost;
        // The last cell shows the note if there is one; otherwise the Japanese message under a
        // Japanese UI when it has one, and the English message in every other case.
        const QStringList cells{AlarmTimeText(t.llTimeMs), t.strAlarm, AlarmPriorityName(t.lPriority),
                                AlarmEventKey(t.eEvent), AlarmStateName(t.eTo), t.strValue, who,
                                t.strNote.isEmpty() ? (ja && !t.strMessageJa.isEmpty() ? t.strMessageJa : t.strMessageEn)
                                                    : t.strNote};
        for (int c = 0; c < cells.size(); ++c) m_history->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

bool frmAlarmWindow::ExportHistory(const QString& path, QString& error) {
    // Fourteen columns, the same order as each row's fields, with CRLF line ends.
    QByteArray csv = "seq,time,alarm,priority,event,from,to,value,message_en,message_ja,area,user,host,note\r\n";
    for (const AlarmTransition& t : std::as_const(m_events)) {
        const QStringList f{QString::number(t.llSeq), AlarmTimeText(t.llTimeMs), t.strAlarm, QString::number(t.lPriority),
                            AlarmEventKey(t.eEvent), AlarmStateKey(t.eFrom), AlarmStateKey(t.eTo), t.strValue,
                            t.strMessageEn, t.strMessageJa, t.strArea, t.strUser, t.strHost, t.strNote};
        QStringList q;
        for (const QString& s : f) q << CsvField(s);
        // Every field is quoted through CsvField, and each row is encoded as UTF-8.
        csv += q.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    // Returns WriteFileAtomic's result, with its error text in `error`.
    return WriteFileAtomic(path, csv, &error);
}

} // namespace qv
