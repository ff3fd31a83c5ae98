#pragma once
// clsCtrlScrollBase: the horizontal (clsCtrlHScroll, kind 4) and vertical
// (clsCtrlVScroll, kind 5) scroll bar models, which share one property list and
// differ only in their kind, class name and message texts. Shown by ctlScrollBar.
// Owns its stored texts; refers to its live control through m_objCtrl.
//
// Max, Min and Value reach the live control in design mode; in run mode only Value
// is driven by a variable (as a 16-bit position).
#include "model/clsCtrlRangeBase.h"

namespace qv {

class clsCtrlScrollBase : public clsCtrlRangeBase {
public:
    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    QString Max() const { return m_strMax; }
    void SetMax(const QString& v) { PutWholeText(m_strMax, v, "Max"); }
    QString Min() const { return m_strMin; }
    void SetMin(const QString& v) { PutWholeText(m_strMin, v, "Min"); }
    QString Value() const { return m_strValue; }
    void SetValue(const QString& v) { PutWholeText(m_strValue, v, "Value"); }
    qint32 LargeChange() const { return m_lLargeChange; }
    void SetLargeChange(qint32 v) { PutLong(m_lLargeChange, v, "LargeChange"); }
    qint32 SmallChange() const { return m_lSmallChange; }
    void SetSmallChange(qint32 v) { PutLong(m_lSmallChange, v, "SmallChange"); }

protected:
    // The kind's texts for LargeChange/SmallChange, Max/Min and Value out of range.
    virtual qint32 ChangeRangeText() const = 0;
    virtual qint32 LimitRangeText() const = 0;
    virtual qint32 ValueRangeText() const = 0;
    bool CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) override;

private:
    QString m_strMax = QStringLiteral("32767");
    QString m_strMin = QStringLiteral("0");
    QString m_strValue = QStringLiteral("0");
    qint32 m_lLargeChange = 1;
    qint32 m_lSmallChange = 1;
};

// The whole member table of a scroll bar model class T.
template <class T> clsTypeInfo BuildScrollTypeInfo(const char* className) {
    clsTypeBuilder<T> b(QString::fromLatin1(className));
    AddCtrlCommonHead(b);
    AddBaseProperty(b, "Max", &clsCtrlScrollBase::Max, &clsCtrlScrollBase::SetMax);
    AddBaseProperty(b, "Min", &clsCtrlScrollBase::Min, &clsCtrlScrollBase::SetMin);
    AddBaseProperty(b, "Value", &clsCtrlScrollBase::Value, &clsCtrlScrollBase::SetValue);
    AddBaseProperty(b, "LargeChange", &clsCtrlScrollBase::LargeChange, &clsCtrlScrollBase::SetLargeChange);
    AddBaseProperty(b, "SmallChange", &clsCtrlScrollBase::SmallChange, &clsCtrlScrollBase::SetSmallChange);
    AddCtrlEnabled(b);
    AddCtrlVisible(b);
    AddCtrlAutoUpdate(b);
    AddCtrlGeometry(b);
    return b.Build();
}

} // namespace qv
