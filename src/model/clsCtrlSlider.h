#pragma once
// clsCtrlSlider: model of the slider (kind 10), shown by ctlSlider. Owns its
// stored texts; refers to its live control through m_objCtrl.
// Max, Min and Value are stored only: the slider on the canvas keeps its own range
// in design mode and gets maximum, minimum and position from SetVarsProperty when
// run mode starts. Ticks, steps and the selection range reach it at once.
#include "model/clsCtrlRangeBase.h"

namespace qv {

class clsCtrlSlider : public clsCtrlRangeBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 10; }
    qint32 GenericInvalidText() const override { return 532; }

    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    QString Max() const { return m_strMax; }
    void SetMax(const QString& v) { m_strMax = v; }
    QString Min() const { return m_strMin; }
    void SetMin(const QString& v) { m_strMin = v; }
    QString Value() const { return m_strValue; }
    void SetValue(const QString& v) { m_strValue = v; }
    // 0 horizontal, 1 vertical.
    qint32 Orientation() const { return m_lOrientation; }
    void SetOrientation(qint32 v) { PutLong(m_lOrientation, v, "Orientation"); }
    // 0 below or right, 1 above or left, 2 both sides, 3 none.
    qint32 TickStyle() const { return m_lTickStyle; }
    void SetTickStyle(qint32 v) { PutLong(m_lTickStyle, v, "TickStyle"); }
    qint32 TickFrequency() const { return m_lTickFrequency; }
    void SetTickFrequency(qint32 v) { PutLong(m_lTickFrequency, v, "TickFrequency"); }
    qint32 LargeChange() const { return m_lLargeChange; }
    void SetLargeChange(qint32 v) { PutLong(m_lLargeChange, v, "LargeChange"); }
    qint32 SmallChange() const { return m_lSmallChange; }
    void SetSmallChange(qint32 v) { PutLong(m_lSmallChange, v, "SmallChange"); }
    bool SelectRange() const { return m_bSelectRange; }
    void SetSelectRange(bool v) { PutBool(m_bSelectRange, v, "SelectRange"); }
    qint32 SelLength() const { return m_lSelLength; }
    void SetSelLength(qint32 v) { PutLong(m_lSelLength, v, "SelLength"); }
    qint32 SelStart() const { return m_lSelStart; }
    void SetSelStart(qint32 v) { PutLong(m_lSelStart, v, "SelStart"); }

protected:
    bool CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) override;

private:
    bool CheckRangeEnd(const QString& strPropName, const QVariant& vValue);

    QString m_strMax = QStringLiteral("10");
    QString m_strMin = QStringLiteral("0");
    QString m_strValue = QStringLiteral("0");
    qint32 m_lOrientation = 0;
    qint32 m_lTickStyle = 0;
    qint32 m_lTickFrequency = 1;
    qint32 m_lLargeChange = 5;
    qint32 m_lSmallChange = 1;
    bool m_bSelectRange = false;
    qint32 m_lSelLength = 0;
    qint32 m_lSelStart = 0;
};

} // namespace qv
