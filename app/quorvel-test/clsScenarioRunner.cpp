/*
 * Drives the designer's main window through a test scenario without depending on real time.
 * Prepare checks the panel, the store URL and every step's page and control references, then opens
 * the panel in the window and starts it. Run performs one step at a time, and Finish unloads the
 * window. A clsRunnerCycle in the window lets the runtime advance only when the runner ticks, so a
 * scenario sees the same number of ticks on every run. Message boxes are answered OK and their
 * prompts collected in m_prompts, and each step returns its new prompts as diagnostics; screenshot
 * steps compare a grab against a PNG baseline with CompareImages, or write the baseline in update
 * mode.
 */
#include "clsScenarioRunner.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPages.h"
#include "model/modNotation.h"
#include "persistence/clsPanelFile.h"
#include "platform/clsMessageService.h"
#include "platform/modSafeFile.h"
#include "platform/modVariant.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/clsVarVariable.h"
#include "runtime/IRunCycle.h"
#include "runtime/clsRunDriver.h"
#include "shell/frmFormDsgn.h"
#include "shell/modScreenshot.h"
#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTest>
#include <cmath>

namespace qv {

// The window's run cycle for a scenario: the start pass goes through as the window
// asks for it, the window's timer ticks do nothing, and the runner ticks itself.
class clsRunnerCycle : public IRunCycle {
public:
    // The start pass goes through at once; any other tick reaches m_inner only while TickNow holds
    // m_bDriving, so the window's own timer has no effect.
    void Tick(IRunHost& host, bool bRunStart) override {
        if (bRunStart || m_bDriving) m_inner.Tick(host, bRunStart);
    }
    void StopVarsPage(IRunHost& host) override { m_inner.StopVarsPage(host); }
    void AttachCanvas(IRunHost& host, IRunCanvas* canvas) override { m_inner.AttachCanvas(host, canvas); }
    void TickNow(IRunHost& host) {
        m_bDriving = true;
        m_inner.Tick(host, false);
        m_bDriving = false;
    }

private:
    clsRunDriver m_inner;
    bool m_bDriving = false;
};

namespace {

// Baselines larger than this are refused by ReadRegularFile rather than loaded.
constexpr qint64 kMaxBaselineBytes = qint64(256) * 1024 * 1024;

// Whole numbers within plus or minus 2147483647 become qint32 (3.0 gives 3); others stay double
// (2.5, 3e9). Booleans stay booleans, and anything else, null included, becomes its string text.
QVariant JsonToVariant(const QJsonValue& v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) <= 2147483647.0) return QVariant(qint32(d));
        return QVariant(d);
    }
    if (v.isBool()) return QVariant(v.toBool());
    return QVariant(v.toString());
}

// CStr is the panel's own text form and can throw; the fallback keeps a failure message readable
// for values it rejects.
QString TextOf(const QVariant& v) {
    try {
        return CStr(v);
    } catch (const std::exception&) {
        return v.toString();
    }
}

// shown is always filled first, for messages. A boolean expectation needs the value to read as a
// switch. A number is parsed leniently from the shown text and may differ by 1e-9 of the larger of
// 1 and its magnitude, so expected 100 accepts 100.00000005. A string must equal the text, except
// that colour properties also pass when both sides read as the same colour; variable conditions
// pass no property name, so they never get that exception.
bool Matches(const QVariant& actual, const QJsonValue& expected, const QString& property, QString& shown) {
    shown = TextOf(actual);
    if (expected.isBool()) {
        bool b = false;
        return TryVariantToSwitch(actual, b) && b == expected.toBool();
    }
    if (expected.isDouble()) {
        double d = 0;
        return TryReadLenientNumber(shown, d) && std::fabs(d - expected.toDouble()) <= 1e-9 * std::max(1.0, std::fabs(d));
    }
    const QString e = expected.toString();
    if (shown == e) return true;
    qint32 a = 0, b = 0;
    return clsPanelFile::IsColorPropertyName(property) && TryVariantToColor(actual, a) && TryReadColor(e, b) && a == b;
}

// Used in failure messages: strings appear in quotes, and other values in the same text form as
// actual values.
QString Expected(const QJsonValue& v) {
    if (v.isString()) return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    return TextOf(JsonToVariant(v));
}

