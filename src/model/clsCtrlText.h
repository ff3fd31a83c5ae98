#pragma once
// clsCtrlText: model of the text box (kind 1), shown by the multi-line ctlTextBox.
// Owns its stored property texts; refers to its live control through m_objCtrl.
// Its colours are shown at design time only; variables drive Text, Locked,
// Enabled and Visible.
#include "model/clsCtrlBase.h"

namespace qv {

class clsCtrlText : public clsCtrlBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 1; }
    qint32 GenericInvalidText() const override { return 533; }

    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    QString Text() const { return m_strText; }
    void SetText(const QString& v) { PutText(m_strText, v, "Text"); }
    qint32 Alignment() const { return m_lAlignment; }
    void SetAlignment(qint32 v) { PutLong(m_lAlignment, v, "Alignment"); }
    // Reads the live control's current value (clsError 91 without one; the stored
    // value while a clsStoredReadScope is open).
    qint32 Appearance();
    void SetAppearance(qint32 v) { PutLong(m_lAppearance, v, "Appearance"); }
    qint32 BorderStyle() const { return m_lBorderStyle; }
    void SetBorderStyle(qint32 v) { PutLong(m_lBorderStyle, v, "BorderStyle"); }
    QString BackColor() const { return m_strBackColor; }
    void SetBackColor(const QString& v) { PutColor(m_strBackColor, v, "BackColor"); }
    QString ForeColor() const { return m_strForeColor; }
    void SetForeColor(const QString& v) { PutColor(m_strForeColor, v, "ForeColor"); }
    // Stored only: the run cycle gives it to the live text box at start and clears it at stop.
    bool Locked() const { return m_bLocked; }
    void SetLocked(bool v) { m_bLocked = v; }

protected:
    bool CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) override {
        return CheckColorRules(strPropName, vValue, bHandled);
    }
    bool ReadForCopy(clsCtrlBase* source, const QString& name, QVariant& out) const override;

private:
    QString m_strText;
    qint32 m_lAlignment = 0;
    qint32 m_lAppearance = 1;
    qint32 m_lBorderStyle = 1;
    QString m_strBackColor = QStringLiteral("&H80000005");
    QString m_strForeColor = QStringLiteral("&H80000008");
    bool m_bLocked = false;
};

} // namespace qv
