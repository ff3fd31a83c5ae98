// The run cycle against real models, live controls and canvases: the start pass
// (initial values for every direction, lists, bindings without direction, own
// values, excluded names), the periodic pass (stamps, outputs with ModifyData and
// cancel, read before write, area boxes, shown page only, bindings changed while
// running), the stop pass, the order of kinds, the error report (format, never
// stacked, not repeated), a failing store reported once and recovering, two
// processes on one SQLite file, and a Redis server stopped and started again.
#include "QuorvelPaths.h"
#include "RedisTestServer.h"
#include "RunFixture.h"
#include "canvas/uctlImage.h"
#include "model/clsCtrlImage.h"
#include "model/clsCtrlText.h"
#include "platform/modVariant.h"
#include "runtime/clsRedisVarStore.h"
#include "runtime/clsSqliteVarStore.h"
#include "runtime/clsVarStoreUrl.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <algorithm>
#include <sqlite3.h>

using namespace qv;

namespace {

enum Kind : qint32 {
    LABEL = 0, TEXT = 1, BUTTON = 2, CHECK = 3, HSCROLL = 4, VSCROLL = 5, SHAPE = 6, LINE = 7, IMAGE = 8,
    PROGRESS = 9, SLIDER = 10, COMBO = 11, TOGGLE = 12, OPTION = 13, LIST = 14, GRID = 15, CHART = 16
};

using Props = QList<QPair<QString, QVariant>>;

QVariant LiveProp(const CtrlRef& m, const char* name) { return m->Live()->GetProp(QString::fromLatin1(name)); }

// A store that can be made unreachable: every call that would touch the medium
// throws error 57 while it is down; the stamp snapshot stays readable, as in the
// real stores.
class FlakyStore : public IVarStore {
public:
    clsMemoryVarStore inner{100};
    bool bDown = false;
    bool bWritesDown = false; // reads work, writes fail (another writer's lock)
    mutable int lCalls = 0;   // calls that would touch the medium
    QString DisplayUrl() const override { return QStringLiteral("flaky:"); }
    qint32 MaxIndex() override { Check(); return inner.MaxIndex(); }
    QVariant GetValue(qint32 i) override { Check(); return inner.GetValue(i); }
    void SetValue(qint32 i, const QVariant& v) override {
        Check();
        if (bWritesDown) throw clsError(57, QStringLiteral("Variable store flaky: database is locked"));
        inner.SetValue(i, v);
    }
    bool SetValueIfUnchanged(qint32 i, const QVariant& v, const VarStamp& seen) override {
        Check();
        if (bWritesDown) throw clsError(57, QStringLiteral("Variable store flaky: database is locked"));
        return inner.SetValueIfUnchanged(i, v, seen);
    }
    VarStamp GetStamp(qint32 i) override { Check(); return inner.GetStamp(i); }
    QList<VarStamp> GetStamps(const QList<qint32>& l) override { Check(); return inner.GetStamps(l); }
    void Poll() override { Check(); }
    VarStamp CachedStamp(qint32 i) override { return inner.CachedStamp(i); }
    qint64 ChangeSequence() override { Check(); return inner.ChangeSequence(); }
    QList<qint32> ChangedSince(qint64& c) override { Check(); return inner.ChangedSince(c); }

private:
    void Check() const {
        ++lCalls;
        if (bDown) throw clsError(57, QStringLiteral("Variable store flaky: connection refused"));
    }
};

// The element numbers in the order they were last written.
QList<qint32> WriteOrder(IVarStore& store) {
    QList<QPair<qint64, qint32>> bySeq;
    const qint64 top = store.ChangeSequence();
    QSet<qint32> placed;
    for (qint64 c = top - 1; c >= 0; --c) {
        qint64 cursor = c;
        for (qint32 e : store.ChangedSince(cursor))
            if (!placed.contains(e)) {
                placed.insert(e);
                bySeq.append({c + 1, e});
            }
    }
    std::sort(bySeq.begin(), bySeq.end());
    QList<qint32> out;
    for (const auto& p : bySeq) out << p.second;
    return out;
}

} // namespace

class tst_runcycle : public QObject {
    Q_OBJECT
private slots:
    void startWritesInitialValues_data();
    void startWritesInitialValues();
    void emptyValuePartOnlyReads();
    void bindingWithoutDirection();
    void startShowsOwnValuesAndExcludesNames_data();
    void startShowsOwnValuesAndExcludesNames();
    void startRegistersStampsEachRun();
    void kindsVisitedInOrder();
    void tabWithoutPageAndNoShownPage();
    void unchangedStampsPushNothing();
    void outputsWrittenWithModifyData_data();
    void outputsWrittenWithModifyData();
    void readComesBeforeWrite();
    void areaBoxes_data();
    void areaBoxes();
    void onlyShownPageRefreshed_data();
    void onlyShownPageRefreshed();
    void bindingChangedWhileRunning_data();
    void bindingChangedWhileRunning();
    void modelsAddedAndRemovedWhileRunning();
    void labelPushByNumberAsByName_data();
    void labelPushByNumberAsByName();
    void stampsFollowRegistrationWhileRunning();
    void liveControlReplacedWhileRunning();
    void stopPassRestoresControls();
    void errorReportFormat_data();
    void errorReportFormat();
    void reportsNeverStack();
    void sameReportShownOnce();
    void failingStoreReportedOnceAndRecovers();
    void startWhileStoreDownIsMadeUpLater();
    void failingStoreIsAskedOncePerTick_data();
    void failingStoreIsAskedOncePerTick();
    void sqliteWriterProcessWhileTicking();
    void sqliteFileReplacedBetweenRuns_data();
    void sqliteFileReplacedBetweenRuns();
    void manyChangesInOneTick_data();
    void manyChangesInOneTick();
    void readAfterWriteInOneTick_data();
    void readAfterWriteInOneTick();
    void redisServerStoppedAndRestarted();
    void busyStoreToldOnlyWhenItStaysBusy_data();
    void busyStoreToldOnlyWhenItStaysBusy();
};

namespace {
// A store of each medium that keeps no server: memory, and a SQLite file in `dir`.
VarStoreRef LocalStore(const QString& kind, const QTemporaryDir& dir) {
    if (kind == QLatin1String("sqlite"))
        return std::make_shared<clsSqliteVarStore>(dir.filePath(QStringLiteral("vars.db")), 100);
    return std::make_shared<clsMemoryVarStore>(100);
}
void AddLocalStoreRows() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("memory") << QStringLiteral("memory");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
}
} // namespace

// ---------------------------------------------------------------- start pass

