// The property registry and the keyed collection: member order, conversions on
// write, out-arguments, enumeration, and the collection's key and position rules.
#include "platform/clsCollection.h"
#include "platform/modReflection.h"
#include <QtTest>
#include <cmath>

using namespace qv;

namespace {
// A test type whose TypeInfo registers two fields, a two-argument method, a getter/setter property
// and one more field, in that order; memberOrderIsDeclarationOrder expects Members() to follow
// exactly this sequence, with every field and the property each giving a get entry followed by a
// put entry.
class clsSample : public clsObject {
public:
    QString m_strName = QStringLiteral("n");
    qint32 m_lCount = 0;
    bool m_bFlag = false;
    QString Caption() const { return m_strCaption; }
    void SetCaption(const QString& s) { m_strCaption = s; }
    QString m_strCaption;
    const clsTypeInfo& TypeInfo() const override {
        // A function-local static, so the type description is built once, on the first TypeInfo
        // call, and every later call returns the same object.
        static const clsTypeInfo info = clsTypeBuilder<clsSample>("clsSample")
            .Field("m_strName", &clsSample::m_strName)
            .Field("m_lCount", &clsSample::m_lCount)
            .Method("Size", VarType::Void, 2, [](clsSample&, QVariantList& a) {
                // The method writes its results into the argument list by position, so a caller
                // must pass at least two elements; methodsWriteOutArguments passes {0, 0} and
                // reads back {640, 480}.
                a[0] = 640; a[1] = 480; return QVariant(); })
            .Property("Caption", &clsSample::Caption, &clsSample::SetCaption)
            .Field("m_bFlag", &clsSample::m_bFlag)
            .Build();
        return info;
    }
};
} // namespace

