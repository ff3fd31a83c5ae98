// The XML object-graph serializer: the file layout it writes, what it reads back
// (numbers, texts with line breaks, nested objects, collections), the three file
// encodings byte by byte, failures that keep partial results, and the atomic file
// replacement.
#include "persistence/clsNodesSerializer.h"
#include "platform/clsCollection.h"
#include "platform/modReflection.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace qv;

namespace {

// Child object used by the nested-object tests. Its type info is built once in a function-local
// static, and the order of the Field calls is the order in which the elements are written. The
// small-graph layout shows m_strText, m_dRatio and m_varData in that order, with no element for an
// empty m_objBack.
class clsTChild : public clsObject {
public:
    // The defaults "child" and 0.5 are what the small-graph layout expects inside the nested
    // clsTChild element.
    QString m_strText = QStringLiteral("child");
    double m_dRatio = 0.5;
    // An empty QVariant is written as a self-closing element with no VT attribute, as in
    // <m_varData/>.
    QVariant m_varData;
    ObjectRef m_objBack; // lets a test build a cycle
    const clsTypeInfo& TypeInfo() const override {
        static const clsTypeInfo info = clsTypeBuilder<clsTChild>("clsTChild")
            .Field("m_strText", &clsTChild::m_strText)
            .Field("m_dRatio", &clsTChild::m_dRatio)
            .Field("m_varData", &clsTChild::m_varData)
            .Field("m_objBack", &clsTChild::m_objBack)
            .Build();
        return info;
    }
};

// Item type for both collection kinds. Index() is registered as a getter that always returns 99,
// yet no Index element appears in the output. Each item instead carries an Index attribute taken
// from its position (1, 2, ...).
class clsTItem : public clsObject {
public:
    QString m_strName;
    qint32 m_lValue = 0;
    bool m_bOn = false;
    // Never written: Index is on the default ignore list, so the constant 99 cannot leak into the
    // Index attribute that numbers the items.
    qint32 Index() const { return 99; }
    const clsTypeInfo& TypeInfo() const override {
        static const clsTypeInfo info = clsTypeBuilder<clsTItem>("clsTItem")
            .Field("m_strName", &clsTItem::m_strName)
            .Field("m_lValue", &clsTItem::m_lValue)
            .PropertyGet("Index", &clsTItem::Index)
            .Field("m_bOn", &clsTItem::m_bOn)
            .Build();
        return info;
    }
};

// A collection-like class that is not the plain collection: reading reaches its
// items through Item(Index), then Add, then AddNew.
class clsTList : public clsObject {
public:
    // The items in order. Item(i) maps the 1-based i to m_items[i - 1].
    std::vector<std::shared_ptr<clsTItem>> m_items;
    // When false, Add throws, so the serializer must fall back to AddNew to get a new item.
    bool m_bAddWorks = true;
    // One entry per reflected method call, in call order. itemsOfCollectionLikeObject compares
    // this list exactly.
    QStringList m_calls;
    // Shared by Add and AddNew: it appends a default item and returns it so the serializer can
    // fill its fields.
    std::shared_ptr<clsTItem> Append() {
        m_items.push_back(std::make_shared<clsTItem>());
        return m_items.back();
    }
    const clsTypeInfo& TypeInfo() const override {
        static const clsTypeInfo info = clsTypeBuilder<clsTList>("clsTList")
            .Method("Item", VarType::Object, 1, [](clsTList& l, QVariantList& a) {
                const qint32 i = CLng(a.value(0));
                l.m_calls << QStringLiteral("Item(%1)").arg(i);
                // With one held item, Item(1) returns it and Item(2) throws. With none, Item(1)
                // already throws.
                if (i < 1 || i > static_cast<qint32>(l.m_items.size())) throw clsError::SubscriptOutOfRange();
                return QVariant::fromValue(ObjectRef(l.m_items[i - 1]));
            })
            .Method("Add", VarType::Object, 0, [](clsTList& l, QVariantList&) {
                l.m_calls << QStringLiteral("Add");
                // Throwing InvalidCall here is how the "added new" rows force the third step,
                // AddNew.
                if (!l.m_bAddWorks) throw clsError::InvalidCall();
                return QVariant::fromValue(ObjectRef(l.Append()));
            })
            .Method("AddNew", VarType::Object, 0, [](clsTList& l, QVariantList&) {
                l.m_calls << QStringLiteral("AddNew");
                return QVariant::fromValue(ObjectRef(l.Append()));
            })
            .Enumerator("_NewEnum", [](clsTList& l) {
                QVariantList out;
                for (const auto& i : l.m_items) out << QVariant::fromValue(ObjectRef(i));
                return out;
            })
            .Build();
        return info;
    }
};

// Root type with one member of each kind. It has fields of every value type, an object field, a
// held collection, an object-holding variant, a method, a getter taking an argument and a put-only
// property. The last three never appear in the output. Element order follows the Field calls.
class clsTRoot : public clsObject {
public:
    QString m_strTitle = QStringLiteral("title");
    // An empty string is still written, as <m_strEmpty VT="8"/>, because VT goes with the String
    // type rather than with the text.
    QString m_strEmpty;
    qint32 m_lCount = 0;
    bool m_bFlag = false;
    // Empty by default, so it appears as <m_varValue/>. numberRule presets it to "before" to show
    // that an empty element leaves it unchanged.
    QVariant m_varValue;
    double m_dScale = 1.0;
    // Written as a nested <clsTChild> element carrying Property="m_objChild". A null pointer
    // writes nothing.
    std::shared_ptr<clsTChild> m_objChild;
    // Starts with a held, empty collection, so the tests can tell whether reading fills this very
    // object or assigns a new one through SetProperty.
    CollectionRef m_colItems = std::make_shared<clsCollection>();
    // Matches the default ObjectList entry "Tag". When it holds an object, that object is written
    // as a nested element. When it holds a plain value, it is left out, as in layoutOfSmallGraph.
    QVariant Tag;
    // Written unless "m_strSecret" is appended to the ignore list. When the file lacks it, reading
    // leaves the default "secret".
    QString m_strSecret = QStringLiteral("secret");
    // Excluded by identity through AddIgnoreObject rather than by name. ClearIgnoreObject brings
    // it back into the output.
    std::shared_ptr<clsTChild> m_objSkip;
    // Null by default, so the small-graph layout has no element for it. Tests that need the
    // collection-like path create it.
    std::shared_ptr<clsTList> m_objList;
    qint32 m_lAddType = 0;
    // Put-only: there is no getter, so nothing is written for AddType.
    void SetAddType(qint32 v) { m_lAddType = v; }
    const clsTypeInfo& TypeInfo() const override {
        static const clsTypeInfo info = clsTypeBuilder<clsTRoot>("clsTRoot")
            .Field("m_strTitle", &clsTRoot::m_strTitle)
            .Field("m_strEmpty", &clsTRoot::m_strEmpty)
            .Field("m_lCount", &clsTRoot::m_lCount)
            .Method("Reset", VarType::Void, 0, [](clsTRoot&, QVariantList&) { return QVariant(); })
            .Field("m_bFlag", &clsTRoot::m_bFlag)
            .Field("m_varValue", &clsTRoot::m_varValue)
            .Field("m_dScale", &clsTRoot::m_dScale)
            .Field("m_objChild", &clsTRoot::m_objChild)
            .Field("m_colItems", &clsTRoot::m_colItems)
            .Getter("Cell", VarType::String, 1, [](clsTRoot&, QVariantList&) { return QVariant("cell"); })
            .PropertyPut("AddType", &clsTRoot::SetAddType)
            .Field("Tag", &clsTRoot::Tag)
            .Field("m_strSecret", &clsTRoot::m_strSecret)
            .Field("m_objSkip", &clsTRoot::m_objSkip)
            .Field("m_objList", &clsTRoot::m_objList)
            .Build();
        return info;
    }
};

// Builds one item with the three values the item tests vary.
std::shared_ptr<clsTItem> MakeItem(const QString& name, qint32 value, bool on) {
    auto i = std::make_shared<clsTItem>();
    i->m_strName = name;
    i->m_lValue = value;
    i->m_bOn = on;
    return i;
}

// Creates the test classes by name and records what the serializer raised.
class clsTestEvents : public IclsNodesSerializerEvents {
public:
    // Names the factory can build. Removing a name makes CreateObjectByName leave obj empty. The
    // serializer then fills the object the parent already holds, or skips an item it cannot make.
    QSet<QString> m_creatable{"clsTChild", "clsTItem", "clsTList", "clsTRoot", "Collection"};
    // Records "Create", "Set" and "Request" calls in call order, so tests can check which events
    // were raised and which were not.
    QStringList m_log;
    // Optional hooks: when one is unset the matching event leaves the value and flag untouched.
    std::function<void(const QString&, QVariant&)> m_onGet;
    std::function<void(const QString&, QVariant&, bool&)> m_onLet;
    std::function<void(const QString&, QVariant&, bool&)> m_onLetValue;
    std::function<void(const QString&, ObjectRef&, bool&)> m_onSet;
    // Returned by RequestTargetNode. When it is empty, reading with no target fails.
    ObjectRef m_requestedTarget;

