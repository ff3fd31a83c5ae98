#include "shell/frmFormDsgn.h"
#include "canvas/ILiveControl.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "persistence/clsPanelFile.h"
#include "persistence/modFile.h"
#include "persistence/modPicLib.h"
#include "persistence/modTempPicLib.h"
#include "platform/clsError.h"
#include "platform/clsMessageHook.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "platform/modReflection.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include "platform/modWindows.h"
#include "properties/modPropertyCatalogue.h"
#include "runtime/clsVarEngine.h"
#include "shell/IRunCycle.h"
#include "shell/clsDesignChanges.h"
#include "shell/clsEditCommands.h"
#include "shell/clsDesignHistory.h"
#include "shell/clsEditMenu.h"
#include "shell/clsPropertyEditing.h"
#include "properties/uctlPropertyGrid.h"
#include "shell/clsPageTabStrip.h"
#include "shell/clsProfile.h"
#include "properties/frmPicMan.h"
#include "shell/dialogs/frmSetting.h"
#include "shell/dialogs/frmZOrderSetting.h"
#include "shell/modGlobals.h"
#include "shell/modWindow.h"
#include "operate/clsRunAlarms.h"
#include "runtime/clsVarStoreUrl.h"
#include "shell/undo/clsPageCommands.h"
#include <QAction>
#include <QApplication>
#include <unordered_map>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

static void InitShellResources() { Q_INIT_RESOURCE(icons); }