class TestReflection : public QObject {
    Q_OBJECT
private slots:
    void memberOrderIsDeclarationOrder() {
        clsSample s;
        QStringList names;
        for (const auto& m : s.TypeInfo().Members())
            names << m.strName + (m.eKind == MemberKind::PropertyGet ? "/get" : m.eKind == MemberKind::PropertyPut ? "/put" : "()");
        QCOMPARE(names, QStringList({"m_strName/get", "m_strName/put", "m_lCount/get", "m_lCount/put", "Size()",
                                     "Caption/get", "Caption/put", "m_bFlag/get", "m_bFlag/put"}));
        QCOMPARE(s.TypeInfo().Members()[0].eType, VarType::String);
        QCOMPARE(s.TypeInfo().Members()[2].eType, VarType::Long);
        // A field's get and put entries share one member id, so a lookup by id reaches both
        // directions.
        QCOMPARE(s.TypeInfo().Members()[0].lMemberId, s.TypeInfo().Members()[1].lMemberId);
        QCOMPARE(s.ClassName(), QString("clsSample"));
    }
    void writesConvertLikeTheFileReaderNeeds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("fails");
        QTest::newRow("double to Long") << "m_lCount" << QVariant(12.0) << QVariant(12) << false;
        // Rounding goes to the even neighbour: 2.5 lies between 2 and 3 and yields 2.
        QTest::newRow("half to even") << "m_lCount" << QVariant(2.5) << QVariant(2) << false;
        QTest::newRow("text to Long") << "m_lCount" << QVariant("42") << QVariant(42) << false;
        // The hex text is read as a 32-bit pattern: 0x8000000F is 2147483663, and 2147483663 -
        // 4294967296 gives -2147483633.
        QTest::newRow("hex to Long") << "m_lCount" << QVariant("&H8000000F") << QVariant(-2147483633) << false;
        QTest::newRow("bad text to Long") << "m_lCount" << QVariant("abc") << QVariant(0) << true;
        // 3e9 lies above the qint32 maximum of 2147483647, so the write is refused instead of
        // wrapping.
        QTest::newRow("overflow") << "m_lCount" << QVariant(3e9) << QVariant(0) << true;
        QTest::newRow("NaN to Long") << "m_lCount" << QVariant(std::nan("")) << QVariant(0) << true;
        QTest::newRow("infinity to Long") << "m_lCount" << QVariant(HUGE_VAL) << QVariant(0) << true;
        QTest::newRow("True text") << "m_bFlag" << QVariant("True") << QVariant(true) << false;
        QTest::newRow("false caseless") << "m_bFlag" << QVariant("false") << QVariant(false) << false;
        QTest::newRow("number to String") << "m_strName" << QVariant(123.0) << QVariant("123") << false;
        QTest::newRow("bool to String") << "Caption" << QVariant(true) << QVariant("True") << false;
        // Member names match without regard to case: "caption" reaches the Caption property.
        QTest::newRow("caseless name") << "caption" << QVariant("x") << QVariant("x") << false;
        // For rows that fail, the expected column is never read; only the thrown clsError is
        // checked.
        QTest::newRow("unknown") << "Nope" << QVariant("x") << QVariant() << true;
    }
    void writesConvertLikeTheFileReaderNeeds() {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        QFETCH(bool, fails);
        clsSample s;
        bool threw = false;
        // LetPropertyByName reports a refused conversion or an unknown name by throwing clsError,
        // not by a return value.
        try { LetPropertyByName(&s, name, value); } catch (const clsError&) { threw = true; }
        QCOMPARE(threw, fails);
        if (!fails) {
            QVariant got;
            // GetPropertyByName returns success as a bool and hands the value back through its
            // last argument.
            QVERIFY(GetPropertyByName(&s, name, got));
            QCOMPARE(got, expected);
        }
    }
    void methodsWriteOutArguments() {
        clsSample s;
        QVariantList args{0, 0};
        CallByName(&s, "Size", args);
        QCOMPARE(args, QVariantList({640, 480}));
    }
    void collectionKeysAndPositions() {
        // Positions are 1-based and keys compare without case, as the Item(1), "KEYA" and "keya"
        // calls below show.
        auto c = std::make_shared<clsCollection>();
        c->Add("a", "KeyA");
        c->Add("b");
        c->Add("c", "keyC");
        QCOMPARE(c->Count(), 3);
        QCOMPARE(c->Item(1).toString(), QString("a"));
        QCOMPARE(c->Item("KEYA").toString(), QString("a"));
        // A key that differs only in case counts as a duplicate and throws.
        QVERIFY_THROWS_EXCEPTION(clsError, c->Add("d", "keya"));
        QVERIFY_THROWS_EXCEPTION(clsError, c->Item(4));
        // Item throws past the end while ItemOrEmpty answers an invalid QVariant, here for
        // position 0.
        QVERIFY(!c->ItemOrEmpty(0).isValid());
        c->Remove("KeyA");
        // Removing the first item shifts the rest down: "b" moves to position 1 and "keyC" to
        // position 2.
        QCOMPARE(c->Item(1).toString(), QString("b"));
        QCOMPARE(c->IndexOfKey("KEYC"), 2);
        // The third argument inserts at position 1, pushing "b" to 2 and "c" to 3, which is why
        // keyc is found at 3 afterwards.
        c->Add("z", "first", 1);
        QCOMPARE(c->Items(), QVariantList({"z", "b", "c"}));
        QCOMPARE(c->IndexOfKey("keyc"), 3);
        QVariantList items;
        QVERIFY(EnumerateObject(c.get(), items));
        QCOMPARE(items.size(), 3);
        // The collection's enumerator member carries DISPID_NEWENUM, the id EnumerateObject above
        // relies on to walk it.
        QCOMPARE(c->TypeInfo().FindEnumerator()->lMemberId, DISPID_NEWENUM);
        QCOMPARE(c->ClassName(), QString("Collection"));
    }
};

QTEST_GUILESS_MAIN(TestReflection)
#include "tst_reflection.moc"
