#pragma once
// clsCtrlToggle: model of the toggle (kind 12), shown by a graphical-style
// ctlCheckBox, a button that stays down. Toggles with the same non-empty Group
// (compared without regard to case) are exclusive in run mode; the canvas applies
// that. Owns its stored texts; refers to its live control through m_objCtrl.
#include "model/clsCtrlBase.h"

namespace qv {

class clsCtrlToggle : public clsCtrlBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 12; }
    qint32 GenericInvalidText() const override { return 534; }

    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    QString Caption() const { return m_strCaption; }
    void SetCaption(const QString& v) { PutText(m_strCaption, v, "Caption"); }
    QString Group() const { return m_strGroup; }
    void SetGroup(const QString& v) { m_strGroup = v; }
    QString Value() const { return m_strValue; }
    void SetValue(const QString& v) { PutAbsLong(m_strValue, v, "Value"); }
    QString BackColor() const { return m_strBackColor; }
    void SetBackColor(const QString& v) { PutColor(m_strBackColor, v, "BackColor"); }
    QString ForeColor() const { return m_strForeColor; }
    void SetForeColor(const QString& v) { PutColor(m_strForeColor, v, "ForeColor"); }

protected:
    bool CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) override;

private:
    QString m_strCaption;
    QString m_strGroup;
    QString m_strValue;
    QString m_strBackColor = QStringLiteral("&H8000000F");
    QString m_strForeColor = QStringLiteral("&H80000012");
};

} // namespace qv
