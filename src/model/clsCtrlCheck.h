#pragma once
// clsCtrlCheck: model of the check box (kind 3), shown by a standard-style
// ctlCheckBox. Value is a whole-number text (0 unchecked, 1 checked, 2 greyed)
// that may carry a binding. Owns its stored texts; refers to its live control
// through m_objCtrl.
#include "model/clsCtrlBase.h"

namespace qv {

class clsCtrlCheck : public clsCtrlBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 3; }
    qint32 GenericInvalidText() const override { return 505; }

    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    QString Caption() const { return m_strCaption; }
    void SetCaption(const QString& v) { PutText(m_strCaption, v, "Caption"); }
    QString Value() const { return m_strValue; }
    void SetValue(const QString& v) { PutAbsLong(m_strValue, v, "Value"); }
    qint32 Alignment() const { return m_lAlignment; }
    void SetAlignment(qint32 v) { PutLong(m_lAlignment, v, "Alignment"); }
    qint32 Appearance() const { return m_lAppearance; }
    // Applies it and then takes the live control's colours into BackColor and
    // ForeColor as decimal texts (a binding held in either is replaced).
    void SetAppearance(qint32 v);
    QString BackColor() const { return m_strBackColor; }
    void SetBackColor(const QString& v) { PutColor(m_strBackColor, v, "BackColor"); }
    QString ForeColor() const { return m_strForeColor; }
    void SetForeColor(const QString& v) { PutColor(m_strForeColor, v, "ForeColor"); }

    // The Value rule of check boxes and toggles: an empty value part is accepted,
    // otherwise its lenient reading must be 0, 1 or 2.
    static bool CheckTriStateValue(const QVariant& vValue, qint32 lGeneric);

protected:
    bool CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) override;

private:
    QString m_strCaption;
    QString m_strValue = QStringLiteral("0");
    qint32 m_lAlignment = 0;
    qint32 m_lAppearance = 1;
    QString m_strBackColor = QStringLiteral("&H8000000F");
    QString m_strForeColor = QStringLiteral("&H80000012");
};

} // namespace qv