namespace qv {

namespace {

// Layout measures, twips.
constexpr qint32 kSplitterWidth = 75;
constexpr qint32 kSplitterMinimum = 1000;
constexpr qint32 kScrollBarThickness = 285; // what the canvas reckons a page-area bar takes
constexpr int kBusyPointer = 11;

struct ButtonSpec {
    const char* key;
    int tip;
    const char* picture;
    bool checkable;
};

// The edit toolbar left to right; null keys are separators.
const ButtonSpec kEditButtons[] = {
    {nullptr, 0, nullptr, false},         {"mode", 2037, "Design", true},     {nullptr, 0, nullptr, false},
    {"fit", 2047, "Fit", false},          {nullptr, 0, nullptr, false},       {"addpage", 2038, "AddPage", false},
    {"delpage", 2039, "DelPage", false},  {nullptr, 0, nullptr, false},       {"copyctrl", 2040, "Copy", false},
    {"pastectrl", 2041, "Paste", false},  {"delctrl", 2042, "Del", false},    {"lockctrl", 2043, "Lock", true},
    {nullptr, 0, nullptr, false},         {"option", 2044, "Option", false},  {"piclib", 2045, "PicLib", false},
    {"zorder", 2046, "ZOrder", false},    {nullptr, 0, nullptr, false},
};

// The toolbox after its separator: "pointer", then the kinds 0-16 in kind order.
const ButtonSpec kToolButtons[] = {
    {"pointer", 2019, "Pointer", true}, {"label", 2020, "Label", true},       {"text", 2021, "Text", true},
    {"button", 2022, "Button", true},   {"check", 2023, "Check", true},       {"hscroll", 2024, "HScroll", true},
    {"vscroll", 2025, "VScroll", true}, {"shape", 2026, "Shape", true},       {"line", 2027, "Line", true},
    {"image", 2028, "Image", true},     {"progress", 2029, "Progress", true}, {"slider", 2030, "Slider", true},
    {"combo", 2031, "Combo", true},     {"toggle", 2032, "Toggle", true},     {"option", 2033, "Option", true},
    {"list", 2034, "List", true},       {"grid", 2035, "Grid", true},         {"chart", 2036, "Chart", true},
};

QIcon Picture(const char* name) {
    return QIcon(QStringLiteral(":/quorvel/icons/%1.svg").arg(QLatin1String(name)));
}

// The text a design caption carries until LocalizeForm puts the table's text in.
QString DesignCaption(const QString& english, int id) { return english + QLatin1Char('#') + QString::number(id); }

// A tab's tag: its key and the page it carries (none once cleared).
QVariant TabTag(const QString& key, const PageRef& page) {
    return QVariantList{key, page ? QVariant::fromValue(ObjectRef(page)) : QVariant()};
}

QString HexNumber(qint32 n) { return QString::number(quint32(n), 16).toUpper(); }

const QString& StyleSheet() {
    static const QString css = QStringLiteral(R"(
QToolBar { background: #f4f5f7; border: none; border-bottom: 1px solid #dcdfe4; spacing: 2px; padding: 2px 4px; }
QToolBar QToolButton { border: 1px solid transparent; border-radius: 4px; padding: 3px; }
QToolBar QToolButton:hover { background: #e6eaf0; border-color: #d3d9e2; }
QToolBar QToolButton:checked { background: #dce7f7; border-color: #9dbbe6; }
QToolBar QToolButton:disabled { background: transparent; border-color: transparent; }
QToolBar::separator { background: #dcdfe4; width: 1px; margin: 4px 5px; }
QLabel#lblInfo { color: #4a5260; padding: 0 10px; }
QTabBar::tab { background: #eceef2; color: #3b4250; border: 1px solid #d3d7de; border-bottom: none;
               border-top-left-radius: 5px; border-top-right-radius: 5px; padding: 4px 14px; margin-right: 2px; }
QTabBar::tab:selected { background: #ffffff; color: #1d2330; }
QTabBar::tab:hover:!selected { background: #f5f6f8; }
QFrame#fraTabClient { background: #ffffff; border: 1px solid #d3d7de; }
QFrame#uctlPropertyGrid1 { background: #ffffff; border: 1px solid #d3d7de; }
QWidget#imgSeparate { background: transparent; }
QWidget#imgSeparate:hover { background: #dce7f7; }
)");
    return css;
}

// Sees every key of the application before its target does (the window's key
// preview), apart from the window's own event filter, which serves its parts.
class clsKeyPreview : public QObject {
public:
    explicit clsKeyPreview(std::function<bool(QObject*, QKeyEvent*)> fn) : m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::KeyPress && m_fn(watched, static_cast<QKeyEvent*>(event));
    }

private:
    std::function<bool(QObject*, QKeyEvent*)> m_fn;
};

frmFormDsgn*& TheMainWindow() {
    static frmFormDsgn* w = nullptr;
    return w;
}

} // namespace

// ============================================================ construction

frmFormDsgn::frmFormDsgn(QWidget* parent) : QMainWindow(parent) {
    InitShellResources();
    setObjectName(QStringLiteral("frmFormDsgn"));
    setWindowTitle(DesignCaption(QStringLiteral("Operation Panel"), 2000));
    setStyleSheet(StyleSheet());
    m_wndClient = new QWidget(this);
    m_wndClient->setObjectName(QStringLiteral("wndClient"));
    m_wndClient->installEventFilter(this);
    setCentralWidget(m_wndClient);
    m_objHistory = std::make_unique<clsDesignHistory>();
    BuildToolbars();
    BuildPageArea();
    BuildMenu();
    m_objDesignChanges = std::make_unique<clsDesignChanges>(this);
    m_objEditCommands = std::make_unique<clsEditCommands>(*this, *m_objDesignChanges);
    m_objPropertyEditing = std::make_unique<clsPropertyEditing>(*this, *m_grdProperties, *m_objDesignChanges);
    m_objRunAlarms = new clsRunAlarms(*this);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &frmFormDsgn::Timer_Timer);
    // The window's own size until the settings or the user give another.
    resize(TwipsToPixelsX(16500), TwipsToPixelsY(11400));
}

frmFormDsgn::~frmFormDsgn() {
    if (TheMainWindow() == this) TheMainWindow() = nullptr;
    m_objKeyPreview.reset();
    m_timer.stop();
    // The steps hold models and the menu reads the toolbar: both go first.
    delete m_objEditMenu;
    m_objEditMenu = nullptr;
    m_objHistory.reset();
    // Canvases hold weak references to their pages and a pointer to this window;
    // they go before the panel and the rest of the window.
    for (const QPointer<uctlPage>& c : std::as_const(m_uctlPage1)) {
        if (c) {
            c->SetShellServices(nullptr);
            c->SetDesignChanges(nullptr);
        }
        delete c.data();
    }
    m_uctlPage1.clear();
}

void frmFormDsgn::BuildToolbars() {
    m_tbrEdit = new QToolBar(m_wndClient);
    m_tbrEdit->setObjectName(QStringLiteral("tbrEdit"));
    m_tbrEdit->setIconSize(QSize(22, 22));
    m_tbrEdit->setMovable(false);
    m_tbrEdit->setFloatable(false);
    for (const ButtonSpec& b : kEditButtons) {
        if (!b.key) {
            m_tbrEdit->addSeparator();
            continue;
        }
        const QString key = QLatin1String(b.key);
        auto* a = m_tbrEdit->addAction(Picture(b.picture), key);
        a->setObjectName(key);
        a->setCheckable(b.checkable);
        a->setToolTip(DesignCaption(key, b.tip));
        a->setText(DesignCaption(key, b.tip));
        connect(a, &QAction::triggered, this, [this, key] {
            if (key == QLatin1String("mode")) SwitchMode();
            else if (key == QLatin1String("fit")) Fit();
            else if (key == QLatin1String("addpage")) clsPageAddCommand::Run(*this);
            else if (key == QLatin1String("delpage")) clsPageDeleteCommand::Run(*this);
            else if (key == QLatin1String("lockctrl"))
                clsPageLockCommand::Run(*this, m_editButtons.value(key)->isChecked());
            else if (key == QLatin1String("option")) ShowSettingDialog();
            else if (key == QLatin1String("piclib")) {
                // The dialog works on the process-wide library itself; there is
                // nothing to take back after it closes. Its imports and removals
                // change files on disk: no undo step can take them back, so the
                // flag they set stays until the panel is saved.
                m_objHistory->RunOutside([this] {
                    frmPicMan dlg(this);
                    connect(&dlg, &frmPicMan::LibraryChanged, this, [] { g_bModified = true; });
                    dlg.SetShowType(0);
                    dlg.ShowPicMan();
                });
            } else if (key == QLatin1String("zorder")) {
                ShowZOrderDialog();
            } else if (const auto fn = m_editHandlers.value(key)) {
                fn();
            } else {
                DebugPrint(QStringLiteral("frmFormDsgn: no command behind \"") + key + QLatin1Char('"'));
            }
        });
        m_editButtons.insert(key, a);
    }
    m_lblInfo = new QLabel(m_tbrEdit);
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setMinimumWidth(220);
    m_tbrEdit->addWidget(m_lblInfo);

    m_tbrToolBox = new QToolBar(m_wndClient);
    m_tbrToolBox->setObjectName(QStringLiteral("tbrToolBox"));
    m_tbrToolBox->setIconSize(QSize(20, 20));
    m_tbrToolBox->setMovable(false);
    m_tbrToolBox->setFloatable(false);
    m_tbrToolBox->addSeparator();
    for (const ButtonSpec& b : kToolButtons) {
        const QString key = QLatin1String(b.key);
        auto* a = m_tbrToolBox->addAction(Picture((std::string("toolbox/") + b.picture).c_str()), key);
        a->setObjectName(QStringLiteral("tool_") + key);
        a->setCheckable(true);
        a->setToolTip(DesignCaption(key, b.tip));
        a->setText(DesignCaption(key, b.tip));
        connect(a, &QAction::triggered, this, [this, a] {
            for (QAction* other : std::as_const(m_toolOrder)) other->setChecked(false);
            a->setChecked(true);
            const qint32 i = GetCurrentPageIndex();
            if (i > 0) {
                RefreshProperties();
                ShowHandles(false, i);
            }
        });
        m_toolButtons.insert(key, a);
        m_toolOrder.append(a);
    }
}

void frmFormDsgn::BuildPageArea() {
    m_fraTabClient = new QFrame(m_wndClient);
    m_fraTabClient->setObjectName(QStringLiteral("fraTabClient"));
    m_tabPage = new clsPageTabStrip(m_wndClient);
    m_tabPage->setObjectName(QStringLiteral("tabPage"));
    m_tabPage->setExpanding(false);
    m_tabPage->setDrawBase(false);
    m_tabPage->setIconSize(QSize(14, 14));
    m_tabPage->setUsesScrollButtons(true);
    connect(m_tabPage, &QTabBar::currentChanged, this, &frmFormDsgn::OnTabCurrentChanged);
    // A click on the tab already shown is how the user comes back from a control
    // to the page's own properties.
    connect(m_tabPage, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0 || index != m_tabPage->currentIndex() || !m_bDesignMode) return;
        const PageRef page = PageOfTabIndex(index);
        if (!page) return;
        ShowHandles(false, page->m_uctlPageIndex);
        RefreshPageProperties();
    });

    m_scrlCanvasV = new QScrollBar(Qt::Vertical, m_wndClient);
    m_scrlCanvasV->setObjectName(QStringLiteral("scrlCanvasV"));
    m_scrlCanvasH = new QScrollBar(Qt::Horizontal, m_wndClient);
    m_scrlCanvasH->setObjectName(QStringLiteral("scrlCanvasH"));
    for (QScrollBar* bar : {m_scrlCanvasV, m_scrlCanvasH}) {
        bar->setRange(0, 0);
        bar->hide();
        const Qt::Orientation o = bar->orientation();
        connect(bar, &QScrollBar::valueChanged, this, [this, o](int v) { ScrollChanged(o, v); });
    }

    m_imgSeparate = new QWidget(m_wndClient);
    m_imgSeparate->setObjectName(QStringLiteral("imgSeparate"));
    m_imgSeparate->setAttribute(Qt::WA_StyledBackground);
    m_imgSeparate->setCursor(Qt::SplitHCursor);
    m_imgSeparate->installEventFilter(this);

    m_uctlPropertyGrid1 = new QFrame(m_wndClient);
    m_uctlPropertyGrid1->setObjectName(QStringLiteral("uctlPropertyGrid1"));
    auto* gridLayout = new QVBoxLayout(m_uctlPropertyGrid1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    m_grdProperties = new uctlPropertyGrid(m_uctlPropertyGrid1);
    m_grdProperties->setObjectName(QStringLiteral("uctlPropertyGrid"));
    m_grdProperties->SetHelpFrameSize(1000);
    m_grdProperties->SetNameColumSize(1400);
    m_grdProperties->SetAutoRedraw(true);
    gridLayout->addWidget(m_grdProperties);

    // Element 0 of the canvas array: the template, never shown.
    LoadCanvas(0);
}

void frmFormDsgn::BuildMenu() {
    QMenu* file = menuBar()->addMenu(DesignCaption(QStringLiteral("&File"), 8000));
    struct Item {
        const char* text;
        int id;
        QKeySequence::StandardKey key;
        void (frmFormDsgn::*fn)();
    };
    const Item items[] = {
        {"&New", 8001, QKeySequence::New, &frmFormDsgn::FileNew},
        {"&Open...", 8002, QKeySequence::Open, &frmFormDsgn::FileOpen},
        {"&Save", 8003, QKeySequence::Save, nullptr},
        {"Save &As...", 8004, QKeySequence::SaveAs, nullptr},
        {"&Quit", 8005, QKeySequence::Quit, nullptr},
    };
    for (const Item& it : items) {
        if (it.id == 8005) file->addSeparator();
        QAction* a = file->addAction(DesignCaption(QLatin1String(it.text), it.id));
        a->setShortcut(it.key);
        a->setShortcutContext(Qt::WindowShortcut);
        switch (it.id) {
        case 8003: connect(a, &QAction::triggered, this, [this] { FileSave(); }); break;
        case 8004: connect(a, &QAction::triggered, this, [this] { FileSaveAs(); }); break;
        case 8005: connect(a, &QAction::triggered, this, [this] { close(); }); break;
        default: connect(a, &QAction::triggered, this, it.fn); break;
        }
        m_fileActions.append(a);
    }
    m_objEditMenu = new clsEditMenu(*this, *m_objHistory);
    menuBar()->setVisible(false);
}

void frmFormDsgn::SetStandalone(bool bStandalone) {
    m_bStandalone = bStandalone;
    menuBar()->setVisible(bStandalone);
    for (QAction* a : std::as_const(m_fileActions)) a->setEnabled(bStandalone);
}

void frmFormDsgn::SetEditCommandHandler(const QString& strKey, std::function<void()> fn) {
    if (fn) m_editHandlers.insert(strKey, std::move(fn));
    else m_editHandlers.remove(strKey);
}

void frmFormDsgn::SetRunCycle(std::unique_ptr<IRunCycle> cycle) {
    m_objRunCycle = std::move(cycle);
    if (!m_objRunCycle) return;
    for (auto it = m_uctlPage1.cbegin(); it != m_uctlPage1.cend(); ++it)
        if (it.key() > 0 && it.value()) m_objRunCycle->AttachCanvas(*this, it.value());
}

// ============================================================ start-up

void frmFormDsgn::Load() {
    if (m_bLoaded) return;
    m_bLoaded = true;
    try {
        // 1.
        LocalizeForm(this);
        // 2.
        LoadWindowSettings();
        // 3.
        m_objSerializer = std::make_unique<clsPanelFile>();
        // 4.
        if (!OpenVarsLink()) throw clsError(5, QStringLiteral("variable link"));
        // 5. The pictures were given when the toolbars were built.
        ClearSelectToolbutton();
        // 6.
        m_bDesignMode = false;
        m_lUniqueID = 0;
        while (m_tabPage->count() > 0) m_tabPage->removeTab(0);
        if (uctlPage* tpl = PageCanvas(0)) tpl->hide();
        // 7. Qt desktops drag whole windows; the setting is kept as it was.
        g_bDragFullWindows = true;
        // 8.
        if (!m_objPages) m_objPages = std::make_shared<clsPages>();
        if (m_objPages->Count() == 0) {
            if (!AddPage(std::make_shared<clsPage>(), false)) throw clsError(7, QStringLiteral("first page"));
            CreateTempLibrary();
        }
        // 9.
        LoadPictureLibrary();
        RefreshToolbarState();
        // 10.
        g_lTimeInterval = 100;
        m_timer.setInterval(100);
        // 11.
        m_objPropertyEditing->InitPropertiesInfo();
        // 12.
        ApplyCanvasSize();
        // 13.
        m_editButtons.value(QStringLiteral("mode"))->setChecked(true);
        SwitchMode();
        // 14.
        m_objEditCommands->m_objCopyCtrl.reset();
        // 15.
        m_clsHook = std::make_unique<clsMessageHook>();
        connect(m_clsHook.get(), &clsMessageHook::WindowMessage, this,
                [this](qint32, qint32& uMsg, qint32& wParam, qint32&, qint32& lResult, bool&, QEvent*) {
                    lResult = 0;
                    // A panel button held down while the user turns to another window
                    // would stay down (and keep its variable set) until he comes back.
                    if (uMsg != QVMSG_ACTIVATE || wParam != 0) return;
                    uctlPage* canvas = ShownCanvas();
                    if (!canvas || !canvas->MouseState()) return;
                    // Released at a point outside the button, the release is no
                    // click: the button's page switch must not follow.
                    SendWindowMessage(canvas->CommandHandle(), QVMSG_LBUTTONUP, 0, PackPoint(-1, -1));
                });
        m_clsHook->MessageHookHwnd(HwndOf(this), true);
        m_objKeyPreview = std::make_unique<clsKeyPreview>([this](QObject* watched, QKeyEvent* ke) {
            // Escape ends run mode wherever the focus is in the window.
            auto* w = qobject_cast<QWidget*>(watched);
            if (ke->key() != Qt::Key_Escape || !m_timer.isActive() || !w || w->window() != this) return false;
            SwitchMode();
            return true;
        });
        qApp->installEventFilter(m_objKeyPreview.get());
        // 16.
        m_objHistory->Clear();
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("frmFormDsgn::Load - ") + QString::fromUtf8(e.what()));
        LMsgBox(100, MsgBox::Exclamation);
    }
}

bool frmFormDsgn::OpenVarsLink() {
    try {
        m_objEngine = std::make_shared<clsVarEngine>();
        const VarWorkspaceRef ws = m_objEngine->Workspaces(0);
        const VarControllerRef ctl =
            ws->Controllers().Add(QString(), QStringLiteral("ZelkProv.DataStore"), QString(), QString());
        m_objVars = ctl->Variables().Add(QStringLiteral("@VARS"), QString());
        const VarVariableRef max = ctl->Variables().Add(QStringLiteral("@VARS_MAX"), QString());
        CLng(max->Value());
        if (!m_strVarsLinkFault.isEmpty()) WarnUser(QStringLiteral("the variable store works again"));
        m_strVarsLinkFault.clear();
        return true;
    } catch (const std::exception& e) {
        m_objVars.reset();
        m_objEngine.reset();
        // Tried again on every tick: the same fault is told once, and in plain
        // words on standard error, as the user must know his values are not live.
        const QString fault = QString::fromUtf8(e.what());
        if (fault != m_strVarsLinkFault) WarnUser(QStringLiteral("the variable store cannot be used: ") + fault);
        m_strVarsLinkFault = fault;
        return false;
    }
}

bool frmFormDsgn::LoadWindowSettings() {
    clsProfile profile;
    profile.SetFileName(SettingsFilePath());
    const QString section = QStringLiteral("FormSize");
    auto number = [](const QString& text, qint32& out) {
        double d = 0;
        if (!TryParseNumber(text.trimmed(), d)) return false;
        try {
            out = CLng(d);
            return true;
        } catch (const clsError&) {
            return false;
        }
    };
    qint32 v = 0;
    QString s = profile.GetString(section, QStringLiteral("RunWidth"), QStringLiteral("12000"));
    if (!s.isEmpty()) {
        if (!number(s, v)) return false;
        m_lRunWindowWidth = v;
    }
    s = profile.GetString(section, QStringLiteral("RunHeight"), QStringLiteral("7400"));
    if (!s.isEmpty()) {
        if (!number(s, v)) return false;
        m_lRunWindowHeight = v;
    }
    s = profile.GetString(section, QStringLiteral("Width"), QString());
    if (!s.isEmpty()) {
        if (!number(s, v)) return false;
        ResizeOuterTwips(v <= 300 ? 12000 : v, OuterHeightTwips());
        m_lEditWindowWidth = OuterWidthTwips();
    }
    s = profile.GetString(section, QStringLiteral("Height"), QString());
    if (!s.isEmpty()) {
        if (!number(s, v)) return false;
        ResizeOuterTwips(OuterWidthTwips(), v <= 200 ? 7400 : v);
        m_lEditWindowHeight = OuterHeightTwips();
    }
    return true;
}

bool frmFormDsgn::SaveWindowSettings() {
    try {
        clsProfile profile;
        profile.SetFileName(SettingsFilePath());
        // One replacement of the file with all of it: a full disk or a kill in
        // between must leave the old settings, never an emptied or half file.
        if (!profile.BeginUpdate()) return false;
        bool ok = true;
        for (const QString& name : profile.GetSectNames())
            ok = ok && profile.DeleteSection(name);
        const QString section = QStringLiteral("FormSize");
        ok = ok && profile.WriteString(section, QStringLiteral("RunWidth"), QString::number(m_lRunWindowWidth)) &&
             profile.WriteString(section, QStringLiteral("RunHeight"), QString::number(m_lRunWindowHeight)) &&
             profile.WriteString(section, QStringLiteral("Width"), QString::number(m_lEditWindowWidth)) &&
             profile.WriteString(section, QStringLiteral("Height"), QString::number(m_lEditWindowHeight));
        if (!ok) {
            profile.CancelUpdate();
            return false;
        }
        return profile.EndUpdate();
    } catch (const std::exception&) {
        return false;
    }
}

void frmFormDsgn::CreateTempLibrary() {
    // A folder of this process's own: another running window keeps its pictures.
    const QString folder = CreateTempPictureLibrary();
    if (!folder.isEmpty()) {
        g_strPicLibFolderPath = folder;
        return;
    }
    LMsgBox(490, MsgBox::Exclamation);
}

void frmFormDsgn::LoadPictureLibrary() { qv::LoadPictureLibrary(); }

// ============================================================ life cycle

void frmFormDsgn::Activate() {
    Load();
    const bool d = m_bDesignMode;
    if (!d) m_timer.start(g_lTimeInterval);
    else m_timer.stop();
    m_bDesignMode = !d;
    m_editButtons.value(QStringLiteral("mode"))->setChecked(d);
    SwitchMode();
}

void frmFormDsgn::AddRef() { ++m_lClientCount; }

void frmFormDsgn::Release() {
    if (m_lClientCount > 0) --m_lClientCount;
    if (m_lClientCount != 0) return;
    if (!m_bStandalone) {
        Unload();
        return;
    }
    // A window the user started himself stays his. Hidden meanwhile (a client hid
    // it, or he closed it while clients held it) it would keep the program running
    // with nothing on screen, out of his reach: he gets it back, and closing it is
    // his to do.
    if (!isVisible())
        QTimer::singleShot(0, this, [this] {
            if (m_lClientCount != 0 || m_bUnloaded || isVisible()) return;
            Show();
        });
}

void frmFormDsgn::Unload() {
    if (m_bUnloaded) return;
    m_bUnloaded = true;
    auto step = [](auto&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            DebugPrint(QStringLiteral("frmFormDsgn::Unload - ") + QString::fromUtf8(e.what()));
        }
    };
    if (m_bLoaded) {
        // 1.
        step([&] {
            if (m_clsHook) m_clsHook->MessageHookHwnd(HwndOf(this), false);
            m_clsHook.reset();
            m_objKeyPreview.reset();
        });
        // 2. The desktop's drag setting was never changed (g_bDragFullWindows).
        // 3.
        step([&] { SaveWindowSettings(); });
        // 4. Dialogs of the window are its children; none outlives it.
        step([&] {
            for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->isWindow()) w->close();
        });
        // 5.
        step([&] {
            m_timer.stop();
            QCoreApplication::processEvents();
            QThread::msleep(100);
        });
        // 6.
        step([&] {
            m_objHistory->Clear();
            m_objEditCommands->m_objCopyCtrl.reset();
            ClearPictureLibrary();
            m_objSerializer.reset();
            DeleteAllPages();
            m_objPages.reset();
            m_objVars.reset();
            m_objEngine.reset();
        });
    }
    m_timer.stop();
    m_bUnloading = true;
    hide();
    close();
    emit Unloaded();
}

void frmFormDsgn::closeEvent(QCloseEvent* event) {
    if (m_bUnloading) {
        event->accept();
        return;
    }
    if (m_lClientCount > 0 || !m_bStandalone) {
        // A close by the user only hides the window: the clients still hold it.
        m_bDesignMode = !m_timer.isActive();
        m_timer.stop();
        event->ignore();
        hide();
        return;
    }
    if (!QuerySaveChanges()) {
        event->ignore();
        return;
    }
    event->ignore();
    Unload();
}

// ============================================================ automation members

void frmFormDsgn::Show() {
    Load();
    show();
    Activate();
    raise();
    activateWindow();
}

void frmFormDsgn::Hide() {
    Load();
    hide();
}

bool frmFormDsgn::Visible() {
    Load();
    return isVisible();
}

void frmFormDsgn::SetVisible(bool bVisible) {
    Load();
    setVisible(bVisible);
}

qint32 frmFormDsgn::TimeInterval() { return g_lTimeInterval; }

void frmFormDsgn::SetTimeInterval(qint32 lInterval) {
    if (lInterval < 50 || lInterval > 500) throw clsError::SetNotPermitted();
    g_lTimeInterval = lInterval;
    m_timer.setInterval(lInterval);
}

qint32 frmFormDsgn::WindowState() {
    Load();
    const Qt::WindowStates s = windowState();
    if (s & Qt::WindowMinimized) return 1;
    if (s & Qt::WindowMaximized) return 2;
    return 0;
}

void frmFormDsgn::SetWindowState(qint32 lState) {
    Load();
    if (lState == 2) setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) | Qt::WindowMaximized);
    else setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

