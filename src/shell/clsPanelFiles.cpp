/*
 * Opens, saves and resets the design panel, and builds the File menu that drives these. An open
 * reads the file into a fresh clsPages and, only once that read succeeds, swaps it into the
 * window. The pages are then attached inside one clsManyPages scope, each page's live controls are
 * rebuilt kind by kind with their catalogue properties written back, and the stacking order stored
 * in the models is applied. A save goes the other way: it writes the canvases' child-window order
 * into the models, writes the panel, then carries the picture library beside the file.
 * CreateSerializer must run before any open or save. The file path, the last folder and the global
 * g_strPicLibFolderPath are the state these steps share.
 */
#include "shell/clsPanelFiles.h"
#include "canvas/ILiveControl.h"
#include "canvas/uctlPage.h"
#include "design/IDesignHost.h"
#include "design/clsDesignHistory.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modCtrlKinds.h"
#include "model/modModels.h"
#include "persistence/clsPanelFile.h"
#include "persistence/modFile.h"
#include "persistence/modPicLib.h"
#include "persistence/modTempPicLib.h"
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "platform/modReflection.h"
#include "platform/modVariant.h"
#include "shell/clsPageTabs.h"
#include "platform/modWindowOrder.h"
#include "platform/modWindows.h"
#include "properties/modPropertyCatalogue.h"
#include "platform/modErrorReport.h"
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTabBar>
#include <QWidget>
#include <functional>
#include <map>
#include <unordered_map>

