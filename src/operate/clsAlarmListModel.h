#pragma once
// clsAlarmListModel: the alarm window's active list as a table (time, priority,
// area, message, value, state, id) over the watch's picture, and the filter on
// it (priority, area, state). The list is rebuilt when the picture changes; the
// view keeps its selection by alarm id across rebuilds (SelectedIds / Select).
// GUI thread.
#include "alarms/modAlarmTypes.h"
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

namespace qv {

class clsAlarmListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColTime, ColPriority, ColArea, ColMessage, ColValue, ColState, ColId, ColCount };
    static constexpr int kSortRole = Qt::UserRole + 1;
    static constexpr int kIdRole = Qt::UserRole + 2;

    explicit clsAlarmListModel(QObject* parent = nullptr);
    void SetAlarms(const QList<AlarmCurrent>& alarms);
    const AlarmCurrent& At(int row) const { return m_alarms[row]; }
    // Whether unacknowledged rows show in their priority's colour now (blinking).
    void SetBlinkOn(bool on);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<AlarmCurrent> m_alarms;
    bool m_bBlinkOn = true;
};

class clsAlarmFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // 0 = any; 1..4 one priority.
    void SetPriority(int priority);
    // Empty = any.
    void SetArea(const QString& area);
    // -1 = any; else a state code.
    void SetState(int state);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_lPriority = 0;
    QString m_strArea;
    int m_lState = -1;
};

} // namespace qv
