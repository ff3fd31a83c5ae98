// The property rows and their keyed collection, and the catalogue built into one:
// value conversion by type id (and the old value kept when it fails), keys without
// regard to letter case, positions from 0, the error rules of Add/Item/Remove, and
// a catalogue that is built the same way each time in the language in use.
#include "platform/clsError.h"
#include "platform/modLocale.h"
#include "platform/modVariant.h"
#include "properties/clsPropertyGridItems.h"
#include "properties/modPropertyCatalogue.h"
#include <QRegularExpression>
#include <QTest>

using namespace qv;

class tst_propertyitems : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and calls SetUiLanguage with an empty string, so the language
    // picked by a catalogue row is not left in place for the next test.
    void cleanup() { SetUiLanguage(QString()); }

    // Each row gives a type id, a value to store and the value the item must then hold. A row
    // whose conversion should fail is run against an item that already holds a text, to show that
    // the text survives.
    void valueConversion_data() {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QVariant>("given");
        QTest::addColumn<QVariant>("stored"); // invalid: the conversion fails
        QTest::newRow("text from number") << 2 << QVariant(12) << QVariant(QStringLiteral("12"));
        QTest::newRow("text from Boolean") << 2 << QVariant(true) << QVariant(QStringLiteral("True"));
        QTest::newRow("yes/no from text") << 3 << QVariant(QStringLiteral("true")) << QVariant(true);
        QTest::newRow("yes/no from number") << 3 << QVariant(0) << QVariant(false);
        QTest::newRow("yes/no from word") << 3 << QVariant(QStringLiteral("maybe")) << QVariant();
        // 2.5 lies half-way between 2 and 3, and the even neighbour 2 is expected, where
        // std::round would give 3.
        QTest::newRow("whole from text rounds to even") << 4 << QVariant(QStringLiteral("2.5")) << QVariant(2);
        // "&H" marks hexadecimal text: 1F is 1*16+15 = 31.
        QTest::newRow("whole from hex text") << 4 << QVariant(QStringLiteral("&H1F")) << QVariant(31);
        // 3e10 lies outside what the whole-number type accepts, so the row expects a throw rather
        // than a wrapped or clipped number.
        QTest::newRow("whole overflow") << 4 << QVariant(3e10) << QVariant();
        QTest::newRow("whole from letters") << 4 << QVariant(QStringLiteral("abc")) << QVariant();
        // The leading zero after "&H" is ignored: 0FF is 15*16+15 = 255.
        QTest::newRow("hex row is a Long") << 5 << QVariant(QStringLiteral("&H0FF")) << QVariant(255);
        QTest::newRow("real from text") << 6 << QVariant(QStringLiteral("1.25")) << QVariant(1.25);
        // A Null from MakeNull is refused by the real type, so this row also expects the throw.
        QTest::newRow("real from Null") << 6 << MakeNull() << QVariant();
        // The list, dialog and read-only rows store what they are given as it is, type included.
        QTest::newRow("list row keeps a number") << 7 << QVariant(2) << QVariant(2);
        QTest::newRow("list row keeps a text") << 7 << QVariant(QStringLiteral("1 - 3D")) << QVariant(QStringLiteral("1 - 3D"));
        QTest::newRow("dialog row keeps a text") << 9 << QVariant(QStringLiteral("A;#+1")) << QVariant(QStringLiteral("A;#+1"));
        QTest::newRow("read-only keeps a number") << 1 << QVariant(7) << QVariant(7);
    }
    void valueConversion() {
        QFETCH(int, typeId);
        QFETCH(QVariant, given);
        QFETCH(QVariant, stored);
        clsPropertyGridItem item;
        item.SetTypeID(typeId);
        const QVariant before(QStringLiteral("old"));
        // Under type 0 the text "old" is stored without conversion whatever the row's type is.
        // Switching back to the row's type afterwards must leave it untouched, which the failing
        // branch relies on.
        item.SetTypeID(0);
        item.SetValue(before);
        item.SetTypeID(typeId);
        if (!stored.isValid()) {
            // A refused conversion throws clsError and must keep the earlier value, not clear it.
            QVERIFY_THROWS_EXCEPTION(clsError, item.SetValue(given));
            QCOMPARE(item.Value(), before);
            return;
        }
        item.SetValue(given);
        // QVariant equality alone can treat different numeric types as equal (int 2 and double
        // 2.0), so the stored type id is checked separately.
        QCOMPARE(item.Value().typeId(), stored.typeId());
        QCOMPARE(item.Value(), stored);
    }

    void addAndLookUp() {
        clsPropertyGridItems items;
        // The arguments to Add are caption, type id, then optional value, description, list
        // contents and tag, in that order. Later rows pass std::nullopt to skip the ones they do
        // not give.
        items.Add(QStringLiteral("Name"), 1, QVariant(QStringLiteral("Label_1")), QStringLiteral("Object Name"));
        const PropertyItemRef align =
            items.Add(QStringLiteral("Alignment"), 7, QVariant(2), QStringLiteral("help"),
                      QVariant(QStringList{QStringLiteral("0 - L"), QStringLiteral("1 - R"), QStringLiteral("2 - C")}));
        const PropertyItemRef font = items.Add(QStringLiteral("Font"), 9, std::nullopt, std::nullopt, std::nullopt, QVariant(4));
        // A string list can be stored on a dialog row, but it has no text form, so Text comes back
        // empty.
        const PropertyItemRef list = items.Add(QStringLiteral("Items"), 9, QVariant(QStringList{QStringLiteral("a")}));

        QCOMPARE(items.Count(), 4);
        // Text shows the stored value 2, not the matching list entry "2 - C".
        QCOMPARE(align->Text(), QStringLiteral("2"));
        QCOMPARE(align->ContentTexts().size(), 3);
        QCOMPARE(font->Text(), QString());       // no value given
        QVERIFY(!font->Value().isValid());
        QCOMPARE(font->Tag(), QVariant(4));
        QCOMPARE(list->Text(), QString());       // a value without a text form

        // Keys without regard to case; numbers are positions from 0.
        QCOMPARE(items.Item(QStringLiteral("alignment")), align);
        // A number is a position counted from 0, so 1 is the second row added.
        QCOMPARE(items.Item(1), align);
        QCOMPARE(items.Item(0)->Caption(), QStringLiteral("Name"));
        // Position 4 equals Count and is out of range. Like -1 and an unknown key, it yields an
        // empty reference rather than an error, unlike Remove further down.
        QCOMPARE(items.Item(4), PropertyItemRef());
        QCOMPARE(items.Item(-1), PropertyItemRef());
        QCOMPARE(items.Item(QStringLiteral("Missing")), PropertyItemRef());
        QStringList order;
        // Iteration follows the order in which the rows were added.
        for (const PropertyItemRef& r : items) order << r->Caption();
        QCOMPARE(order, (QStringList{"Name", "Alignment", "Font", "Items"}));

        // A key present already, in another case: error, nothing added.
        try {
            // "FONT" matches the existing "Font" key without regard to case, so Add throws error
            // 457.
            items.Add(QStringLiteral("FONT"), 2);
            QFAIL("duplicate key accepted");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 457);
        }
        // A value the type cannot take: error, nothing added.
        QVERIFY_THROWS_EXCEPTION(clsError, items.Add(QStringLiteral("Width"), 6, QVariant(QStringLiteral("wide"))));
        // The refused "Width" row throws before anything is stored, so the count stays at 4 and
        // the key cannot be found.
        QCOMPARE(items.Count(), 4);
        QVERIFY(!items.Item(QStringLiteral("Width")));

        // Remove by key and by position; the rest keep their keys.
        items.Remove(QStringLiteral("NAME"));
        // Removing position 0 moves every later row down one place, so Alignment is now at 0.
        QCOMPARE(items.Item(0), align);
        // The rows are now Alignment, Font, Items, so position 1 removes Font. Items can still be
        // found by its key.
        items.Remove(1);
        QCOMPARE(items.Item(QStringLiteral("Items")), list);
        QCOMPARE(items.Count(), 2);
        try {
            // Font is already gone, and Remove, unlike Item, throws: the error number is 9.
            items.Remove(QStringLiteral("Font"));
            QFAIL("missing row removed");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 9);
        }
        // A position beyond the count also throws, and the count stays at 2.
        QVERIFY_THROWS_EXCEPTION(clsError, items.Remove(5));
        QCOMPARE(items.Count(), 2);
        items.Clear();
        QCOMPARE(items.Count(), 0);
        // Clear drops the keys along with the rows, so this Add with only a caption does not raise
        // the duplicate error.
        items.Add(QStringLiteral("Alignment")); // a cleared key can be used again
    }

    // An empty help text in a row means the expected Alignment description is read from the string
    // resources instead.
    void catalogue_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("alignmentHelp");
        QTest::newRow("English") << "en" << "Returns/sets the alignment of a CheckBox or OptionButton, or a control's text.";
        QTest::newRow("Japanese") << "ja" << QString();
    }
    void catalogue() {
        QFETCH(QString, lang);
        QFETCH(QString, alignmentHelp);
        // SetUiLanguage must succeed before the build, since the descriptions are taken in the
        // language in use.
        QVERIFY(SetUiLanguage(lang));
        clsPropertyGridItems info;
        InitPropertiesInfo(info);
        QCOMPARE(info.Count(), 273);
        InitPropertiesInfo(info); // built again: the same rows, not twice as many
        QCOMPARE(info.Count(), 273);

        const PropertyItemRef first = info.Item(0);
        // The first row has a caption, type 2 and no value, so its Text is empty.
        QCOMPARE(first->Caption(), QStringLiteral("clsPage.Name"));
        QCOMPARE(first->TypeID(), 2);
        QVERIFY(!first->Value().isValid());
        QCOMPARE(first->Text(), QString());

        // The key is given as "chartType" but still found, and the row keeps the caption's own
        // case, "ChartType".
        const PropertyItemRef chart = info.Item(QStringLiteral("clsCtrlChart.chartType"));
        QVERIFY(chart);
        QCOMPARE(chart->Caption(), QStringLiteral("clsCtrlChart.ChartType"));
        // QList::value returns an empty string when there are fewer than four entries, so a short
        // list fails the comparison instead of reading past the end.
        QCOMPARE(chart->ContentTexts().value(3).left(4), QStringLiteral("3 - "));

        const PropertyItemRef align = info.Item(QStringLiteral("clsCtrlLabel.Alignment"));
        // For the Japanese row the expected help is resource string 116 in Japanese.
        QCOMPARE(align->Description(), alignmentHelp.isEmpty() ? LoadStringById(116, LangJapanese) : alignmentHelp);
        QCOMPARE(info.Item(QStringLiteral("clsCtrlLabel.BackColor"))->Tag(), QVariant(3));
        QCOMPARE(info.Item(QStringLiteral("clsCtrlLabel.Font"))->Tag(), QVariant(4));
        QCOMPARE(info.Item(QStringLiteral("clsCtrlImage.Picture"))->Tag(), QVariant(1));
        // A property absent from the catalogue gives an empty reference.
        QVERIFY(!info.Item(QStringLiteral("clsCtrlLabel.AutoUpdate")));

        // Every list is numbered from 0 without gaps, so a position is its number.
        for (const PropertyItemRef& r : info) {
            // Only type 7 rows may carry contents; any other row must have an invalid Contents.
            if (r->TypeID() != 7) {
                QVERIFY2(!r->Contents().isValid(), qPrintable(r->Caption()));
                continue;
            }
            const QStringList texts = r->ContentTexts();
            QVERIFY2(!texts.isEmpty(), qPrintable(r->Caption()));
            // Entry k must begin with "k - ", for example "3 - " at index 3, so an entry's
            // position and its number are the same.
            for (int k = 0; k < texts.size(); ++k)
                QVERIFY2(texts[k].startsWith(QString::number(k) + QStringLiteral(" - ")), qPrintable(r->Caption()));
        }
    }
};

QTEST_MAIN(tst_propertyitems)
#include "tst_propertyitems.moc"