void tst_runcycle::startWritesInitialValues_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("prop");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("element");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QString>("liveName");
    QTest::addColumn<QVariant>("shown");
    // The direction plays no part at the start: every value part is written.
    QTest::newRow("label input") << int(LABEL) << "Caption" << "0;#+5" << 5 << QVariant(QStringLiteral("0"))
                                 << "Caption" << QVariant(QStringLiteral("0"));
    QTest::newRow("label output") << int(LABEL) << "Caption" << "Go;#-5" << 5 << QVariant(QStringLiteral("Go"))
                                  << "Caption" << QVariant(QStringLiteral("Go"));
    QTest::newRow("label both") << int(LABEL) << "Caption" << "Both;#*5" << 5 << QVariant(QStringLiteral("Both"))
                                << "Caption" << QVariant(QStringLiteral("Both"));
    QTest::newRow("check value text") << int(CHECK) << "Value" << "1;#*9" << 9 << QVariant(QStringLiteral("1"))
                                      << "Value" << QVariant(1);
    QTest::newRow("list three texts") << int(LIST) << "List" << "a,b,c;#+7" << 7
                                      << QVariant(QStringList{"a", "b", "c"}) << "List"
                                      << QVariant(QStringList{"a", "b", "c"});
    QTest::newRow("list empty item") << int(LIST) << "List" << "x,,z;#+7" << 7 << QVariant(QStringList{"x", "", "z"})
                                     << "ListCount" << QVariant(3);
    QTest::newRow("combo one text") << int(COMBO) << "List" << "solo;#+7" << 7 << QVariant(QStringList{"solo"})
                                    << "List" << QVariant(QStringList{"solo"});
    // Only "List" is split at commas.
    QTest::newRow("caption with commas") << int(LABEL) << "Caption" << "x,y;#+5" << 5
                                         << QVariant(QStringLiteral("x,y")) << "Caption"
                                         << QVariant(QStringLiteral("x,y"));
}

void tst_runcycle::startWritesInitialValues() {
    QFETCH(int, kind);
    QFETCH(QString, prop);
    QFETCH(QString, text);
    QFETCH(int, element);
    QFETCH(QVariant, written);
    QFETCH(QString, liveName);
    QFETCH(QVariant, shown);
    MessageCapture box;
    RunFixture f;
    const PageRef page = f.AddPage();
    const CtrlRef m = f.Add(page, kind, {{prop, text}});
    QVERIFY(m && m->Live());

    // At every start of run mode, not only the first.
    for (int run = 1; run <= 2; ++run) {
        f.SetVar(element, QStringLiteral("changed meanwhile"));
        f.Start();
        QCOMPARE(f.Var(element), written);
        QCOMPARE(m->Live()->GetProp(liveName), shown);
        // The stored text is the design value, whatever the run showed.
        QVariant stored;
        QVERIFY(GetPropertyByName(m.get(), prop, stored));
        QCOMPARE(stored.toString(), text);
    }
    QVERIFY(box.prompts.isEmpty());
}

void tst_runcycle::emptyValuePartOnlyReads() {
    RunFixture f;
    const PageRef page = f.AddPage();
    f.SetVar(5, QStringLiteral("from store"));
    f.SetVar(7, QStringList{"p", "q"});
    const CtrlRef label = f.Add(page, LABEL, {{"Caption", ";#+5"}});
    const CtrlRef list = f.Add(page, LIST, {{"List", ";#+7"}});
    f.Start();
    QCOMPARE(f.Count(5), 1); // read, not written
    QCOMPARE(f.Count(7), 1);
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("from store"));
    QCOMPARE(LiveProp(list, "List").toStringList(), (QStringList{"p", "q"}));
}

void tst_runcycle::bindingWithoutDirection() {
    MessageCapture box;
    RunFixture f;
    const PageRef page = f.AddPage();
    const CtrlRef label = f.Add(page, LABEL, {{"Caption", "7;#x3"}});
    const CtrlRef button = f.Add(page, BUTTON, {{"VarsValue", ";#?4"}});
    f.Start();
    QCOMPARE(f.Var(3), QVariant(QStringLiteral("7")));
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("7"));

    // Never refreshed and never written afterwards.
    f.SetVar(3, QStringLiteral("outside"));
    button->ICtrl_LetModifyData(true);
    const qint32 count4 = f.Count(4);
    f.Tick();
    f.Tick();
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("7"));
    QCOMPARE(f.Count(4), count4);
    QVERIFY(!button->ICtrl_ModifyData());
    QVERIFY(box.prompts.isEmpty());
}

void tst_runcycle::startShowsOwnValuesAndExcludesNames_data() {
    QTest::addColumn<QString>("usage");
    QTest::addColumn<bool>("usagePushed");
    // m_strUsage holds the same text as Usage: an excluded name is pushed only
    // when its text is a binding.
    QTest::newRow("plain usage") << "note" << false;
    QTest::newRow("bound usage") << "note;#+12" << true;
}

void tst_runcycle::startShowsOwnValuesAndExcludesNames() {
    QFETCH(QString, usage);
    QFETCH(bool, usagePushed);
    RunFixture f;
    const PageRef page = f.AddPage();
    auto spy = std::make_shared<SpyLabel>();
    f.Attach(page, spy, {{"Caption", "Hello"}, {"Enabled", "False"}, {"Usage", usage}});
    QVERIFY(LiveProp(spy, "Enabled").toBool()); // design mode never applies Enabled
    f.Start();

    const QStringList names = spy->PushedNames();
    // Unbound properties show the model's own value, so Enabled reaches the control.
    QVERIFY(names.contains("Caption"));
    QVERIFY(names.contains("Enabled"));
    QVERIFY(!LiveProp(spy, "Enabled").toBool());
    for (const QString& n : names) QVERIFY2(!n.startsWith("ICtrl_"), qPrintable(n));
    QCOMPARE(names.contains("m_strUsage"), usagePushed);
    QCOMPARE(names.contains("m_strKey"), false);
    QCOMPARE(names.contains("m_lHeight"), false);

    // Excluded names are never registered for stamps; the others are, with (0, 0).
    const QVariantList none = spy->GetLastTimeStamp("m_strUsage").toList();
    QVERIFY(IsEmptyVariant(none[0]) && IsEmptyVariant(none[1]));
    QVERIFY(IsEmptyVariant(spy->GetLastTimeStamp("ICtrl_ModifyData").toList()[0]));
    const QVariantList caption = spy->GetLastTimeStamp("Caption").toList();
    QCOMPARE(CDate(caption[0]), 0.0);
    QCOMPARE(CLng(caption[1]), 0);
}

void tst_runcycle::startRegistersStampsEachRun() {
    RunFixture f;
    const PageRef page = f.AddPage();
    const CtrlRef label = f.Add(page, LABEL, {{"Caption", ";#+5"}});
    f.SetVar(5, 1);
    f.Start();
    f.Tick();
    QCOMPARE(CLng(label->GetLastTimeStamp("Caption").toList()[1]), 1);
    // A new run registers the names again: the stamps start over at (0, 0), so the
    // first tick shows the variable again.
    f.Start();
    QCOMPARE(CLng(label->GetLastTimeStamp("Caption").toList()[1]), 0);
    label->Live()->SetProp("Caption", QStringLiteral("overwritten"));
    f.Tick();
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("1"));
}