// Encodes into memory first, so a failed encoding creates neither the directory nor a file; the
// write itself goes through WriteFileAtomic.
bool WritePng(const QImage& image, const QString& path, QString& error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        error = QStringLiteral("cannot encode %1").arg(path);
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WriteFileAtomic(path, bytes, &error);
}

// The item view a list choice goes to: the list itself or the combo box's popup.
QWidget* ClickTarget(QWidget* w) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->viewport();
    return w;
}

} // namespace

// Both images are compared as ARGB32, and the diff image takes the actual image's size. Masked
// pixels are painted blue and not counted, differing pixels red, and matching pixels a pale grey
// of the actual pixel. When the sizes differ there is no baseline row, so every unmasked pixel
// counts as differing.
ImageComparison CompareImages(const QImage& actualIn, const QImage& baselineIn, qint32 tolerance,
                              const QList<QRect>& masks) {
    ImageComparison out;
    const QImage actual = actualIn.convertToFormat(QImage::Format_ARGB32);
    const QImage baseline = baselineIn.convertToFormat(QImage::Format_ARGB32);
    out.bSameSize = actual.size() == baseline.size();
    out.diff = QImage(actual.size(), QImage::Format_ARGB32);
    for (int y = 0; y < actual.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const QRgb* b = out.bSameSize ? reinterpret_cast<const QRgb*>(baseline.constScanLine(y)) : nullptr;
        QRgb* d = reinterpret_cast<QRgb*>(out.diff.scanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            const int grey = qGray(a[x]);
            // Maps grey 0..255 onto 160..255: black becomes 160 and white stays 255, so red marks
            // stand out.
            const QRgb faded = qRgb(160 + grey * 95 / 255, 160 + grey * 95 / 255, 160 + grey * 95 / 255);
            bool masked = false;
            for (const QRect& m : masks) masked = masked || m.contains(x, y);
            if (masked) {
                d[x] = qRgb(80, 80, 200);
                continue;
            }
            ++out.lCompared;
            // Each channel, alpha included, is tested on its own: with tolerance 2, red 100
            // against 103 differs even if the other channels match, and tolerance 0 demands exact
            // equality.
            const bool differs = !b || std::abs(qRed(a[x]) - qRed(b[x])) > tolerance ||
                                 std::abs(qGreen(a[x]) - qGreen(b[x])) > tolerance ||
                                 std::abs(qBlue(a[x]) - qBlue(b[x])) > tolerance ||
                                 std::abs(qAlpha(a[x]) - qAlpha(b[x])) > tolerance;
            if (differs) ++out.lDiffering;
            d[x] = differs ? qRgb(255, 0, 0) : faded;
        }
    }
    return out;
}

clsScenarioRunner::clsScenarioRunner(bool bUpdate) : m_bUpdate(bUpdate) {}

clsScenarioRunner::~clsScenarioRunner() { Finish(); }

// Does nothing before Prepare has set a window.
void clsScenarioRunner::Settle() {
    if (m_pWindow) SettleWindow(*m_pWindow);
}

// m_pCycle is set only by Prepare, so this must not run before it.
void clsScenarioRunner::Tick() {
    m_pCycle->TickNow(*m_pWindow);
    ++m_lTicks;
    // Queued work of the tick (posted events, deferred updates); the window's own
    // timer may fire meanwhile and is ignored by the runner's cycle.
    QCoreApplication::sendPostedEvents();
}

// Page keys are compared first, ignoring case, across all tabs; the exact page name is tried only
// if no key matches, so a key match on a later tab wins over a name match on an earlier one.
// Returns the tab position from 1, or 0.
qint32 clsScenarioRunner::FindPage(const QString& ref) const {
    for (qint32 i = 1; i <= m_pWindow->TabCount(); ++i) {
        const PageRef p = m_pWindow->PageOfTab(i);
        if (p && p->m_strPageKey.compare(ref, Qt::CaseInsensitive) == 0) return i;
    }
    for (qint32 i = 1; i <= m_pWindow->TabCount(); ++i) {
        const PageRef p = m_pWindow->PageOfTab(i);
        if (p && p->Name() == ref) return i;
    }
    return 0;
}