    // Logs before the check, so a refused name still appears in m_log. Tests use the absence of
    // "Create X" to prove the serializer never asked for X.
    void CreateObjectByName(const QString& name, ObjectRef& obj) override {
        m_log << "Create " + name;
        if (!m_creatable.contains(name)) return;
        if (name == "clsTChild") obj = std::make_shared<clsTChild>();
        else if (name == "clsTItem") obj = std::make_shared<clsTItem>();
        else if (name == "clsTList") obj = std::make_shared<clsTList>();
        else if (name == "clsTRoot") obj = std::make_shared<clsTRoot>();
        else if (name == "Collection") obj = std::make_shared<clsCollection>();
    }
    // Called while writing each property. The hook may replace the value to be written, or throw
    // to have that property left out.
    void GetProperty(const ObjectRef&, const QString& name, QVariant& v) override {
        if (m_onGet) m_onGet(name, v);
    }
    // Called while reading. Setting bCommit to true for m_varValue keeps the file text "12" as a
    // string instead of applying the number rule.
    void LetProperty(const ObjectRef&, const QString& name, QVariant& v, bool& bCommit) override {
        if (m_onLet) m_onLet(name, v, bCommit);
    }
    // Called before a value is assigned. Setting bDone to false skips the assignment, and changing
    // v changes what is stored.
    void LetPropertyValue(const ObjectRef&, const QString& name, QVariant& v, bool& bDone) override {
        if (m_onLetValue) m_onLetValue(name, v, bDone);
    }
    // Called before a nested object is assigned to a property. Setting bDone to false leaves the
    // property as it was, although the event is still logged.
    void SetProperty(const ObjectRef&, const QString& name, ObjectRef& v, bool& bDone) override {
        m_log << "Set " + name;
        if (m_onSet) m_onSet(name, v, bDone);
    }
    // Raised when Deserialize gets a null target. The element argument is the root element name,
    // here "clsTRoot".
    void RequestTargetNode(const QString& element, const QString&, const QString&, ObjectRef& target) override {
        m_log << "Request " + element;
        target = m_requestedTarget;
    }
};

// Graph that covers many edge cases at once. It has markup characters in a title, an empty string,
// a negative count, 0.1, a tiny double and a Boolean variant. It also has three items including an
// empty name, zero and the qint32 maximum, a tagged object, a secret, an object to skip and a
// one-item list.
std::shared_ptr<clsTRoot> MakeGraph() {
    auto root = std::make_shared<clsTRoot>();
    // Includes <, & and double quotes, so the text must be escaped on writing and restored on
    // reading.
    root->m_strTitle = QStringLiteral("Panel <1> & \"quotes\"");
    root->m_strEmpty = QString();
    root->m_lCount = -42;
    root->m_bFlag = true;
    root->m_varValue = QStringLiteral("free text");
    root->m_dScale = 0.1;
    root->m_objChild = std::make_shared<clsTChild>();
    root->m_objChild->m_strText = QStringLiteral("inner");
    root->m_objChild->m_dRatio = 1e-7;
    // A Boolean in a variant. It is written as "True" and reads back as the text "True", since the
    // number rule yields only doubles.
    root->m_objChild->m_varData = true;
    root->m_colItems->Add(QVariant::fromValue(ObjectRef(MakeItem("a", 1, true))));
    root->m_colItems->Add(QVariant::fromValue(ObjectRef(MakeItem("", 0, false))));
    // 2147483647 is the largest qint32 and must survive the text round trip unchanged.
    root->m_colItems->Add(QVariant::fromValue(ObjectRef(MakeItem("c", 2147483647, true))));
    auto tag = std::make_shared<clsTChild>();
    tag->m_strText = QStringLiteral("tagged");
    root->Tag = QVariant::fromValue(ObjectRef(tag));
    root->m_strSecret = QStringLiteral("do not store");
    root->m_objSkip = std::make_shared<clsTChild>();
    root->m_objList = std::make_shared<clsTList>();
    root->m_objList->m_items.push_back(MakeItem("listed", 5, true));
    return root;
}

// Returns an empty array when the file cannot be opened, so a later startsWith or compare fails
// instead of crashing.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// True only when every byte was written.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(bytes) == bytes.size();
}