qint32 frmFormDsgn::Page() {
    Load();
    return m_tabPage->currentIndex() + 1;
}

void frmFormDsgn::SetPage(qint32 lPage) {
    Load();
    if (lPage < 1 || lPage > m_tabPage->count()) throw clsError::SetNotPermitted();
    SelectTab(lPage);
}

qint32 frmFormDsgn::Mode() {
    Load();
    return m_bDesignMode ? 0 : 1;
}

void frmFormDsgn::PanelStart() {
    Load();
    if (!isVisible()) Show();
    if (m_timer.isActive()) return;
    // The window takes the run size before the switch, which would note that size
    // as the design size; the design size the user left stays what it was.
    const qint32 w = m_lEditWindowWidth, h = m_lEditWindowHeight;
    {
        const QScopedValueRollback hold(m_bHoldSizes, true);
        if (!isMaximized()) ResizeOuterTwips(m_lRunWindowWidth, m_lRunWindowHeight);
    }
    m_editButtons.value(QStringLiteral("mode"))->setChecked(false);
    if (m_bDesignMode) SwitchMode();
    m_lEditWindowWidth = w;
    m_lEditWindowHeight = h;
}

void frmFormDsgn::PanelStop() {
    Load();
    if (!isVisible()) Show();
    if (!m_timer.isActive()) return;
    const qint32 w = m_lRunWindowWidth, h = m_lRunWindowHeight;
    {
        const QScopedValueRollback hold(m_bHoldSizes, true);
        if (!isMaximized()) ResizeOuterTwips(m_lEditWindowWidth, m_lEditWindowHeight);
    }
    m_editButtons.value(QStringLiteral("mode"))->setChecked(true);
    if (!m_bDesignMode) SwitchMode();
    m_lRunWindowWidth = w;
    m_lRunWindowHeight = h;
}

