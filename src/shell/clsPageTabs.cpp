#include "shell/clsPageTabs.h"
#include "canvas/uctlPage.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "platform/modReflection.h"
#include "platform/modVariant.h"
#include "shell/clsDesignToolbars.h"
#include "shell/clsPageTabStrip.h"
#include <QScopedValueRollback>
#include <QTabBar>
#include <utility>

namespace qv {

namespace {

// A tab's tag: its key and the page it carries (none once cleared).
QVariant TabTag(const QString& key, const PageRef& page) {
    return QVariantList{key, page ? QVariant::fromValue(ObjectRef(page)) : QVariant()};
}

} // namespace

clsPageTabs::clsPageTabs(IPageTabsWindow& window, QTabBar& tabs, QWidget& area)
    : m_w(window), m_tabPage(tabs), m_area(area) {
    connect(&m_tabPage, &QTabBar::currentChanged, this, [this](int) { OnTabCurrentChanged(); });
}

clsPageTabs::~clsPageTabs() {
    // Canvases hold weak references to their pages and a pointer to the window;
    // they go before the panel and the rest of the window.
    for (const QPointer<uctlPage>& c : std::as_const(m_uctlPage1)) {
        if (c) m_w.CanvasUnloading(c);
        delete c.data();
    }
    m_uctlPage1.clear();
}

uctlPage* clsPageTabs::LoadCanvas(qint32 lIndex) {
    auto* canvas = new uctlPage(&m_area);
    canvas->setObjectName(QStringLiteral("uctlPage1"));
    canvas->hide();
    m_uctlPage1.insert(lIndex, canvas);
    m_w.CanvasLoaded(canvas, lIndex);
    return canvas;
}

void clsPageTabs::UnloadCanvas(qint32 lIndex) {
    QPointer<uctlPage> canvas = m_uctlPage1.take(lIndex);
    if (!canvas) return;
    m_w.CanvasUnloading(canvas);
    canvas->hide();
    delete canvas.data();
}

qint32 clsPageTabs::GetPageEmptyNo() const {
    // While the canvases 1..n stand without a gap (pages were only added, as when a
    // file is opened) the next is n + 1, found without a scan: a scan for every
    // page attached made opening N pages cost N * N look-ups.
    const qsizetype numbered = m_uctlPage1.size() - (m_uctlPage1.contains(0) ? 1 : 0);
    if (numbered == 0) return 1;
    if (m_uctlPage1.firstKey() >= 0 && m_uctlPage1.lastKey() == numbered) return qint32(numbered) + 1;
    qint32 i = 1;
    while (m_uctlPage1.value(i)) ++i;
    return i;
}

qint32 clsPageTabs::TabCount() const { return m_tabPage.count(); }

PageRef clsPageTabs::PageOfTabIndex(int index) const {
    if (index < 0 || index >= m_tabPage.count()) return nullptr;
    const QVariantList tag = m_tabPage.tabData(index).toList();
    if (tag.size() < 2) return nullptr;
    return std::dynamic_pointer_cast<clsPage>(VariantToObject(tag[1]));
}

int clsPageTabs::TabIndexOfPage(const clsPage* page) const {
    // From the end: the pages of a closing panel go from the last tab on.
    for (int i = m_tabPage.count() - 1; i >= 0; --i)
        if (PageOfTabIndex(i).get() == page) return i;
    return -1;
}

QString clsPageTabs::TabKey(qint32 lPosition) const {
    const QVariantList tag = m_tabPage.tabData(lPosition - 1).toList();
    return tag.isEmpty() ? QString() : tag[0].toString();
}

PageRef clsPageTabs::ShownPage() const { return PageOfTabIndex(m_tabPage.currentIndex()); }

uctlPage* clsPageTabs::ShownCanvas() const {
    const PageRef page = ShownPage();
    return page ? PageCanvas(page->m_uctlPageIndex) : nullptr;
}

qint32 clsPageTabs::GetCurrentPageIndex() const {
    const PageRef page = ShownPage();
    return page ? page->m_uctlPageIndex : -1;
}

void clsPageTabs::ClearTabs() {
    m_lUniqueID = 0;
    while (m_tabPage.count() > 0) m_tabPage.removeTab(0);
    if (uctlPage* tpl = PageCanvas(0)) tpl->hide();
}

bool clsPageTabs::AttachPage(const PageRef& cPage, bool bInteractive, qint32 lPosition, const QString& strKey,
                             qint32 lCanvasIndex) {
    const PagesRef pages = m_w.Pages();
    if (!cPage || !pages) return false;
    try {
        // 1.-2. A page brought back by undo keeps its key and tab position.
        const QString key = strKey.isEmpty() ? LFormat(106, NextUniqueID()) : strKey;
        int tab = -1;
        {
            const QSignalBlocker block(&m_tabPage);
            tab = lPosition >= 1 && lPosition <= m_tabPage.count() ? m_tabPage.insertTab(lPosition - 1, key)
                                                                    : m_tabPage.addTab(key);
            m_tabPage.setTabData(tab, TabTag(key, nullptr));
        }
        // 3.
        const qint32 index = lCanvasIndex > 0 && !m_uctlPage1.value(lCanvasIndex) ? lCanvasIndex : GetPageEmptyNo();
        uctlPage* canvas = LoadCanvas(index);
        cPage->m_uctlPageIndex = index;
        // 4.-5.
        if (cPage->Name().isEmpty()) cPage->SetName(key);
        cPage->m_objCtrl = &m_tabPage;
        cPage->m_objuctlPage = canvas;
        // 6.
        canvas->m_objPage = cPage;
        canvas->m_bMode = m_w.DesignMode();
        canvas->DragInit();
        // 7. A page read from a file is in the collection already; so is one the
        // collection holds without a key of its own (a hand-edited file).
        if (cPage->m_strPageKey.isEmpty()) {
            bool held = false;
            for (int i = 1; i <= pages->Count() && !held; ++i) held = pages->Item(i) == cPage;
            if (!held) pages->Add(cPage, key);
        }
        // 8.-9.
        cPage->m_strPageKey = key;
        cPage->SetLocked(pages->m_bSystem ? true : cPage->Locked());
        // 10.
        m_tabPage.setTabData(tab, TabTag(key, cPage));
        m_tabPage.setTabText(tab, cPage->Name());
        if (m_lMany > 0) m_lManySelect = tab + 1;
        else SelectTab(tab + 1);
        // 11.
        m_w.PagesChanged();
        return true;
    } catch (const std::bad_alloc& e) {
        LMsgBox(QString::fromUtf8(e.what()), MsgBox::Exclamation);
        if (bInteractive) m_w.PagesChanged();
        return bInteractive;
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("frmFormDsgn::AddPage - ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void clsPageTabs::DeletePage(const PageRef& cPage, bool bConfirm) {
    if (!cPage) return;
    try {
        // 1.
        if (bConfirm &&
            LMsgBox(LFormat(107, cPage->Name()), MsgBox::OKCancel | MsgBox::Information, QStringLiteral("Delete")) !=
                MsgBox::OK)
            return;
        // 2.
        if (m_objShownPage.lock() == cPage) m_objShownPage.reset();
        UnloadCanvas(cPage->m_uctlPageIndex);
        // 3.
        if (const PagesRef pages = m_w.Pages()) pages->Remove(cPage->m_strPageKey);
        // 4.
        const int tab = TabIndexOfPage(cPage.get());
        if (tab >= 0) {
            const QSignalBlocker block(&m_tabPage);
            m_tabPage.setTabData(tab, QVariant());
            m_tabPage.removeTab(tab);
        }
        // 5.
        if (m_tabPage.count() > 0) {
            if (m_lMany > 0) m_lManySelect = 1;
            else SelectTab(1);
        }
        // 6.
        if (m_tabPage.count() < 2) m_w.PagesChanged();
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("frmFormDsgn::DeletePage - ") + QString::fromUtf8(e.what()));
    }
}

void clsPageTabs::BeginManyPages() {
    if (m_lMany++ > 0) return;
    m_lManySelect = 0;
    // A shown strip lays all its tabs out again after every tab added, renamed or
    // removed; a hidden one once, when it is shown again.
    m_bManyHidStrip = !m_tabPage.isHidden();
    if (m_bManyHidStrip) m_tabPage.hide();
    if (auto* strip = dynamic_cast<clsPageTabStrip*>(&m_tabPage)) strip->SetQuickSizes(true);
}

void clsPageTabs::EndManyPages() {
    if (m_lMany == 0 || --m_lMany > 0) return;
    // A page names the current tab when its name is set (the page being edited is
    // the one shown); pages read while no tab was selected for them named the
    // first one, so every tab takes its own page's name again.
    for (int i = 0; i < m_tabPage.count(); ++i)
        if (const PageRef page = PageOfTabIndex(i)) m_tabPage.setTabText(i, page->Name());
    if (auto* strip = dynamic_cast<clsPageTabStrip*>(&m_tabPage)) strip->SetQuickSizes(false);
    if (m_bManyHidStrip) m_tabPage.show();
    m_bManyHidStrip = false;
    const qint32 select = std::exchange(m_lManySelect, 0);
    if (select >= 1 && select <= m_tabPage.count()) SelectTab(select);
}

void clsPageTabs::DeleteAllPages() {
    // From the last tab on: the panel's collection and the strip then drop their
    // last entry each time instead of moving all the others.
    {
        const clsManyPages many(*this);
        for (int k = m_tabPage.count() - 1; k >= 0; --k) {
            if (const PageRef page = PageOfTabIndex(k)) DeletePage(page, false);
        }
    }
    m_lUniqueID = 0;
    const QSignalBlocker block(&m_tabPage);
    while (m_tabPage.count() > 0) m_tabPage.removeTab(0);
    // A canvas whose tab could not be removed with its page goes too.
    for (const qint32 index : m_uctlPage1.keys())
        if (index > 0) UnloadCanvas(index);
    m_objShownPage.reset();
}

void clsPageTabs::SelectTab(qint32 lPosition) {
    const int index = lPosition - 1;
    if (index < 0 || index >= m_tabPage.count()) return;
    TabLeave(m_objShownPage.lock());
    {
        const QScopedValueRollback guard(m_bTabSwitching, true);
        m_tabPage.setCurrentIndex(index);
    }
    TabEnter();
}

void clsPageTabs::OnTabCurrentChanged() {
    if (m_bTabSwitching) return;
    TabLeave(m_objShownPage.lock());
    TabEnter();
}

void clsPageTabs::TabLeave(const PageRef& page) {
    if (!page) return;
    uctlPage* canvas = PageCanvas(page->m_uctlPageIndex);
    if (!canvas) return;
    canvas->hide();
    m_w.PageLeft(page);
    canvas->ReleaseSubClass();
}

void clsPageTabs::TabEnter() {
    const PageRef page = ShownPage();
    m_objShownPage = page;
    m_w.PageEntered(page, page ? PageCanvas(page->m_uctlPageIndex) : nullptr);
}

void clsPageTabs::RefreshTabLockImages() {
    const QIcon lock = clsDesignToolbars::Picture(QStringLiteral("Lock"));
    for (int i = 0; i < m_tabPage.count(); ++i) {
        const PageRef page = PageOfTabIndex(i);
        // A tab given an icon lays the whole strip out again: with hundreds of pages
        // only the tabs whose lock changed are touched.
        if (page && page->Locked() == m_tabPage.tabIcon(i).isNull())
            m_tabPage.setTabIcon(i, page->Locked() ? lock : QIcon());
    }
}

} // namespace qv
