#pragma once
// clsCtrlShape: model of the shape (kind 6), shown by the drawn uctlShape. Owns its
// stored texts and numbers; refers to its live control through m_objCtrl.
// BorderStyle, BorderWidth, FillStyle and Shape read back what the live shape
// shows; a border width the live shape refuses is ignored (the stored one stays).
// The shape has no Enabled.
#include "model/clsCtrlBase.h"

namespace qv {

class clsCtrlShape : public clsCtrlBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 6; }
    qint32 GenericInvalidText() const override { return 526; }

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
    QString FillColor() const { return m_strFillColor; }
    void SetFillColor(const QString& v) { PutColor(m_strFillColor, v, "FillColor"); }
    // 0 solid, 1 transparent, 2-7 line patterns.
    qint32 FillStyle() const;
    void SetFillStyle(qint32 v) { PutLong(m_lFillStyle, v, "FillStyle"); }
    // 0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded rectangle, 5 rounded square.
    qint32 Shape() const;
    void SetShape(qint32 v) { PutLong(m_lShape, v, "Shape"); }

protected:
    bool CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) override;

private:
    QString m_strBorderColor = QStringLiteral("&H80000008");
    qint32 m_lBorderStyle = 1;
    qint32 m_lBorderWidth = 1;
    QString m_strFillColor = QStringLiteral("&H00000000");
    qint32 m_lFillStyle = 0;
    qint32 m_lShape = 0;
};

} // namespace qv