bool frmFormDsgn::Modified() { return g_bModified; }

void frmFormDsgn::ClearModified() {
    g_bModified = false;
    // The panel as it stands is the saved one: undoing back to it clears the flag.
    if (HasMainWindow()) MainWindow().History().SetClean();
}

// ============================================================ modes

void frmFormDsgn::SwitchMode() {
    // 1.
    const qint32 i = GetCurrentPageIndex();
    // 2.-6.
    m_bDesignMode = !m_bDesignMode;
    SetCanvasesMode(m_bDesignMode);
    RefreshToolbarState();
    ShowDesignTools();
    RefreshCaption();
    // 7.
    if (m_bDesignMode) m_timer.stop();
    else m_timer.start(g_lTimeInterval);
    m_objRunAlarms->SetRunMode(!m_bDesignMode, CurrentVarStoreUrl());
    // 8.
    if (i > 0) {
        uctlPage* canvas = PageCanvas(i);
        // 9.
        if (canvas) {
            canvas->ClearCurrentControl();
            RefreshProperties();
            canvas->setFocus(Qt::OtherFocusReason);
        }
        // 10.
        if (!m_bDesignMode) {
            m_bRunStart = true;
            DispInformaitionToToolBar(QString());
            {
                // The size the window has now is the design size, already noted.
                const QScopedValueRollback hold(m_bHoldSizes, true);
                if (m_objPages && m_objPages->m_bShowOnTop) SetTopMost(true);
                if (m_objPages && m_objPages->m_bHideToolBar) m_tbrEdit->hide();
                LayoutWindow();
            }
            if (!isMaximized()) ResizeOuterTwips(m_lRunWindowWidth, m_lRunWindowHeight);
            Timer_Timer();
            m_bRunStart = false;
        } else {
            {
                const QScopedValueRollback hold(m_bHoldSizes, true);
                SetTopMost(false);
                m_tbrEdit->show();
                LayoutWindow();
            }
            StopVarsPage();
            if (!isMaximized()) ResizeOuterTwips(m_lEditWindowWidth, m_lEditWindowHeight);
        }
        // 11.
        if (canvas) canvas->AllRefresh();
    }
    // 12.
    m_editButtons.value(QStringLiteral("mode"))->setChecked(m_bDesignMode);
}

void frmFormDsgn::SetCanvasesMode(bool bDesign) {
    for (auto it = m_uctlPage1.cbegin(); it != m_uctlPage1.cend(); ++it) {
        uctlPage* c = it.value();
        if (it.key() <= 0 || !c) continue;
        c->ShowHandles(false);
        if (bDesign) {
            c->ReleaseMessageHook();
            c->ReentrySubClass();
        } else {
            c->ReleaseSubClass();
            c->ReentryMssageHook();
        }
        c->m_bMode = bDesign;
    }
}

void frmFormDsgn::SetTopMost(bool bTopMost) {
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == bTopMost) return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, bTopMost);
    // Changing the flags takes the window off the screen; it comes back as it was.
    if (wasVisible) show();
}

void frmFormDsgn::ResizeOuterTwips(qint32 lWidth, qint32 lHeight) {
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(qMax(1, TwipsToPixelsX(lWidth) - frame.width()), qMax(1, TwipsToPixelsY(lHeight) - frame.height()));
    if (layout()) layout()->activate();
    LayoutWindow();
}

void frmFormDsgn::Timer_Timer() {
    // A link that could not be opened (a store that was down, a refused password)
    // is tried again on every tick, so the panel comes live once the store can be
    // had; until then the run cycle reports the missing store once.
    if (m_bLoaded && !m_objVars) OpenVarsLink();
    if (m_objRunCycle) m_objRunCycle->Tick(*this);
}

void frmFormDsgn::StopVarsPage() {
    if (m_objRunCycle) m_objRunCycle->StopVarsPage(*this);
}

void frmFormDsgn::ReportRunError(qint32 lNumber, const QString& strDescription) {
    const QString text = QStringLiteral("0x") + HexNumber(lNumber) + QLatin1Char(':') + strDescription;
    // While one report waits for the user, the timer keeps ticking; more boxes on
    // top of it would bury the window under copies of the same fault.
    if (clsMessageService::Instance().IsShowing()) {
        DebugPrint(text);
        return;
    }
    LMsgBox(text, MsgBox::OKOnly);
}

// ============================================================ pages and tabs

qint32 frmFormDsgn::NextUniqueID() { return ++m_lUniqueID; }

uctlPage* frmFormDsgn::PageCanvas(qint32 lIndex) const { return m_uctlPage1.value(lIndex).data(); }