void tst_runcycle::kindsVisitedInOrder() {
    RunFixture f;
    const PageRef p1 = f.AddPage();
    const PageRef p2 = f.AddPage();
    // Kinds added in kind-number order; each writes its Usage value part at start.
    for (qint32 kind = 0; kind < 17; ++kind) {
        QVERIFY2(f.Add(p1, kind, {{"Usage", QStringLiteral("k;#+%1").arg(10 + kind)}}), qPrintable(QString::number(kind)));
        f.Add(p2, kind, {{"Usage", QStringLiteral("k;#+%1").arg(40 + kind)}});
    }
    // Two models of one kind: collection order.
    f.Add(p1, LABEL, {{"Usage", "k;#+30"}});
    f.Start();
    const QList<qint32> order = WriteOrder(*f.store);
    QList<qint32> expected;
    for (qint32 kind : clsRunCycle::KindOrder()) {
        expected << 10 + kind;
        if (kind == LABEL) expected << 30;
    }
    for (qint32 kind : clsRunCycle::KindOrder()) expected << 40 + kind;
    QCOMPARE(order, expected);
    QCOMPARE(clsRunCycle::KindOrder(),
             (std::array<qint32, 17>{LABEL, TEXT, IMAGE, BUTTON, CHECK, LINE, SHAPE, HSCROLL, VSCROLL, PROGRESS,
                                     SLIDER, COMBO, TOGGLE, OPTION, LIST, GRID, CHART}));
}

void tst_runcycle::tabWithoutPageAndNoShownPage() {
    MessageCapture box;
    RunFixture f;
    const PageRef p1 = f.AddPage();
    const PageRef p2 = f.AddPage();
    const CtrlRef a = f.Add(p1, LABEL, {{"Caption", "a;#+5"}});
    const CtrlRef b = f.Add(p2, LABEL, {{"Caption", "b;#+6"}});
    f.tabsWithoutPage = {1};
    f.Start();
    QVERIFY(IsEmptyVariant(f.Var(5)));
    QCOMPARE(f.Var(6), QVariant(QStringLiteral("b")));
    f.selected = 0;
    f.SetVar(6, QStringLiteral("new"));
    f.Tick();
    QCOMPARE(LiveProp(b, "Caption").toString(), QStringLiteral("b"));
    f.cycle.StopVarsPage();
    QVERIFY(box.prompts.isEmpty());
}

// ---------------------------------------------------------------- periodic pass

void tst_runcycle::unchangedStampsPushNothing() {
    RunFixture f;
    const PageRef page = f.AddPage();
    auto spy = std::make_shared<SpyLabel>();
    f.Attach(page, spy, {{"Caption", ";#+5"}, {"BackColor", ";#+6"}, {"ForeColor", "&H0;#*7"}});
    f.SetVar(5, QStringLiteral("five"));
    f.Start(); // writes 7; reads 5 and 6
    spy->pushes.clear();

    // First tick: 5 and 7 have stamps the model has not seen; 6 was never written,
    // which is what a fresh registration holds.
    f.Tick();
    QCOMPARE(spy->PushedNames(), (QStringList{"Caption", "ForeColor"}));
    spy->pushes.clear();
    f.Tick();
    f.Tick();
    QVERIFY(spy->pushes.isEmpty());

    // A write changes the stamps even when the value is the same.
    f.SetVar(5, QStringLiteral("five"));
    f.Tick();
    QCOMPARE(spy->PushedNames(), QStringList{"Caption"});
    spy->pushes.clear();
    f.SetVar(6, 255);
    f.Tick();
    QCOMPARE(spy->pushes.size(), 1);
    QCOMPARE(spy->pushes[0].first, QStringLiteral("BackColor"));
    QCOMPARE(spy->pushes[0].second, QVariant(255));
    QCOMPARE(CLng(LiveProp(spy, "BackColor")), 255);
}

void tst_runcycle::outputsWrittenWithModifyData_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("written");
    QTest::newRow("not modified") << false << false << false;
    QTest::newRow("modified") << true << false << true;
    QTest::newRow("modified, cancel") << true << true << false;
}

void tst_runcycle::outputsWrittenWithModifyData() {
    QFETCH(bool, modified);
    QFETCH(bool, cancel);
    QFETCH(bool, written);
    RunFixture f;
    const PageRef page = f.AddPage();
    auto button = std::make_shared<SpyButton>();
    f.Attach(page, button, {{"VarsValue", ";#-4"}, {"Caption", "Go"}});
    // Picture is not a property the button writes back: a binding on it writes nothing.
    f.Attach(page, std::make_shared<SpyButton>(), {{"Picture", ";#-8"}})->ICtrl_LetModifyData(true);
    f.Start();
    const qint32 before = f.Count(4);
    button->bCancel = cancel;
    button->ICtrl_LetModifyData(modified);
    f.Tick();
    QCOMPARE(f.Count(4), before + (written ? 1 : 0));
    if (written) QCOMPARE(f.Var(4), QVariant(false));
    QVERIFY(!button->ICtrl_ModifyData()); // cleared whether written or not
    QCOMPARE(button->reads.contains("VarsValue"), modified);
    QCOMPARE(f.Count(8), 0);
}

void tst_runcycle::readComesBeforeWrite() {
    RunFixture f;
    const PageRef page = f.AddPage();
    const CtrlRef check = f.Add(page, CHECK, {{"Value", "0;#*4"}});
    f.Start();
    f.Tick();
    // The user unticks while the outside sets the variable: the same tick first
    // shows the variable, then writes what the control shows.
    check->Live()->SetProp("Value", 0);
    check->ICtrl_LetModifyData(true);
    f.SetVar(4, 1);
    const qint32 before = f.Count(4);
    f.Tick();
    QCOMPARE(CLng(LiveProp(check, "Value")), 1);
    QCOMPARE(f.Var(4), QVariant(true));
    QCOMPARE(f.Count(4), before + 1);
}

void tst_runcycle::areaBoxes_data() {
    QTest::addColumn<QVariant>("startPoint"); // m_varAreaPosSt before the change
    QTest::addColumn<QVariant>("endValue");
    QTest::addColumn<QString>("report");
    QTest::newRow("end only") << QVariant() << QVariant(QVariantList{120, 80}) << "";
    QTest::newRow("start held too") << QVariant(QVariantList{10, 20}) << QVariant(QVariantList{120, 80}) << "";
    QTest::newRow("texts and fractions") << QVariant() << QVariant(QStringList{"120", "79.5"}) << "";
    QTest::newRow("no array") << QVariant() << QVariant(QStringLiteral("abc")) << "0xD:Type mismatch";
    QTest::newRow("one element") << QVariant() << QVariant(QVariantList{120}) << "0x9:Subscript out of range";
}

void tst_runcycle::areaBoxes() {
    QFETCH(QVariant, startPoint);
    QFETCH(QVariant, endValue);
    QFETCH(QString, report);
    MessageCapture box;
    RunFixture f;
    const PageRef page = f.AddPage();
    auto image = f.Add<clsCtrlImage>(page, IMAGE, {{"AreaBoxEnd", ";#+8"}, {"Width", 3000}, {"Height", 3000}});
    auto* live = qobject_cast<uctlImage*>(image->m_objCtrl.data());
    QVERIFY(live);
    f.Start();
    f.Tick();
    image->m_varAreaPosSt = startPoint;
    f.SetVar(8, endValue);
    f.Tick();
    uctlPage* canvas = f.CanvasOf(page);
    if (!report.isEmpty()) {
        QCOMPARE(box.prompts, QStringList{report});
        return;
    }
    QVERIFY(box.prompts.isEmpty());
    QCOMPARE(image->m_varAreaPosEd, QVariant(QVariantList{120, 80}));
    QCOMPARE(canvas->m_cAreaRect.Right(), 120);
    QCOMPARE(canvas->m_cAreaRect.Bottom(), 80);
    QCOMPARE(live->m_tPaintRect.Right(), 120);
    if (startPoint.isValid()) {
        QCOMPARE(canvas->m_cAreaRect.Left(), 10);
        QCOMPARE(canvas->m_cAreaRect.Top(), 20);
    }
    // The point is not applied again while the variable stays.
    canvas->m_cAreaRect.SetRight(0);
    f.Tick();
    QCOMPARE(canvas->m_cAreaRect.Right(), 0);
}

