// The six basic control models (label, text box, button, check box, toggle, option
// button) with their real live controls: member order (the file format), new-control
// defaults, design writes, run-time pushes and reads, validation with its messages,
// the time-stamp table, font fallback, paste copies and the button's latch.
#include "FakePageCanvas.h"
#include "canvas/ILiveControl.h"
#include "canvas/modLiveControls.h"
#include "model/clsCtrlBase.h"
#include "model/clsCtrlButton.h"
#include "model/clsCtrlCheck.h"
#include "model/clsCtrlLabel.h"
#include "model/clsCtrlText.h"
#include "model/modModelMessage.h"
#include "model/modModels.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "persistence/modPicLib.h"
#include "platform/modReflection.h"
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QPointer>
#include <QtTest>

using namespace qv;

namespace {

// Lists the type's registered members in registry order, marking property getters with /get,
// setters with /put and every other member with (), so the whole table can be compared as plain
// strings.
QStringList Members(const clsObject& o) {
    QStringList names;
    for (const auto& m : o.TypeInfo().Members())
        names << m.strName + (m.eKind == MemberKind::PropertyGet ? "/get" : m.eKind == MemberKind::PropertyPut ? "/put" : "()");
    return names;
}

// Filled only by CaptureDebug; buttonLatch clears it before it installs the handler, so earlier
// output never counts.
QStringList g_debugLines;
// Keeps only debug-level messages from the quorvel.debug category. Everything else is dropped
// rather than passed on, because this handler replaces the previous one while it is installed.
void CaptureDebug(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (type == QtDebugMsg && ctx.category && QByteArray(ctx.category) == "quorvel.debug") g_debugLines << msg;
}

} // namespace

class TestModelsBasic : public QObject {
    Q_OBJECT

    QWidget* m_host = nullptr;

    // A model of the kind attached to a new live control on the host; the live
    // control, or null when the kind's live control is not part of the build.
    QWidget* Attach(const CtrlRef& model, int kind) {
        // CreateLiveControl can return null for a kind whose live control is not built, and
        // callers turn that into a skip.
        QWidget* w = CreateLiveControl(kind, m_host);
        if (!w) return nullptr;
        // Values are pushed before m_objCtrl is set, so attaching works from the model's own
        // stored texts; only after the link do design writes and geometry reads go to the widget.
        model->SetPropertiesToCtrl(w);
        model->m_objCtrl = w;
        return w;
    }
    // Reads what the widget itself holds, bypassing the model, so a test can tell what was really
    // applied from what was merely stored.
    static QVariant LiveProp(QWidget* w, const QString& name) { return AsLiveControl(w)->GetProp(name); }
    // A refused getter yields the text <unreadable> instead of an empty value, so a failing
    // comparison shows that the read was refused. Geometry and Font getters refuse when no live
    // control is attached.
    static QVariant Prop(clsObject* o, const QString& name) {
        QVariant v;
        if (!GetPropertyByName(o, name, v)) return QStringLiteral("<unreadable>");
        return v;
    }

private slots:
    void initTestCase() {
        // Every message is answered with OK, so validation and refused writes never wait on a
        // dialog; the service still keeps each request in its history for the validation tests.
        clsMessageService::Instance().SetMessageAnswerer([](const MessageRequest&) { return int(MsgBox::OK); });
    }
    // Each test gets a fresh host. The history is cleared here so that message counts only see the
    // current test.
    void init() {
        m_host = new QWidget;
        clsMessageService::Instance().ClearHistory();
    }
    void cleanup() {
        // The host is removed after every test and the pointer reset, so no test reuses another's
        // host.
        delete m_host;
        m_host = nullptr;
    }

    // ---------------------------------------------------------------- member tables