uctlPage* frmFormDsgn::LoadCanvas(qint32 lIndex) {
    auto* canvas = new uctlPage(m_wndClient);
    canvas->setObjectName(QStringLiteral("uctlPage1"));
    canvas->hide();
    canvas->SetShellServices(this);
    canvas->SetDesignChanges(m_objDesignChanges.get());
    m_uctlPage1.insert(lIndex, canvas);
    if (lIndex > 0) {
        connect(canvas, &uctlPage::KeyDown, this, &frmFormDsgn::Canvas_KeyDown);
        if (m_objRunCycle) m_objRunCycle->AttachCanvas(*this, canvas);
    }
    canvas->stackUnder(m_scrlCanvasV);
    return canvas;
}

void frmFormDsgn::UnloadCanvas(qint32 lIndex) {
    QPointer<uctlPage> canvas = m_uctlPage1.take(lIndex);
    if (!canvas) return;
    canvas->SetShellServices(nullptr);
    canvas->SetDesignChanges(nullptr);
    canvas->hide();
    delete canvas.data();
}

qint32 frmFormDsgn::GetPageEmptyNo() const {
    qint32 i = 1;
    while (m_uctlPage1.value(i)) ++i;
    return i;
}

PageRef frmFormDsgn::PageOfTabIndex(int index) const {
    if (index < 0 || index >= m_tabPage->count()) return nullptr;
    const QVariantList tag = m_tabPage->tabData(index).toList();
    if (tag.size() < 2) return nullptr;
    return std::dynamic_pointer_cast<clsPage>(VariantToObject(tag[1]));
}

int frmFormDsgn::TabIndexOfPage(const clsPage* page) const {
    for (int i = 0; i < m_tabPage->count(); ++i)
        if (PageOfTabIndex(i).get() == page) return i;
    return -1;
}

QString frmFormDsgn::TabKey(qint32 lPosition) const {
    const QVariantList tag = m_tabPage->tabData(lPosition - 1).toList();
    return tag.isEmpty() ? QString() : tag[0].toString();
}

qint32 frmFormDsgn::TabCount() const { return m_tabPage->count(); }

PageRef frmFormDsgn::PageOfTab(qint32 lPosition) const { return PageOfTabIndex(lPosition - 1); }

PageRef frmFormDsgn::ShownPage() const { return PageOfTabIndex(m_tabPage->currentIndex()); }

uctlPage* frmFormDsgn::ShownCanvas() const {
    const PageRef page = ShownPage();
    return page ? PageCanvas(page->m_uctlPageIndex) : nullptr;
}

qint32 frmFormDsgn::GetCurrentPageIndex() const {
    const PageRef page = ShownPage();
    return page ? page->m_uctlPageIndex : -1;
}

bool frmFormDsgn::AddPage(const PageRef& cPage, bool bInteractive) {
    return AttachPage(cPage, bInteractive, 0, QString(), 0);
}

bool frmFormDsgn::RestorePage(const PageRef& cPage, qint32 lPosition, const QString& strKey, qint32 lCanvasIndex) {
    if (!AttachPage(cPage, false, lPosition, strKey, lCanvasIndex)) return false;
    LoadPageControls(cPage);
    return true;
}

void frmFormDsgn::RefreshPageLock() {
    if (const PageRef page = ShownPage()) m_bPageLocked = page->Locked();
    RefreshToolbarState();
    RefreshTabLockImages();
}

bool frmFormDsgn::AttachPage(const PageRef& cPage, bool bInteractive, qint32 lPosition, const QString& strKey,
                             qint32 lCanvasIndex) {
    if (!cPage || !m_objPages) return false;
    try {
        // 1.-2. A page brought back by undo keeps its key and tab position.
        const QString key = strKey.isEmpty() ? LFormat(106, NextUniqueID()) : strKey;
        int tab = -1;
        {
            const QSignalBlocker block(m_tabPage);
            tab = lPosition >= 1 && lPosition <= m_tabPage->count() ? m_tabPage->insertTab(lPosition - 1, key)
                                                                     : m_tabPage->addTab(key);
            m_tabPage->setTabData(tab, TabTag(key, nullptr));
        }
        // 3.
        const qint32 index = lCanvasIndex > 0 && !m_uctlPage1.value(lCanvasIndex) ? lCanvasIndex : GetPageEmptyNo();
        uctlPage* canvas = LoadCanvas(index);
        cPage->m_uctlPageIndex = index;
        // 4.-5.
        if (cPage->Name().isEmpty()) cPage->SetName(key);
        cPage->m_objCtrl = m_tabPage;
        cPage->m_objuctlPage = canvas;
        // 6.
        canvas->m_objPage = cPage;
        canvas->m_bMode = m_bDesignMode;
        canvas->DragInit();
        // 7. A page read from a file is in the collection already; so is one the
        // collection holds without a key of its own (a hand-edited file).
        if (cPage->m_strPageKey.isEmpty()) {
            bool held = false;
            for (int i = 1; i <= m_objPages->Count() && !held; ++i) held = m_objPages->Item(i) == cPage;
            if (!held) m_objPages->Add(cPage, key);
        }
        // 8.-9.
        cPage->m_strPageKey = key;
        cPage->SetLocked(m_objPages->m_bSystem ? true : cPage->Locked());
        // 10.
        m_tabPage->setTabData(tab, TabTag(key, cPage));
        m_tabPage->setTabText(tab, cPage->Name());
        SelectTab(tab + 1);
        // 11.
        RefreshToolbarState();
        return true;
    } catch (const std::bad_alloc& e) {
        LMsgBox(QString::fromUtf8(e.what()), MsgBox::Exclamation);
        if (bInteractive) RefreshToolbarState();
        return bInteractive;
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("frmFormDsgn::AddPage - ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void frmFormDsgn::DeletePage(const PageRef& cPage, bool bConfirm) {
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
        m_objPages->Remove(cPage->m_strPageKey);
        // 4.
        const int tab = TabIndexOfPage(cPage.get());
        if (tab >= 0) {
            const QSignalBlocker block(m_tabPage);
            m_tabPage->setTabData(tab, QVariant());
            m_tabPage->removeTab(tab);
        }
        // 5.
        if (m_tabPage->count() > 0) SelectTab(1);
        // 6.
        if (m_tabPage->count() < 2) RefreshToolbarState();
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("frmFormDsgn::DeletePage - ") + QString::fromUtf8(e.what()));
    }
}

void frmFormDsgn::DeleteAllPages() {
    const int n = m_tabPage->count();
    for (int k = 0; k < n; ++k) {
        const PageRef page = PageOfTabIndex(0);
        if (page) DeletePage(page, false);
        else break;
    }
    m_lUniqueID = 0;
    const QSignalBlocker block(m_tabPage);
    while (m_tabPage->count() > 0) m_tabPage->removeTab(0);
    // A canvas whose tab could not be removed with its page goes too.
    for (const qint32 index : m_uctlPage1.keys())
        if (index > 0) UnloadCanvas(index);
    m_objShownPage.reset();
}

void frmFormDsgn::SelectTab(qint32 lPosition) {
    const int index = lPosition - 1;
    if (index < 0 || index >= m_tabPage->count()) return;
    TabLeave(m_objShownPage.lock());
    {
        const QScopedValueRollback guard(m_bTabSwitching, true);
        m_tabPage->setCurrentIndex(index);
    }
    TabEnter();
}

void frmFormDsgn::OnTabCurrentChanged(int) {
    if (m_bTabSwitching) return;
    TabLeave(m_objShownPage.lock());
    TabEnter();
}

void frmFormDsgn::TabLeave(const PageRef& page) {
    if (!page) return;
    uctlPage* canvas = PageCanvas(page->m_uctlPageIndex);
    if (!canvas) return;
    canvas->hide();
    ShowHandles(false, page->m_uctlPageIndex);
    canvas->ReleaseSubClass();
    m_bPageLocked = page->Locked();
}

void frmFormDsgn::TabEnter() {
    const PageRef page = ShownPage();
    m_objShownPage = page;
    uctlPage* canvas = page ? PageCanvas(page->m_uctlPageIndex) : nullptr;
    if (canvas) {
        canvas->stackUnder(m_scrlCanvasV);
        canvas->m_bMode = m_bDesignMode;
        canvas->show();
        ShowHandles(false, page->m_uctlPageIndex);
        if (m_bDesignMode) canvas->ReentrySubClass();
        if (auto shown = canvas->m_objPage.lock()) m_bPageLocked = shown->Locked();
    }
    ApplyCanvasSize();
    ShowDesignTools();
    RefreshPageProperties();
    RefreshToolbarState();
    RefreshTabLockImages();
}

void frmFormDsgn::RefreshTabLockImages() {
    const QIcon lock = Picture("Lock");
    for (int i = 0; i < m_tabPage->count(); ++i) {
        const PageRef page = PageOfTabIndex(i);
        // A tab given an icon lays the whole strip out again: with hundreds of pages
        // only the tabs whose lock changed are touched.
        if (page && page->Locked() == m_tabPage->tabIcon(i).isNull())
            m_tabPage->setTabIcon(i, page->Locked() ? lock : QIcon());
    }
}

