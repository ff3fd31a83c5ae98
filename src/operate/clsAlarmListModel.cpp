/*
 * Table model over a list of current alarms, plus a proxy that filters its rows by priority, area
 * and state. SetAlarms replaces the whole list with a model reset. SetBlinkOn only flips a flag
 * and reports a colour change over every cell, so blinking follows the caller's calls. data gives
 * display texts and, under kSortRole, raw values (times, priority numbers, state numbers), so
 * sorting does not go by the displayed text. The filter reads rows through the source model's At,
 * so its source must be a clsAlarmListModel.
 */
#include "operate/clsAlarmListModel.h"
#include "alarms/modAlarmRequests.h"
#include "operate/modAlarmLook.h"
#include "platform/modLocale.h"
#include <QBrush>

namespace qv {

clsAlarmListModel::clsAlarmListModel(QObject* parent) : QAbstractTableModel(parent) {}

void clsAlarmListModel::SetAlarms(const QList<AlarmCurrent>& alarms) {
    // A reset, because the new list can differ in any row and in its length.
    beginResetModel();
    m_alarms = alarms;
    endResetModel();
}

void clsAlarmListModel::SetBlinkOn(bool on) {
    // An unchanged value returns early, so no repaint is requested.
    if (on == m_bBlinkOn) return;
    m_bBlinkOn = on;
    if (!m_alarms.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColCount - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

int clsAlarmListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent index has no child rows.
    return parent.isValid() ? 0 : static_cast<int>(m_alarms.size());
}

int clsAlarmListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColCount; }

QVariant clsAlarmListModel::data(const QModelIndex& index, int role) const {
    // Guards against an index that points past the end of the list.
    if (!index.isValid() || index.row() >= m_alarms.size()) return {};
    const AlarmCurrent& a = m_alarms[index.row()];
    // The id is returned for any column under this role.
    if (role == kIdRole) return a.strId;
    if (role == Qt::DisplayRole || role == kSortRole) {
        switch (index.column()) {
        case ColTime: return role == kSortRole ? QVariant(a.llSinceMs) : QVariant(AlarmTimeText(a.llSinceMs));
        case ColPriority: return role == kSortRole ? QVariant(a.lPriority) : QVariant(AlarmPriorityName(a.lPriority));
        case ColArea: return a.strArea;
        case ColMessage: return a.Message(IsJapaneseUi());
        case ColValue: return a.strValue;
        case ColState: {
            if (role == kSortRole) return static_cast<int>(a.eState);
            QString s = AlarmStateName(a.eState);
            // A shelved alarm also shows, in parentheses, when its shelving ends.
            if (a.eState == AlarmState::Shelved) s += QStringLiteral(" (%1)").arg(AlarmTimeText(a.llShelvedUntilMs));
            return s;
        }
        case ColId: return a.strId;
        }
    }
    const bool unacked = IsUnacknowledged(a.eState);
    // The priority column always has the priority colours. The other cells of an unacknowledged
    // alarm get a lighter priority colour only while the blink flag is on, so alternating
    // SetBlinkOn makes them flash.
    if (role == Qt::BackgroundRole && index.column() == ColPriority)
        return QBrush(AlarmPriorityColor(a.lPriority));
    if (role == Qt::ForegroundRole && index.column() == ColPriority)
        return QBrush(AlarmPriorityTextColor(a.lPriority));
    if (role == Qt::BackgroundRole && unacked && m_bBlinkOn) return QBrush(AlarmPriorityColor(a.lPriority).lighter(160));
    if (role == Qt::ToolTipRole && !a.strNote.isEmpty()) return a.strNote;
    return {};
}

QVariant clsAlarmListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Text numbers indexed by column; they must stay in column order, ColCount entries long.
    static const int kText[ColCount] = {8103, 8104, 8105, 8106, 8107, 8108, 8121};
    return section >= 0 && section < ColCount ? LStr(kText[section]) : QString();
}

void clsAlarmFilterModel::SetPriority(int priority) {
    m_lPriority = priority;
    // invalidateFilter runs filterAcceptsRow again over every source row.
    invalidateFilter();
}

void clsAlarmFilterModel::SetArea(const QString& area) {
    m_strArea = area;
    invalidateFilter();
}

void clsAlarmFilterModel::SetState(int state) {
    m_lState = state;
    invalidateFilter();
}

bool clsAlarmFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto* m = static_cast<const clsAlarmListModel*>(sourceModel());
    const AlarmCurrent& a = m->At(sourceRow);
    // A priority of 0 or below, an empty area or a negative state each accept any value.
    if (m_lPriority > 0 && a.lPriority != m_lPriority) return false;
    if (!m_strArea.isEmpty() && a.strArea != m_strArea) return false;
    if (m_lState >= 0 && static_cast<int>(a.eState) != m_lState) return false;
    return true;
}

} // namespace qv