// Wraps element text in a Shift_JIS declaration and a clsTRoot root with Object="True". There is
// no indentation, so reading must not depend on the whitespace the serializer writes.
QString Wrap(const QString& inner) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<clsTRoot Object=\"True\">") + inner +
           QStringLiteral("</clsTRoot>");
}

} // namespace

class TestSerializer : public QObject {
    Q_OBJECT
private slots:
    // Checks the default method names and lists. SetIgnoreList strips the blanks around each name
    // and keeps the trailing ";". SetObjectList also strips blanks but adds no trailing ";".
    void defaultsAndLists() {
        clsNodesSerializer s;
        QCOMPARE(s.CollectionAddMethod(), QString("Add"));
        QCOMPARE(s.CollectionAddNewMethod(), QString("AddNew"));
        QCOMPARE(s.CollectionItemMethod(), QString("Item"));
        QCOMPARE(s.IgnoreList(),
                 QString("_ObjectDefault;Index;Root;Parent;Child;Children;Next;FirstSibling;LastSibling;FullPath;"));
        QCOMPARE(s.ObjectList(), QString("Tag"));
        QVERIFY(!s.Unicode());
        QVERIFY(!s.UTF8());
        QVERIFY(!s.Tag().isValid());
        s.SetIgnoreList(" m_strTitle ; m_lCount ;");
        QCOMPARE(s.IgnoreList(), QString("m_strTitle;m_lCount;"));
        s.SetObjectList("Tag; m_objChild");
        QCOMPARE(s.ObjectList(), QString("Tag;m_objChild"));
    }

