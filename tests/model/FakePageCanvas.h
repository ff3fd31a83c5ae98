#pragma once
// FakePageCanvas: a page canvas for model and page tests. Loads real live controls
// (qv::CreateLiveControl) into per-kind index tables like the canvas does, and
// records what pages and models ask of it.
#include "canvas/clsLiveControlBase.h"
#include "canvas/modLiveControls.h"
#include "model/IPageCanvas.h"
#include <QList>
#include <QMap>
#include <QPair>
#include <QWidget>

class FakePageCanvas : public QWidget, public qv::IPageCanvas {
public:
    explicit FakePageCanvas(QWidget* parent = nullptr) : QWidget(parent) {}

    qint32 GetCtrlEmptyNo(qint32 kind) override {
        qint32 i = 1;
        while (m_controls[kind].contains(i)) ++i;
        return i;
    }
    QWidget* LoadControl(qint32 kind, qint32 index) override {
        ++m_lLoadCalls;
        if (m_bRefuseLoad) return nullptr;
        QWidget* w = qv::CreateLiveControl(kind, this);
        if (!w) return nullptr;
        if (auto* base = dynamic_cast<qv::clsLiveControlBase*>(w))
            base->SetIdentity(kind, index, m_lNextHwnd++, qv::ArrayNameOfKind(kind));
        w->show();
        m_controls[kind].insert(index, w);
        return w;
    }
    void ReentrySubClassControl(qint32 hwnd, qint32 prehWnd = 0) override { m_reentry.append({hwnd, prehWnd}); }
    void SetSubClassHwndList(qint32 lHwnd) override { m_subclassList.append(lHwnd); }
    void SetPropertyValue(const QString& name, const QVariant& value) override { m_setProperty.append({name, value}); }
    bool UnloadLiveControl(QWidget* ctl) override {
        ++m_lUnloadCalls;
        if (m_bRefuseUnload) return false;
        for (auto& byIndex : m_controls) {
            for (auto it = byIndex.begin(); it != byIndex.end(); ++it) {
                if (it.value() == ctl) {
                    byIndex.erase(it);
                    delete ctl;
                    return true;
                }
            }
        }
        return false;
    }

    QWidget* Control(qint32 kind, qint32 index) const { return m_controls.value(kind).value(index); }
    int ControlCount(qint32 kind) const { return static_cast<int>(m_controls.value(kind).size()); }

    bool m_bRefuseLoad = false;
    bool m_bRefuseUnload = false;
    int m_lLoadCalls = 0;
    int m_lUnloadCalls = 0;
    qint32 m_lNextHwnd = 1000;
    QList<QPair<qint32, qint32>> m_reentry;
    QList<qint32> m_subclassList;
    QList<QPair<QString, QVariant>> m_setProperty;

private:
    QMap<qint32, QMap<qint32, QWidget*>> m_controls;
};
