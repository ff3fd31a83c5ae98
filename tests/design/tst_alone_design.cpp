// The design layer on its own: this test links the design library with the layers
// below it only (no main window), and a small host of its own implements
// IDesignHost over one page and its canvas. A change through clsDesignChanges must
// be applied, recorded as one step and mark the panel; undo and redo must put the
// panel back and forth and decide the modified flag from the history's clean state.
#include "canvas/uctlPage.h"
#include "design/IDesignHost.h"
#include "design/clsDesignChanges.h"
#include "design/clsDesignHistory.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modCtrlKinds.h"
#include "platform/clsCollection.h"
#include "platform/modReflection.h"
#include <QTabBar>
#include <QtTest>

using namespace qv;

namespace {

// One page under one tab, shown on one canvas; the view calls are counted only.
class clsTestHost : public QWidget, public IDesignHost {
public:
    clsTestHost() {
        m_pages = std::make_shared<clsPages>();
        m_page = std::make_shared<clsPage>();
        m_pages->Add(m_page, QStringLiteral("Page1"));
        m_page->m_strPageKey = QStringLiteral("Page1");
        m_tabs.addTab(QStringLiteral("Page1"));
        m_canvas = new uctlPage(this);
        m_page->m_uctlPageIndex = 1;
        m_page->m_objuctlPage = m_canvas;
        m_canvas->m_objPage = m_page;
        m_canvas->m_bMode = true;
        m_canvas->DragInit();
    }
    ~clsTestHost() override { delete m_canvas; }

    std::shared_ptr<clsPages> Pages() const override { return m_pages; }
    clsDesignHistory& History() const override { return m_history; }
    bool DesignMode() const override { return true; }
    QWidget* HostWidget() override { return this; }
    qint32 TabCount() const override { return 1; }
    PageRef PageOfTab(qint32 lPosition) const override { return lPosition == 1 ? m_page : nullptr; }
    PageRef ShownPage() const override { return m_page; }
    uctlPage* ShownCanvas() const override { return m_canvas; }
    uctlPage* PageCanvas(qint32 lIndex) const override { return lIndex == 1 ? m_canvas : nullptr; }
    void SelectTab(qint32) override {}
    QTabBar* TabStrip() const override { return const_cast<QTabBar*>(&m_tabs); }
    bool AddPage(const PageRef&, bool) override { return false; }
    void DeletePage(const PageRef&, bool) override {}
    bool RestorePage(const PageRef&, qint32, const QString&, qint32) override { return false; }
    bool PageLocked() const override { return false; }
    void SetPageLocked(bool) override {}
    void RefreshPageLock() override {}
    void RefreshTabLockImages() override {}
    void ShowHandles(bool, qint32) override {}
    void RefreshProperties() override {}
    void RefreshToolbarState() override {}
    void DispInformaitionToToolBar(const QString&) override {}
    void GetGridInterval(qint32& w, qint32& h) override { w = h = 1; }
    void ApplyPanelOptionsToWindow() override {}
    void EditToolbarClick(const QString&) override {}
    bool EditCommandEnabled(const QString&) const override { return true; }
    void SetEditCommandHandler(const QString&, std::function<void()>) override {}
    void SetCanvasKeyHandler(std::function<void(qint16, qint16)>) override {}

    uctlPage& Canvas() { return *m_canvas; }
    PageRef Page() const { return m_page; }

private:
    std::shared_ptr<clsPages> m_pages;
    PageRef m_page;
    QTabBar m_tabs;
    uctlPage* m_canvas = nullptr;
    mutable clsDesignHistory m_history;
};

qint32 Count(const PageRef& page, qint32 kind) { return page->GetControlCollectionByType(kind)->Count(); }

// Left of the first control of a kind, -1 when the page has none.
qint32 FirstLeft(const PageRef& page, qint32 kind) {
    const CollectionRef controls = page->GetControlCollectionByType(kind);
    if (controls->Count() == 0) return -1;
    const auto model = std::dynamic_pointer_cast<clsCtrlBase>(VariantToObject(controls->Item(1)));
    return model ? model->Left() : -1;
}

} // namespace

class tst_alone_design : public QObject {
    Q_OBJECT
private slots:
    void init() { g_bModified = false; }

    // Drawn, moved, deleted: each one step that undo takes back to the saved state.
    void changeUndoRedo_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("draw") << "draw";
        QTest::newRow("move") << "move";
        QTest::newRow("delete") << "delete";
    }
    void changeUndoRedo() {
        QFETCH(QString, change);
        clsTestHost host;
        clsDesignChanges changes(&host);
        // The panel as saved: one label.
        QWidget* first = clsDesignChanges().DrawControl(host.Canvas(), KIND_LABEL, QRect(100, 100, 900, 300));
        QVERIFY(first);
        host.History().Clear();
        QVERIFY(!g_bModified);
        const CtrlRef label = host.Page()->GetCurrentCtrlCls(first);
        QVERIFY(label);

        // A deleted label has no live control to measure; undo brings a new model back.
        auto state = [&] {
            return QString::number(Count(host.Page(), KIND_LABEL)) + QLatin1Char('/') +
                   QString::number(Count(host.Page(), KIND_BUTTON)) + QLatin1Char('/') +
                   QString::number(FirstLeft(host.Page(), KIND_LABEL));
        };
        const QString saved = state();
        if (change == "draw") QVERIFY(changes.DrawControl(host.Canvas(), KIND_BUTTON, QRect(0, 0, 600, 300)));
        else if (change == "move") QVERIFY(changes.SetControlRect(host.Canvas(), first, QRect(400, 100, 900, 300)));
        else QVERIFY(changes.DeleteControl(host.Canvas(), first));
        const QString changed = state();
        QVERIFY(changed != saved);
        QVERIFY(g_bModified);
        QCOMPARE(host.History().Count(), 1);

        host.History().Undo();
        QCOMPARE(state(), saved);
        QVERIFY(!g_bModified);
        host.History().Redo();
        QCOMPARE(state(), changed);
        QVERIFY(g_bModified);
    }

    // Arrow-key nudges of one control are one step; a change without a host is no
    // step but still marks the panel.
    void nudgesAndHostless() {
        clsTestHost host;
        clsDesignChanges changes(&host);
        QWidget* ctl = changes.DrawControl(host.Canvas(), KIND_LABEL, QRect(100, 100, 900, 300));
        QVERIFY(ctl);
        host.History().Clear();
        for (int x : {130, 160, 190}) QVERIFY(changes.NudgeControl(host.Canvas(), ctl, QRect(x, 100, 900, 300)));
        QCOMPARE(host.History().Count(), 1);
        host.History().Undo();
        QCOMPARE(host.Page()->GetCurrentCtrlCls(ctl)->Left(), 100);
        QVERIFY(!g_bModified);

        clsDesignChanges hostless;
        QVERIFY(hostless.SetControlRect(host.Canvas(), ctl, QRect(500, 100, 900, 300)));
        QCOMPARE(host.History().Count(), 1);
        QVERIFY(g_bModified);
    }
};

QTEST_MAIN(tst_alone_design)
#include "tst_alone_design.moc"