// ref is "page/key": the part before the first slash goes through FindPage, and everything after
// it is the control key, compared ignoring case over kinds 0 to 16 in order. pagePosition is
// written even when no control is found, which lets Prepare tell a missing page (0) from a missing
// control.
CtrlRef clsScenarioRunner::FindControl(const QString& ref, qint32* pagePosition) const {
    const qint32 pos = FindPage(ref.section(QLatin1Char('/'), 0, 0));
    if (pagePosition) *pagePosition = pos;
    const PageRef page = pos ? m_pWindow->PageOfTab(pos) : PageRef();
    if (!page) return nullptr;
    const QString key = ref.section(QLatin1Char('/'), 1);
    for (qint32 kind = 0; kind < 17; ++kind) {
        const CollectionRef col = page->GetControlCollectionByType(kind);
        for (int i = 1; col && i <= col->Count(); ++i) {
            CtrlRef m = col->ObjectAt<clsCtrlBase>(i);
            if (m && m->m_strKey.compare(key, Qt::CaseInsensitive) == 0) return m;
        }
    }
    return nullptr;
}

bool clsScenarioRunner::Prepare(const Scenario& sc, QStringList& faults) {
    // Finish drops any window left from an earlier scenario; the answerer installed here records
    // every prompt, so later fault texts can quote them.
    Finish();
    m_lTicks = 0;
    m_prompts.clear();
    clsMessageService::Instance().SetMessageAnswerer([this](const MessageRequest& r) {
        m_prompts << r.strPrompt;
        return int(MsgBox::OK);
    });
    const qsizetype before = faults.size();
    {
        // The panel file's own fault, in its words, rather than a box's.
        clsPages probe;
        QString error;
        if (!ReadPanelFile(sc.strPanel, probe, &error)) {
            faults << sc.source.Fault(QStringLiteral("panel"), error);
            return false;
        }
    }
    // Parsing the URL here turns a bad store into a "store" fault carrying the parser's text; the
    // parsed value is not kept.
    try {
        (void)clsVarStoreUrl::Parse(sc.strStore);
    } catch (const std::exception& e) {
        faults << sc.source.Fault(QStringLiteral("store"), QString::fromUtf8(e.what()));
        return false;
    }
    SetCurrentVarStoreUrl(sc.strStore);
    m_pWindow = &MainWindow();
    m_pWindow->SetStandalone(true);
    auto cycle = std::make_unique<clsRunnerCycle>();
    // The pointer is taken before the move, which empties cycle; the window owns the cycle, and
    // m_pCycle stays a borrowed pointer until Finish clears it.
    m_pCycle = cycle.get();
    m_pWindow->SetRunCycle(std::move(cycle));
    m_pWindow->Load();
    if (!m_pWindow->OpenFile(sc.strPanel)) {
        faults << sc.source.Fault(QStringLiteral("panel"), QStringLiteral("the designer cannot open it: ") +
                                                              m_prompts.join(QStringLiteral("; ")));
        return false;
    }
    m_pWindow->Present();
    // Opening leaves the last page shown; a scenario starts on the first.
    if (m_pWindow->TabCount() > 0) m_pWindow->SetPage(1);
    m_pWindow->PanelStart();
    Settle();
    // A null Vars() after starting means the store could not be used; the prompts raised meanwhile
    // are the only reason available.
    if (!m_pWindow->Vars()) {
        faults << sc.source.Fault(QStringLiteral("store"), QStringLiteral("the variable store cannot be used: ") +
                                                              m_prompts.join(QStringLiteral("; ")));
        return false;
    }
    // Every step's references are checked up front, and all faults are collected rather than
    // stopping at the first; each fault is placed by the step's path plus the field named.
    for (const ScenarioStep& s : sc.steps) {
        auto control = [&](const QString& ref, const QString& where) {
            if (ref.isEmpty()) return;
            qint32 page = 0;
            if (!FindControl(ref, &page))
                faults << sc.source.Fault(s.strPath + where,
                                          page ? QStringLiteral("no control %1 on its page").arg(ref)
                                               : QStringLiteral("no page %1 in the panel").arg(ref.section(QLatin1Char('/'), 0, 0)));
        };
        auto page = [&](const QString& ref, const QString& where) {
            if (!ref.isEmpty() && !FindPage(ref)) faults << sc.source.Fault(s.strPath + where, QStringLiteral("no page %1 in the panel").arg(ref));
        };
        switch (s.eKind) {
        case StepKind::Click: control(s.strControl, QStringLiteral(".click")); break;
        case StepKind::Press: control(s.strControl, QStringLiteral(".press")); break;
        case StepKind::Release: control(s.strControl, QStringLiteral(".release")); break;
        case StepKind::Type: control(s.strControl, QStringLiteral(".type.control")); break;
        case StepKind::Choose: control(s.strControl, QStringLiteral(".choose.control")); break;
        case StepKind::Page: page(s.strPage, QStringLiteral(".page")); break;
        case StepKind::WaitUntil:
        case StepKind::Assert: {
            const QString at = s.eKind == StepKind::Assert ? QStringLiteral(".assert") : QStringLiteral(".waitUntil");
            control(s.cond.strControl, at + QStringLiteral(".control"));
            page(s.cond.strPage, at + QStringLiteral(".page"));
            break;
        }
        case StepKind::Screenshot:
            control(s.strControl, QStringLiteral(".screenshot.control"));
            // In update mode a missing baseline is no fault, because the step will write it.
            if (!m_bUpdate && !QFileInfo(s.strBaseline).isFile())
                faults << sc.source.Fault(s.strPath + QStringLiteral(".screenshot.baseline"),
                                          QStringLiteral("no baseline %1 (--update writes it)").arg(s.strBaseline));
            break;
        default: break;
        }
    }
    // faults may already hold entries from the caller, so success means this call added none.
    return faults.size() == before;
}