void frmFormDsgn::Canvas_KeyDown(qint16 KeyCode, qint16 Shift) {
    // The canvas reports its keys in design mode only; run mode keys are the
    // controls' own.
    if (m_bDesignMode && m_fnCanvasKey) m_fnCanvasKey(KeyCode, Shift);
}

// ============================================================ toolbars

QAction* frmFormDsgn::EditButton(const QString& strKey) const { return m_editButtons.value(strKey); }

QAction* frmFormDsgn::ToolBoxButton(const QString& strKey) const { return m_toolButtons.value(strKey); }

void frmFormDsgn::EditToolbarClick(const QString& strKey) {
    QAction* a = m_editButtons.value(strKey);
    if (a && a->isEnabled()) a->trigger();
}

void frmFormDsgn::ToolBoxClick(const QString& strKey) {
    QAction* a = m_toolButtons.value(strKey);
    if (a && a->isEnabled()) a->trigger();
}

void frmFormDsgn::RefreshToolbarState() {
    const bool D = m_bDesignMode;
    const bool S = m_objPages && m_objPages->m_bSystem;
    const bool L = m_bPageLocked;
    auto set = [this](const char* key, bool on) {
        if (QAction* a = m_editButtons.value(QLatin1String(key))) a->setEnabled(on);
    };
    set("fit", !D && !S);
    for (const char* k : {"addpage", "option", "piclib", "zorder"}) set(k, D && !S);
    set("delpage", D && !S && m_tabPage->count() > 1);
    for (const char* k : {"copyctrl", "pastectrl", "delctrl"}) set(k, D && !S && !L);
    set("lockctrl", D && !S);
    m_editButtons.value(QStringLiteral("lockctrl"))->setChecked(L);
    for (int i = 1; i < m_toolOrder.size(); ++i) m_toolOrder[i]->setEnabled(D && !L);
    if (uctlPage* canvas = ShownCanvas()) canvas->HandlesTypeByLocked(L);
    if (m_objEditMenu) m_objEditMenu->Refresh();
}

void frmFormDsgn::ClearSelectToolbutton() {
    for (QAction* a : std::as_const(m_toolOrder)) a->setChecked(false);
    m_toolOrder.first()->setChecked(true);
}

qint32 frmFormDsgn::GetSelectToolType() {
    for (int i = 1; i < m_toolOrder.size(); ++i)
        if (m_toolOrder[i]->isChecked()) return i - 1;
    return -1;
}

void frmFormDsgn::ShowHandles(bool bFlag, qint32 vPageIndex) {
    try {
        uctlPage* canvas = vPageIndex >= 0 ? PageCanvas(vPageIndex) : ShownCanvas();
        if (!canvas) return;
        if (!bFlag) {
            canvas->ClearCurrentControl();
            RefreshProperties();
        }
        canvas->ShowHandles(bFlag);
    } catch (const std::exception&) {
    }
}

void frmFormDsgn::DispInformaitionToToolBar(const QString& strInfo) { m_lblInfo->setText(strInfo); }

QString frmFormDsgn::InformationText() const { return m_lblInfo->text(); }

void frmFormDsgn::RefreshProperties() {
    if (m_objPropertyEditing) m_objPropertyEditing->RefreshProperties();
    emit PropertiesRefreshRequested();
}

void frmFormDsgn::RefreshPageProperties() {
    if (m_objPropertyEditing) m_objPropertyEditing->RefreshPageProperties();
}

bool frmFormDsgn::GetShowGrid() { return m_objPages && m_objPages->m_bShowGrid; }

void frmFormDsgn::GetGridInterval(qint32& lGridWidth, qint32& lGridHeight) {
    if (GetShowGrid()) {
        lGridWidth = m_objPages->m_lFormGridWidth;
        lGridHeight = m_objPages->m_lFormGridHeight;
    } else {
        lGridWidth = 1;
        lGridHeight = 1;
    }
}

void frmFormDsgn::Fit() {
    if (m_bDesignMode || !m_objPages) return;
    uctlPage* canvas = ShownCanvas();
    if (!canvas) return;
    qint32 w = 0, h = 0;
    m_objPages->GetCanvasSize(w, h);
    const qint32 cw = PixelsToTwipsX(w);
    const qint32 ch = PixelsToTwipsY(h);
    qint32 dx = canvas->TwipsWidth() - cw;
    qint32 dy = canvas->TwipsHeight() - ch;
    if (m_scrlCanvasV->isVisible()) dx += kScrollBarThickness;
    if (m_scrlCanvasH->isVisible()) dy += kScrollBarThickness;
    m_scrlCanvasV->hide();
    m_scrlCanvasH->hide();
    ResizeOuterTwips(OuterWidthTwips() - dx, OuterHeightTwips() - dy);
}

// ============================================================ dialogs

void frmFormDsgn::ShowSettingDialog() {
    // Until options have steps of their own, an OK counts as a change the history
    // cannot take back, so undoing other steps never clears the modified flag.
    m_objHistory->RunOutside([this] {
        frmSetting dlg(*m_objDesignChanges, this);
        dlg.m_objPages = m_objPages;
        dlg.ShowSetting();
    });
    ApplyPanelOptionsToWindow();
}

void frmFormDsgn::ShowZOrderDialog() {
    if (!m_frmZOrder) {
        m_frmZOrder = new frmZOrderSetting(*m_objDesignChanges, this);
        connect(m_frmZOrder, &frmZOrderSetting::Reflected, this, [this] {
            // Likewise a reflected order, until it has steps of its own.
            m_objHistory->MarkOutsideChange();
            // The canvas the dialog lists may no longer be the one shown.
            const uctlPage* listed = m_frmZOrder ? m_frmZOrder->Page() : nullptr;
            for (auto it = m_uctlPage1.cbegin(); it != m_uctlPage1.cend(); ++it)
                if (it.key() > 0 && it.value() && it.value() == listed) ShowHandles(false, it.key());
        });
    }
    m_frmZOrder->SetPage(ShownCanvas());
    m_frmZOrder->ShowForm();
}

void frmFormDsgn::ApplyPanelOptionsToWindow() {
    ApplyCanvasSize();
    if (uctlPage* canvas = ShownCanvas()) canvas->RefreshCanvas();
    LayoutWindow();
    RefreshCaption();
}

// ============================================================ layout

qint32 frmFormDsgn::TwipsX(int px) const { return PixelsToTwipsX(px); }
qint32 frmFormDsgn::TwipsY(int px) const { return PixelsToTwipsY(px); }

qint32 frmFormDsgn::OuterWidthTwips() const { return PixelsToTwipsX(frameGeometry().width()); }
qint32 frmFormDsgn::OuterHeightTwips() const { return PixelsToTwipsY(frameGeometry().height()); }

QScrollBar* frmFormDsgn::CanvasScrollBar(Qt::Orientation o) const {
    return o == Qt::Vertical ? m_scrlCanvasV : m_scrlCanvasH;
}

void frmFormDsgn::ShowDesignTools() {
    m_tbrToolBox->setVisible(m_bDesignMode);
    m_uctlPropertyGrid1->setVisible(m_bDesignMode);
    m_imgSeparate->setVisible(m_bDesignMode);
    LayoutWindow();
}

void frmFormDsgn::RefreshCaption() {
    qint32 w = 0, h = 0;
    if (m_objPages) m_objPages->GetCanvasSize(w, h);
    setWindowTitle(LStr(m_bDesignMode ? 108 : 109) + QStringLiteral(" - ") + QString::number(w) +
                   QLatin1Char('x') + QString::number(h));
}

void frmFormDsgn::ApplyCanvasSize() {
    if (!m_objPages) return;
    qint32 w = 0, h = 0;
    m_objPages->GetCanvasSize(w, h);
    const qint32 cw = PixelsToTwipsX(w);
    const qint32 ch = PixelsToTwipsY(h);
    uctlPage* canvas = ShownCanvas();
    if (!canvas) canvas = PageCanvas(0);
    if (canvas) canvas->SetCanvasSize(cw, ch);
    // Positions are whole twips in a 32-bit range, so a canvas of any size the
    // options allow can be scrolled to its far edge.
    const QSignalBlocker bv(m_scrlCanvasV);
    const QSignalBlocker bh(m_scrlCanvasH);
    m_scrlCanvasV->setRange(0, qMax(0, ch));
    m_scrlCanvasV->setPageStep(qMax(1, CLng(ch / 20.0)));
    m_scrlCanvasV->setSingleStep(1);
    m_scrlCanvasH->setRange(0, qMax(0, cw));
    m_scrlCanvasH->setPageStep(qMax(1, CLng(cw / 20.0)));
    m_scrlCanvasH->setSingleStep(1);
}

