#pragma once
// clsCtrlProgress: model of the progress bar (kind 9), shown by ctlProgressBar.
// Owns its stored texts; refers to its live control through m_objCtrl.
// Max, Min and Value reach the live control in design mode; in run mode only Value
// is driven by a variable (as a 16-bit number).
#include "model/clsCtrlRangeBase.h"

namespace qv {

class clsCtrlProgress : public clsCtrlRangeBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 9; }
    qint32 GenericInvalidText() const override { return 524; }

    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    QString Max() const { return m_strMax; }
    void SetMax(const QString& v) { PutWholeText(m_strMax, v, "Max"); }
    QString Min() const { return m_strMin; }
    void SetMin(const QString& v) { PutWholeText(m_strMin, v, "Min"); }
    QString Value() const { return m_strValue; }
    void SetValue(const QString& v) { PutWholeText(m_strValue, v, "Value"); }
    // 0 horizontal, 1 vertical.
    qint32 Orientation() const { return m_lOrientation; }
    void SetOrientation(qint32 v) { PutLong(m_lOrientation, v, "Orientation"); }
    // 0 segmented, 1 smooth.
    qint32 Scrolling() const { return m_lScrolling; }
    void SetScrolling(qint32 v) { PutLong(m_lScrolling, v, "Scrolling"); }
    // 0 flat, 1 three-dimensional.
    qint32 Appearance() const { return m_lAppearance; }
    void SetAppearance(qint32 v) { PutLong(m_lAppearance, v, "Appearance"); }
    // 0 none, 1 fixed single.
    qint32 BorderStyle() const { return m_lBorderStyle; }
    void SetBorderStyle(qint32 v) { PutLong(m_lBorderStyle, v, "BorderStyle"); }

protected:
    bool CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) override;

private:
    QString m_strMax = QStringLiteral("100");
    QString m_strMin = QStringLiteral("0");
    QString m_strValue = QStringLiteral("0");
    qint32 m_lOrientation = 0;
    qint32 m_lScrolling = 0;
    qint32 m_lAppearance = 1;
    qint32 m_lBorderStyle = 0;
};

} // namespace qv
