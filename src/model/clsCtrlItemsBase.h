#pragma once
// clsCtrlItemsBase: what the combo box model (clsCtrlCombo) and the list box model
// (clsCtrlList) share: the same property list, the list replacement rules and the
// selected position. The two kinds differ only in their kind number, their message
// texts and the combo box's fixed height.
//
// List replacement: a design write splits the value part of `List` at "," and,
// when that gives at least one item, replaces the live items (an empty value part
// leaves them). In run mode only an array replaces them: positions 0 up to
// ListMax - 1 (and never more than the live control's own limit of 32767 items),
// an element that is no text being skipped. ListMax values below 1 give an empty
// list.
#include "model/clsCtrlBase.h"

namespace qv {

class clsCtrlItemsBase : public clsCtrlBase {
public:
    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;

    qint32 ListMax() const { return m_lListMax; }
    void SetListMax(qint32 v) { m_lListMax = v; }
    QString List() const { return m_strList; }
    void SetList(const QString& v);
    QString SelectIndex() const { return m_strSelectIndex; }
    void SetSelectIndex(const QString& v) { m_strSelectIndex = v; }
    QString BackColor() const { return m_strBackColor; }
    void SetBackColor(const QString& v) { PutColor(m_strBackColor, v, "BackColor"); }
    QString ForeColor() const { return m_strForeColor; }
    void SetForeColor(const QString& v) { PutColor(m_strForeColor, v, "ForeColor"); }

    // The items of a design-time list text (its value part split at ","); none for
    // an empty value part.
    static QStringList DesignItems(const QString& listText);
    // The live control's style ("Style"), -1 when there is none or it cannot say.
    qint32 LiveStyle() const;

protected:
    // Text shown when Height is refused (506 combo box, 517 list box).
    virtual qint32 HeightRefusedText() const = 0;
    bool CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) override;
    bool CopyExcluded(const QString& strPropName) const override {
        return strPropName == QLatin1String("SelectIndex");
    }
    // Items, colours and font of SetPropertiesToCtrl (the geometry is the kind's).
    void ApplyItemsAndLooks(ILiveControl* lc, QWidget* objCtrl);

private:
    qint32 m_lListMax = 50;
    QString m_strList;
    QString m_strSelectIndex;
    QString m_strBackColor = QStringLiteral("&H80000005");
    QString m_strForeColor = QStringLiteral("&H80000008");
};

// ListMax ... ForeColor, Enabled, Visible, AutoUpdate: the shared middle of the list.
template <class T, class R, class A>
void AddItemsProperty(clsTypeBuilder<T>& b, const char* name, R (clsCtrlItemsBase::*get)() const,
                      void (clsCtrlItemsBase::*set)(A)) {
    b.Property(name, static_cast<R (T::*)() const>(get), static_cast<void (T::*)(A)>(set));
}
template <class T> void AddItemsProperties(clsTypeBuilder<T>& b) {
    AddItemsProperty(b, "ListMax", &clsCtrlItemsBase::ListMax, &clsCtrlItemsBase::SetListMax);
    AddItemsProperty(b, "List", &clsCtrlItemsBase::List, &clsCtrlItemsBase::SetList);
    AddItemsProperty(b, "SelectIndex", &clsCtrlItemsBase::SelectIndex, &clsCtrlItemsBase::SetSelectIndex);
    AddCtrlFont(b);
    AddItemsProperty(b, "BackColor", &clsCtrlItemsBase::BackColor, &clsCtrlItemsBase::SetBackColor);
    AddItemsProperty(b, "ForeColor", &clsCtrlItemsBase::ForeColor, &clsCtrlItemsBase::SetForeColor);
    AddCtrlEnabled(b);
    AddCtrlVisible(b);
    AddCtrlAutoUpdate(b);
}

} // namespace qv
