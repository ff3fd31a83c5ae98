/*
 * Declares the label model: stored caption, layout and colour values, with setters that route each
 * value through PutText, PutLong or PutColor. The overrides carry these values to and from the
 * live control. Property checks go straight to the shared colour rules. Numbered pushes
 * (VarsPropertyId, SetVarsPropertyAt) sit beside the name-based SetVarsProperty.
 */
#pragma once
// clsCtrlLabel: model of the label (kind 0), shown by the drawn label uctlLabel.
// Owns its stored property texts; refers to its live control through m_objCtrl.
#include "model/clsCtrlBase.h"

namespace qv {

class clsCtrlLabel : public clsCtrlBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 0; }
    qint32 GenericInvalidText() const override { return 514; }

    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    qint32 VarsPropertyId(const QString& strPropName) const override;
    bool SetVarsPropertyAt(qint32 lId, const QVariant& vValue) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    QString Caption() const { return m_strCaption; }
    void SetCaption(const QString& v) { PutText(m_strCaption, v, "Caption"); }
    qint32 Alignment() const { return m_lAlignment; }
    void SetAlignment(qint32 v) { PutLong(m_lAlignment, v, "Alignment"); }
    qint32 Appearance() const { return m_lAppearance; }
    void SetAppearance(qint32 v) { PutLong(m_lAppearance, v, "Appearance"); }
    qint32 BorderStyle() const { return m_lBorderStyle; }
    void SetBorderStyle(qint32 v) { PutLong(m_lBorderStyle, v, "BorderStyle"); }
    QString BackColor() const { return m_strBackColor; }
    void SetBackColor(const QString& v) { PutColor(m_strBackColor, v, "BackColor"); }
    QString ForeColor() const { return m_strForeColor; }
    void SetForeColor(const QString& v) { PutColor(m_strForeColor, v, "ForeColor"); }

protected:
    // Every property, not only the colours, is passed on, and bHandled is left for CheckColorRules
    // to set.
    bool CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) override {
        return CheckColorRules(strPropName, vValue, bHandled);
    }

private:
    // This stays empty until SetPropertiesToCtrl sets "Label" for a newly added label.
    QString m_strCaption;
    qint32 m_lAlignment = 0;
    qint32 m_lAppearance = 1;
    qint32 m_lBorderStyle = 0;
    // The colours are kept as text and go through PutColor, not PutLong.
    QString m_strBackColor = QStringLiteral("&H8000000F");
    QString m_strForeColor = QStringLiteral("&H80000012");
};

} // namespace qv
