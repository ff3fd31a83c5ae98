#pragma once
// frmAlarmWindow: the operator's alarm window, opened from the banner. Tab
// "Active": the alarms that are not normal (sortable; filtered by priority, area
// and state), acknowledge the selected ones or all visible ones, shelve with a
// duration and a reason, unshelve. Tab "History": the journal's events in a time
// range, filtered by alarm and priority, exported as CSV. Every action is a
// request through the watch; what the server makes of it shows when the picture
// comes back. Keyboard: every control is reachable with Tab, buttons have
// mnemonics, Enter in the list acknowledges, Delete... nothing deletes.
// While the audible alert sounds, a Silence button (the run-mode window's
// action, with its shortcut) stands beside the requests.
// Does not own the watch or the action. GUI thread.
#include "alarms/modAlarmTypes.h"
#include <QDialog>
#include <QTimer>

class QAction;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace qv {

class clsAlarmWatch;
class clsAlarmListModel;
class clsAlarmFilterModel;

class frmAlarmWindow : public QDialog {
    Q_OBJECT
public:
    explicit frmAlarmWindow(clsAlarmWatch& watch, QWidget* parent = nullptr);

    // For tests and the keyboard: what the buttons do.
    void AcknowledgeSelected();
    void AcknowledgeVisible();
    // Asks for minutes and reason (through the message service's dialog answerer).
    void ShelveSelected();
    void UnshelveSelected();
    void LoadHistory();
    bool ExportHistory(const QString& path, QString& error);

    // The silence button shows `silence` while it is enabled.
    void SetSilenceAction(QAction* silence);

    QTableView* ActiveView() const { return m_view; }
    clsAlarmFilterModel* Filter() const { return m_filter; }
    QTableWidget* HistoryTable() const { return m_history; }
    QTabWidget* Tabs() const { return m_tabs; }
    // Texts of the last refusals shown (tests).
    const QStringList& Problems() const { return m_problems; }

private:
    QWidget* BuildActiveTab();
    QWidget* BuildHistoryTab();
    void Rebuild();
    void UpdateAreas();
    QStringList SelectedIds() const;
    void Post(AlarmRequestKind kind, const QStringList& ids, qint64 durationMs = 0, const QString& reason = QString());

    clsAlarmWatch& m_watch;
    QTabWidget* m_tabs = nullptr;
    clsAlarmListModel* m_model = nullptr;
    clsAlarmFilterModel* m_filter = nullptr;
    QTableView* m_view = nullptr;
    QComboBox* m_priority = nullptr;
    QComboBox* m_area = nullptr;
    QComboBox* m_state = nullptr;
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QLineEdit* m_historyAlarm = nullptr;
    QComboBox* m_historyPriority = nullptr;
    QTableWidget* m_history = nullptr;
    QPushButton* m_silence = nullptr;
    QList<AlarmTransition> m_events;
    QTimer m_blink;
    bool m_bBlinkOn = true;
    QStringList m_problems;
};

} // namespace qv
