#pragma once
// RunFixture: a running panel without the main window — a clsPages whose pages are
// the tabs, one real canvas (uctlPage) per page in run behaviour, real models and
// live controls, a variable store behind an "@VARS" variable, and the run cycle
// and run-time actions working against it. Also: recording of message boxes and of
// the debug channel, and spy models that record what the run cycle asks of them.
#include "canvas/uctlPage.h"
#include "model/clsCtrlButton.h"
#include "model/clsCtrlLabel.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modReflection.h"
#include "runtime/clsMemoryVarStore.h"
#include "runtime/clsRunActions.h"
#include "runtime/clsRunCycle.h"
#include "runtime/clsVarVariable.h"
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// Every message box request; the answer is OK. `onShow` runs while the box is
// "open" (the service counts it as showing), as the event loop of a real box would.
class MessageCapture {
public:
    QStringList prompts;
    std::function<void()> onShow;
    MessageCapture() {
        qv::clsMessageService::Instance().SetMessageAnswerer([this](const qv::MessageRequest& r) {
            prompts << r.strPrompt;
            if (onShow) {
                auto fn = std::move(onShow);
                onShow = nullptr;
                fn();
            }
            return int(qv::MsgBox::OK);
        });
    }
    ~MessageCapture() { qv::clsMessageService::Instance().SetMessageAnswerer(nullptr); }
};

// The lines written to the debug channel, and the warnings for the user (standard
// error), while it lives.
class DebugCapture {
public:
    DebugCapture() {
        s_lines.clear();
        s_warnings.clear();
        qv::EnableDebugOutput(true); // off unless asked for
        m_old = qInstallMessageHandler(&DebugCapture::Handler);
    }
    ~DebugCapture() {
        qInstallMessageHandler(m_old);
        qv::EnableDebugOutput(false);
    }
    const QStringList& Lines() const { return s_lines; }
    bool Contains(const QString& text) const { return s_lines.contains(text); }
    const QStringList& Warnings() const { return s_warnings; }

private:
    static void Handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
        if (type == QtDebugMsg && ctx.category && QByteArray(ctx.category) == "quorvel.debug") s_lines << msg;
        if (type == QtWarningMsg) s_warnings << msg;
    }
    static inline QStringList s_lines;
    static inline QStringList s_warnings;
    QtMessageHandler m_old = nullptr;
};

// A label that records the run cycle's pushes and can be told to fail.
class SpyLabel : public qv::clsCtrlLabel {
public:
    QList<QPair<QString, QVariant>> pushes;
    bool bAnswerFalse = false;
    qint32 lThrow = 0; // error number to throw from SetVarsProperty, 0 none
    bool SetVarsProperty(const QString& name, const QVariant& value, bool cancel = false) override {
        pushes.append({name, value});
        if (lThrow) throw qv::clsError(lThrow, QStringLiteral("Spy failure"));
        if (bAnswerFalse) return false;
        return clsCtrlLabel::SetVarsProperty(name, value, cancel);
    }
    QStringList PushedNames() const {
        QStringList out;
        for (const auto& p : pushes) out << p.first;
        return out;
    }
};

// A button whose output read can ask the caller not to write.
class SpyButton : public qv::clsCtrlButton {
public:
    bool bCancel = false;
    QStringList reads;
    bool GetVarsProperty(const QString& name, QVariant& value, bool& cancel) override {
        reads << name;
        const bool r = clsCtrlButton::GetVarsProperty(name, value, cancel);
        if (bCancel) cancel = true;
        return r;
    }
};

class RunFixture : public qv::IRunHost {
public:
    explicit RunFixture(qv::VarStoreRef storeRef = {})
        : store(storeRef ? storeRef : std::make_shared<qv::clsMemoryVarStore>(100)),
          vars(std::make_shared<qv::clsVarVariable>(QStringLiteral("@VARS"), qv::clsVarVariable::Kind::Array, store)),
          pages(std::make_shared<qv::clsPages>()) {
        cycle.SetHost(this);
        cycle.SetVars(vars);
        actions.SetHost(this);
    }
    ~RunFixture() override {
        // Canvases first: they own the live controls the models point at.
        canvases.clear();
    }

    qv::VarStoreRef store;
    qv::VarVariableRef vars;
    qv::PagesRef pages;
    std::vector<std::unique_ptr<qv::uctlPage>> canvases;
    qint32 selected = 1; // 0: no tab selected
    QList<qint32> selectCalls;
    QList<qint32> tabsWithoutPage; // positions whose tab has no page
    qv::clsRunCycle cycle;
    qv::clsRunActions actions;

    // ---- IRunHost ----
    qint32 TabCount() const override { return pages->Count(); }
    qv::PageRef PageOfTab(qint32 pos) const override { return tabsWithoutPage.contains(pos) ? nullptr : pages->Item(pos); }
    qv::PageRef ShownPage() const override { return selected >= 1 ? PageOfTab(selected) : nullptr; }
    void SelectTab(qint32 pos) override {
        selectCalls << pos;
        selected = pos;
    }

    // A page with its own canvas in run behaviour, shown and connected to the actions.
    qv::PageRef AddPage() {
        auto page = std::make_shared<qv::clsPage>();
        page->m_strPageKey = QStringLiteral("P%1").arg(pages->Count() + 1);
        pages->Add(page, page->m_strPageKey);
        auto canvas = std::make_unique<qv::uctlPage>();
        canvas->SetTwipsSize(12000, 9000);
        canvas->SetCanvasSize(12000, 9000);
        canvas->DragInit();
        canvas->m_objPage = page;
        canvas->m_bMode = false;
        canvas->ReentryMssageHook();
        canvas->show();
        page->m_objuctlPage = canvas.get();
        actions.ConnectCanvas(canvas.get());
        canvases.push_back(std::move(canvas));
        return page;
    }
    qv::uctlPage* CanvasOf(const qv::PageRef& page) const { return qobject_cast<qv::uctlPage*>(page->m_objuctlPage.data()); }

    // Attaches a model (as read from a file: its own property texts stay) after
    // giving it the properties by name.
    template <class T = qv::clsCtrlBase>
    std::shared_ptr<T> Attach(const qv::PageRef& page, std::shared_ptr<qv::clsCtrlBase> model,
                              const QList<QPair<QString, QVariant>>& props = {}) {
        model->SetAddType(qv::ADDTYPE_LOADED);
        for (const auto& p : props) qv::LetPropertyByName(model.get(), p.first, p.second);
        page->AddControl(model, model->CtrlKind(), CanvasOf(page));
        return std::dynamic_pointer_cast<T>(model);
    }
    template <class T = qv::clsCtrlBase>
    std::shared_ptr<T> Add(const qv::PageRef& page, qint32 kind, const QList<QPair<QString, QVariant>>& props = {}) {
        return Attach<T>(page, qv::CreateModelOfKind(kind), props);
    }

    void Start() { cycle.Tick(true); }
    void Tick() { cycle.Tick(false); }

    // Element value and write counter.
    QVariant Var(qint32 n) { return store->GetValue(n); }
    qint32 Count(qint32 n) { return store->GetStamp(n).lCount; }
    void SetVar(qint32 n, const QVariant& v) { store->SetValue(n, v); }
};