void tst_runcycle::onlyShownPageRefreshed_data() { AddLocalStoreRows(); }

void tst_runcycle::onlyShownPageRefreshed() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    RunFixture f(LocalStore(kind, dir));
    const PageRef p1 = f.AddPage();
    const PageRef p2 = f.AddPage();
    const CtrlRef a = f.Add(p1, LABEL, {{"Caption", "a;#+5"}});
    const CtrlRef b = f.Add(p2, LABEL, {{"Caption", "b;#+5"}});
    const CtrlRef out = f.Add(p2, BUTTON, {{"VarsValue", ";#-6"}});
    f.Start();
    f.Tick();
    f.SetVar(5, QStringLiteral("changed"));
    out->ICtrl_LetModifyData(true);
    f.Tick();
    QCOMPARE(LiveProp(a, "Caption").toString(), QStringLiteral("changed"));
    QCOMPARE(LiveProp(b, "Caption").toString(), QStringLiteral("b"));
    QCOMPARE(f.Count(6), 0);
    // After a page switch the next tick shows what that page's models have not seen.
    f.selected = 2;
    f.Tick();
    QCOMPARE(LiveProp(b, "Caption").toString(), QStringLiteral("changed"));
    QCOMPARE(f.Count(6), 1);
    // Marked while its page was away, seen when the page is back.
    f.selected = 1;
    f.Tick();
    out->ICtrl_LetModifyData(true);
    f.Tick();
    f.selected = 2;
    f.Tick();
    QCOMPARE(f.Count(6), 2);
    QVERIFY(!out->ICtrl_ModifyData());
}

void tst_runcycle::bindingChangedWhileRunning_data() { AddLocalStoreRows(); }

void tst_runcycle::bindingChangedWhileRunning() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    RunFixture f(LocalStore(kind, dir));
    const PageRef page = f.AddPage();
    auto label = f.Add<clsCtrlLabel>(page, LABEL, {{"Caption", ";#+5"}, {"ForeColor", "&H0"}});
    f.SetVar(5, QStringLiteral("five"));
    // Twice: a rebound property compares with the stamps it saw on its old variable.
    f.SetVar(6, QStringLiteral("six"));
    f.SetVar(6, QStringLiteral("six"));
    f.SetVar(7, 255);
    f.Start();
    f.Tick();
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("five"));
    // A write through the registry (the property grid) is seen at the next tick.
    LetPropertyByName(label.get(), "Caption", ";#+6");
    LetPropertyByName(label.get(), "ForeColor", ";#+7");
    f.Tick();
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("six"));
    QCOMPARE(CLng(LiveProp(label, "ForeColor")), 255);
    // A direct setter call needs the explicit invalidation.
    label->SetCaption(QStringLiteral(";#+5"));
    f.cycle.InvalidateModel(label.get());
    f.Tick();
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("five"));
}

void tst_runcycle::modelsAddedAndRemovedWhileRunning() {
    RunFixture f;
    const PageRef page = f.AddPage();
    const CtrlRef first = f.Add(page, LABEL, {{"Caption", ";#+5"}});
    const CtrlRef gone = f.Add(page, BUTTON, {{"VarsValue", ";#-6"}});
    f.SetVar(5, QStringLiteral("five"));
    f.Start();
    f.Tick();
    // Attached after the start: visited from the next tick on, in collection order.
    const CtrlRef late = f.Add(page, LABEL, {{"Caption", ";#+5"}});
    f.Tick();
    QCOMPARE(LiveProp(late, "Caption").toString(), QStringLiteral("five"));
    // Removed: no longer visited.
    gone->ICtrl_LetModifyData(true);
    QVERIFY(page->RemoveControl(gone->m_objCtrl));
    f.Tick();
    QCOMPARE(f.Count(6), 0);
    QVERIFY(gone->ICtrl_ModifyData());
    f.SetVar(5, QStringLiteral("again"));
    f.Tick();
    QCOMPARE(LiveProp(first, "Caption").toString(), QStringLiteral("again"));
    QCOMPARE(LiveProp(late, "Caption").toString(), QStringLiteral("again"));
}

void tst_runcycle::labelPushByNumberAsByName_data() {
    QTest::addColumn<QString>("prop");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("shown");
    QTest::newRow("caption number") << "Caption" << QVariant(42) << QVariant(QStringLiteral("42"));
    QTest::newRow("caption text") << "Caption" << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abc"));
    QTest::newRow("back colour") << "BackColor" << QVariant(255) << QVariant(255);
    QTest::newRow("fore colour") << "ForeColor" << QVariant(65280) << QVariant(65280);
    // Refused values are skipped: the colour shown before stays.
    QTest::newRow("back colour refused") << "BackColor" << QVariant(QStringLiteral("no colour")) << QVariant(1);
    QTest::newRow("enabled off") << "Enabled" << QVariant(false) << QVariant(false);
    QTest::newRow("visible off") << "Visible" << QVariant(QStringLiteral("False")) << QVariant(false);
    QTest::newRow("visible refused") << "Visible" << QVariant(QStringLiteral("maybe")) << QVariant(true);
}

void tst_runcycle::labelPushByNumberAsByName() {
    // A label's pushes are found once by number; a class derived from the label
    // pushes by name. Both show a changed value alike.
    QFETCH(QString, prop);
    QFETCH(QVariant, value);
    QFETCH(QVariant, shown);
    RunFixture f;
    const PageRef page = f.AddPage();
    auto plain = f.Add<clsCtrlLabel>(page, LABEL, {{prop, ";#+5"}});
    auto spy = f.Attach<SpyLabel>(page, std::make_shared<SpyLabel>(), {{prop, ";#+5"}});
    QVERIFY(plain && spy);
    QCOMPARE(plain->VarsPropertyId(prop) >= 0, true);
    QCOMPARE(spy->VarsPropertyId(prop), -1);
    f.SetVar(5, prop == QLatin1String("Caption") ? QVariant(QStringLiteral("x")) : QVariant(1));
    f.Start();
    f.Tick();
    spy->pushes.clear();
    f.SetVar(5, value);
    f.Tick();
    QCOMPARE(spy->PushedNames(), QStringList{prop});
    const char* live = prop == QLatin1String("Enabled") ? "Enabled" : prop == QLatin1String("Visible") ? "Visible"
                                                                                                     : nullptr;
    const QVariant a = live ? QVariant(CBool(LiveProp(plain, live))) : LiveProp(plain, qPrintable(prop));
    const QVariant b = live ? QVariant(CBool(LiveProp(spy, live))) : LiveProp(spy, qPrintable(prop));
    QCOMPARE(a, shown);
    QCOMPARE(b, shown);
    // Names the label pushes nothing for have no number.
    QCOMPARE(plain->VarsPropertyId(QStringLiteral("Alignment")), -1);
    QCOMPARE(plain->VarsPropertyId(QStringLiteral("caption")), -1);
}

