#pragma once
// clsCtrlLine: model of the line (kind 7), shown by the drawn uctlLine. Owns its
// stored texts and numbers; refers to its live control through m_objCtrl.
// BorderStyle and BorderWidth read back what the live line shows; a border width
// the live line refuses is ignored (the stored one stays). The line has no Enabled
// and reports nothing to output variables.
#include "model/clsCtrlBase.h"

namespace qv {

class clsCtrlLine : public clsCtrlBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 7; }
    qint32 GenericInvalidText() const override { return 516; }

    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    QString BorderColor() const { return m_strBorderColor; }
    void SetBorderColor(const QString& v) { PutColor(m_strBorderColor, v, "BorderColor"); }
    // 0 transparent, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 inside solid.
    qint32 BorderStyle() const;
    void SetBorderStyle(qint32 v) { PutLong(m_lBorderStyle, v, "BorderStyle"); }
    qint32 BorderWidth() const;
    void SetBorderWidth(qint32 v);
    // False: top-left to bottom-right; True: top-right to bottom-left.
    bool FlipHorizontal() const { return m_bFlipHorizontal; }
    void SetFlipHorizontal(bool v);

protected:
    bool CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) override;

private:
    void Redraw() const;

    QString m_strBorderColor = QStringLiteral("&H80000008");
    qint32 m_lBorderStyle = 1;
    qint32 m_lBorderWidth = 1;
    bool m_bFlipHorizontal = false;
};

} // namespace qv