void frmFormDsgn::LayoutWindow() {
    if (m_bInLayout || !m_wndClient) return;
    const QScopedValueRollback guard(m_bInLayout, true);
    const qint32 W = TwipsX(m_wndClient->width());
    const qint32 H = TwipsY(m_wndClient->height());
    auto place = [](QWidget* w, qint32 left, qint32 top, qint32 width, qint32 height) {
        w->setGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), qMax(0, TwipsToPixelsX(width)),
                       qMax(0, TwipsToPixelsY(height)));
    };
    // Toolbars as wide as the window, the edit toolbar on top.
    const bool editShown = !m_tbrEdit->isHidden();
    const int editPx = editShown ? m_tbrEdit->sizeHint().height() : 0;
    const int toolPx = m_bDesignMode ? m_tbrToolBox->sizeHint().height() : 0;
    m_tbrEdit->setGeometry(0, 0, m_wndClient->width(), editPx);
    m_tbrToolBox->setGeometry(0, editPx, m_wndClient->width(), toolPx);
    const qint32 editT = TwipsY(editPx);

    // 1.
    const bool vVis = !m_scrlCanvasV->isHidden();
    const bool hVis = !m_scrlCanvasH->isHidden();
    qint32 vW = vVis ? kScrollBarThickness : 0;
    qint32 hH = hVis ? kScrollBarThickness : 0;
    // 2.
    const qint32 splitW = kSplitterWidth;
    if (!m_bDesignMode) {
        const qint32 t = editT;
        m_lTabTop = t + 20;
        m_lTabLeft = 20;
        m_lTabWidth = W - 60;
        m_lTabHeight = H - (t + 30);
        place(m_uctlPropertyGrid1, m_lSplitLeft + splitW, t + 20, m_lGridWidth, H - (t + 30));
    } else {
        const qint32 T = TwipsY(toolPx) + editT;
        m_lTabLeft = 30;
        m_lTabTop = T + 20;
        m_lTabWidth = W - (m_lGridWidth + splitW + 30) - 30;
        m_lTabHeight = H - (T + 30);
        m_lSplitLeft = m_lTabWidth + 30;
        place(m_uctlPropertyGrid1, m_lSplitLeft + splitW, T + 20, m_lGridWidth, H - (T + 30));
    }
    const qint32 barT = TwipsY(m_tabPage->sizeHint().height());
    place(m_tabPage, m_lTabLeft, m_lTabTop, m_lTabWidth, barT);
    const qint32 clientTop = m_lTabTop + barT;
    const qint32 clientHeight = m_lTabHeight - barT;
    place(m_fraTabClient, m_lTabLeft, clientTop, m_lTabWidth, clientHeight);
    uctlPage* canvas = ShownCanvas();
    const qint32 canvasLeft = m_lTabLeft + 30;
    const qint32 canvasTop = clientTop + 30;
    auto placeCanvas = [&] {
        if (!canvas) return;
        canvas->move(TwipsToPixelsX(canvasLeft), TwipsToPixelsY(canvasTop));
        canvas->SetTwipsSize(qMax(0, m_lTabWidth - vW - 60), qMax(0, clientHeight - hH - 30));
    };
    placeCanvas();

    // 3.
    if (!m_bHoldSizes) {
        if (m_timer.isActive()) {
            m_lRunWindowWidth = OuterWidthTwips();
            m_lRunWindowHeight = OuterHeightTwips();
        } else {
            m_lEditWindowWidth = OuterWidthTwips();
            m_lEditWindowHeight = OuterHeightTwips();
        }
    }

    if (canvas && m_objPages) {
        qint32 cw = 0, ch = 0;
        m_objPages->GetCanvasSize(cw, ch);
        // 4.
        bool vNeed = vVis, hNeed = hVis;
        canvas->GetStatePicCanvas(cw, ch, vNeed, hNeed);
        // 5.
        {
            const QSignalBlocker bv(m_scrlCanvasV);
            const QSignalBlocker bh(m_scrlCanvasH);
            if (!vNeed) m_scrlCanvasV->setValue(0);
            if (!hNeed) m_scrlCanvasH->setValue(0);
        }
        // 6.
        qint32 vPos = 0, hPos = 0;
        canvas->SetCenterPicCanvas(cw, ch, vPos, hPos, (vNeed && hNeed) || m_bDesignMode);
        // 7.
        m_scrlCanvasV->setVisible(m_scrlCanvasV->value() != 0 || vNeed);
        m_scrlCanvasH->setVisible(m_scrlCanvasH->value() != 0 || hNeed);
        // 8.
        m_scrlCanvasV->setValue(vPos);
        m_scrlCanvasH->setValue(hPos);
        // 9.
        vW = m_scrlCanvasV->isHidden() ? 0 : kScrollBarThickness;
        hH = m_scrlCanvasH->isHidden() ? 0 : kScrollBarThickness;
        placeCanvas();
        // 10.
        const qint32 cWidth = qMax(0, m_lTabWidth - vW - 60);
        const qint32 cHeight = qMax(0, clientHeight - hH - 30);
        place(m_scrlCanvasV, canvasLeft + cWidth, canvasTop, kScrollBarThickness, cHeight);
        place(m_scrlCanvasH, canvasLeft, canvasTop + cHeight, cWidth, kScrollBarThickness);
        m_scrlCanvasV->raise();
        m_scrlCanvasH->raise();
    } else {
        m_scrlCanvasV->hide();
        m_scrlCanvasH->hide();
    }
    // 11.
    place(m_imgSeparate, m_lSplitLeft, 0, splitW, H);
    m_imgSeparate->raise();
    // 12.
    if (canvas) canvas->RefreshCanvas();
}

void frmFormDsgn::MoveSeparator(qint32 lLeft) {
    const qint32 W = TwipsX(m_wndClient->width());
    if (m_bDesignMode) {
        lLeft = qMax(lLeft, kSplitterMinimum);
        lLeft = qMin(lLeft, W - kSplitterMinimum);
        m_lSplitLeft = lLeft;
        m_lTabWidth = lLeft - 30;
        m_lGridWidth = qMax(0, W - (m_lTabWidth + kSplitterWidth + 30) - 30);
    } else {
        m_lTabLeft = 20;
        m_lTabWidth = W - 60;
    }
}

void frmFormDsgn::SplitterMouse(QEvent* event) {
    auto* me = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton) {
            m_bSeparatorDrag = true;
            m_lSeparatorGrab = TwipsX(int(me->position().x()));
        }
        break;
    case QEvent::MouseButtonRelease:
        if (me->button() == Qt::LeftButton) m_bSeparatorDrag = false;
        break;
    case QEvent::MouseMove: {
        if (!m_bSeparatorDrag) break;
        const qint32 x = TwipsX(int(me->position().x())) - m_lSeparatorGrab;
        const qint32 left = qMax<qint32>(m_lSplitLeft + x, kSplitterMinimum);
        const qint32 outer = OuterWidthTwips();
        if (left > 0 && left + kSplitterWidth < outer) {
            MoveSeparator(left);
            LayoutWindow();
        }
        break;
    }
    default: break;
    }
}

void frmFormDsgn::ScrollChanged(Qt::Orientation o, int value) {
    uctlPage* canvas = ShownCanvas();
    if (!canvas) return;
    if (o == Qt::Vertical) canvas->ChangeVScrollBar(value);
    else canvas->ChangeHScrollBar(value);
}

void frmFormDsgn::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutWindow();
}

void frmFormDsgn::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    LayoutWindow();
}

bool frmFormDsgn::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_wndClient) LayoutWindow();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        if (watched == m_imgSeparate) {
            SplitterMouse(event);
            return true;
        }
        return false;
    default: return false;
    }
}

// ============================================================ panel files

