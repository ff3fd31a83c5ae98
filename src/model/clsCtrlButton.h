#pragma once
// clsCtrlButton: model of the command button (kind 2), shown by ctlCommandButton.
// Owns its stored property texts and the pressed-state latch; refers to its live
// control through m_objCtrl. VarsValue carries the binding through which the
// pressed state is written; PageIndex is the page shown on a click in run mode.
#include "model/clsCtrlBase.h"

namespace qv {

class clsCtrlButton : public clsCtrlBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 2; }
    qint32 GenericInvalidText() const override { return 503; }

    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    // "VarsValue": True while the button is held down, or latched by a press when
    // Hold is set; writes "lResult : <state> vValue : <result>" to the debug channel.
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    QString Caption() const { return m_strCaption; }
    void SetCaption(const QString& v) { PutText(m_strCaption, v, "Caption"); }
    bool Hold() const { return m_bHold; }
    void SetHold(bool v) { m_bHold = v; }
    QString VarsValue() const { return m_strVarsValue; }
    void SetVarsValue(const QString& v) { m_strVarsValue = v; }
    qint32 PageIndex() const { return m_lPageIndex; }
    void SetPageIndex(qint32 v) { m_lPageIndex = v; }
    qint32 Appearance() const { return m_lAppearance; }
    void SetAppearance(qint32 v) { PutLong(m_lAppearance, v, "Appearance"); }
    // A file name in the picture library folder. When attached, a non-empty value
    // part loads that file as the picture (a file that cannot be loaded, or a name
    // that would leave the folder, changes nothing); an empty one removes it.
    QString Picture() const { return m_strPicture; }
    void SetPicture(const QString& v);
    QString BackColor() const { return m_strBackColor; }
    void SetBackColor(const QString& v) { PutColor(m_strBackColor, v, "BackColor"); }

    bool Latch() const { return m_bLatch; }

private:
    static void ApplyPicture(ILiveControl* lc, const QString& text);

    QString m_strCaption;
    bool m_bHold = false;
    QString m_strVarsValue;
    qint32 m_lPageIndex = 0;
    qint32 m_lAppearance = 1;
    QString m_strPicture;
    QString m_strBackColor = QStringLiteral("&H8000000F");
    bool m_bLatch = false;
};

} // namespace qv