namespace qv {

namespace {

constexpr int kBusyPointer = 11;

// The text a design caption carries until LocalizeForm puts the table's text in.
QString DesignCaption(const QString& english, int id) { return english + QLatin1Char('#') + QString::number(id); }

} // namespace

clsPanelFiles::clsPanelFiles(IPanelFileWindow& window) : m_w(window) {}

clsPanelFiles::~clsPanelFiles() = default;

// OpenFile and SaveFile log a reason and return false while no serializer exists, and
// DropSerializer puts them back in that state.
void clsPanelFiles::CreateSerializer() { m_objSerializer = std::make_unique<clsPanelFile>(); }

void clsPanelFiles::DropSerializer() { m_objSerializer.reset(); }

// Captions carry their text id until localized, e.g. "&Save" becomes "&Save#8003". Every action is
// kept in m_fileActions so SetEnabled can switch the whole menu at once.
void clsPanelFiles::BuildMenu(QMenuBar& bar) {
    QMenu* file = bar.addMenu(DesignCaption(QStringLiteral("&File"), 8000));
    struct Item {
        const char* text;
        int id;
        QKeySequence::StandardKey key;
    };
    const Item items[] = {
        {"&New", 8001, QKeySequence::New},         {"&Open...", 8002, QKeySequence::Open},
        {"&Save", 8003, QKeySequence::Save},       {"Save &As...", 8004, QKeySequence::SaveAs},
        {"&Quit", 8005, QKeySequence::Quit},
    };
    for (const Item& it : items) {
        // Only Quit is preceded by a separator, which sets it apart from the four file commands.
        if (it.id == 8005) file->addSeparator();
        QAction* a = file->addAction(DesignCaption(QLatin1String(it.text), it.id));
        a->setShortcut(it.key);
        // The shortcuts fire only while the window holding this menu bar is active.
        a->setShortcutContext(Qt::WindowShortcut);
        switch (it.id) {
        case 8001: connect(a, &QAction::triggered, this, [this] { FileNew(); }); break;
        case 8002: connect(a, &QAction::triggered, this, [this] { FileOpen(); }); break;
        case 8003: connect(a, &QAction::triggered, this, [this] { FileSave(); }); break;
        case 8004: connect(a, &QAction::triggered, this, [this] { FileSaveAs(); }); break;
        // Only id 8005 (Quit) reaches the default case; it closes the design host's widget.
        default: connect(a, &QAction::triggered, this, [this] { m_w.DesignHost().HostWidget()->close(); }); break;
        }
        m_fileActions.append(a);
    }
}

void clsPanelFiles::SetEnabled(bool bEnabled) {
    for (QAction* a : std::as_const(m_fileActions)) a->setEnabled(bEnabled);
}

// When no folder could be made, g_strPicLibFolderPath keeps its old value and message 490 is
// shown.
void clsPanelFiles::CreateTempLibrary() {
    // A folder of this process's own: another running window keeps its pictures.
    const QString folder = CreateTempPictureLibrary();
    if (!folder.isEmpty()) {
        g_strPicLibFolderPath = folder;
        return;
    }
    LMsgBox(490, MsgBox::Exclamation);
}



bool clsPanelFiles::OpenFile(const QString& strPath) {
    m_w.Load();
    ChangeMousePointer(kBusyPointer);
    // The guard restores the pointer on every return, including each fail() exit and the catch.
    const auto restore = qScopeGuard([] { UnChangeMousePointer(); });
    QString why;
    // Logs the path and the reason and yields false, so each early exit fits on one line.
    auto fail = [&](const QString& reason) {
        DebugPrint(QStringLiteral("Err [Panel] clsPanelFiles::OpenFile(") + strPath + QStringLiteral("),") + reason);
        return false;
    };
    if (!m_objSerializer) return fail(QStringLiteral("no serializer"));
    try {
        // The file is read into a panel of its own: a file that cannot be read
        // leaves the panel that is open as it was.
        auto fresh = std::make_shared<clsPages>();
        if (!m_objSerializer->Read(strPath, *fresh, &why)) return fail(why);
        const QString library = ReplaceExtension(strPath, QStringLiteral("img"));
        // Both checks that can fail come before DeleteAllPages and SetPanel, so either failure
        // leaves the open panel untouched.
        if (!PathExists(library) && !CreateFolder(library)) return fail(QStringLiteral("library folder ") + library);

        m_w.DeleteAllPages();
        m_w.SetPanel(fresh);
        // The steps belong to the panel that is gone, even if this one fails to load.
        m_w.DesignHost().History().Forget();
        g_strPicLibFolderPath = library;
        m_strFilePath = strPath;
        m_strLastFolder = GetParentFolder(strPath);
        // Pages come first, so their canvases and live controls exist when LoadControlZOrder looks
        // for them.
        if (!LoadPanelPages()) return fail(QStringLiteral("pages"));
        qv::LoadPictureLibrary();
        if (!LoadControlZOrder()) return fail(QStringLiteral("z-order"));
        m_w.PanelShown();
        // Reached only after a complete load; each failure after the swap returns before
        // PanelShown and this call.
        m_w.DesignHost().History().Clear();
        return true;
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}

bool clsPanelFiles::SaveFile(const QString& strPath) {
    m_w.Load();
    ChangeMousePointer(kBusyPointer);
    const auto restore = qScopeGuard([] { UnChangeMousePointer(); });
    auto fail = [&](const QString& reason) {
        DebugPrint(QStringLiteral("Err [Panel] clsPanelFiles::SaveFile(") + strPath + QStringLiteral("),") + reason);
        return false;
    };
    const PagesRef panel = m_w.DesignHost().Pages();
    if (!m_objSerializer || !panel) return fail(QStringLiteral("no panel"));
    try {
        // Runs before Write, so the file records the stacking the canvases show now.
        if (!StoreControlZOrder()) return fail(QStringLiteral("z-order"));
        QString why;
        if (!m_objSerializer->Write(strPath, *panel, PanelEncoding::ShiftJis, &why)) return fail(why);
        const QString library = ReplaceExtension(strPath, QStringLiteral("img"));
        // Runs only when no library folder stands beside the target yet, as on a first save or a
        // Save As to a new name.
        if (!PathExists(library)) {
            DebugPrint(QStringLiteral("g_strPicLibFolderPath : ") + g_strPicLibFolderPath +
                       QStringLiteral("  -  strTemp : ") + library);
            QString current = g_strPicLibFolderPath;
            while (current.endsWith(QLatin1Char('/'))) current.chop(1);
            if (!current.isEmpty()) {
                // Every picture must be on the disk beside the panel before the
                // temporary ones go: a failed copy or sync fails the save and keeps them.
                const bool carried = IsTempPictureLibrary(current) ? MoveFolder(current, library)
                                                                   : CopyFolder(current, library);
                if (!carried) return fail(QStringLiteral("picture library ") + library);
            }
            // The panel's pictures belong beside it even when there were none to
            // carry over.
            if (!PathExists(library)) CreateFolder(library);
            g_strPicLibFolderPath = library;
            qv::LoadPictureLibrary();
        }
        // Set only after everything succeeded, so a failed Save As keeps the old path for the
        // title and the next Save.
        m_strFilePath = strPath;
        m_strLastFolder = GetParentFolder(strPath);
        return true;
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}

bool clsPanelFiles::LoadPanelPages() {
    // The strip hidden and one tab selected at the end, not one per page.
    IDesignHost& host = m_w.DesignHost();
    const clsManyPages many(m_w.PageTabs());
    const PagesRef panel = host.Pages();
    // Items are numbered from 1 and null items are skipped. The first page AddPage refuses ends
    // the load, and the clsManyPages destructor still shows the strip and selects one tab.
    for (qint32 i = 1; panel && i <= panel->Count(); ++i) {
        const PageRef page = panel->Item(i);
        if (!page) continue;
        if (!host.AddPage(page, false)) return false;
        LoadPageControls(page);
    }
    return true;
}

void clsPanelFiles::LoadPageControls(const PageRef& page) {
    // Every move and size of a control on a shown canvas makes the toolkit look at
    // all the controls stacked with it; on a hidden canvas it costs nothing, and
    // the canvas comes back with every control in place.
    uctlPage* canvas = m_w.DesignHost().PageCanvas(page->m_uctlPageIndex);
    const bool shown = canvas && !canvas->isHidden();
    if (shown) canvas->hide();
    // The page's own properties are written back before its controls, which are then loaded kind
    // by kind in kind order.
    ReapplyProperties(page.get());
    for (qint32 k = 0; k < KIND_COUNT; ++k) LoadPanelControl(page, k);
    // The canvas is shown again only if it was shown before.
    if (shown) canvas->show();
}

void clsPanelFiles::LoadPanelControl(const PageRef& page, qint32 kind) {
    const QString err = QStringLiteral("LoadPanelControl - Error");
    try {
        uctlPage* canvas = m_w.DesignHost().PageCanvas(page->m_uctlPageIndex);
        const CollectionRef col = page->GetControlCollectionByType(kind);
        if (!canvas || !col) {
            DebugPrint(err);
            return;
        }
        for (qint32 i = 1; i <= col->Count(); ++i) {
            const CtrlRef model = col->ObjectAt<clsCtrlBase>(i);
            // A null model stops the rest of this kind's collection, whereas a model of the wrong
            // kind below skips only itself.
            if (!model) {
                DebugPrint(err);
                return;
            }
            // A model filed under another kind's collection would get a live control
            // it does not know; it stays in the file but gets no control.
            if (KindOfModel(model.get()) != kind) {
                DebugPrint(err);
                continue;
            }
            // Every model is marked as loaded before AddControl sees it.
            model->SetAddType(ADDTYPE_LOADED);
            page->AddControl(model, kind, canvas);
            ReapplyProperties(model.get());
        }
    } catch (const std::exception&) {
        // Controls of this kind after the one that threw get no live control.
        DebugPrint(err);
    }
}

bool clsPanelFiles::ReapplyProperties(clsObject* obj) {
    if (!obj) return true;
    // Which of a class's properties the catalogue lists is the same for all its
    // objects: found once per class, not for each of a page's thousands of controls.
    struct Listed {
        bool bFound = false;
        QString strClass;
        std::vector<const clsMemberInfo*> vMembers;
    };
    // The cache is keyed by the address of the type info and rebuilt whenever the class name
    // differs from the one it was built for. Example: 2000 controls of one class cost one
    // catalogue scan, not 2000.
    static std::unordered_map<const clsTypeInfo*, Listed> listed;
    const clsTypeInfo& type = obj->TypeInfo();
    const QString className = obj->ClassName();
    Listed& entry = listed[&type];
    if (!entry.bFound || entry.strClass != className) {
        entry = Listed{true, className, {}};
        for (const clsMemberInfo& m : type.Members())
            if (m.eKind == MemberKind::PropertyGet && m.lArgCount == 0 && FindCatalogueRow(className, m.strName))
                entry.vMembers.push_back(&m);
    }
    QString current;
    try {
        for (const clsMemberInfo* pm : entry.vMembers) {
            const clsMemberInfo& m = *pm;
            QVariant v;
            // Each value is read and written straight back so its setter runs on the loaded
            // object. Array, object and null values are not written back.
            if (!GetPropertyByName(obj, m.strName, v)) continue;
            if (IsArrayVariant(v) || IsObjectVariant(v) || IsNullVariant(v)) continue;
            current = m.strName;
            LetPropertyByName(obj, m.strName, v);
        }
        return true;
    } catch (const std::exception& e) {
        // The error is reported and false returned; properties after the one that threw are not
        // written back.
        LErrorReport(e);
    }
    return false;
}

bool clsPanelFiles::ForEachPageCanvas(const std::function<bool(const PageRef&, uctlPage*)>& fn) {
    IDesignHost& host = m_w.DesignHost();
    // Pages are visited in tab order from position 1, and tabs without a page are skipped. The
    // canvas passed on may be null, and the first false from fn stops the walk.
    for (qint32 t = 1; t <= host.TabCount(); ++t) {
        const PageRef page = host.PageOfTab(t);
        if (!page) continue;
        if (!fn(page, host.PageCanvas(page->m_uctlPageIndex))) return false;
    }
    return true;
}

bool clsPanelFiles::StoreControlZOrder() {
    try {
        return ForEachPageCanvas([](const PageRef& page, uctlPage* canvas) {
            if (!canvas) return true;
            // GetChildWindows fills g_colWindowList, whose order decides the numbers given below.
            GetChildWindows(canvas->m_lHwnd);
            // Only children that map to a control with a model use up a number. Example: list [h1,
            // h2, h3] where h1 is not a control gives h2 position 1 and h3 position 2.
            qint32 n = 1;
            for (const qint32 h : std::as_const(g_colWindowList)) {
                QWidget* ctl = canvas->GetControlFromHwnd(h);
                if (!ctl) continue;
                const CtrlRef model = page->GetCurrentCtrlCls(ctl);
                if (!model) continue;
                model->m_lZOrder = n++;
            }
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}

bool clsPanelFiles::LoadControlZOrder() {
    const QString err = QStringLiteral("LoadControlZOrder - Error");
    try {
        return ForEachPageCanvas([&err](const PageRef& page, uctlPage* canvas) {
            const QList<QWidget*> controls = canvas ? canvas->GetControls() : QList<QWidget*>();
            // A canvas with no controls fails the whole load and stops the remaining pages.
            if (controls.isEmpty()) {
                DebugPrint(err);
                return false;
            }
            // Positions come from the file; a map keeps a wild number from costing
            // memory, and the order only ever uses the run 1, 2, 3 ... from the top.
            std::map<qint32, qint32> byPosition;
            for (QWidget* w : controls) {
                if (w->objectName() == QLatin1String("picHandle") || w->objectName() == QLatin1String("picCanvas"))
                    continue;
                const CtrlRef model = page->GetCurrentCtrlCls(w);
                if (!model || !model->Live()) continue;
                // When two controls share a position, the later one in the list wins.
                byPosition[model->m_lZOrder] = model->Live()->Hwnd();
            }
            // When every stored position is 0 or less, the canvas keeps its current order.
            if (byPosition.empty() || byPosition.rbegin()->first <= 0) return true;
            ClearWindowList();
            // Positions are collected from 1 up to the first gap. Example: {1, 2, 4} orders only
            // the first two, and the control at 4 stays where it is.
            for (qint32 pos = 1;; ++pos) {
                const auto it = byPosition.find(pos);
                if (it == byPosition.end()) break;
                g_colWindowList.append(it->second);
            }
            ApplyWindowOrder();
            return true;
        });
    } catch (const std::exception&) {
        DebugPrint(err);
        return false;
    }
}

// ============================================================ the File menu

void clsPanelFiles::ResetToNewPanel() {
    // Pages go before the panel is replaced. The path is cleared so the next Save asks for a name.
    // A temporary library is made only if the fresh page attached.
    m_w.DeleteAllPages();
    m_w.SetPanel(std::make_shared<clsPages>());
    m_strFilePath.clear();
    m_w.ForgetCopiedControl();
    if (m_w.DesignHost().AddPage(std::make_shared<clsPage>(), false)) CreateTempLibrary();
    qv::LoadPictureLibrary();
    m_w.PanelShown();
    m_w.DesignHost().History().Clear();
}

bool clsPanelFiles::QuerySaveChanges() {
    // An unmodified panel goes on at once. Yes returns FileSave's result, so a Save As cancelled
    // in its dialog stops the caller. Cancel or any other answer returns false.
    if (!clsDesignHistory::Modified()) return true;
    switch (LMsgBox(8007, MsgBox::YesNoCancel | MsgBox::Exclamation)) {
    case MsgBox::Yes: return FileSave();
    case MsgBox::No: return true;
    default: return false;
    }
}

void clsPanelFiles::FileNew() {
    m_w.Load();
    if (!QuerySaveChanges()) return;
    ResetToNewPanel();
}

QString clsPanelFiles::WindowTitle(const QString& strCaption) const {
    // Example: "/d/a.pnl" with unsaved changes and caption "Designer" gives "a.pnl* - Designer".
    // An unnamed panel uses text 8034.
    const QString name = m_strFilePath.isEmpty() ? LStr(8034) : QFileInfo(m_strFilePath).fileName();
    return name + (clsDesignHistory::Modified() ? QStringLiteral("*") : QString()) + QStringLiteral(" - ") +
           strCaption;
}

QString clsPanelFiles::DialogFolder() const {
    // After New clears the path, the folder last opened or saved from is offered.
    return m_strFilePath.isEmpty() ? m_strLastFolder : GetParentFolder(m_strFilePath);
}

void clsPanelFiles::FileOpen() {
    m_w.Load();
    if (!QuerySaveChanges()) return;
    const QString path = ShowFileDialog(0, LStr(8006), DialogFolder(), 0);
    // An empty path from the dialog does nothing, and a failed open shows message 8008.
    if (path.isEmpty()) return;
    if (!OpenFile(path)) LMsgBox(8008, MsgBox::Exclamation);
}

bool clsPanelFiles::FileSave() {
    m_w.Load();
    // A panel that has never been saved goes through Save As, which asks for a path.
    if (m_strFilePath.isEmpty()) return FileSaveAs();
    if (!SaveFile(m_strFilePath)) {
        LMsgBox(8009, MsgBox::Exclamation);
        return false;
    }
    // The history is marked clean only after a successful write.
    m_w.DesignHost().History().SetClean();
    return true;
}

bool clsPanelFiles::FileSaveAs() {
    m_w.Load();
    const QString path = ShowFileDialog(1, LStr(8006), DialogFolder(), 0);
    // Returns false when the dialog yields no path, which QuerySaveChanges passes on to its
    // caller.
    if (path.isEmpty()) return false;
    if (!SaveFile(path)) {
        LMsgBox(8009, MsgBox::Exclamation);
        return false;
    }
    m_w.DesignHost().History().SetClean();
    return true;
}

} // namespace qv