void tst_runcycle::stampsFollowRegistrationWhileRunning() {
    // The stamps of a bound name are found by their place in the model's table;
    // registering names moves the places (here through the model's own method,
    // as a script may), and the cycle compares with the entry the name has now.
    RunFixture f;
    const PageRef page = f.AddPage();
    auto spy = f.Attach<SpyLabel>(page, std::make_shared<SpyLabel>(), {{"Caption", ";#+5"}});
    f.SetVar(5, QStringLiteral("one"));
    f.Start();
    f.Tick();
    f.Tick();
    spy->pushes.clear();
    const auto registerName = [&](const QString& name) {
        QVariantList args{name};
        CallByName(spy.get(), QStringLiteral("SetPropNameToTimeStampData"), args);
    };
    const qint32 capacity = spy->TimeStampCapacity();
    QVERIFY(capacity > 2);
    // Every entry taken by other names: "Caption" has none. While its stamps stay
    // nothing is compared; once they move it compares with nothing, and so is
    // shown again at every tick.
    for (qint32 i = 0; i < capacity; ++i) registerName(QStringLiteral("Other%1").arg(i));
    QCOMPARE(spy->TimeStampSlot(QStringLiteral("Caption")), -1);
    f.Tick();
    QVERIFY(spy->pushes.isEmpty());
    f.SetVar(5, QStringLiteral("moved"));
    f.Tick();
    f.Tick();
    QCOMPARE(spy->PushedNames(), (QStringList{"Caption", "Caption"}));
    QVERIFY(IsEmptyVariant(spy->GetLastTimeStamp(QStringLiteral("Caption")).toList().value(1)));
    // Registered again, at another place than at the start: (0, 0) there, so the
    // next tick shows it and keeps its stamps, and the one after that does not.
    registerName(QStringLiteral("caption"));
    const qint32 slot = spy->TimeStampSlot(QStringLiteral("Caption"));
    QVERIFY(slot >= 0);
    spy->pushes.clear();
    f.Tick();
    f.Tick();
    QCOMPARE(spy->PushedNames(), QStringList{"Caption"});
    QCOMPARE(CLng(spy->GetLastTimeStamp(QStringLiteral("Caption")).toList()[1]), f.Count(5));
    double date = 0;
    qint32 count = 0;
    spy->TimeStampAt(slot, date, count);
    QCOMPARE(count, f.Count(5));
    QCOMPARE(date, CDate(f.store->GetStamp(5).TimeStampVariant()));
    f.SetVar(5, QStringLiteral("two"));
    f.Tick();
    QCOMPARE(LiveProp(spy, "Caption").toString(), QStringLiteral("two"));
    QCOMPARE(CLng(spy->GetLastTimeStamp(QStringLiteral("Caption")).toList()[1]), f.Count(5));
}

void tst_runcycle::liveControlReplacedWhileRunning() {
    // The cycle finds a binding's push once, but the push goes to whatever live
    // control the model holds when the value changes.
    RunFixture f;
    const PageRef page = f.AddPage();
    auto label = f.Add<clsCtrlLabel>(page, LABEL, {{"Caption", ";#+5"}, {"BackColor", ";#+6"}});
    f.SetVar(5, QStringLiteral("first"));
    f.SetVar(6, 255);
    f.Start();
    f.Tick();
    uctlPage* canvas = f.CanvasOf(page);
    QPointer<QWidget> old = label->m_objCtrl;
    QWidget* fresh = canvas->LoadControl(LABEL, canvas->GetCtrlEmptyNo(LABEL));
    QVERIFY(fresh && fresh != old);
    label->SetPropertiesToCtrl(fresh);
    label->m_objCtrl = fresh;
    QVERIFY(canvas->UnloadLiveControl(old));
    f.SetVar(5, QStringLiteral("second"));
    f.SetVar(6, 65280);
    f.Tick();
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("second"));
    QCOMPARE(CLng(LiveProp(label, "BackColor")), 65280);
}

// ---------------------------------------------------------------- stop pass

void tst_runcycle::stopPassRestoresControls() {
    MessageCapture box;
    RunFixture f;
    const PageRef p1 = f.AddPage();
    const PageRef p2 = f.AddPage();
    QList<CtrlRef> shown;
    for (qint32 kind = 0; kind < 17; ++kind) {
        const CtrlRef m = f.Add(p1, kind);
        QVariant v;
        if (GetPropertyByName(m.get(), "Enabled", v)) LetPropertyByName(m.get(), "Enabled", "False");
        if (GetPropertyByName(m.get(), "Visible", v)) LetPropertyByName(m.get(), "Visible", "False;#+3");
        shown << m;
    }
    auto text = f.Add<clsCtrlText>(p1, TEXT, {{"Locked", true}});
    auto label = f.Add<clsCtrlLabel>(p1, LABEL, {{"Caption", "x"}});
    const CtrlRef other = f.Add(p2, LABEL, {{"Enabled", "False"}});
    f.Start();
    QVERIFY(LiveProp(text, "Locked").toBool());
    QVERIFY(!LiveProp(other, "Enabled").toBool());
    for (const CtrlRef& m : shown) {
        QVariant v;
        // The drawn option button cannot be disabled at all.
        if (GetPropertyByName(m.get(), "Enabled", v) && KindOfModel(m.get()) != OPTION)
            QVERIFY2(!m->m_objCtrl->isEnabled(), qPrintable(m->ClassName()));
        if (GetPropertyByName(m.get(), "Visible", v)) QVERIFY2(m->m_objCtrl->isHidden(), qPrintable(m->ClassName()));
    }
    f.cycle.StopVarsPage();
    for (const CtrlRef& m : shown) {
        QVERIFY2(m->m_objCtrl->isEnabled(), qPrintable(m->ClassName()));
        QVERIFY2(!m->m_objCtrl->isHidden(), qPrintable(m->ClassName()));
    }
    QVERIFY(!LiveProp(text, "Locked").toBool());
    QVERIFY(text->Locked()); // the stored value stays
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("x"));
    // Models of other pages keep what the run left.
    QVERIFY(!LiveProp(other, "Enabled").toBool());
    QVERIFY(box.prompts.isEmpty());
}

// ---------------------------------------------------------------- errors

void tst_runcycle::errorReportFormat_data() {
    QTest::addColumn<int>("thrown");
    QTest::addColumn<bool>("answerFalse");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("error number in hex") << 1234 << false << "0x4D2:Spy failure";
    QTest::newRow("negative number") << -1 << false << "0xFFFFFFFF:Spy failure";
    QTest::newRow("false answer") << 0 << true << "0x0:";
}