// Does nothing while no window is held. Unload runs only while the main window still exists, and
// flushing deferred deletes then destroys its widgets before a later Prepare opens a new panel.
void clsScenarioRunner::Finish() {
    if (!m_pWindow) return;
    if (HasMainWindow()) {
        m_pWindow->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    m_pWindow = nullptr;
    m_pCycle = nullptr;
    clsMessageService::Instance().SetMessageAnswerer(nullptr);
}

// shown receives what was found, for the failure message. A read that throws fails with its error
// text as shown, and so does a control without a live counterpart.
bool clsScenarioRunner::Holds(const ScenarioCondition& c, QString& shown) {
    switch (c.eKind) {
    case ScenarioCondition::Kind::Variable: {
        QVariant v;
        try {
            v = m_pWindow->Vars()->Store()->GetValue(c.lVariable);
        } catch (const std::exception& e) {
            shown = QStringLiteral("(store error: %1)").arg(QString::fromUtf8(e.what()));
            return false;
        }
        return Matches(v, c.expected, QString(), shown);
    }
    case ScenarioCondition::Kind::Property: {
        const CtrlRef m = FindControl(c.strControl);
        ILiveControl* live = m ? m->Live() : nullptr;
        if (!live) {
            shown = QStringLiteral("(no live control)");
            return false;
        }
        QVariant v;
        try {
            v = live->GetProp(c.strProperty);
        } catch (const std::exception& e) {
            shown = QStringLiteral("(%1)").arg(QString::fromUtf8(e.what()));
            return false;
        }
        return Matches(v, c.expected, c.strProperty, shown);
    }
    case ScenarioCondition::Kind::Page: {
        const PageRef p = m_pWindow->ShownPage();
        shown = p ? p->m_strPageKey : QStringLiteral("(none)");
        // Compared by tab position; a page reference that FindPage cannot resolve gives 0.
        return m_pWindow->Page() == FindPage(c.strPage);
    }
    }
    return false;
}

// Acts only on a control that has a live widget, sits on the shown page and is visible; the mouse
// goes to the widget, or to its viewport if it is a scroll area, at the centre.
StepOutcome clsScenarioRunner::Input(const ScenarioStep& s) {
    StepOutcome out;
    qint32 page = 0;
    const CtrlRef m = FindControl(s.strControl, &page);
    ILiveControl* live = m ? m->Live() : nullptr;
    QWidget* w = live ? live->Widget() : nullptr;
    if (!w) return {false, QStringLiteral("%1 has no live control").arg(s.strControl), {}};
    if (page != m_pWindow->Page() || !w->isVisible())
        return {false, QStringLiteral("%1 is not shown (page %2 is)").arg(s.strControl).arg(m_pWindow->Page()), {}};
    QWidget* target = ClickTarget(w);
    const QPoint centre = target->rect().center();
    switch (s.eKind) {
    case StepKind::Click: QTest::mouseClick(target, Qt::LeftButton, {}, centre); break;
    case StepKind::Press: QTest::mousePress(target, Qt::LeftButton, {}, centre); break;
    case StepKind::Release: QTest::mouseRelease(target, Qt::LeftButton, {}, centre); break;
    // The click comes first so the keys land in a focused widget; the keys then go to the widget
    // itself, not to the viewport.
    case StepKind::Type:
        QTest::mouseClick(target, Qt::LeftButton, {}, centre);
        QTest::keyClicks(w, s.strText);
        if (s.bEnter) QTest::keyClick(w, Qt::Key_Return);
        break;
    case StepKind::Choose: {
        auto* combo = qobject_cast<QComboBox*>(w);
        QAbstractItemView* view = combo ? combo->view() : qobject_cast<QAbstractItemView*>(w);
        if (!view || !view->model()) return {false, s.strControl + QStringLiteral(" is no list or combo box"), {}};
        // A non-negative lItem is taken as the row. Otherwise the row is looked up by text and the
        // last match wins: items A, B, A chosen by "A" give row 2.
        int row = s.lItem;
        if (row < 0) {
            row = -1;
            for (int r = 0; r < view->model()->rowCount(); ++r)
                if (view->model()->index(r, 0).data().toString() == s.strText) row = r;
            if (row < 0) return {false, QStringLiteral("%1 has no item \"%2\"").arg(s.strControl, s.strText), {}};
        }
        if (row >= view->model()->rowCount())
            return {false, QStringLiteral("%1 has %2 items, none at %3").arg(s.strControl).arg(view->model()->rowCount()).arg(row), {}};
        if (combo) {
            // The keys a user chooses with on a closed combo box: the popup's mouse
            // handling ignores clicks that come too soon after it opened, a wall-clock
            // rule a runner that never waits cannot meet.
            combo->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(combo, Qt::Key_Home);
            // Home selects row 0 and each Down moves one row, so row 3 takes three Downs; the
            // resulting index is checked rather than assumed.
            for (int r = 0; r < row; ++r) QTest::keyClick(combo, Qt::Key_Down);
            if (combo->currentIndex() != row)
                return {false, QStringLiteral("%1: item %2 could not be chosen").arg(s.strControl).arg(row), {}};
            break;
        }
        // A list view is clicked at the chosen item's own rectangle after scrolling it into view,
        // and success is read back from the current index.
        const QModelIndex index = view->model()->index(row, 0);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        if (view->currentIndex().row() != row)
            return {false, QStringLiteral("%1: item %2 could not be chosen").arg(s.strControl).arg(row), {}};
        break;
    }
    default: break;
    }
    // Posted events from the input are processed before the step reports, so the next step sees
    // their effects.
    QCoreApplication::sendPostedEvents();
    return out;
}

// Grabs the shown page after settling and may crop it to one control; it then either writes the
// picture as the baseline in update mode or compares it with the stored one.
StepOutcome clsScenarioRunner::Screenshot(const ScenarioStep& s) {
    Settle();
    uctlPage* canvas = m_pWindow->ShownCanvas();
    if (!canvas) return {false, QStringLiteral("no page is shown"), {}};
    QImage image = GrabSettled(*canvas).toImage();
    if (!s.strControl.isEmpty()) {
        const CtrlRef m = FindControl(s.strControl);
        QWidget* w = m && m->Live() ? m->Live()->Widget() : nullptr;
        if (!w || !canvas->isAncestorOf(w)) return {false, s.strControl + QStringLiteral(" is not on the shown page"), {}};
        // Widget geometry is logical but the grab is in device pixels, so the crop is scaled: with
        // ratio 2, a 100x20 control at (10,5) becomes the rectangle at (20,10) of size 200x40.
        const qreal dpr = image.devicePixelRatio();
        const QRect r(w->mapTo(canvas, QPoint(0, 0)), w->size());
        image = image.copy(QRect((r.topLeft() * dpr), (r.size() * dpr)));
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Ratio 1 makes the written PNG and the size comparison use plain pixel counts.
    image.setDevicePixelRatio(1);
    QString error;
    if (m_bUpdate) {
        if (!WritePng(image, s.strBaseline, error)) return {false, error, {}};
        return {true, QString(), {QStringLiteral("baseline written: ") + s.strBaseline}};
    }
    QByteArray bytes;
    if (!ReadRegularFile(s.strBaseline, kMaxBaselineBytes, bytes, &error))
        return {false, QStringLiteral("baseline cannot be read: ") + error, {}};
    QImage baseline;
    if (!baseline.loadFromData(bytes, "PNG")) return {false, s.strBaseline + QStringLiteral(" is no PNG picture"), {}};
    const ImageComparison cmp = CompareImages(image, baseline, s.lTolerance, s.masks);
    // Passes only when the sizes match and Share() stays within dMaxShare; a size mismatch always
    // fails.
    if (cmp.bSameSize && cmp.Share() <= s.dMaxShare) return {};
    // The baseline path loses its last four characters, so shots/a.png gives shots/a.diff.png and
    // shots/a.actual.png beside it.
    const QString stem = s.strBaseline.left(s.strBaseline.size() - 4);
    const QString diffPath = stem + QStringLiteral(".diff.png"), actualPath = stem + QStringLiteral(".actual.png");
    StepOutcome out;
    out.bPass = false;
    if (!cmp.bSameSize)
        out.strMessage = QStringLiteral("size %1x%2, baseline %3x%4")
                             .arg(image.width()).arg(image.height()).arg(baseline.width()).arg(baseline.height());
    else
        out.strMessage = QStringLiteral("%1 of %2 pixels differ (%3%), %4% allowed")
                             .arg(cmp.lDiffering).arg(cmp.lCompared)
                             .arg(cmp.Share() * 100, 0, 'f', 3).arg(s.dMaxShare * 100, 0, 'f', 3);
    // If the difference image cannot be written, its error stands in its place; a failed write of
    // the taken picture adds nothing.
    if (WritePng(cmp.diff, diffPath, error)) out.diagnostics << QStringLiteral("difference image: ") + diffPath;
    else out.diagnostics << error;
    if (WritePng(image, actualPath, error)) out.diagnostics << QStringLiteral("picture taken: ") + actualPath;
    return out;
}

StepOutcome clsScenarioRunner::Run(const ScenarioStep& s) {
    // Only prompts raised during this step are appended to its diagnostics.
    const qsizetype promptsBefore = m_prompts.size();
    StepOutcome out;
    switch (s.eKind) {
    case StepKind::Set:
        // Values are written in order, and the first failure ends the loop, leaving earlier values
        // set.
        for (const auto& p : s.setValues) {
            try {
                m_pWindow->Vars()->Store()->SetValue(p.first, JsonToVariant(p.second));
            } catch (const std::exception& e) {
                out = {false, QStringLiteral("variable %1: %2").arg(p.first).arg(QString::fromUtf8(e.what())), {}};
                break;
            }
        }
        break;
    case StepKind::Ticks:
        for (qint32 i = 0; i < s.lTicks; ++i) Tick();
        break;
    case StepKind::WaitUntil: {
        QString shown;
        qint32 waited = 0;
        // The condition is tested before each tick: with lTicks 3 it is tested up to four times
        // with three ticks between, and lTicks 0 means a single test.
        while (!Holds(s.cond, shown)) {
            if (waited == s.lTicks) {
                out = {false, QStringLiteral("not within %1 ticks: expected %2, shown \"%3\"").arg(s.lTicks).arg(Expected(s.cond.expected), shown), {}};
                if (s.cond.eKind == ScenarioCondition::Kind::Page)
                    out.strMessage = QStringLiteral("not within %1 ticks: page %2 shown").arg(s.lTicks).arg(shown);
                break;
            }
            Tick();
            ++waited;
        }
        break;
    }
    case StepKind::Assert: {
        QString shown;
        if (!Holds(s.cond, shown)) {
            out.bPass = false;
            // A page condition reports the key of the page shown; other conditions report the
            // expected value and the text found.
            out.strMessage = s.cond.eKind == ScenarioCondition::Kind::Page
                                 ? QStringLiteral("page %1 is shown").arg(shown)
                                 : QStringLiteral("expected %1, shown \"%2\"").arg(Expected(s.cond.expected), shown);
        }
        break;
    }
    case StepKind::Click:
    case StepKind::Press:
    case StepKind::Release:
    case StepKind::Type:
    case StepKind::Choose: out = Input(s); break;
    // An unknown page gives position 0, which Prepare has already reported; the position shown is
    // read back after posted events have run.
    case StepKind::Page: {
        const qint32 pos = FindPage(s.strPage);
        m_pWindow->SetPage(pos);
        QCoreApplication::sendPostedEvents();
        if (m_pWindow->Page() != pos) out = {false, QStringLiteral("page %1 could not be shown").arg(s.strPage), {}};
        break;
    }
    case StepKind::Screenshot: out = Screenshot(s); break;
    }
    for (qsizetype i = promptsBefore; i < m_prompts.size(); ++i) out.diagnostics << QStringLiteral("message: ") + m_prompts[i];
    return out;
}

} // namespace qv