bool frmFormDsgn::OpenFile(const QString& strPath) {
    Load();
    ChangeMousePointer(kBusyPointer);
    const auto restore = qScopeGuard([] { UnChangeMousePointer(); });
    QString why;
    auto fail = [&](const QString& reason) {
        DebugPrint(QStringLiteral("Err [Panel] frmFormDsgn::OpenFile(") + strPath + QStringLiteral("),") + reason);
        return false;
    };
    if (!m_objSerializer) return fail(QStringLiteral("no serializer"));
    try {
        // The file is read into a panel of its own: a file that cannot be read
        // leaves the panel that is open as it was.
        auto fresh = std::make_shared<clsPages>();
        if (!m_objSerializer->Read(strPath, *fresh, &why)) return fail(why);
        const QString library = ReplaceExtension(strPath, QStringLiteral("img"));
        if (!PathExists(library) && !CreateFolder(library)) return fail(QStringLiteral("library folder ") + library);

        DeleteAllPages();
        m_objPages = fresh;
        // The steps belong to the panel that is gone, even if this one fails to load.
        m_objHistory->Forget();
        g_strPicLibFolderPath = library;
        m_strFilePath = strPath;
        if (!LoadPanelPages()) return fail(QStringLiteral("pages"));
        LoadPictureLibrary();
        if (!LoadControlZOrder()) return fail(QStringLiteral("z-order"));
        ApplyCanvasSize();
        LayoutWindow();
        RefreshCaption();
        RefreshToolbarState();
        m_objHistory->Clear();
        return true;
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}

bool frmFormDsgn::SaveFile(const QString& strPath) {
    Load();
    ChangeMousePointer(kBusyPointer);
    const auto restore = qScopeGuard([] { UnChangeMousePointer(); });
    auto fail = [&](const QString& reason) {
        DebugPrint(QStringLiteral("Err [Panel] frmFormDsgn::SaveFile(") + strPath + QStringLiteral("),") + reason);
        return false;
    };
    if (!m_objSerializer || !m_objPages) return fail(QStringLiteral("no panel"));
    try {
        if (!StoreControlZOrder()) return fail(QStringLiteral("z-order"));
        QString why;
        if (!m_objSerializer->Write(strPath, *m_objPages, PanelEncoding::ShiftJis, &why)) return fail(why);
        const QString library = ReplaceExtension(strPath, QStringLiteral("img"));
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
            LoadPictureLibrary();
        }
        m_strFilePath = strPath;
        return true;
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}

bool frmFormDsgn::LoadPanelPages() {
    // A shown strip lays all its tabs out again after every tab added or renamed;
    // a hidden one once, when it is shown again.
    const bool stripShown = !m_tabPage->isHidden();
    if (stripShown) m_tabPage->hide();
    const auto showStrip = qScopeGuard([&] {
        if (stripShown) m_tabPage->show();
    });
    for (qint32 i = 1; i <= m_objPages->Count(); ++i) {
        const PageRef page = m_objPages->Item(i);
        if (!page) continue;
        if (!AddPage(page, false)) return false;
        LoadPageControls(page);
    }
    return true;
}

void frmFormDsgn::LoadPageControls(const PageRef& page) {
    // Every move and size of a control on a shown canvas makes the toolkit look at
    // all the controls stacked with it; on a hidden canvas it costs nothing, and
    // the canvas comes back with every control in place.
    uctlPage* canvas = PageCanvas(page->m_uctlPageIndex);
    const bool shown = canvas && !canvas->isHidden();
    if (shown) canvas->hide();
    ReapplyProperties(page.get());
    for (qint32 k = 0; k < 17; ++k) LoadPanelControl(page, k);
    if (shown) canvas->show();
}

void frmFormDsgn::LoadPanelControl(const PageRef& page, qint32 kind) {
    const QString err = QStringLiteral("LoadPanelControl - Error");
    try {
        uctlPage* canvas = PageCanvas(page->m_uctlPageIndex);
        const CollectionRef col = page->GetControlCollectionByType(kind);
        if (!canvas || !col) {
            DebugPrint(err);
            return;
        }
        for (qint32 i = 1; i <= col->Count(); ++i) {
            const CtrlRef model = col->ObjectAt<clsCtrlBase>(i);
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
            model->SetAddType(ADDTYPE_LOADED);
            page->AddControl(model, kind, canvas);
            ReapplyProperties(model.get());
        }
    } catch (const std::exception&) {
        DebugPrint(err);
    }
}

bool frmFormDsgn::ReapplyProperties(clsObject* obj) {
    if (!obj) return true;
    // Which of a class's properties the catalogue lists is the same for all its
    // objects: found once per class, not for each of a page's thousands of controls.
    struct Listed {
        bool bFound = false;
        QString strClass;
        std::vector<const clsMemberInfo*> vMembers;
    };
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
            if (!GetPropertyByName(obj, m.strName, v)) continue;
            if (IsArrayVariant(v) || IsObjectVariant(v) || IsNullVariant(v)) continue;
            current = m.strName;
            LetPropertyByName(obj, m.strName, v);
        }
        return true;
    } catch (const clsError& e) {
        ReportRunError(e.Number(), e.Description());
    } catch (const std::exception& e) {
        ReportRunError(5, QString::fromUtf8(e.what()));
    }
    return false;
}

bool frmFormDsgn::StoreControlZOrder() {
    try {
        for (int t = 0; t < m_tabPage->count(); ++t) {
            const PageRef page = PageOfTabIndex(t);
            if (!page) continue;
            uctlPage* canvas = PageCanvas(page->m_uctlPageIndex);
            if (!canvas) continue;
            GetChildWindows(canvas->m_lHwnd);
            qint32 n = 1;
            for (const qint32 h : std::as_const(g_colWindowList)) {
                QWidget* ctl = canvas->GetControlFromHwnd(h);
                if (!ctl) continue;
                const CtrlRef model = page->GetCurrentCtrlCls(ctl);
                if (!model) continue;
                model->m_lZOrder = n++;
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool frmFormDsgn::LoadControlZOrder() {
    const QString err = QStringLiteral("LoadControlZOrder - Error");
    try {
        for (int t = 0; t < m_tabPage->count(); ++t) {
            const PageRef page = PageOfTabIndex(t);
            if (!page) continue;
            uctlPage* canvas = PageCanvas(page->m_uctlPageIndex);
            const QList<QWidget*> controls = canvas ? canvas->GetControls() : QList<QWidget*>();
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
                byPosition[model->m_lZOrder] = model->Live()->Hwnd();
            }
            if (byPosition.empty() || byPosition.rbegin()->first <= 0) continue;
            ClearWindowList();
            for (qint32 pos = 1;; ++pos) {
                const auto it = byPosition.find(pos);
                if (it == byPosition.end()) break;
                g_colWindowList.append(it->second);
            }
            ApplyWindowOrder();
        }
        return true;
    } catch (const std::exception&) {
        DebugPrint(err);
        return false;
    }
}

// ============================================================ standalone use

void frmFormDsgn::ResetToNewPanel() {
    DeleteAllPages();
    m_objPages = std::make_shared<clsPages>();
    m_strFilePath.clear();
    m_objEditCommands->m_objCopyCtrl.reset();
    if (AddPage(std::make_shared<clsPage>(), false)) CreateTempLibrary();
    LoadPictureLibrary();
    ApplyCanvasSize();
    LayoutWindow();
    RefreshCaption();
    RefreshToolbarState();
    m_objHistory->Clear();
}

bool frmFormDsgn::QuerySaveChanges() {
    if (!g_bModified) return true;
    switch (LMsgBox(8007, MsgBox::YesNoCancel | MsgBox::Exclamation)) {
    case MsgBox::Yes: return FileSave();
    case MsgBox::No: return true;
    default: return false;
    }
}

void frmFormDsgn::FileNew() {
    Load();
    if (!QuerySaveChanges()) return;
    ResetToNewPanel();
}

void frmFormDsgn::FileOpen() {
    Load();
    if (!QuerySaveChanges()) return;
    const QString folder = m_strFilePath.isEmpty() ? QString() : GetParentFolder(m_strFilePath);
    const QString path = ShowFileDialog(0, LStr(8006), folder, 0);
    if (path.isEmpty()) return;
    if (!OpenFile(path)) LMsgBox(8008, MsgBox::Exclamation);
}

bool frmFormDsgn::FileSave() {
    Load();
    if (m_strFilePath.isEmpty()) return FileSaveAs();
    if (!SaveFile(m_strFilePath)) {
        LMsgBox(8009, MsgBox::Exclamation);
        return false;
    }
    m_objHistory->SetClean();
    return true;
}

bool frmFormDsgn::FileSaveAs() {
    Load();
    const QString folder = m_strFilePath.isEmpty() ? QString() : GetParentFolder(m_strFilePath);
    QString path = ShowFileDialog(1, LStr(8006), folder, 0);
    if (path.isEmpty()) return false;
    if (!SaveFile(path)) {
        LMsgBox(8009, MsgBox::Exclamation);
        return false;
    }
    m_objHistory->SetClean();
    return true;
}

// ============================================================ the one window

frmFormDsgn& MainWindow() {
    frmFormDsgn*& w = TheMainWindow();
    if (!w) {
        w = new frmFormDsgn();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(w, &frmFormDsgn::Unloaded, w, [] {
            frmFormDsgn*& cur = TheMainWindow();
            if (!cur) return;
            cur->deleteLater();
            cur = nullptr;
        });
    }
    return *w;
}

bool HasMainWindow() { return TheMainWindow() != nullptr; }

} // namespace qv