void tst_runcycle::errorReportFormat() {
    QFETCH(int, thrown);
    QFETCH(bool, answerFalse);
    QFETCH(QString, prompt);
    MessageCapture box;
    RunFixture f;
    const PageRef page = f.AddPage();
    auto spy = std::make_shared<SpyLabel>();
    f.Attach(page, spy, {{"Caption", ";#+5"}});
    const CtrlRef next = f.Add(page, LABEL, {{"Caption", "next;#+6"}});
    spy->lThrow = thrown;
    spy->bAnswerFalse = answerFalse;
    f.Start();
    QCOMPARE(box.prompts, QStringList{prompt});
    // The pass goes on with the next model.
    QCOMPARE(f.Var(6), QVariant(QStringLiteral("next")));
    // A model that failed keeps its ModifyData; the periodic pass reports it too.
    f.SetVar(5, 1);
    spy->ICtrl_LetModifyData(true);
    spy->lThrow = 77;
    f.Tick();
    QCOMPARE(box.prompts.size(), 2);
    QCOMPARE(box.prompts[1], QStringLiteral("0x4D:Spy failure"));
    QVERIFY(spy->ICtrl_ModifyData());
}

void tst_runcycle::reportsNeverStack() {
    MessageCapture box;
    DebugCapture debug;
    RunFixture f;
    const PageRef page = f.AddPage();
    auto first = std::make_shared<SpyLabel>();
    auto second = std::make_shared<SpyLabel>();
    f.Attach(page, first, {{"Caption", ";#+5"}});
    f.Attach(page, second, {{"Caption", ";#+6"}});
    const CtrlRef last = f.Add(page, LABEL, {{"Caption", ";#+7"}});
    f.Start();
    f.SetVar(5, 1);
    f.SetVar(6, 1);
    f.SetVar(7, QStringLiteral("seven"));
    first->lThrow = 1;
    second->lThrow = 2;
    // While the first report is open the timer goes on ticking.
    box.onShow = [&] { f.Tick(); };
    f.Tick();
    QCOMPARE(box.prompts, QStringList{"0x1:Spy failure"});
    QVERIFY(debug.Contains("0x2:Spy failure"));
    // The nested tick did the page; the outer one stopped after the report.
    QCOMPARE(LiveProp(last, "Caption").toString(), QStringLiteral("seven"));
}

void tst_runcycle::sameReportShownOnce() {
    MessageCapture box;
    DebugCapture debug;
    RunFixture f;
    const PageRef page = f.AddPage();
    // Element 500 is outside the store (0..100): every tick fails the same way.
    const CtrlRef bad = f.Add(page, LABEL, {{"Caption", ";#+500"}});
    const CtrlRef good = f.Add(page, LABEL, {{"Caption", ";#+5"}});
    f.Start();
    QCOMPARE(box.prompts.size(), 1);
    QVERIFY(box.prompts[0].startsWith("0x9:"));
    for (int i = 0; i < 5; ++i) {
        f.SetVar(5, i);
        f.Tick();
        QCOMPARE(LiveProp(good, "Caption").toString(), QString::number(i));
    }
    QCOMPARE(box.prompts.size(), 1);
    QVERIFY(debug.Lines().count(box.prompts[0]) >= 5);
    // Mended, then broken again: shown again.
    LetPropertyByName(bad.get(), "Caption", ";#+6");
    f.Tick();
    LetPropertyByName(bad.get(), "Caption", ";#+600");
    f.Tick();
    QCOMPARE(box.prompts.size(), 2);
    // A new run may show it again.
    f.Start();
    QCOMPARE(box.prompts.size(), 3);
}

void tst_runcycle::failingStoreReportedOnceAndRecovers() {
    MessageCapture box;
    DebugCapture debug;
    auto flaky = std::make_shared<FlakyStore>();
    RunFixture f(flaky);
    const PageRef page = f.AddPage();
    const CtrlRef label = f.Add(page, LABEL, {{"Caption", ";#+5"}});
    const CtrlRef button = f.Add(page, BUTTON, {{"VarsValue", ";#-6"}});
    f.Start();
    f.Tick();
    QVERIFY(box.prompts.isEmpty());

    flaky->bDown = true;
    button->ICtrl_LetModifyData(true);
    for (int i = 0; i < 5; ++i) f.Tick();
    QCOMPARE(box.prompts, QStringList{"0x39:Variable store flaky: connection refused"});
    QCOMPARE(debug.Lines().count(box.prompts[0]), 4);
    QCOMPARE(debug.Warnings(), QStringList{"quorvel: Variable store flaky: connection refused"});
    QVERIFY(f.cycle.StoreFailing());
    QVERIFY(button->ICtrl_ModifyData()); // the output waits for the store

    // The outside wrote while the panel could not see it; the store comes back.
    flaky->inner.SetValue(5, QStringLiteral("back"));
    flaky->bDown = false;
    f.Tick();
    QVERIFY(!f.cycle.StoreFailing());
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("back"));
    QCOMPARE(flaky->inner.GetValue(6), QVariant(false));
    QVERIFY(!button->ICtrl_ModifyData());
    QCOMPARE(box.prompts.size(), 1);
    QCOMPARE(debug.Warnings().value(1), QStringLiteral("quorvel: Variable store flaky: works again"));

    // A new outage is reported again, once.
    flaky->bDown = true;
    f.Tick();
    f.Tick();
    QCOMPARE(box.prompts.size(), 2);
}

void tst_runcycle::startWhileStoreDownIsMadeUpLater() {
    MessageCapture box;
    auto flaky = std::make_shared<FlakyStore>();
    RunFixture f(flaky);
    const PageRef page = f.AddPage();
    const CtrlRef label = f.Add(page, LABEL, {{"Caption", "init;#+5"}, {"Enabled", "False"}});
    const CtrlRef other = f.Add(page, LABEL, {{"Caption", "plain"}, {"Visible", "False"}});
    flaky->bDown = true;
    f.Start();
    QCOMPARE(box.prompts.size(), 1);
    // What needs no store is done all the same.
    QVERIFY(other->m_objCtrl->isHidden());
    f.Tick();
    QVERIFY(IsEmptyVariant(flaky->inner.GetValue(5)));
    flaky->bDown = false;
    f.Tick();
    QCOMPARE(flaky->inner.GetValue(5), QVariant(QStringLiteral("init")));
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("init"));
    QVERIFY(!LiveProp(label, "Enabled").toBool());
    // Made up once only.
    const qint32 count = flaky->inner.GetStamp(5).lCount;
    f.Tick();
    QCOMPARE(flaky->inner.GetStamp(5).lCount, count);
    QCOMPARE(box.prompts.size(), 1);
}

// A store that cannot be had costs a tick one wait, not one per model: after the
// first failure the tick does without it; every tick tries again, and what waited
// is done once the store is back.
void tst_runcycle::failingStoreIsAskedOncePerTick_data() {
    QTest::addColumn<bool>("readsWork");
    QTest::newRow("store down") << false;
    QTest::newRow("writes refused, reads work") << true;
}

