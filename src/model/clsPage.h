#pragma once
// clsPage: one page of a panel — its name, background colour and lock flag, one
// keyed collection of control models per kind (kinds 0-16) and the per-kind key
// counters. The page owns its models (through the collections); m_objCtrl (the main
// window's tab strip) and m_objuctlPage (the canvas showing the page, an
// IPageCanvas) are non-owning and never stored in the panel file.
#include "model/clsCtrlBase.h"
#include "model/modCtrlKinds.h"
#include "model/modModels.h"
#include "platform/clsCollection.h"
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <array>

namespace qv {

class clsPage : public clsObject {
public:
    clsPage();
    const clsTypeInfo& TypeInfo() const override;

    // ---- fields, in file order ----
    QPointer<QWidget> m_objCtrl;     // tab strip while the page is shown
    QPointer<QWidget> m_objuctlPage; // canvas that shows the page
    CollectionRef m_colLabelCtrls, m_colTextCtrls, m_colButtonCtrls, m_colCheckCtrls, m_colHscrollCtrls,
        m_colVscrollCtrls, m_colShapeCtrls, m_colLineCtrls, m_colImageCtrls, m_colProgressCtrls,
        m_colSliderCtrls, m_colComboCtrls, m_colToggleCtrls, m_colOptionCtrls, m_colListCtrls, m_colGridCtrls,
        m_colChartCtrls;
    qint32 m_lPictureIndex = 0;
    // The number of the last key made for a kind; never decreased.
    qint32 m_lLabelIndex = 0, m_lTextIndex = 0, m_lButtonIndex = 0, m_lCheckIndex = 0, m_lHScrollIndex = 0,
           m_lVScrollIndex = 0, m_lShapeIndex = 0, m_lLineIndex = 0, m_lImageIndex = 0, m_lProgressIndex = 0,
           m_lSliderIndex = 0, m_lComboIndex = 0, m_lToggleIndex = 0, m_lOptionIndex = 0, m_lListIndex = 0,
           m_lGridIndex = 0, m_lChartIndex = 0;
    QString m_strPageKey;
    qint32 m_uctlPageIndex = 0;

    // ---- operations ----
    // Attaches a model: creates its live control on the canvas (an IPageCanvas
    // widget) and applies the model to it, then gives a model without key the next
    // key of its kind and adds it to the kind's collection. A live control that
    // cannot be made only writes "Err NewControl : <kind>" to the debug channel.
    // Kinds outside 0-16 attach nothing. Throws clsError 13 for an object that is no
    // control model.
    void AddControl(const ObjectRef& cCtrl, qint32 enumCtrlIndex, QWidget* uctlPage);
    // Removes the model of a live control and unloads the live control. True also
    // when the control has no model here; False when unloading fails.
    bool RemoveControl(QWidget* ctlCurrent);
    // The model whose live control has the Index of Ctrl within Ctrl's kind.
    CtrlRef GetCurrentCtrlCls(QWidget* Ctrl) const;
    // The collection for the kind of a live control (a check box of style 1 is a
    // toggle); null for no control or an unknown one.
    CollectionRef GetControlCollection(QWidget* Ctrl) const;
    CollectionRef GetControlCollectionByType(qint32 lType) const;
    // "BackColor" (exact case) refuses empty text with text 539; all else passes.
    bool CheckPropertyValue(const QString& strPropName, const QVariant& vValue);
    QString SplitPropertyPart(const QString& strText) const { return qv::SplitPropertyPart(strText); }

    // ---- properties ----
    QString Name() const { return m_strName; }
    // Also the caption of the tab strip's selected tab while the page is shown.
    void SetName(const QString& v);
    QString BackColor() const { return m_strBackColor; }
    // Stores the whole text; a non-empty value part colours the canvas (clsError 13
    // when it is no colour number).
    void SetBackColor(const QString& v);
    bool Locked() const { return m_bLocked; }
    // Also locks or unlocks every control model of the page (m_bEnableCtrl).
    void SetLocked(bool v);

    // Key prefix of a kind ("Label_" ...); empty outside 0-16.
    static QString KeyPrefixOfKind(qint32 kind);
    // The counter field of a kind, or null.
    qint32* KeyCounterOfKind(qint32 kind);
    // The kind a live control is classified as, -1 for none.
    static qint32 KindOfLiveControl(QWidget* Ctrl);

private:
    // Live-control index -> model, per kind: made when first needed after the kind's
    // collection changed, and every answer checked against the model's live control,
    // so that finding the model of each of many controls (z-order, option groups)
    // costs one look-up each instead of a walk through the collection.
    struct LiveIndexCache {
        const clsCollection* pCol = nullptr;
        quint32 lRevision = 0;
        QHash<int, std::weak_ptr<clsCtrlBase>> hashModels;
    };
    mutable std::array<LiveIndexCache, KIND_COUNT> m_aLiveIndex;

    QString m_strName;
    QString m_strBackColor = QStringLiteral("&H8000000F");
    bool m_bLocked = false;
};

using PageRef = std::shared_ptr<clsPage>;

} // namespace qv