    void propertyOrderIsTheFileFormat_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("names");
        // The four geometry names come last for every kind, always in the order Height, Width,
        // Top, Left.
        const QStringList geo{"Height", "Width", "Top", "Left"};
        // Rows use the raw kind numbers the factory takes, here 0, 1, 2, 3, 12 and 13, each paired
        // with its model class name and its property list in file order.
        QTest::newRow("label") << 0 << "clsCtrlLabel"
            << (QStringList{"Name", "Usage", "Caption", "Alignment", "Appearance", "BorderStyle", "Font", "BackColor",
                            "ForeColor", "Enabled", "Visible", "AutoUpdate"} + geo);
        QTest::newRow("text") << 1 << "clsCtrlText"
            << (QStringList{"Name", "Usage", "Text", "Alignment", "Appearance", "BorderStyle", "Font", "BackColor",
                            "ForeColor", "AutoUpdate", "Locked", "Enabled", "Visible"} + geo);
        QTest::newRow("button") << 2 << "clsCtrlButton"
            << (QStringList{"Name", "Usage", "Caption", "Font", "Hold", "VarsValue", "PageIndex", "Appearance",
                            "Picture", "BackColor", "Enabled", "Visible", "AutoUpdate"} + geo);
        QTest::newRow("check") << 3 << "clsCtrlCheck"
            << (QStringList{"Name", "Usage", "Caption", "Font", "Value", "Alignment", "Appearance", "BackColor",
                            "ForeColor", "Enabled", "Visible", "AutoUpdate"} + geo);
        QTest::newRow("toggle") << 12 << "clsCtrlToggle"
            << (QStringList{"Name", "Usage", "Caption", "Group", "Font", "Value", "BackColor", "ForeColor", "Enabled",
                            "Visible", "AutoUpdate"} + geo);
        QTest::newRow("option") << 13 << "clsCtrlOption"
            << (QStringList{"Name", "Usage", "Caption", "Group", "Value", "Alignment", "Font", "BackColor",
                            "ForeColor", "Enabled", "Visible", "AutoUpdate"} + geo);
    }
    // The factory is checked both ways: from kind to class and back, and from class name to model.
    // The property list order must then match exactly, because that order is the file format.
    void propertyOrderIsTheFileFormat() {
        QFETCH(int, kind);
        QFETCH(QString, className);
        QFETCH(QStringList, names);
        CtrlRef m = CreateModelOfKind(kind);
        QVERIFY(m);
        QCOMPARE(m->ClassName(), className);
        QCOMPARE(KindOfModel(m.get()), kind);
        QCOMPARE(ModelClassNameOfKind(kind), className);
        QVERIFY(CreateModelByClassName(className));
        QCOMPARE(m->PropertyNames(), names);
        // The time-stamp table holds one entry per listed property. timeStampsAfterTwoStarts
        // relies on this size for its wrap-around.
        QCOMPARE(m->TimeStampCapacity(), qint32(names.size()));

        // The first 36 registry entries are the base members, pinned in this exact order for all
        // six kinds. Note that ICtrl_AutoUpdate and ICtrl_ModifyData register put before get.
        const QStringList head{
            "m_objCtrl/get", "m_objCtrl/put", "m_strKey/get", "m_strKey/put", "m_bEnableCtrl/get",
            "m_bEnableCtrl/put", "m_lZOrder/get", "m_lZOrder/put", "m_lHeight/get", "m_lHeight/put",
            "m_lWidth/get", "m_lWidth/put", "m_lTop/get", "m_lTop/put", "m_lLeft/get", "m_lLeft/put",
            "m_strUsage/get", "m_strUsage/put", "ICtrl_SetVarsProperty()", "ICtrl_GetVarsProperty()",
            "ICtrl_SetPropertiesToCtrl()", "ICtrl_CheckPropertyValue()", "ICtrl_AutoUpdate/put",
            "ICtrl_AutoUpdate/get", "ICtrl_ModifyData/put", "ICtrl_ModifyData/get", "UnloadControl()",
            "SplitPropertyPart()", "SetPropNameToTimeStampData()", "GetLastTimeStamp()", "SetLastTimeStamp()",
            "AddType/put", "Name/get", "Name/put", "Usage/get", "Usage/put"};
        // Only the prefix is compared; members after the base ones are specific to each kind and
        // are covered by the property list check above.
        QCOMPARE(Members(*m).mid(0, head.size()), head);
        // Every listed property is readable and writable by name.
        for (const QString& n : names) {
            // Lookups are by the exact name, so each property in the list needs its own getter and
            // setter under that spelling.
            QVERIFY2(m->TypeInfo().FindPutter(n), qPrintable(n));
            QVERIFY2(m->TypeInfo().FindGetter(n), qPrintable(n));
        }
    }

    void factoryRefusesOtherNames() {
        // Kinds outside the factory's set are refused, for example -1 and 17.
        QVERIFY(!CreateModelOfKind(-1));
        QVERIFY(!CreateModelOfKind(17));
        // Class-name lookup is case-sensitive, so the lowercase clsctrllabel is refused even
        // though clsCtrlLabel exists.
        QVERIFY(!CreateModelByClassName(QStringLiteral("clsctrllabel")));
        // A registered name that is not a control model, such as Collection, is also refused.
        QVERIFY(!CreateModelByClassName(QStringLiteral("Collection")));
        // A null model has kind -1.
        QCOMPARE(KindOfModel(nullptr), -1);
    }

    // ---------------------------------------------------------------- attaching

    void newControlDefaults_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<QString>("liveProp");
        QTest::addColumn<QString>("expected");
        // Each row gives the caption or text that a new control of the kind receives, together
        // with the live property that shows it.
        QTest::newRow("label") << 0 << "Caption" << "Caption" << "Label";
        QTest::newRow("text") << 1 << "Text" << "Text" << "Text";
        QTest::newRow("button") << 2 << "Caption" << "Caption" << "Command";
        QTest::newRow("check") << 3 << "Caption" << "Caption" << "Check";
        QTest::newRow("toggle") << 12 << "Caption" << "Caption" << "Toggle";
        QTest::newRow("option") << 13 << "Caption" << "Caption" << "Option";
    }
    void newControlDefaults() {
        QFETCH(int, kind);
        QFETCH(QString, prop);
        QFETCH(QString, liveProp);
        QFETCH(QString, expected);
        // A fresh model is not marked as loaded, so attaching replaces whatever it holds with the
        // kind's default text, both in the model and on the control.
        CtrlRef fresh = CreateModelOfKind(kind);
        QWidget* w = Attach(fresh, kind);
        if (!w) QSKIP("live control of this kind not built");
        QCOMPARE(Prop(fresh.get(), prop).toString(), expected);
        QCOMPARE(LiveProp(w, liveProp).toString(), expected);

        // A model read from a file keeps its stored caption or text.
        CtrlRef loaded = CreateModelOfKind(kind);
        // Written before attaching, so this only stores. The whole text, including the part after
        // the semicolon, is kept.
        LetPropertyByName(loaded.get(), prop, QStringLiteral("Stored;#+4"));
        loaded->SetAddType(ADDTYPE_LOADED);
        QWidget* w2 = Attach(loaded, kind);
        QCOMPARE(Prop(loaded.get(), prop).toString(), QStringLiteral("Stored;#+4"));
        // The control shows only the value part: Stored;#+4 becomes Stored, while the model keeps
        // the full text.
        QCOMPARE(LiveProp(w2, liveProp).toString(), QStringLiteral("Stored"));
    }

    void checkBoxNewValueIsZero() {
        clsCtrlCheck m;
        // A new check box written with Value 1 before attaching still ends at 0. Attaching a model
        // that is not loaded resets Value as it does the caption.
        LetPropertyByName(&m, QStringLiteral("Value"), QStringLiteral("1"));
        QWidget* w = CreateLiveControl(KIND_CHECK, m_host);
        QVERIFY(w);
        m.SetPropertiesToCtrl(w);
        QCOMPARE(m.Value(), QStringLiteral("0"));
        QCOMPARE(LiveProp(w, "Value").toInt(), 0);
    }

    // Attaching a loaded model must not stop at the first bad stored value. Each refused value is
    // skipped, and the caption, geometry and font after it are still applied.
    void attachSkipsRefusedStoredValues() {
        // A hand-written panel file: unreadable colour, out-of-range value and
        // alignment. Attaching completes and the rest is applied.
        CtrlRef m = CreateModelOfKind(KIND_CHECK);
        m->SetAddType(ADDTYPE_LOADED);
        LetPropertyByName(m.get(), "BackColor", QStringLiteral("bluish"));
        LetPropertyByName(m.get(), "Value", QStringLiteral("9"));
        // Alignment 7 lies outside what validation accepts for alignment, just as Value 9 does for
        // the check box's value.
        LetPropertyByName(m.get(), "Alignment", 7);
        LetPropertyByName(m.get(), "Caption", QStringLiteral("Pump"));
        LetPropertyByName(m.get(), "Font", QStringLiteral("Arial"));
        // Geometry is set directly on the fields, with no setter involved; attaching pushes these
        // fields to the control, as the Height and Left checks show.
        m->m_lHeight = 450;
        m->m_lLeft = 1200;
        QWidget* w = CreateLiveControl(KIND_CHECK, m_host);
        QVERIFY(m->SetPropertiesToCtrl(w));
        QCOMPARE(LiveProp(w, "Caption").toString(), QStringLiteral("Pump"));
        // The refused Value 9 leaves the control at 0, and the refused colour leaves the back
        // colour at 0x8000000F, the value it shows when no colour is applied.
        QCOMPARE(LiveProp(w, "Value").toInt(), 0);
        QCOMPARE(LiveProp(w, "BackColor").toInt(), int(0x8000000F));
        QCOMPARE(LiveProp(w, "Height").toInt(), 450);
        QCOMPARE(LiveProp(w, "Left").toInt(), 1200);
        // Arial alone is not a full font text, so the model falls back to the default font, as the
        // name-alone row in fontFallsBackToTheDefault also expects.
        QCOMPARE(m->FontText(), DefaultFontText());
        // The stored texts stay as they were read.
        QCOMPARE(Prop(m.get(), "BackColor").toString(), QStringLiteral("bluish"));
    }

    // Alignment, a multi-line text and BorderStyle 0 are set together. Each must still hold after
    // attaching, so no later step of the push may undo an earlier one.
    void textBoxAttachOrderKeepsAlignment() {
        CtrlRef m = CreateModelOfKind(KIND_TEXT);
        m->SetAddType(ADDTYPE_LOADED);
        LetPropertyByName(m.get(), "Alignment", 2);
        LetPropertyByName(m.get(), "Text", QStringLiteral("a\nb;#*2"));
        LetPropertyByName(m.get(), "BorderStyle", 0);
        QWidget* w = Attach(m, KIND_TEXT);
        QVERIFY(w);
        // The stored text is a;#*2 with a line break before the a, and the control shows only the
        // part before the semicolon: a line break then a.
        QCOMPARE(LiveProp(w, "Text").toString(), QStringLiteral("a\nb"));
        QCOMPARE(LiveProp(w, "Alignment").toInt(), 2);
        QCOMPARE(LiveProp(w, "BorderStyle").toInt(), 0);
        // No colours are stored, so these are the text box's values after attaching: 0x80000005
        // for back and 0x80000008 for fore.
        QCOMPARE(LiveProp(w, "BackColor").toInt(), int(0x80000005));
        QCOMPARE(LiveProp(w, "ForeColor").toInt(), int(0x80000008));
    }

    // ---------------------------------------------------------------- design writes

    void designWrites_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("liveProp");
        QTest::addColumn<QVariant>("live");
        // Each row writes one property at design time and gives what the control should then show.
        // Only the value part, before the semicolon, reaches the control.
        QTest::newRow("label caption value part") << 0 << "Caption" << QVariant("Hello;#+3") << "Caption" << QVariant("Hello");
        // Hexadecimal colour text is read as a number: &HFF shows as 255.
        QTest::newRow("label back colour hex") << 0 << "BackColor" << QVariant("&HFF") << "BackColor" << QVariant(255);
        // A colour with an empty value part applies nothing, so the control keeps 0x8000000F from
        // attaching.
        QTest::newRow("label colour binding only") << 0 << "BackColor" << QVariant(";#+3") << "BackColor" << QVariant(int(0x8000000F));
        QTest::newRow("label alignment") << 0 << "Alignment" << QVariant(2) << "Alignment" << QVariant(2);
        QTest::newRow("label border") << 0 << "BorderStyle" << QVariant(1) << "BorderStyle" << QVariant(1);
        QTest::newRow("label height") << 0 << "Height" << QVariant(600) << "Height" << QVariant(600);
        // At design time Enabled and Visible are stored only; the control stays enabled and
        // visible.
        QTest::newRow("label enabled not applied") << 0 << "Enabled" << QVariant("False") << "Enabled" << QVariant(true);
        QTest::newRow("label visible not applied") << 0 << "Visible" << QVariant("False") << "Visible" << QVariant(true);
        QTest::newRow("text text") << 1 << "Text" << QVariant("abc;#*2") << "Text" << QVariant("abc");
        // Decimal text is read as a signed 32-bit value: -2147483633 is the signed form of
        // 0x8000000F.
        QTest::newRow("text fore colour decimal") << 1 << "ForeColor" << QVariant("-2147483633") << "ForeColor" << QVariant(int(0x8000000F));
        QTest::newRow("text locked stored only") << 1 << "Locked" << QVariant(true) << "Locked" << QVariant(false);
        QTest::newRow("text appearance") << 1 << "Appearance" << QVariant(0) << "Appearance" << QVariant(0);
        QTest::newRow("button caption") << 2 << "Caption" << QVariant("Go") << "Caption" << QVariant("Go");
        QTest::newRow("button back colour") << 2 << "BackColor" << QVariant("&H00FF00") << "BackColor" << QVariant(0xFF00);
        QTest::newRow("button width") << 2 << "Width" << QVariant(1500) << "Width" << QVariant(1500);
        QTest::newRow("check value bound") << 3 << "Value" << QVariant("1;#+5") << "Value" << QVariant(1);
        // The value shown is made positive: -2 appears as 2.
        QTest::newRow("check value made positive") << 3 << "Value" << QVariant("-2") << "Value" << QVariant(2);
        // An empty value part shows as 0.
        QTest::newRow("check value empty part") << 3 << "Value" << QVariant(";#+5") << "Value" << QVariant(0);
        QTest::newRow("check caption") << 3 << "Caption" << QVariant("On;#-1") << "Caption" << QVariant("On");
        QTest::newRow("toggle value binding only") << 12 << "Value" << QVariant(";#-7") << "Value" << QVariant(0);
        QTest::newRow("toggle value") << 12 << "Value" << QVariant("1") << "Value" << QVariant(1);
        // Group is stored only, so the row checks that Value is unaffected and still 0.
        QTest::newRow("toggle group stored only") << 12 << "Group" << QVariant("A") << "Value" << QVariant(0);
        // The option button shows 1 for -1, and its live Value compares as text.
        QTest::newRow("option value") << 13 << "Value" << QVariant("-1;#+2") << "Value" << QVariant("1");
        QTest::newRow("option caption") << 13 << "Caption" << QVariant("Auto") << "Caption" << QVariant("Auto");
        QTest::newRow("option top") << 13 << "Top" << QVariant(900) << "Top" << QVariant(900);
    }
    void designWrites() {
        QFETCH(int, kind);
        QFETCH(QString, prop);
        QFETCH(QVariant, value);
        QFETCH(QString, liveProp);
        QFETCH(QVariant, live);
        CtrlRef m = CreateModelOfKind(kind);
        QWidget* w = Attach(m, kind);
        if (!w) QSKIP("live control of this kind not built");
        // The host is shown before writing, so the Enabled and Visible rows compare against a
        // displayed control.
        m_host->show();
        LetPropertyByName(m.get(), prop, value);
        // Both sides are compared as strings, so an int 255 and the text 255 count as equal.
        QCOMPARE(LiveProp(w, liveProp).toString(), live.toString());
        // The stored value is the whole text, binding included.
        QCOMPARE(Prop(m.get(), prop).toString(), value.toString());
    }

    void refusedDesignWritesReachTheWriter_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<QVariant>("value");
        // Each row is refused once a live control is attached. Note that check value 3 is refused
        // here, while at run time 3 is simply skipped.
        QTest::newRow("check value not a number") << 3 << "Value" << QVariant("abc");
        QTest::newRow("check value 3") << 3 << "Value" << QVariant("3");
        QTest::newRow("toggle value not a number") << 12 << "Value" << QVariant("x;#+1");
        QTest::newRow("option value not a number") << 13 << "Value" << QVariant("abc");
        QTest::newRow("label colour not a number") << 0 << "BackColor" << QVariant("blue");
        QTest::newRow("label alignment out of range") << 0 << "Alignment" << QVariant(5);
        // &H1000000 is one past the largest 24-bit colour, so it is refused.
        QTest::newRow("text colour beyond 24 bits") << 1 << "BackColor" << QVariant("&H1000000");
    }
    void refusedDesignWritesReachTheWriter() {
        QFETCH(int, kind);
        QFETCH(QString, prop);
        QFETCH(QVariant, value);
        CtrlRef m = CreateModelOfKind(kind);
        if (!Attach(m, kind)) QSKIP("live control of this kind not built");
        // The live control's refusal surfaces as a clsError thrown from the write.
        QVERIFY_THROWS_EXCEPTION(clsError, LetPropertyByName(m.get(), prop, value));
        // The text is stored before the live control refuses it.
        QCOMPARE(Prop(m.get(), prop).toString(), value.toString());
        // Without a live control the same write only stores.
        CtrlRef detached = CreateModelOfKind(kind);
        // The same text, written to a model with no live control, is stored without any error, so
        // refusal only comes from the control.
        LetPropertyByName(detached.get(), prop, value);
        QCOMPARE(Prop(detached.get(), prop).toString(), value.toString());
    }

    void geometryAndFontNeedTheLiveControl() {
        clsCtrlLabel m;
        QVariant v;
        // Without a live control, the geometry and Font getters return false instead of a value.
        for (const char* name : {"Height", "Width", "Top", "Left", "Font"})
            QVERIFY2(!GetPropertyByName(&m, name, v), name);
        // Calling the getter directly, not through the registry, throws instead of returning
        // false.
        QVERIFY_THROWS_EXCEPTION(clsError, m.Height());
        // The setter still works without a control: it stores in m_lHeight, and the registry
        // exposes that field under its own name.
        m.SetHeight(700);
        QCOMPARE(m.m_lHeight, 700);
        QVERIFY(GetPropertyByName(&m, "m_lHeight", v));
        QCOMPARE(v.toInt(), 700);
    }

    void geometryReadsTheLiveControl() {
        CtrlRef m = CreateModelOfKind(KIND_BUTTON);
        QWidget* w = Attach(m, KIND_BUTTON);
        QVERIFY(w);
        // The canvas moved the control (dragging): reading takes it into the field.
        AsLiveControl(w)->SetProp("Left", 2400);
        QCOMPARE(Prop(m.get(), "Left").toInt(), 2400);
        // Reading Left copies the control's value into m_lLeft, so the field follows whatever was
        // last read.
        QCOMPARE(m->m_lLeft, 2400);
    }

    void nameIsTheKeyAndIgnoresWrites() {
        clsCtrlLabel m;
        m.m_strKey = QStringLiteral("Label_3");
        // Name reads back m_strKey, and writes to Name are dropped, so renaming must go through
        // the key itself.
        LetPropertyByName(&m, "Name", QStringLiteral("Other"));
        QCOMPARE(Prop(&m, "Name").toString(), QStringLiteral("Label_3"));
        QCOMPARE(m.m_strKey, QStringLiteral("Label_3"));
        // Usage, unlike Name, is stored as written.
        LetPropertyByName(&m, "Usage", QStringLiteral("Tank level"));
        QCOMPARE(m.m_strUsage, QStringLiteral("Tank level"));
    }

    void interfaceWriteOfAutoUpdateHasNoEffect() {
        clsCtrlLabel m;
        // Writing ICtrl_AutoUpdate changes nothing: both AutoUpdate and its interface getter still
        // read false.
        LetPropertyByName(&m, "ICtrl_AutoUpdate", true);
        QCOMPARE(Prop(&m, "AutoUpdate").toBool(), false);
        QCOMPARE(Prop(&m, "ICtrl_AutoUpdate").toBool(), false);
        // Writing AutoUpdate itself is what the interface getter reports.
        LetPropertyByName(&m, "AutoUpdate", true);
        QCOMPARE(Prop(&m, "ICtrl_AutoUpdate").toBool(), true);
        // ICtrl_ModifyData, unlike ICtrl_AutoUpdate, does take a write through its interface name.
        LetPropertyByName(&m, "ICtrl_ModifyData", true);
        QVERIFY(m.ICtrl_ModifyData());
    }

    // Changing a check box's Appearance makes the model re-read both colours from the control and
    // store them as decimal text.
    void checkAppearanceRereadsColours() {
        CtrlRef m = CreateModelOfKind(KIND_CHECK);
        QWidget* w = Attach(m, KIND_CHECK);
        QVERIFY(w);
        LetPropertyByName(m.get(), "ForeColor", QStringLiteral("&HFF;#+4"));
        LetPropertyByName(m.get(), "Appearance", 0);
        QCOMPARE(LiveProp(w, "Appearance").toInt(), 0);
        // The back colour was never written, yet now reads as the decimal text -2147483633, the
        // signed form of 0x8000000F.
        QCOMPARE(Prop(m.get(), "BackColor").toString(), QStringLiteral("-2147483633"));
        // A binding held in a colour is replaced by the plain number.
        QCOMPARE(Prop(m.get(), "ForeColor").toString(), QStringLiteral("255"));
    }

    void buttonPictureFromTheLibraryFolder() {
        // A temporary picture library is built with a picture, a second picture, a subfolder and a
        // symbolic link to the second picture. This lets each way of reaching outside the folder
        // be tried.
        QTemporaryDir lib;
        QVERIFY(lib.isValid());
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(lib.filePath("pump.bmp"), "BMP"));
        QVERIFY(img.save(lib.filePath("secret.bmp"), "BMP"));
        QDir(lib.path()).mkdir("sub");
        QVERIFY(QFile::link(lib.filePath("secret.bmp"), lib.filePath("link.bmp")));
        // The library folder is global, so the old path is saved here and put back at the end.
        const QString oldFolder = g_strPicLibFolderPath;
        g_strPicLibFolderPath = lib.path();

        auto m = std::make_shared<clsCtrlButton>();
        m->SetAddType(ADDTYPE_LOADED);
        LetPropertyByName(m.get(), "Picture", QStringLiteral("pump.bmp;#+1"));
        QWidget* w = Attach(m, KIND_BUTTON); // attached before the library is loaded
        QVERIFY(w);
        auto picture = [&] { return LiveProp(w, "Picture").value<QPixmap>(); };
        // The loaded model's stored picture name, pump.bmp;#+1, is looked up by its value part on
        // attach, and the control shows the 8 by 6 image.
        QCOMPARE(picture().size(), QSize(8, 6));
        // Names that would leave the folder, links and missing files change nothing.
        for (const char* bad : {"../pump.bmp", "sub/../secret.bmp", "link.bmp", "missing.bmp"}) {
            LetPropertyByName(m.get(), "Picture", QString::fromLatin1(bad));
            // The stored text always takes the new name, even when no picture is loaded for it.
            QCOMPARE(m->Picture(), QString::fromLatin1(bad));
            QCOMPARE(picture().size(), QSize(8, 6));
        }
        // An empty value part clears the picture, leaving the control's Picture property invalid.
        LetPropertyByName(m.get(), "Picture", QStringLiteral(";#+1"));
        QVERIFY(!LiveProp(w, "Picture").isValid());
        g_strPicLibFolderPath = oldFolder;
    }

    // ---------------------------------------------------------------- run time

    void setVarsProperty_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("liveProp");
        QTest::addColumn<QVariant>("live");
        // Each row is a run-time push through SetVarsProperty. Values of any type are turned into
        // what the control takes: 12.5 becomes the caption 12.5.
        QTest::newRow("label caption number") << 0 << "Caption" << QVariant(12.5) << "Caption" << QVariant("12.5");
        QTest::newRow("label back colour text") << 0 << "BackColor" << QVariant("&HFF") << "BackColor" << QVariant(255);
        // A colour that cannot be read is skipped, and the control keeps 0x8000000F.
        QTest::newRow("label bad colour skipped") << 0 << "BackColor" << QVariant("teal") << "BackColor" << QVariant(int(0x8000000F));
        // At run time Enabled is applied, unlike a design write of the same text.
        QTest::newRow("label enabled") << 0 << "Enabled" << QVariant("False") << "Enabled" << QVariant(false);
        // A null value is skipped, so the caption stored before attaching, Label, stays.
        QTest::newRow("label null caption skipped") << 0 << "Caption" << MakeNull() << "Caption" << QVariant("Label");
        // Alignment is not a run-time name for a label; the push is ignored and the control stays
        // at 0.
        QTest::newRow("label unknown name") << 0 << "Alignment" << QVariant(2) << "Alignment" << QVariant(0);
        QTest::newRow("text text") << 1 << "Text" << QVariant(42) << "Text" << QVariant("42");
        QTest::newRow("text locked") << 1 << "Locked" << QVariant(true) << "Locked" << QVariant(true);
        // The text box does not drive its colours at run time, so the back colour stays
        // 0x80000005.
        QTest::newRow("text colours not driven") << 1 << "BackColor" << QVariant(255) << "BackColor" << QVariant(int(0x80000005));
        QTest::newRow("button caption") << 2 << "Caption" << QVariant("Stop") << "Caption" << QVariant("Stop");
        QTest::newRow("button visible") << 2 << "Visible" << QVariant(0) << "Visible" << QVariant(false);
        QTest::newRow("check zero clears") << 3 << "Value" << QVariant(0) << "Value" << QVariant(0);
        // -1 and true both check the box, showing 1.
        QTest::newRow("check True checks") << 3 << "Value" << QVariant(-1) << "Value" << QVariant(1);
        QTest::newRow("check Boolean True") << 3 << "Value" << QVariant(true) << "Value" << QVariant(1);
        QTest::newRow("check two greys") << 3 << "Value" << QVariant(2) << "Value" << QVariant(2);
        // 3 is skipped, so the box keeps the 1 stored before attaching.
        QTest::newRow("check three skipped") << 3 << "Value" << QVariant(3) << "Value" << QVariant(1);
        // The check box caption is not driven at run time and stays On.
        QTest::newRow("check caption not driven") << 3 << "Caption" << QVariant("x") << "Caption" << QVariant("On");
        QTest::newRow("toggle value") << 12 << "Value" << QVariant("-1") << "Value" << QVariant(1);
        QTest::newRow("toggle fore colour") << 12 << "ForeColor" << QVariant(255) << "ForeColor" << QVariant(255);
        QTest::newRow("option value") << 13 << "Value" << QVariant(-1) << "Value" << QVariant("1");
        QTest::newRow("option caption") << 13 << "Caption" << QVariant(7) << "Caption" << QVariant("7");
    }
    void setVarsProperty() {
        QFETCH(int, kind);
        QFETCH(QString, prop);
        QFETCH(QVariant, value);
        QFETCH(QString, liveProp);
        QFETCH(QVariant, live);
        CtrlRef m = CreateModelOfKind(kind);
        m->SetAddType(ADDTYPE_LOADED);
        // The check box and label get values stored before attaching. This is what lets the skip
        // rows show a prior value instead of a default.
        if (kind == KIND_CHECK) {
            LetPropertyByName(m.get(), "Value", QStringLiteral("1"));
            LetPropertyByName(m.get(), "Caption", QStringLiteral("On"));
        } else if (kind == KIND_LABEL) {
            LetPropertyByName(m.get(), "Caption", QStringLiteral("Label"));
        }
        QWidget* w = Attach(m, kind);
        if (!w) QSKIP("live control of this kind not built");
        m_host->show();
        // Read after attaching, because attaching can replace the stored text of a model that is
        // not loaded.
        const QVariant storedBefore = Prop(m.get(), prop);
        // The call succeeds even for values it skips or names it does not handle.
        QVERIFY(m->SetVarsProperty(prop, value, false));
        QCOMPARE(LiveProp(w, liveProp).toString(), live.toString());
        // Run-time values never change the stored text.
        QCOMPARE(Prop(m.get(), prop).toString(), storedBefore.toString());
    }

    void setVarsPropertyWithoutLiveControlIsSkipped() {
        clsCtrlCheck m;
        // With no live control, pushes are skipped and still report success. GetVarsProperty
        // throws in that case instead.
        QVERIFY(m.SetVarsProperty("Value", 1));
        QVERIFY(m.SetVarsProperty("Caption", "x"));
    }

    void getVarsProperty_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("liveProp");
        QTest::addColumn<QVariant>("liveValue");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<QVariant>("expected");
        // Each row sets the control directly, then reads the name through GetVarsProperty. A check
        // box reads true only when fully checked: a greyed 2 reads False.
        QTest::newRow("check checked") << 3 << "Value" << QVariant(1) << "Value" << QVariant(true);
        QTest::newRow("check greyed reads False") << 3 << "Value" << QVariant(2) << "Value" << QVariant(false);
        QTest::newRow("check cleared") << 3 << "Value" << QVariant(0) << "Value" << QVariant(false);
        QTest::newRow("check colour number") << 3 << "ForeColor" << QVariant(255) << "ForeColor" << QVariant(255);
        QTest::newRow("toggle down") << 12 << "Value" << QVariant(1) << "Value" << QVariant(true);
        // The option button's text 1 reads as true and 0 as false.
        QTest::newRow("option chosen") << 13 << "Value" << QVariant("1") << "Value" << QVariant(true);
        QTest::newRow("option cleared") << 13 << "Value" << QVariant("0") << "Value" << QVariant(false);
        QTest::newRow("label caption") << 0 << "Caption" << QVariant("Hi") << "Caption" << QVariant("Hi");
        QTest::newRow("label back colour") << 0 << "BackColor" << QVariant(0xFF00) << "BackColor" << QVariant(0xFF00);
        QTest::newRow("text live text") << 1 << "Text" << QVariant("typed") << "Text" << QVariant("typed");
        QTest::newRow("button caption") << 2 << "Caption" << QVariant("Run") << "Caption" << QVariant("Run");
        // A name the kind does not handle leaves the output untouched, yet the call still returns
        // true.
        QTest::newRow("text unhandled name") << 1 << "Text" << QVariant("x") << "BackColor" << QVariant("untouched");
        QTest::newRow("check unhandled name") << 3 << "Value" << QVariant(1) << "Caption" << QVariant("untouched");
    }
    void getVarsProperty() {
        QFETCH(int, kind);
        QFETCH(QString, liveProp);
        QFETCH(QVariant, liveValue);
        QFETCH(QString, prop);
        QFETCH(QVariant, expected);
        CtrlRef m = CreateModelOfKind(kind);
        QWidget* w = Attach(m, kind);
        if (!w) QSKIP("live control of this kind not built");
        AsLiveControl(w)->SetProp(liveProp, liveValue);
        // Preset so that the rows for unhandled names can prove nothing was written.
        QVariant out = QStringLiteral("untouched");
        bool cancel = false;
        QVERIFY(m->GetVarsProperty(prop, out, cancel));
        QCOMPARE(out, expected);
        QVERIFY(!cancel);
    }

    void getVarsPropertyByNameWritesOutArguments() {
        CtrlRef m = CreateModelOfKind(KIND_TEXT);
        QWidget* w = Attach(m, KIND_TEXT);
        AsLiveControl(w)->SetProp("Text", QStringLiteral("abc"));
        // The output value and the cancel flag are out arguments. CallByName writes them back into
        // the list, at positions 1 and 2.
        QVariantList args{QStringLiteral("Text"), QVariant(), false};
        QCOMPARE(CallByName(m.get(), "ICtrl_GetVarsProperty", args).toBool(), true);
        QCOMPARE(args[1].toString(), QStringLiteral("abc"));
        QCOMPARE(args[2].toBool(), false);
    }

    void getVarsPropertyWithoutLiveControlFails() {
        clsCtrlText m;
        QVariant out;
        bool cancel = false;
        // Reading run-time values needs the live control; without one the call throws clsError.
        QVERIFY_THROWS_EXCEPTION(clsError, m.GetVarsProperty("Text", out, cancel));
    }

    void buttonLatch_data() {
        QTest::addColumn<bool>("hold");
        QTest::addColumn<bool>("whilePressed");
        QTest::addColumn<bool>("afterRelease");
        // Without Hold the value follows the button's down state; with Hold it stays true after
        // release.
        QTest::newRow("follows the button") << false << true << false;
        QTest::newRow("latched by Hold") << true << true << true;
    }
    void buttonLatch() {
        QFETCH(bool, hold);
        QFETCH(bool, whilePressed);
        QFETCH(bool, afterRelease);
        auto m = std::make_shared<clsCtrlButton>();
        QWidget* w = Attach(m, KIND_BUTTON);
        QVERIFY(w);
        LetPropertyByName(m.get(), "Hold", hold);
        // VarsValue holds only a binding, and reads return the button's state, not this text.
        LetPropertyByName(m.get(), "VarsValue", QStringLiteral(";#-3"));
        auto* button = qobject_cast<QAbstractButton*>(w);
        QVERIFY(button);
        QVariant v;
        bool cancel = false;

        g_debugLines.clear();
        // Debug output stays off unless switched on, so it is enabled before the handler is
        // installed. The previous handler is restored before any comparison, so a failure is
        // reported normally.
        EnableDebugOutput(true); // off unless asked for
        const QtMessageHandler old = qInstallMessageHandler(CaptureDebug);
        // Each of the three reads writes one debug line; only the second and third are compared.
        m->GetVarsProperty("VarsValue", v, cancel);
        QCOMPARE(v.toBool(), false); // never pressed yet
        button->setDown(true);
        m->GetVarsProperty("VarsValue", v, cancel);
        QCOMPARE(v.toBool(), whilePressed);
        button->setDown(false);
        m->GetVarsProperty("VarsValue", v, cancel);
        qInstallMessageHandler(old);
        EnableDebugOutput(false);
        QCOMPARE(v.toBool(), afterRelease);
        // Latch reports the Hold setting after the press and release.
        QCOMPARE(m->Latch(), hold);
        QCOMPARE(g_debugLines.size(), 3);
        // The second and third lines record the numbers 4 and 0 that the reads logged, followed by
        // the value as True or False.
        QCOMPARE(g_debugLines[1], QStringLiteral("lResult : 4 vValue : ") + (whilePressed ? "True" : "False"));
        QCOMPARE(g_debugLines[2], QStringLiteral("lResult : 0 vValue : ") + (afterRelease ? "True" : "False"));
        // The stored binding text is untouched.
        QCOMPARE(m->VarsValue(), QStringLiteral(";#-3"));
    }

    // ---------------------------------------------------------------- validation

    void validation_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("message");
        // Each kind reports every refused value shown here with one message number of its own: 514
        // for label, 533 for text, 503 for button, 505 for check, 534 for toggle and 519 for
        // option.
        QTest::newRow("label back colour empty") << 0 << "BackColor" << "" << false << 514;
        QTest::newRow("label fore colour empty") << 0 << "ForeColor" << "" << false << 514;
        // A colour with only a binding is accepted, while an empty colour is refused.
        QTest::newRow("label colour binding only") << 0 << "BackColor" << ";#+1" << true << 0;
        QTest::newRow("label caption empty") << 0 << "Caption" << "" << true << 0;
        // Label height 29.4 is refused and width 30 accepted, so the lower bound sits between the
        // two.
        QTest::newRow("label height 29.4") << 0 << "Height" << "29.4" << false << 514;
        QTest::newRow("label width 30") << 0 << "Width" << "30" << true << 0;
        QTest::newRow("label height overflow") << 0 << "Height" << "99999999999" << false << 514;
        // Names are compared exactly, so the lowercase height matches no rule and is accepted.
        QTest::newRow("label names are exact") << 0 << "height" << "1" << true << 0;
        QTest::newRow("text back colour empty") << 1 << "BackColor" << "" << false << 533;
        QTest::newRow("text width abc") << 1 << "Width" << "abc" << false << 533;
        QTest::newRow("text text empty") << 1 << "Text" << "" << true << 0;
        // The button's bound sits between 29.4 and 29.5.
        QTest::newRow("button height 29.5") << 2 << "Height" << "29.5" << true << 0;
        QTest::newRow("button height 29.4") << 2 << "Height" << "29.4" << false << 503;
        QTest::newRow("button height abc") << 2 << "Height" << "abc" << false << 503;
        // The button reads a leading number, so 40abc passes as 40, while abc alone is refused.
        QTest::newRow("button height lenient") << 2 << "Height" << "40abc" << true << 0;
        // Unlike the label, the button accepts an empty colour.
        QTest::newRow("button colour empty allowed") << 2 << "BackColor" << "" << true << 0;
        QTest::newRow("check value empty") << 3 << "Value" << "" << true << 0;
        QTest::newRow("check value binding only") << 3 << "Value" << ";#+5" << true << 0;
        QTest::newRow("check value 2 bound") << 3 << "Value" << "2;#+1" << true << 0;
        QTest::newRow("check value 3") << 3 << "Value" << "3" << false << 505;
        QTest::newRow("check value -1") << 3 << "Value" << "-1" << false << 505;
        // The check box reads letters as 0, which is accepted, while 3, -1 and an overflowing
        // number are refused.
        QTest::newRow("check value letters read as 0") << 3 << "Value" << "abc" << true << 0;
        QTest::newRow("check value overflow") << 3 << "Value" << "99999999999" << false << 505;
        QTest::newRow("check fore colour empty") << 3 << "ForeColor" << "" << false << 505;
        QTest::newRow("check width 10") << 3 << "Width" << "10" << false << 505;
        QTest::newRow("toggle value 3") << 12 << "Value" << "3" << false << 534;
        QTest::newRow("toggle value 1") << 12 << "Value" << "1;#*4" << true << 0;
        QTest::newRow("toggle back colour empty") << 12 << "BackColor" << "" << false << 534;
        QTest::newRow("option back colour empty") << 13 << "BackColor" << "" << false << 519;
        // The option button accepts any number for Value, such as 7.
        QTest::newRow("option value unchecked") << 13 << "Value" << "7" << true << 0;
        QTest::newRow("option height 5") << 13 << "Height" << "5" << false << 519;
    }
    void validation() {
        QFETCH(int, kind);
        QFETCH(QString, prop);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, message);
        CtrlRef m = CreateModelOfKind(kind);
        // A refused value leaves exactly one Information message with the kind's text; an accepted
        // value leaves none.
        QCOMPARE(m->CheckPropertyValue(prop, text), accepted);
        const auto& history = clsMessageService::Instance().History();
        if (accepted) {
            QCOMPARE(history.size(), 0);
        } else {
            QCOMPARE(history.size(), 1);
            QCOMPARE(history[0].strPrompt, ModelMessageText(message));
            QCOMPARE(history[0].lButtons, int(MsgBox::Information));
        }
        // The same through the registry, as the property commit calls it.
        clsMessageService::Instance().ClearHistory();
        QVariantList args{prop, text};
        QCOMPARE(CallByName(m.get(), "ICtrl_CheckPropertyValue", args).toBool(), accepted);
    }

    void rangeRuleNamesTheProperty() {
        clsMessageService::Instance().ClearHistory();
        // 40000 lies outside -32727 to 32727, so the second message number, 536, is shown with the
        // property name Max filled in.
        QVERIFY(!clsCtrlBase::CheckRangeRule(QStringLiteral("40000"), -32727, 32727, 538, 536, "Max"));
        QCOMPARE(clsMessageService::Instance().History().size(), 1);
        QCOMPARE(clsMessageService::Instance().History()[0].strPrompt, ModelMessageText(536, {"Max"}));
        QVERIFY(clsMessageService::Instance().History()[0].strPrompt.contains("Max"));
        clsMessageService::Instance().ClearHistory();
        // A text with an empty value part gets the first message number, 538, with no name.
        QVERIFY(!clsCtrlBase::CheckRangeRule(QStringLiteral(";#+1"), -32727, 32727, 538, 536, "Max"));
        QCOMPARE(clsMessageService::Instance().History()[0].strPrompt, ModelMessageText(538));
        clsMessageService::Instance().ClearHistory();
        // -5 is in range; the binding after the semicolon does not affect the check, and no
        // message is written.
        QVERIFY(clsCtrlBase::CheckRangeRule(QStringLiteral("-5;#+1"), -32727, 32727, 538, 536, "Max"));
        QCOMPARE(clsMessageService::Instance().History().size(), 0);
    }

    // ---------------------------------------------------------------- time stamps

    void timeStampsAfterTwoStarts() {
        // A check box has 16 properties, so its table holds 16 entries.
        clsCtrlCheck m;
        const QStringList names = m.PropertyNames();
        for (int start = 0; start < 2; ++start) {
            // The table is filled in list order. Once it is full, registrations wrap to its start,
            // so the second start's 16 registrations land on the same slots in the same order and
            // reset them.
            for (const QString& n : names) m.SetPropNameToTimeStampData(n);
            // Registration resets what an earlier start stored.
            QCOMPARE(m.GetLastTimeStamp("Value").toList(), (QVariantList{MakeDate(0.0), QVariant(0)}));
            for (int i = 0; i < names.size(); ++i)
                m.SetLastTimeStamp(names[i], QVariantList{MakeDate(45000.5 + i), i * 10});
        }
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(m.GetLastTimeStamp(names[i]).toList(), (QVariantList{MakeDate(45000.5 + i), QVariant(i * 10)}));
        // The table is full in list order: one more registration overwrites the first entry.
        m.SetPropNameToTimeStampData("Extra");
        QCOMPARE(m.GetLastTimeStamp("Name").toList(), (QVariantList{QVariant(), QVariant()}));
        QCOMPARE(m.GetLastTimeStamp("Extra").toList(), (QVariantList{MakeDate(0.0), QVariant(0)}));
        QCOMPARE(m.GetLastTimeStamp("Usage").toList(), (QVariantList{MakeDate(45001.5), QVariant(10)}));
    }

    void timeStampLookUps() {
        clsCtrlLabel m;
        // An unregistered name reads as two invalid values, and writes to it are ignored.
        QCOMPARE(m.GetLastTimeStamp("Caption").toList(), (QVariantList{QVariant(), QVariant()}));
        m.SetLastTimeStamp("Caption", QVariantList{MakeDate(1.0), 5}); // nothing registered: no-op
        QCOMPARE(m.GetLastTimeStamp("Caption").toList(), (QVariantList{QVariant(), QVariant()}));
        m.SetPropNameToTimeStampData("value");
        // Lookups ignore case: value, VALUE and Value all reach the same entry.
        m.SetLastTimeStamp("VALUE", QVariantList{MakeDate(2.0), 7});
        QCOMPARE(m.GetLastTimeStamp("Value").toList(), (QVariantList{MakeDate(2.0), QVariant(7)}));
        // Registering again adds a second entry; look-ups find the first.
        m.SetPropNameToTimeStampData("Value");
        QCOMPARE(m.GetLastTimeStamp("Value").toList(), (QVariantList{MakeDate(2.0), QVariant(7)}));
        // A stamp must hold both a date and a number; a list with only the date throws.
        QVERIFY_THROWS_EXCEPTION(clsError, m.SetLastTimeStamp("Value", QVariantList{MakeDate(2.0)}));
        // By name, as the run cycle calls them.
        QVariantList args{QStringLiteral("Value")};
        QCOMPARE(CallByName(&m, "GetLastTimeStamp", args).toList(), (QVariantList{MakeDate(2.0), QVariant(7)}));
    }

    // ---------------------------------------------------------------- fonts

    void fontFallsBackToTheDefault_data() {
        // A font text has six comma-separated parts: a name, a size and four True/False switches.
        // Any failure replaces the whole text with the default.
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("stored");
        QTest::newRow("name alone") << "Arial" << DefaultFontText();
        QTest::newRow("size not a number") << "Courier,big,False,False,False,False" << DefaultFontText();
        QTest::newRow("switch not a switch") << "Courier,12,maybe,False,False,False" << DefaultFontText();
        QTest::newRow("empty font name refused") << ",12,False,False,False,False" << DefaultFontText();
        // Sizes the control refuses fall back to the default, as do 2049 and nan.
        QTest::newRow("size refused by control") << "Courier,0,False,False,False,False" << DefaultFontText();
        QTest::newRow("size beyond what a control shows") << "Courier,2049,False,False,False,False" << DefaultFontText();
        QTest::newRow("size not a number (nan)") << "Courier,nan,False,False,False,False" << DefaultFontText();
        QTest::newRow("empty text") << "" << DefaultFontText();
        QTest::newRow("good font") << "Courier,12,True,False,False,True" << "Courier,12,True,False,False,True";
    }
    void fontFallsBackToTheDefault() {
        QFETCH(QString, font);
        QFETCH(QString, stored);
        // The same rows are tried on four kinds. A kind without a live control is skipped with
        // continue, so the others still run.
        for (int kind : {int(KIND_LABEL), int(KIND_TEXT), int(KIND_BUTTON), int(KIND_CHECK)}) {
            CtrlRef m = CreateModelOfKind(kind);
            QWidget* w = Attach(m, kind);
            if (!w) continue;
            // A valid Courier 14 font is written first. A fallback must then replace it, not leave
            // the previous font in place.
            LetPropertyByName(m.get(), "Font", QStringLiteral("Courier,14,False,True,False,False"));
            LetPropertyByName(m.get(), "Font", font);
            QCOMPARE(m->FontText(), stored);
            FontParts expected;
            // The expected live values come from parsing the stored text, so the default font is
            // checked the same way as a good one.
            QVERIFY(TryParseFontText(stored, expected));
            QCOMPARE(LiveProp(w, "FontName").toString(), expected.strName);
            QCOMPARE(LiveProp(w, "FontSize").toDouble(), expected.dSize);
            QCOMPARE(LiveProp(w, "FontBold").toBool(), expected.bBold);
            QCOMPARE(LiveProp(w, "FontItalic").toBool(), expected.bItalic);
            QCOMPARE(LiveProp(w, "FontUnderline").toBool(), expected.bUnderline);
            // Reading rebuilds the text from the live control.
            QCOMPARE(Prop(m.get(), "Font").toString(), stored);
        }
    }

    // Without a live control a font is held to what one would show, so that a
    // panel read without a display keeps what the designer keeps.
    void fontWithoutLiveControlIsHeldToAShowableOne_data() { fontFallsBackToTheDefault_data(); }
    void fontWithoutLiveControlIsHeldToAShowableOne() {
        QFETCH(QString, font);
        QFETCH(QString, stored);
        clsCtrlButton m;
        // A button with no font written already holds the default font.
        QCOMPARE(m.FontText(), DefaultFontText());
        LetPropertyByName(&m, "Font", font);
        QCOMPARE(m.FontText(), stored);
        QWidget* w = CreateLiveControl(KIND_BUTTON, m_host);
        m.SetAddType(ADDTYPE_LOADED);
        m.SetPropertiesToCtrl(w);
        // Attaching afterwards keeps the font text that was stored without a control.
        QCOMPARE(m.FontText(), stored);
    }

    // ---------------------------------------------------------------- paste

    void copyPropertyForPaste() {
        CtrlRef src = CreateModelOfKind(KIND_CHECK);
        QWidget* w = Attach(src, KIND_CHECK);
        QVERIFY(w);
        src->m_strKey = QStringLiteral("Check_4");
        src->m_lZOrder = 3;
        src->m_bEnableCtrl = true;
        LetPropertyByName(src.get(), "Caption", QStringLiteral("Pump;#+1"));
        LetPropertyByName(src.get(), "Value", QStringLiteral("1;#*2"));
        LetPropertyByName(src.get(), "BackColor", QStringLiteral("&HFF"));
        LetPropertyByName(src.get(), "Enabled", QStringLiteral("False;#+9"));
        LetPropertyByName(src.get(), "Visible", QStringLiteral("False"));
        LetPropertyByName(src.get(), "AutoUpdate", true);
        LetPropertyByName(src.get(), "Usage", QStringLiteral("pump switch"));
        LetPropertyByName(src.get(), "Font", QStringLiteral("Courier,12,True,False,False,False"));
        LetPropertyByName(src.get(), "Height", 555);
        LetPropertyByName(src.get(), "Width", 1234);
        LetPropertyByName(src.get(), "Top", 4000);
        LetPropertyByName(src.get(), "Left", 5000);
        // Modify-data is set on the source, while the key, z-order and enable flag were set above.
        // None of these may travel to the copy.
        src->ICtrl_LetModifyData(true);

        CtrlRef copy = CreateModelOfKind(KIND_CHECK);
        // Marked as pasted before copying, which is the order a paste uses.
        copy->SetAddType(ADDTYPE_PASTED);
        // Set to true beforehand to prove that CopyProperty clears the flag rather than just
        // leaving it.
        copy->ICtrl_LetModifyData(true);
        QVERIFY(copy->CopyProperty(src.get()));
        QCOMPARE(copy->m_lHeight, 555);
        QCOMPARE(copy->m_lWidth, 1234);
        // Height and width come from the source, 555 and 1234, while Top and Left become 300, not
        // the source's 4000 and 5000.
        QCOMPARE(copy->m_lTop, 300);
        QCOMPARE(copy->m_lLeft, 300);
        QCOMPARE(copy->m_strUsage, QString());
        QCOMPARE(copy->m_strKey, QString());
        QCOMPARE(copy->m_lZOrder, 0);
        QCOMPARE(copy->m_bEnableCtrl, false);
        QCOMPARE(copy->ICtrl_ModifyData(), false);
        // Property texts are copied whole, bindings included; only the control shows the value
        // part.
        QCOMPARE(Prop(copy.get(), "Caption").toString(), QStringLiteral("Pump;#+1"));
        QCOMPARE(Prop(copy.get(), "Value").toString(), QStringLiteral("1;#*2"));
        QCOMPARE(Prop(copy.get(), "BackColor").toString(), QStringLiteral("&HFF"));
        QCOMPARE(Prop(copy.get(), "Enabled").toString(), QStringLiteral("False;#+9"));
        QCOMPARE(Prop(copy.get(), "Visible").toString(), QStringLiteral("False"));
        QCOMPARE(Prop(copy.get(), "AutoUpdate").toBool(), true);
        QCOMPARE(copy->FontText(), QStringLiteral("Courier,12,True,False,False,False"));
        // The copy has no live control until it is attached.
        QVERIFY(!copy->m_objCtrl);

        // Attaching the pasted model gives its values to a new live control.
        QWidget* w2 = CreateLiveControl(KIND_CHECK, m_host);
        copy->SetPropertiesToCtrl(w2);
        QCOMPARE(LiveProp(w2, "Caption").toString(), QStringLiteral("Pump"));
        // The copy's stored texts reach a new control: the caption value part Pump, Value 1, Left
        // 300 and Width 1234.
        QCOMPARE(LiveProp(w2, "Value").toInt(), 1);
        QCOMPARE(LiveProp(w2, "Left").toInt(), 300);
        QCOMPARE(LiveProp(w2, "Width").toInt(), 1234);
    }

    void copyPropertyOfEveryKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<QVariant>("value");
        // Each row writes a property specific to one kind on the source, and it must survive
        // CopyProperty.
        QTest::newRow("label") << 0 << "BorderStyle" << QVariant(1);
        QTest::newRow("text") << 1 << "Locked" << QVariant(true);
        QTest::newRow("text appearance") << 1 << "Appearance" << QVariant(0);
        QTest::newRow("button hold") << 2 << "Hold" << QVariant(true);
        QTest::newRow("button page") << 2 << "PageIndex" << QVariant(3);
        QTest::newRow("button vars") << 2 << "VarsValue" << QVariant(";#-4");
        QTest::newRow("toggle group") << 12 << "Group" << QVariant("Pumps");
        QTest::newRow("option alignment") << 13 << "Alignment" << QVariant(1);
    }
    void copyPropertyOfEveryKind() {
        QFETCH(int, kind);
        QFETCH(QString, prop);
        QFETCH(QVariant, value);
        CtrlRef src = CreateModelOfKind(kind);
        if (!Attach(src, kind)) QSKIP("live control of this kind not built");
        LetPropertyByName(src.get(), prop, value);
        CtrlRef copy = CreateModelOfKind(kind);
        // Here the copy is made before the model is marked pasted, the reverse of
        // copyPropertyForPaste.
        QVERIFY(copy->CopyProperty(src.get()));
        // Attached, as a paste does next (some properties read the live control).
        copy->SetAddType(ADDTYPE_PASTED);
        QVERIFY(Attach(copy, kind));
        // Read after attaching, since some getters read the live control.
        QCOMPARE(Prop(copy.get(), prop).toString(), value.toString());
        // Another kind is no source.
        CtrlRef other = CreateModelOfKind(kind == KIND_LABEL ? KIND_TEXT : KIND_LABEL);
        // A model of another kind is refused as a source.
        QVERIFY(!copy->CopyProperty(other.get()));
    }

    // ---------------------------------------------------------------- unloading

    void unloadThroughTheCanvas() {
        FakePageCanvas canvas;
        CtrlRef m = CreateModelOfKind(KIND_BUTTON);
        // Loaded through the canvas, so unloading has to go through the canvas too.
        QWidget* w = canvas.LoadControl(KIND_BUTTON, 1);
        QVERIFY(w);
        m->SetPropertiesToCtrl(w);
        m->m_objCtrl = w;
        canvas.m_bRefuseUnload = true;
        // When the canvas refuses, UnloadControl returns false and the model keeps its control.
        QVERIFY(!m->UnloadControl());
        QVERIFY(m->m_objCtrl);
        canvas.m_bRefuseUnload = false;
        QVERIFY(m->UnloadControl());
        // Both attempts reached the canvas, the refused one and the accepted one.
        QCOMPARE(canvas.m_lUnloadCalls, 2);
        QVERIFY(!m->m_objCtrl);
        QCOMPARE(canvas.ControlCount(KIND_BUTTON), 0);
    }

    void unloadWithoutCanvasDropsTheWidget() {
        CtrlRef m = CreateModelOfKind(KIND_TEXT);
        // A QPointer turns null when the widget is destroyed, which shows that unloading deleted
        // it, not just detached it.
        QPointer<QWidget> w = Attach(m, KIND_TEXT);
        QVERIFY(w);
        QVERIFY(m->UnloadControl());
        QVERIFY(!w);
        QVERIFY(!m->m_objCtrl);
        // With nothing attached, unloading returns true and does nothing.
        QVERIFY(m->UnloadControl()); // nothing attached: nothing to do
    }
};

// QTEST_MAIN builds the application object and runs each private slot. The moc include is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestModelsBasic)
#include "tst_models_basic.moc"