void tst_runcycle::failingStoreIsAskedOncePerTick() {
    QFETCH(bool, readsWork);
    MessageCapture box;
    DebugCapture debug;
    auto flaky = std::make_shared<FlakyStore>();
    RunFixture f(flaky);
    const PageRef page = f.AddPage();
    QList<CtrlRef> buttons;
    for (int i = 1; i <= 10; ++i) {
        f.Add(page, LABEL, {{"Caption", QStringLiteral("init%1;#+%1").arg(i)}});
        buttons << f.Add(page, BUTTON, {{"VarsValue", QStringLiteral(";#-%1").arg(20 + i)}});
    }
    (readsWork ? flaky->bWritesDown : flaky->bDown) = true;
    flaky->lCalls = 0;
    f.Start();
    QCOMPARE(flaky->lCalls, readsWork ? 2 : 1); // the poll (when it works) and one write
    // Every model met the outage; the box says it once and the debug channel no more.
    QCOMPARE(debug.Lines().filter(QStringLiteral("flaky")).size(), 0);
    for (const CtrlRef& b : buttons) b->ICtrl_LetModifyData(true);
    for (int tick = 0; tick < 3; ++tick) {
        flaky->lCalls = 0;
        f.Tick();
        QCOMPARE(flaky->lCalls, readsWork ? 2 : 1);
    }
    QCOMPARE(box.prompts.size(), 1);
    QCOMPARE(debug.Lines().filter(QStringLiteral("flaky")).size(), 3); // one a tick
    for (const CtrlRef& b : buttons) QVERIFY(b->ICtrl_ModifyData()); // waiting, not lost

    flaky->bDown = flaky->bWritesDown = false;
    f.Tick();
    QVERIFY(!f.cycle.StoreFailing());
    for (int i = 1; i <= 10; ++i) {
        QCOMPARE(flaky->inner.GetValue(i), QVariant(QStringLiteral("init%1").arg(i)));
        QCOMPARE(flaky->inner.GetValue(20 + i), QVariant(false));
    }
    for (const CtrlRef& b : buttons) QVERIFY(!b->ICtrl_ModifyData());
    QCOMPARE(box.prompts.size(), 1);
}

// ---------------------------------------------------------------- real stores

void tst_runcycle::manyChangesInOneTick_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("unreadable"); // element 12 holds what cannot be read
    QTest::newRow("memory") << QStringLiteral("memory") << false;
    QTest::newRow("sqlite") << QStringLiteral("sqlite") << false;
    QTest::newRow("sqlite, one unreadable") << QStringLiteral("sqlite") << true;
}

// Every label shows its own new value in one tick, however many changed; an
// element whose value cannot be read fails its own model alone.
void tst_runcycle::manyChangesInOneTick() {
    QFETCH(QString, kind);
    QFETCH(bool, unreadable);
    MessageCapture box;
    QTemporaryDir dir;
    RunFixture f(LocalStore(kind, dir));
    const PageRef page = f.AddPage();
    QList<CtrlRef> labels;
    for (qint32 n = 1; n <= 30; ++n) labels << f.Add(page, LABEL, {{"Caption", QStringLiteral(";#+%1").arg(n)}});
    f.Start();
    f.Tick();
    for (qint32 n = 1; n <= 30; ++n) f.SetVar(n, n * 100);
    if (unreadable) {
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("vars.db"))).constData(), &raw);
        sqlite3_busy_timeout(raw, 5000);
        QCOMPARE(sqlite3_exec(raw, "UPDATE vars SET type = 'gauge' WHERE idx = 12", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);
    }
    f.Tick();
    for (qint32 n = 1; n <= 30; ++n) {
        if (unreadable && n == 12) continue;
        QCOMPARE(LiveProp(labels[n - 1], "Caption").toString(), QString::number(n * 100));
    }
    QCOMPARE(box.prompts.size(), unreadable ? 1 : 0);
    if (unreadable) QVERIFY(box.prompts[0].startsWith(QStringLiteral("0xD:")));
}

void tst_runcycle::readAfterWriteInOneTick_data() { AddLocalStoreRows(); }

// A button writes an element that a check visited after it in the same tick shows:
// the check shows what the button wrote, not what the element held when the tick
// began.
void tst_runcycle::readAfterWriteInOneTick() {
    QFETCH(QString, kind);
    MessageCapture box;
    QTemporaryDir dir;
    RunFixture f(LocalStore(kind, dir));
    const PageRef page = f.AddPage();
    const CtrlRef label = f.Add(page, LABEL, {{"Caption", ";#+5"}});
    const CtrlRef button = f.Add(page, BUTTON, {{"VarsValue", ";#-6"}});
    const CtrlRef check = f.Add(page, CHECK, {{"Value", ";#+6"}});
    f.Start();
    f.Tick();
    f.SetVar(5, QStringLiteral("moved"));
    f.SetVar(6, 1);
    button->ICtrl_LetModifyData(true);
    f.Tick();
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("moved"));
    QCOMPARE(f.Var(6), QVariant(false));
    QCOMPARE(CLng(LiveProp(check, "Value")), 0);
    QVERIFY(box.prompts.isEmpty());
}

void tst_runcycle::sqliteWriterProcessWhileTicking() {
    const QString exe = QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-vars");
    if (!QFileInfo::exists(exe)) QSKIP("quorvel-vars not built");
    MessageCapture box;
    QTemporaryDir dir;
    const QString path = dir.filePath("vars.db");
    const QString url = QStringLiteral("sqlite:") + path;
    RunFixture f(std::make_shared<clsSqliteVarStore>(path, 100));
    const PageRef page = f.AddPage();
    const CtrlRef label = f.Add(page, LABEL, {{"Caption", ";#+5"}});
    const CtrlRef list = f.Add(page, LIST, {{"List", "a,b;#*7"}});
    const CtrlRef button = f.Add(page, BUTTON, {{"VarsValue", ";#-6"}});
    f.Start();

    QProcess writer;
    writer.start("bash", {"-c", "for i in $(seq 1 25); do \"$0\" --vars \"$1\" set 5 $i || exit 1; done; "
                                "\"$0\" --vars \"$1\" set 7 --json '[\"x\",\"y\",\"z\"]'",
                          exe, url});
    QVERIFY(writer.waitForStarted());
    QList<int> seen;
    while (writer.state() != QProcess::NotRunning) {
        f.Tick();
        bool ok = false;
        const int n = LiveProp(label, "Caption").toString().toInt(&ok);
        if (ok) seen << n;
        QTest::qWait(2);
        writer.waitForFinished(1);
    }
    QCOMPARE(writer.exitCode(), 0);
    f.Tick();
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("25"));
    QCOMPARE(LiveProp(list, "List").toStringList(), (QStringList{"x", "y", "z"}));
    QVERIFY(std::is_sorted(seen.begin(), seen.end())); // never an older value after a newer one

    // What this panel writes, the other process reads.
    button->ICtrl_LetModifyData(true);
    f.Tick();
    QProcess reader;
    reader.start(exe, {"--vars", url, "get", "6", "7"});
    QVERIFY(reader.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(0),
             QStringLiteral("False"));
    QVERIFY(box.prompts.isEmpty());
    QVERIFY(!f.cycle.StoreFailing());
}