    // The exact text of a small graph: declaration + CR LF, element order,
    // attribute order, VT on String properties only, empty elements, items with
    // Index, no Index property element, no methods, putters or argument getters.
    void layoutOfSmallGraph() {
        // Only the defaults plus a short title, a null-free child and two items are set, so every
        // element of the expected text can be checked exactly.
        auto root = std::make_shared<clsTRoot>();
        root->m_strTitle = QStringLiteral("T");
        root->m_lCount = 0;
        root->m_objChild = std::make_shared<clsTChild>();
        root->m_colItems->Add(QVariant::fromValue(ObjectRef(MakeItem("a", -3, true))));
        root->m_colItems->Add(QVariant::fromValue(ObjectRef(MakeItem("b", 4, false))));
        // Tag is on the object list but holds a string, so nothing is written for it.
        root->Tag = QStringLiteral("not an object: left out");
        clsNodesSerializer s;
        // The appended name ends in ";" to keep the list's own form, as in the default.
        s.SetIgnoreList(s.IgnoreList() + "m_strSecret;");
        QString xml;
        QVERIFY(s.Serialize(root, xml));
        // Root has no Property attribute, but each nested object has one. Indent is two spaces per
        // level. Lines end in LF, with CR LF only after the declaration and no line break after
        // the root end tag. Numbers are written plainly (0, 1, 0.5) and Booleans as True/False.
        const QString expected = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
            "<clsTRoot Object=\"True\">\n"
            "  <m_strTitle VT=\"8\">T</m_strTitle>\n"
            "  <m_strEmpty VT=\"8\"/>\n"
            "  <m_lCount>0</m_lCount>\n"
            "  <m_bFlag>False</m_bFlag>\n"
            "  <m_varValue/>\n"
            "  <m_dScale>1</m_dScale>\n"
            "  <clsTChild Object=\"True\" Property=\"m_objChild\">\n"
            "    <m_strText VT=\"8\">child</m_strText>\n"
            "    <m_dRatio>0.5</m_dRatio>\n"
            "    <m_varData/>\n"
            "  </clsTChild>\n"
            "  <Collection Object=\"True\" Property=\"m_colItems\">\n"
            "    <clsTItem Object=\"True\" Index=\"1\">\n"
            "      <m_strName VT=\"8\">a</m_strName>\n"
            "      <m_lValue>-3</m_lValue>\n"
            "      <m_bOn>True</m_bOn>\n"
            "    </clsTItem>\n"
            "    <clsTItem Object=\"True\" Index=\"2\">\n"
            "      <m_strName VT=\"8\">b</m_strName>\n"
            "      <m_lValue>4</m_lValue>\n"
            "      <m_bOn>False</m_bOn>\n"
            "    </clsTItem>\n"
            "  </Collection>\n"
            "</clsTRoot>");
        QCOMPARE(xml, expected);
    }

    // An object with nothing to write gives a self-closing root element. A null object makes
    // Serialize return false.
    void emptyObjectsAndCollections() {
        auto empty = std::make_shared<clsCollection>();
        clsNodesSerializer s;
        QString xml;
        QVERIFY(s.Serialize(empty, xml));
        QCOMPARE(xml, QString("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<Collection Object=\"True\"/>"));
        QVERIFY(!s.Serialize(nullptr, xml));
    }

    void roundTripKeepsTheGraph() {
        auto root = MakeGraph();
        clsNodesSerializer s;
        clsTestEvents ev;
        s.SetEventSink(&ev);
        s.SetIgnoreList(s.IgnoreList() + "m_strSecret;");
        // The object is matched by identity, so a different object of the same class in the same
        // graph would still be written.
        s.AddIgnoreObject(root->m_objSkip);
        QString xml;
        QVERIFY(s.Serialize(root, xml));
        QVERIFY(!xml.contains("m_strSecret"));
        QVERIFY(!xml.contains("m_objSkip"));
        // No Index element, no argument getter (Cell) and no put-only property (AddType) appear
        // even with the full graph.
        QVERIFY(!xml.contains("<Index"));
        QVERIFY(!xml.contains("Cell"));
        QVERIFY(!xml.contains("AddType"));

        auto back = std::make_shared<clsTRoot>();
        // Kept so the identity check below can prove that the held collection was filled, not
        // replaced.
        auto heldItems = back->m_colItems;
        back->m_objList = std::make_shared<clsTList>();
        // Neither Collection nor clsTList can be made, so reading fills the collection and the
        // list the new root already holds.
        ev.m_creatable.remove("Collection"); // the collection the new root holds is filled
        ev.m_creatable.remove("clsTList");
        QVERIFY(s.Deserialize(back, xml));
        QCOMPARE(back->m_strTitle, root->m_strTitle);
        QCOMPARE(back->m_strEmpty, QString());
        QCOMPARE(back->m_lCount, -42);
        QCOMPARE(back->m_bFlag, true);
        QCOMPARE(back->m_varValue, QVariant(QString("free text")));
        // An exact compare: the written text of 0.1 and of 1e-7 must read back to the same
        // doubles.
        QCOMPARE(back->m_dScale, 0.1);
        QVERIFY(back->m_objChild);
        QCOMPARE(back->m_objChild->m_strText, QString("inner"));
        QCOMPARE(back->m_objChild->m_dRatio, 1e-7);
        // The Boolean comes back as the text "True", not as a bool: the number rule does not
        // recognise Boolean words.
        QCOMPARE(back->m_objChild->m_varData, QVariant(QString("True")));
        QCOMPARE(back->m_colItems.get(), heldItems.get());
        QCOMPARE(back->m_colItems->Count(), 3);
        auto i1 = back->m_colItems->ObjectAt<clsTItem>(1);
        auto i3 = back->m_colItems->ObjectAt<clsTItem>(3);
        QVERIFY(i1 && i3);
        QCOMPARE(i1->m_strName, QString("a"));
        QCOMPARE(i1->m_bOn, true);
        QCOMPARE(i3->m_lValue, 2147483647);
        // Tag was written because of the object list, and it reads back as a new clsTChild object
        // inside the variant.
        auto tag = std::dynamic_pointer_cast<clsTChild>(VariantToObject(back->Tag));
        QVERIFY(tag);
        QCOMPARE(tag->m_strText, QString("tagged"));
        // The ignored property is absent from the text, so the fresh object keeps its default.
        QCOMPARE(back->m_strSecret, QString("secret"));
        QVERIFY(!back->m_objSkip);
        QCOMPARE(back->m_objList->m_items.size(), size_t(1));
        QCOMPARE(back->m_objList->m_items[0]->m_strName, QString("listed"));

        // What was read writes the same text again (the Variant Boolean came back
        // as its text, which is written the same way).
        QString again;
        QVERIFY(s.Serialize(back, again));
        // Writing the object that was read gives the identical text, so nothing is lost or
        // reordered between reading and writing.
        QCOMPARE(again, xml);

        // Empties the identity list. The same root then writes m_objSkip with its Property
        // attribute.
        s.ClearIgnoreObject();
        QVERIFY(s.Serialize(root, xml));
        QVERIFY(xml.contains("Property=\"m_objSkip\""));
    }

    // Each row pairs a title with what reading gives back. Every kind of line break becomes CR LF.
    // Leading and trailing blanks are kept, markup is escaped, digit strings stay text because of
    // VT="8", and a control character is dropped.
    void stringRoundTrip_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("CR LF") << "line 1\r\nline 2" << "line 1\r\nline 2";
        QTest::newRow("LF only") << "line 1\nline 2" << "line 1\r\nline 2";
        QTest::newRow("CR only") << "line 1\rline 2" << "line 1\r\nline 2";
        QTest::newRow("blank line and end") << "a\r\n\r\nc\r\n" << "a\r\n\r\nc\r\n";
        QTest::newRow("spaces only") << "   " << "   ";
        QTest::newRow("spaces around") << "  x  " << "  x  ";
        QTest::newRow("markup") << "<a href=\"x\">&amp;</a>" << "<a href=\"x\">&amp;</a>";
        QTest::newRow("digits stay text") << "00123" << "00123";
        QTest::newRow("Japanese") << QString::fromUtf8("ＭＳ Ｐゴシック～") << QString::fromUtf8("ＭＳ Ｐゴシック～");
        // The string is split so that "b" is not taken into the \x01 escape, which in C++ would
        // swallow every hex digit that follows.
        QTest::newRow("control character dropped") << QString("a\x01") + "b" << "ab";
    }
    // Writes then reads a single title through a fresh object, so the expected value comes only
    // from the text.
    void stringRoundTrip() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        auto root = std::make_shared<clsTRoot>();
        root->m_strTitle = value;
        clsNodesSerializer s;
        QString xml;
        QVERIFY(s.Serialize(root, xml));
        auto back = std::make_shared<clsTRoot>();
        QVERIFY(s.Deserialize(back, xml));
        QCOMPARE(back->m_strTitle, expected);
    }

    // Texts with line breaks as other writers put them in the file.
    void lineBreaksInFileText_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("raw CR LF") << "a\r\nb" << "a\r\nb";
        QTest::newRow("raw LF") << "a\nb\n" << "a\r\nb\r\n";
        QTest::newRow("character references") << "a&#13;&#10;b" << "a\r\nb";
        QTest::newRow("CDATA pieces") << "a<![CDATA[\r\n]]>b" << "a\r\nb";
        QTest::newRow("entity between lines") << "x&amp;\r\ny" << "x&\r\ny";
        QTest::newRow("comment between pieces") << "a<!-- c -->\r\nb" << "a\r\nb";
    }
    // VT="8" keeps the content a string, so only the line-break and joining rules act on it.
    void lineBreaksInFileText() {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        auto root = std::make_shared<clsTRoot>();
        clsNodesSerializer s;
        QVERIFY(s.Deserialize(root, Wrap("<m_strTitle VT=\"8\">" + content + "</m_strTitle>")));
        QCOMPARE(root->m_strTitle, expected);
    }

    // Texts become numbers (doubles) unless the element carries VT="8".
    void numberRule_data() {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("digits") << "<m_varValue>123</m_varValue>" << QVariant(123.0);
        QTest::newRow("digits with VT 8") << "<m_varValue VT=\"8\">123</m_varValue>" << QVariant(QString("123"));
        QTest::newRow("VT 3 is not text") << "<m_varValue VT=\"3\">7</m_varValue>" << QVariant(7.0);
        QTest::newRow("negative fraction") << "<m_varValue>-1.25</m_varValue>" << QVariant(-1.25);
        QTest::newRow("exponent") << "<m_varValue>1.5E3</m_varValue>" << QVariant(1500.0);
        // Surrounding blanks and a leading plus sign are accepted: " +5 " reads as 5.0.
        QTest::newRow("blanks and plus") << "<m_varValue> +5 </m_varValue>" << QVariant(5.0);
        QTest::newRow("point first") << "<m_varValue>.5</m_varValue>" << QVariant(0.5);
        QTest::newRow("point last") << "<m_varValue>5.</m_varValue>" << QVariant(5.0);
        // An exponent letter with no digits after it is not a number, so the text "1e" is kept.
        QTest::newRow("bare exponent") << "<m_varValue>1e</m_varValue>" << QVariant(QString("1e"));
        // A value beyond the double range is kept as text instead of becoming infinity.
        QTest::newRow("beyond double") << "<m_varValue>1e400</m_varValue>" << QVariant(QString("1e400"));
        // Digits past double precision are rounded, so this long text equals 0.1.
        QTest::newRow("long digits") << "<m_varValue>0.1000000000000000000000000000000000000000000000000000000000000000001</m_varValue>"
                                     << QVariant(0.1);
        // The file entity &amp; gives the text "&H10", read as hex: 1 × 16 + 0 = 16.
        QTest::newRow("hex") << "<m_varValue>&amp;H10</m_varValue>" << QVariant(16.0);
        // The hex text is taken as a signed 32-bit value: 0x80000000 is -2147483648, plus 0xF
        // (15), gives -2147483633.
        QTest::newRow("hex colour pattern") << "<m_varValue>&amp;H8000000F</m_varValue>" << QVariant(-2147483633.0);
        // Only the &H prefix is read as a number, so "&O17" stays text.
        QTest::newRow("octal stays text") << "<m_varValue>&amp;O17</m_varValue>" << QVariant(QString("&O17"));
        QTest::newRow("trailing letters") << "<m_varValue>12abc</m_varValue>" << QVariant(QString("12abc"));
        QTest::newRow("Boolean text") << "<m_varValue>True</m_varValue>" << QVariant(QString("True"));
        // An element without text assigns nothing, so the preset "before" remains.
        QTest::newRow("no text keeps value") << "<m_varValue/>" << QVariant(QString("before"));
        // An element for a property the object lacks is skipped, and the next element is still
        // read.
        QTest::newRow("property the object lacks") << "<m_varNope>1</m_varNope><m_varValue>2</m_varValue>"
                                                   << QVariant(2.0);
    }
    // The preset value makes an untouched property visible as "before".
    void numberRule() {
        QFETCH(QString, element);
        QFETCH(QVariant, expected);
        auto root = std::make_shared<clsTRoot>();
        root->m_varValue = QStringLiteral("before");
        clsNodesSerializer s;
        QVERIFY(s.Deserialize(root, Wrap(element)));
        QCOMPARE(root->m_varValue, expected);
    }

    // Here the text is converted to the property's declared type rather than by the number rule.
    void typedPropertiesFromText() {
        auto root = std::make_shared<clsTRoot>();
        root->m_lCount = 9;
        clsNodesSerializer s;
        QVERIFY(s.Deserialize(root, Wrap("<m_bFlag>True</m_bFlag><m_lCount>2.5</m_lCount>"
                                         "<m_dScale>abc</m_dScale><m_strTitle VT=\"8\">123</m_strTitle>")));
        QCOMPARE(root->m_bFlag, true);
        // 2.5 to qint32 rounds half to even, giving 2 (3.5 would give 4).
        QCOMPARE(root->m_lCount, 2); // half to even
        // "abc" cannot become a double, so the assignment is skipped and the default 1.0 stays.
        QCOMPARE(root->m_dScale, 1.0); // refused value skipped
        QCOMPARE(root->m_strTitle, QString("123"));
        // Same object again: 3000000000 is above 2147483647, so the assignment is refused and the
        // 2 from the first read stays.
        QVERIFY(s.Deserialize(root, Wrap("<m_bFlag>False</m_bFlag><m_lCount>3000000000</m_lCount>")));
        QCOMPARE(root->m_bFlag, false);
        QCOMPARE(root->m_lCount, 2); // overflow refused
    }

    // Each row pairs a broken document with the title and count it must leave behind. Elements
    // read before the error stay assigned. Empty or non-XML input assigns nothing, leaving "title"
    // and 0.
    void malformedXmlKeepsPartialObjects_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint32>("count");
        const QString head = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<clsTRoot Object=\"True\">"
                             "<m_strTitle VT=\"8\">kept</m_strTitle>";
        // Cut off inside an attribute name, after m_lCount was already read.
        QTest::newRow("truncated") << head + "<m_lCount>5</m_lCount><clsTChild Object=\"True\" Pro" << "kept" << 5;
        // The end tag does not match an open element, and it comes after m_lCount = 6.
        QTest::newRow("mismatched end") << head + "<m_lCount>6</m_lCount></clsTChild></clsTRoot>" << "kept" << 6;
        QTest::newRow("unclosed root") << head << "kept" << 0;
        // An undefined entity inside m_varValue, after m_lCount = 7 was read.
        QTest::newRow("bad entity") << head + "<m_lCount>7</m_lCount><m_varValue>&nope;</m_varValue></clsTRoot>"
                                    << "kept" << 7;
        QTest::newRow("empty text") << "" << "title" << 0;
        QTest::newRow("not XML") << "just words" << "title" << 0;
    }
    // Deserialize reports failure in every row, yet what was read before the error stays in the
    // object.
    void malformedXmlKeepsPartialObjects() {
        QFETCH(QString, xml);
        QFETCH(QString, title);
        QFETCH(qint32, count);
        auto root = std::make_shared<clsTRoot>();
        clsNodesSerializer s;
        QVERIFY(!s.Deserialize(root, xml));
        QCOMPARE(root->m_strTitle, title);
        QCOMPARE(root->m_lCount, count);
    }

    // One written graph is read three times with different factories. The tests check whether the
    // collection is filled, replaced, or left empty when its items cannot be made.
    void collectionElementFillsHeldOrAssignedCollection() {
        auto src = MakeGraph();
        clsNodesSerializer s;
        QString xml;
        QVERIFY(s.Serialize(src, xml));
        clsTestEvents ev;
        s.SetEventSink(&ev);

        // No object for "Collection": the collection the parent holds is filled.
        ev.m_creatable.remove("Collection");
        auto held = std::make_shared<clsTRoot>();
        auto heldItems = held->m_colItems;
        QVERIFY(s.Deserialize(held, xml));
        QCOMPARE(held->m_colItems.get(), heldItems.get());
        QCOMPARE(heldItems->Count(), 3);
        // The held collection is filled in place, so no SetProperty event is raised for it.
        QVERIFY(!ev.m_log.contains("Set m_colItems"));

        // A new collection is assigned through SetProperty.
        ev.m_creatable.insert("Collection");
        ev.m_log.clear();
        auto fresh = std::make_shared<clsTRoot>();
        auto oldItems = fresh->m_colItems;
        QVERIFY(s.Deserialize(fresh, xml));
        QVERIFY(fresh->m_colItems.get() != oldItems.get());
        QCOMPARE(fresh->m_colItems->Count(), 3);
        QCOMPARE(oldItems->Count(), 0);
        QVERIFY(ev.m_log.contains("Set m_colItems"));

        // Items the factory cannot make are left out; reading goes on.
        ev.m_creatable.remove("clsTItem");
        auto noItems = std::make_shared<clsTRoot>();
        QVERIFY(s.Deserialize(noItems, xml));
        QCOMPARE(noItems->m_colItems->Count(), 0);
        QCOMPARE(noItems->m_lCount, -42);
        QVERIFY(noItems->m_objChild);
    }

    // Items of an object that is not the plain collection: Item(Index) first,
    // then Add, then AddNew.
    void itemsOfCollectionLikeObject_data() {
        QTest::addColumn<int>("existing");
        QTest::addColumn<bool>("addWorks");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("finalCount");
        QTest::newRow("existing items filled") << 2 << true << QStringList{"Item(1)", "Item(2)"} << 2;
        QTest::newRow("added") << 0 << true << QStringList{"Item(1)", "Add", "Item(2)", "Add"} << 2;
        QTest::newRow("added new") << 0 << false
                                   << QStringList{"Item(1)", "Add", "AddNew", "Item(2)", "Add", "AddNew"} << 2;
        QTest::newRow("one held, one added new") << 1 << false << QStringList{"Item(1)", "Item(2)", "Add", "AddNew"}
                                                 << 2;
    }
    void itemsOfCollectionLikeObject() {
        QFETCH(int, existing);
        QFETCH(bool, addWorks);
        QFETCH(QStringList, calls);
        QFETCH(int, finalCount);
        // The source list has two items, so the text holds items with Index 1 and 2.
        auto src = std::make_shared<clsTRoot>();
        src->m_objList = std::make_shared<clsTList>();
        src->m_objList->m_items = {MakeItem("first", 1, true), MakeItem("second", 2, false)};
        clsNodesSerializer s;
        QString xml;
        QVERIFY(s.Serialize(src, xml));
        QVERIFY(xml.contains("<clsTItem Object=\"True\" Index=\"2\">"));

        clsTestEvents ev;
        // clsTList cannot be made, so the target's own list receives the items through its
        // methods.
        ev.m_creatable.remove("clsTList"); // the list the target holds is filled
        s.SetEventSink(&ev);
        auto target = std::make_shared<clsTRoot>();
        target->m_objList = std::make_shared<clsTList>();
        target->m_objList->m_bAddWorks = addWorks;
        for (int i = 0; i < existing; ++i) target->m_objList->Append();
        QVERIFY(s.Deserialize(target, xml));
        QCOMPARE(target->m_objList->m_calls, calls);
        QCOMPARE(int(target->m_objList->m_items.size()), finalCount);
        // Whether an item was held or newly added, its fields are filled from the text.
        QCOMPARE(target->m_objList->m_items[0]->m_strName, QString("first"));
        QCOMPARE(target->m_objList->m_items[1]->m_lValue, 2);
        // Items of a collection-like object come from its methods, never from the factory.
        QVERIFY(!ev.m_log.contains("Create clsTItem"));

        // Other method names can be chosen.
        clsNodesSerializer renamed;
        renamed.SetEventSink(&ev);
        renamed.SetCollectionItemMethod("NoSuchItem");
        renamed.SetCollectionAddMethod("AddNew");
        auto t2 = std::make_shared<clsTRoot>();
        t2->m_objList = std::make_shared<clsTList>();
        QVERIFY(renamed.Deserialize(t2, xml));
        QCOMPARE(t2->m_objList->m_calls, QStringList({"AddNew", "AddNew"}));
    }

    void eventsCanChangeWhatIsWrittenAndRead() {
        auto root = MakeGraph();
        clsNodesSerializer s;
        clsTestEvents ev;
        s.SetEventSink(&ev);
        // During writing, the count is replaced by 7 and the title read throws, so the title
        // element is left out.
        ev.m_onGet = [](const QString& name, QVariant& v) {
            if (name == "m_lCount") v = 7;
            if (name == "m_strTitle") throw clsError::InvalidProperty(); // read fails: not written
        };
        QString xml;
        QVERIFY(s.Serialize(root, xml));
        QVERIFY(xml.contains("<m_lCount>7</m_lCount>"));
        QVERIFY(!xml.contains("m_strTitle"));
        // Cleared so the writing hook cannot affect the reading below.
        ev.m_onGet = nullptr;

        // Only m_varValue is committed as raw text, so it stays "12" instead of becoming 12.0.
        ev.m_onLet = [](const QString& name, QVariant&, bool& bCommit) {
            if (name == "m_varValue") bCommit = true; // keep the text
        };
        // m_bFlag's assignment is cancelled, so it stays false. m_dScale's value is swapped, so it
        // gets 2.5 instead of 1.
        ev.m_onLetValue = [](const QString& name, QVariant& v, bool& bDone) {
            if (name == "m_bFlag") bDone = false;
            if (name == "m_dScale") v = 2.5;
        };
        // The child is read, but the assignment is refused, so m_objChild stays null while the Set
        // event is still logged.
        ev.m_onSet = [](const QString& name, ObjectRef&, bool& bDone) {
            if (name == "m_objChild") bDone = false;
        };
        auto back = std::make_shared<clsTRoot>();
        QVERIFY(s.Deserialize(back, Wrap("<m_varValue>12</m_varValue><m_bFlag>True</m_bFlag>"
                                         "<m_dScale>1</m_dScale>"
                                         "<clsTChild Object=\"True\" Property=\"m_objChild\">"
                                         "<m_strText VT=\"8\">x</m_strText></clsTChild>")));
        QCOMPARE(back->m_varValue, QVariant(QString("12")));
        QCOMPARE(back->m_bFlag, false);
        QCOMPARE(back->m_dScale, 2.5);
        QVERIFY(!back->m_objChild);
        QVERIFY(ev.m_log.contains("Set m_objChild"));
    }

    // With no target object, the serializer asks the event sink for one using the root element
    // name. "Request clsTRoot" is the only event, and the factory is not called for the root.
    void rootFromRequestTargetNode() {
        clsNodesSerializer s;
        clsTestEvents ev;
        s.SetEventSink(&ev);
        auto provided = std::make_shared<clsTRoot>();
        ev.m_requestedTarget = provided;
        QVERIFY(s.Deserialize(nullptr, Wrap("<m_lCount>3</m_lCount>")));
        QCOMPARE(provided->m_lCount, 3);
        QCOMPARE(ev.m_log, QStringList({"Request clsTRoot"}));
        ev.m_requestedTarget.reset();
        // When the sink provides no object, reading fails.
        QVERIFY(!s.Deserialize(nullptr, Wrap("<m_lCount>3</m_lCount>")));
    }

    // A nested element with the root's own class name is not made through the factory. Its
    // m_lCount of 4 lands on the root itself.
    void sameClassNestedIsNotAnObject() {
        auto root = std::make_shared<clsTRoot>();
        clsNodesSerializer s;
        clsTestEvents ev;
        s.SetEventSink(&ev);
        QVERIFY(s.Deserialize(root, Wrap("<clsTRoot Object=\"True\" Property=\"m_objChild\">"
                                         "<m_lCount>4</m_lCount></clsTRoot>")));
        QVERIFY(!ev.m_log.contains("Create clsTRoot"));
        QCOMPARE(root->m_lCount, 4);
    }

    // m_objBack points back to the root. Writing ends at the repeated object, so the root element
    // appears once.
    void circularReferenceEnds() {
        auto root = MakeGraph();
        root->m_objChild->m_objBack = root;
        clsNodesSerializer s;
        QString xml;
        QVERIFY(s.Serialize(root, xml));
        QCOMPARE(xml.count("<clsTRoot "), 1);
        // Breaks the shared_ptr cycle so both objects are freed when the test ends.
        root->m_objChild->m_objBack.reset();
    }

    // File bytes in each encoding and their reading back.
    void encodings_data() {
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("japanese");
        QTest::addColumn<QByteArray>("tail");
        // The head covers the declaration, its CR LF and the start of the root tag. %1 takes each
        // encoding name.
        const QString decl = "<?xml version=\"1.0\" encoding=\"%1\"?>\r\n<clsTRoot";
        const QString jp = QString::fromUtf8("ＭＳ Ｐゴシック～");
        // The UTF-16LE encoder writes no BOM, so the row prepends FF FE itself.
        QStringEncoder u16(QStringConverter::Utf16LE);
        QTest::newRow("Shift_JIS") << false << false << decl.arg("Shift_JIS").toLatin1()
                                   << QByteArray::fromHex("826c827220826f835383568362834e8160")
                                   << QByteArray("</clsTRoot>\r\n");
        QTest::newRow("UTF-16") << true << false
                                << QByteArray("\xFF\xFE", 2) + QByteArray(u16.encode(decl.arg("UTF-16")))
                                << QByteArray(u16.encode(jp)) << QByteArray(u16.encode(QString("</clsTRoot>")));
        QTest::newRow("UTF-8") << true << true << decl.arg("UTF-8").toLatin1() << jp.toUtf8()
                               << QByteArray("</clsTRoot>");
        QTest::newRow("UTF-8 without Unicode") << false << true << decl.arg("UTF-8").toLatin1() << jp.toUtf8()
                                               << QByteArray("</clsTRoot>");
    }
    // Writes through a file and checks the raw bytes. It then reads back with the same settings,
    // including the CR LF title text and the three items.
    void encodings() {
        QFETCH(bool, unicode);
        QFETCH(bool, utf8);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, japanese);
        QFETCH(QByteArray, tail);
        QTemporaryDir dir;
        const QString path = dir.filePath("panel.xml");
        auto root = MakeGraph();
        root->m_strTitle = QString::fromUtf8("ＭＳ Ｐゴシック～");
        root->m_objChild->m_strText = "two\r\nlines";
        clsNodesSerializer s;
        clsTestEvents ev;
        s.SetEventSink(&ev);
        s.SetUnicode(unicode);
        s.SetUTF8(utf8);
        QVERIFY(s.SerializeFile(root, path));
        const QByteArray bytes = ReadBytes(path);
        QVERIFY2(bytes.startsWith(head), bytes.left(80).toHex(' ').constData());
        QVERIFY(bytes.contains(japanese));
        QVERIFY(bytes.endsWith(tail));

        auto back = std::make_shared<clsTRoot>();
        QVERIFY(s.DeserializeFile(back, path));
        QCOMPARE(back->m_strTitle, root->m_strTitle);
        QCOMPARE(back->m_objChild->m_strText, QString("two\r\nlines"));
        QCOMPARE(back->m_colItems->Count(), 3);
        QCOMPARE(back->m_lCount, -42);
    }

    void shiftJisMapping() {
        QByteArray bytes;
        // Wave dash and the JIS minus take the code page's forms; unknown characters become "?".
        QVERIFY(clsNodesSerializer::EncodeShiftJis(QString::fromUtf16(u"\u301C\uFF5E\u2212\u00A5A\U0001F600\u2460"),
                                                   bytes));
        // The first two characters both map to the first byte pair. The emoji, which Shift_JIS
        // lacks, becomes one "?".
        QCOMPARE(bytes.toHex(' '), QByteArray("81 60 81 60 81 7c 5c 41 3f 87 40"));
        QString text;
        // Decoding that same first byte pair gives the fullwidth tilde form, so the first input
        // character of the encode call does not come back unchanged.
        QVERIFY(clsNodesSerializer::DecodeShiftJis(QByteArray::fromHex("8160815f817c5c8754"), text));
        QCOMPARE(text, QString::fromUtf16(u"\uFF5E\uFF3C\uFF0D\\\u2160"));

        // Bytes with no character do not break the markup of a file.
        QTemporaryDir dir;
        const QString path = dir.filePath("panel.xml");
        // Bytes that form no character sit inside the title. Each becomes "?", and the end tag and
        // m_lCount after them are still read.
        QVERIFY(WriteBytes(path, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<clsTRoot Object=\"True\">"
                                 "<m_strTitle VT=\"8\">a\x80\xFD\x82</m_strTitle><m_lCount>3</m_lCount></clsTRoot>\r\n"));
        clsNodesSerializer s;
        auto root = std::make_shared<clsTRoot>();
        QVERIFY(s.DeserializeFile(root, path));
        QCOMPARE(root->m_strTitle, QString("a???"));
        QCOMPARE(root->m_lCount, 3);
    }

    // In Unicode mode a file without the FF FE byte order mark is refused before anything is
    // assigned, so m_lCount stays 0. A missing file also fails.
    void unicodeModeRefusesFileWithoutByteOrderMark() {
        QTemporaryDir dir;
        const QString path = dir.filePath("panel.xml");
        QVERIFY(WriteBytes(path, Wrap("<m_lCount>5</m_lCount>").toUtf8()));
        clsNodesSerializer s;
        s.SetUnicode(true);
        auto root = std::make_shared<clsTRoot>();
        QVERIFY(!s.DeserializeFile(root, path));
        QCOMPARE(root->m_lCount, 0);
        QVERIFY(!s.DeserializeFile(root, dir.filePath("missing.xml")));
        // The same text read by its declaration works.
        s.SetUTF8(true);
        // With UTF8 also on, the file is read by its declaration, which may name the encoding in
        // lower case.
        QVERIFY(WriteBytes(path, QString(Wrap("<m_lCount>5</m_lCount>")).replace("Shift_JIS", "utf-8").toUtf8()));
        QVERIFY(s.DeserializeFile(root, path));
        QCOMPARE(root->m_lCount, 5);
    }

    // The two bodies hold one character, in Shift_JIS and in UTF-8 bytes respectively. Both must
    // read as that character. An undeclared file or another encoding is refused.
    void utf8ModeReadsByDeclaration_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        const QByteArray body = "\r\n<clsTRoot Object=\"True\"><m_strTitle VT=\"8\">\x82\xa0</m_strTitle></clsTRoot>";
        const QByteArray utf8Body = "\r\n<clsTRoot Object=\"True\"><m_strTitle VT=\"8\">\xe3\x81\x82</m_strTitle></clsTRoot>";
        QTest::newRow("Shift_JIS declared") << "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" + body << true;
        QTest::newRow("UTF-8 declared") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8Body << true;
        QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + utf8Body << true;
        QTest::newRow("other encoding") << "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>" + body << false;
        // Adding QByteArray() makes the row value a QByteArray, the column's type. A bare string
        // literal would not match it.
        QTest::newRow("no declaration") << "<clsTRoot Object=\"True\"/>" + QByteArray() << false;
    }
    void utf8ModeReadsByDeclaration() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString path = dir.filePath("panel.xml");
        QVERIFY(WriteBytes(path, bytes));
        clsNodesSerializer s;
        s.SetUTF8(true);
        auto root = std::make_shared<clsTRoot>();
        QCOMPARE(s.DeserializeFile(root, path), ok);
        if (ok) QCOMPARE(root->m_strTitle, QString::fromUtf8("あ"));
    }

    // GetXmlEncoding returns the encoding value as written in the declaration. It accepts either
    // quote kind, blanks around "=", any letter case in the attribute name, other attributes after
    // it, a long declaration and a leading UTF-8 BOM. It returns an empty string when no
    // declaration is found or it is never closed.
    void xmlEncodingOfFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("Shift_JIS") << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a/>") << "Shift_JIS";
        QTest::newRow("UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>") << "UTF-8";
        QTest::newRow("single quotes") << QByteArray("<?xml version='1.0' encoding='utf-8'?><a/>") << "utf-8";
        QTest::newRow("blanks around =") << QByteArray("<?xml version=\"1.0\" encoding = \"UTF-8\" ?><a/>") << "UTF-8";
        // The attribute name is matched regardless of case, and standalone after it does not
        // disturb reading.
        QTest::newRow("standalone after") << QByteArray("<?xml version=\"1.0\" ENCODING=\"Shift_JIS\" standalone=\"yes\"?>")
                                          << "Shift_JIS";
        QTest::newRow("long declaration")
            << QByteArray("<?xml version=\"1.0\"                                                                       "
                          "                       encoding=\"UTF-8\"?>")
            << "UTF-8";
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << "UTF-8";
        QTest::newRow("no encoding") << QByteArray("<?xml version=\"1.0\"?><a/>") << "";
        QTest::newRow("no declaration") << QByteArray("<a encoding=\"x\"/>") << "";
        // The length 8 is needed because the NUL bytes would otherwise end the literal.
        QTest::newRow("UTF-16 bytes") << QByteArray("\xFF\xFE<\0?\0x\0", 8) << "";
        QTest::newRow("text") << QByteArray("hello") << "";
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("unclosed declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"") << "";
    }
    // A missing file gives an empty string rather than an error.
    void xmlEncodingOfFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QTemporaryDir dir;
        const QString path = dir.filePath("f.xml");
        QVERIFY(WriteBytes(path, bytes));
        QCOMPARE(clsNodesSerializer::GetXmlEncoding(path), encoding);
        QCOMPARE(clsNodesSerializer::GetXmlEncoding(dir.filePath("missing.xml")), QString());
    }

    // After writing over an existing file, the folder holds only the target. Listing hidden files
    // too would reveal any leftover temporary file.
    void fileReplacedAtomically() {
        QTemporaryDir dir;
        const QString path = dir.filePath("panel.xml");
        QVERIFY(WriteBytes(path, "old contents"));
        auto root = MakeGraph();
        clsNodesSerializer s;
        QVERIFY(s.SerializeFile(root, path));
        QVERIFY(ReadBytes(path).startsWith("<?xml"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"panel.xml"}));

        // A second write in UTF-16 replaces it the same way.
        s.SetUnicode(true);
        QVERIFY(s.SerializeFile(root, path));
        QVERIFY(ReadBytes(path).startsWith("\xFF\xFE"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"panel.xml"}));
    }

    // When the new file cannot be made beside the old one, the old one stays whole.
    void failedWriteKeepsOldFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder not writable") << "readonly";
        QTest::newRow("temporary name too long") << "longname";
        QTest::newRow("folder missing") << "missing";
    }
    void failedWriteKeepsOldFile() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QString folder = dir.filePath("sub");
        QVERIFY(QDir().mkpath(folder));
        QString path = folder + "/panel.xml";
        // 250 letters plus ".xml" is 254 characters, so the old file itself can be made, but a
        // longer temporary name beside it cannot.
        if (how == "longname") path = folder + "/" + QString(250, QLatin1Char('p')) + ".xml";
        if (how == "missing") path = folder + "/gone/panel.xml";
        if (how != "missing") QVERIFY(WriteBytes(path, "old contents"));
        if (how == "readonly") {
            // Removing the owner's write right on the folder blocks creating any new file in it,
            // including the temporary one.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            QFile probe(folder + "/probe");
            // If the probe file can still be made, folder rights are not enforced for this user.
            // The folder is restored before skipping.
            if (probe.open(QIODevice::WriteOnly)) {
                probe.close();
                probe.remove();
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QSKIP("running with rights that ignore folder permissions");
            }
        }
        clsNodesSerializer s;
        const bool ok = s.SerializeFile(MakeGraph(), path);
        // Rights are restored before any check, since a failing QVERIFY returns early and
        // QTemporaryDir must still be able to delete the folder.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!ok);
        if (how != "missing") QCOMPARE(ReadBytes(path), QByteArray("old contents"));
        // One file (the untouched old one) remains, or none for the missing folder, so no
        // temporary file is left behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), how == "missing" ? 0 : 1);
    }
};

// Runs the slots under a QCoreApplication with no GUI. The moc include that follows is needed
// because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestSerializer)
#include "tst_serializer.moc"