// The store file replaced between two runs (or under a running panel): the very
// next pass works on the new file — a start pass writes every initial value into
// it — and the change is told once, in a box and on standard error, not once per
// model nor as an outage.
void tst_runcycle::sqliteFileReplacedBetweenRuns_data() {
    QTest::addColumn<bool>("whileRunning");
    QTest::newRow("between runs") << false;
    QTest::newRow("while running") << true;
}

void tst_runcycle::sqliteFileReplacedBetweenRuns() {
    QFETCH(bool, whileRunning);
    MessageCapture box;
    DebugCapture debug;
    QTemporaryDir dir;
    const QString path = dir.filePath("vars.db");
    RunFixture f(std::make_shared<clsSqliteVarStore>(path, 100));
    const PageRef page = f.AddPage();
    QList<CtrlRef> labels;
    for (int i = 1; i <= 19; ++i) labels << f.Add(page, LABEL, {{"Caption", QStringLiteral("init%1;#+%1").arg(i)}});
    const CtrlRef button = f.Add(page, BUTTON, {{"VarsValue", ";#-30"}});
    f.Start();
    f.Tick();
    if (!whileRunning) f.cycle.StopVarsPage();

    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
    clsSqliteVarStore other(path, 100);
    other.SetValue(1, QStringLiteral("outside"));
    if (whileRunning) {
        button->ICtrl_LetModifyData(true);
        f.Tick();
        QCOMPARE(LiveProp(labels[0], "Caption").toString(), QStringLiteral("outside"));
        QCOMPARE(other.GetValue(30), QVariant(false));
    } else {
        f.Start();
        for (int i = 1; i <= 19; ++i) QCOMPARE(other.GetValue(i), QVariant(QStringLiteral("init%1").arg(i)));
    }
    const QString notice = QStringLiteral("Variable store sqlite:%1: the file was replaced and has been opened again")
                               .arg(path);
    QCOMPARE(box.prompts, QStringList{QStringLiteral("0x39:") + notice});
    QCOMPARE(debug.Warnings(), QStringList{QStringLiteral("quorvel: ") + notice});
    QVERIFY(debug.Lines().filter(QStringLiteral("replaced")).isEmpty()); // not once per model
    QVERIFY(!f.cycle.StoreFailing());
    f.Tick();
    QCOMPARE(box.prompts.size(), 1);
}

void tst_runcycle::redisServerStoppedAndRestarted() {
    if (!RedisTestServer::Available()) QSKIP("redis-server not installed");
    RedisTestServer server;
    QVERIFY(server.Start());
    MessageCapture box;
    DebugCapture debug;
    const clsVarStoreUrl url = clsVarStoreUrl::Parse(server.UnixUrl());
    auto panelStore = std::make_shared<clsRedisVarStore>(url, 100);
    RunFixture f(panelStore);
    const PageRef page = f.AddPage();
    const CtrlRef label = f.Add(page, LABEL, {{"Caption", "start;#+5"}});
    const CtrlRef button = f.Add(page, BUTTON, {{"VarsValue", ";#-6"}});
    f.Start();
    {
        clsRedisVarStore outside(url, 100);
        QCOMPARE(outside.GetValue(5), QVariant(QStringLiteral("start")));
        outside.SetValue(5, QStringLiteral("outside"));
    }
    f.Tick();
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("outside"));

    server.Stop();
    button->ICtrl_LetModifyData(true);
    for (int i = 0; i < 4; ++i) f.Tick();
    QCOMPARE(box.prompts.size(), 1);
    QVERIFY(box.prompts[0].startsWith("0x39:"));
    QVERIFY(f.cycle.StoreFailing());

    // The server comes back empty; the panel connects again by itself.
    QVERIFY(server.Start());
    f.Tick();
    QVERIFY(!f.cycle.StoreFailing());
    QVERIFY(!button->ICtrl_ModifyData());
    {
        clsRedisVarStore outside(url, 100);
        QCOMPARE(outside.GetValue(6), QVariant(false)); // the output that waited
        outside.SetValue(5, QStringLiteral("again"));
    }
    f.Tick();
    QCOMPARE(LiveProp(label, "Caption").toString(), QStringLiteral("again"));
    QCOMPARE(box.prompts.size(), 1);
}

// A store held by someone else (another writer's exclusive lock on the file, a
// server that does not answer) costs a tick at most the window link's short wait
// and is tried again next tick, quietly; the user is told when it stayed busy for
// the window's wait limit. Nothing that waited is lost.
void tst_runcycle::busyStoreToldOnlyWhenItStaysBusy_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("sqlite, another writer's lock") << QStringLiteral("sqlite");
    QTest::newRow("redis, server paused") << QStringLiteral("redis");
}

void tst_runcycle::busyStoreToldOnlyWhenItStaysBusy() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    RedisTestServer server;
    VarStoreRef store;
    const QString path = dir.filePath(QStringLiteral("vars.db"));
    if (kind == QLatin1String("redis")) {
        if (!RedisTestServer::Available()) QSKIP("redis-server not installed");
        QVERIFY(server.Start());
        store = std::make_shared<clsRedisVarStore>(clsVarStoreUrl::Parse(server.UnixUrl()), 100, kRunTickStoreWaitMs);
    } else {
        store = std::make_shared<clsSqliteVarStore>(path, 100, kRunTickStoreWaitMs);
    }
    sqlite3* holder = nullptr;
    auto hold = [&](bool bHeld) {
        if (kind == QLatin1String("redis")) return server.Pause(bHeld);
        if (bHeld) {
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &holder), SQLITE_OK);
            QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }
    };
    MessageCapture box;
    DebugCapture debug;
    RunFixture f(store);
    const PageRef page = f.AddPage();
    const CtrlRef button = f.Add(page, BUTTON, {{"VarsValue", ";#-6"}});
    f.Start();
    f.Tick();

    // A short hold: a tick or two go by quietly, and the output waits for the store.
    hold(true);
    button->ICtrl_LetModifyData(true);
    f.Tick();
    QCOMPARE(box.prompts.size(), 0);
    QVERIFY(!f.cycle.StoreFailing());
    QVERIFY(button->ICtrl_ModifyData());
    hold(false);
    f.Tick();
    QVERIFY(!button->ICtrl_ModifyData());
    QCOMPARE(store->GetValue(6), QVariant(false));
    QCOMPARE(box.prompts.size(), 0);

    // A hold that outlasts the window's wait limit is told once, and once over.
    hold(true);
    button->ICtrl_LetModifyData(true);
    QElapsedTimer held;
    held.start();
    while (held.elapsed() <= kInteractiveStoreWaitMs + 50) {
        f.Tick();
        QTest::qWait(20);
    }
    f.Tick();
    QCOMPARE(box.prompts.size(), 1);
    QVERIFY(box.prompts[0].startsWith("0x39:"));
    QVERIFY(f.cycle.StoreFailing());
    QVERIFY(button->ICtrl_ModifyData());
    hold(false);
    f.Tick();
    QVERIFY(!f.cycle.StoreFailing());
    QVERIFY(!button->ICtrl_ModifyData());
    QCOMPARE(box.prompts.size(), 1);
}

QTEST_MAIN(tst_runcycle)
#include "tst_runcycle.moc"
