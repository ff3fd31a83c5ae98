// Property notation: value parts, binding parse, strict and lenient whole numbers,
// colours, switches, fonts and the list form written to variables.
#include "model/modNotation.h"
#include "platform/modVariant.h"
#include <QtTest>

#include "platform/modLocale.h"

using namespace qv;

class TestNotation : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a property text and the value part expected before the first ";#". Text with
    // no separator comes back whole, and a ";" not followed by "#" does not split, as "a;b#c"
    // shows.
    void splitPropertyPart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("binding") << "abc;#+1" << "abc";
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("binding only") << ";#+1" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("first separator wins") << "a;#b;#c" << "a";
        QTest::newRow("lone semicolon") << "a;b#c" << "a;b#c";
    }
    void splitPropertyPart() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(SplitPropertyPart(text), expected);
    }

    // The direction code comes from the character right after ";#": "+" gives 0, "-" gives 1 and
    // "*" gives 2. Any other character gives -1 and the parse still succeeds, as "x5" shows. The
    // number after it is read leniently, made positive and rounded half to even, so "+2.5" gives 2
    // and "+3.5" gives 4.
    void parseVarsProperty_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("number");
        QTest::newRow("no binding") << "12" << false << "" << -1 << 0;
        QTest::newRow("input") << "12;#+5" << true << "12" << 0 << 5;
        QTest::newRow("output") << "12;#-5" << true << "12" << 1 << 5;
        QTest::newRow("both") << "12;#*5" << true << "12" << 2 << 5;
        QTest::newRow("other direction") << "12;#x5" << true << "12" << -1 << 5;
        QTest::newRow("empty value part") << ";#+5" << true << "" << 0 << 5;
        QTest::newRow("design value") << "Start;#*7" << true << "Start" << 2 << 7;
        // Every failing row expects the outputs reset to "", -1 and 0. A parse fails when nothing
        // follows the separator, when the second piece is empty, or when the number leaves the
        // 32-bit range.
        QTest::newRow("nothing after separator") << "12;#" << false << "" << -1 << 0;
        QTest::newRow("separator only") << ";#" << false << "" << -1 << 0;
        QTest::newRow("empty second piece") << "abc;#;#+1" << false << "" << -1 << 0;
        QTest::newRow("later pieces ignored") << "a;#+1;#-2" << true << "a" << 0 << 1;
        // "+-3" still gives direction 0 because only the first character picks the direction; the
        // rest is read as -3 and made positive.
        QTest::newRow("negative made positive") << "v;#+-3" << true << "v" << 0 << 3;
        QTest::newRow("half to even down") << "v;#+2.5" << true << "v" << 0 << 2;
        QTest::newRow("half to even up") << "v;#+3.5" << true << "v" << 0 << 4;
        QTest::newRow("no number") << "v;#+" << true << "v" << 0 << 0;
        QTest::newRow("trailing letters") << "v;#+12abc" << true << "v" << 0 << 12;
        // Blanks inside the number are dropped before reading, so "- 1 2" is direction 1 with
        // number 12.
        QTest::newRow("blanks inside") << "v;#- 1 2" << true << "v" << 1 << 12;
        QTest::newRow("hex number") << "v;#+&H10" << true << "v" << 0 << 16;
        QTest::newRow("overflow") << "12;#+99999999999" << false << "" << -1 << 0;
        // The absolute value of -2147483648 is 2147483648, one above the largest qint32
        // (2147483647). Making it positive overflows and the whole parse fails, while the next row
        // shows 2147483647 itself is accepted.
        QTest::newRow("no positive of min") << "12;#+-2147483648" << false << "" << -1 << 0;
        QTest::newRow("largest") << "12;#+2147483647" << true << "12" << 0 << 2147483647;
    }
    void parseVarsProperty() {
        QFETCH(QString, text);
        QFETCH(bool, result);
        QFETCH(QString, value);
        QFETCH(int, direction);
        QFETCH(int, number);
        // The outputs start as "stale" and 99, so each row proves ParseVarsProperty writes all
        // three, even when it returns false.
        QString v = QStringLiteral("stale");
        qint32 d = 99, n = 99;
        QCOMPARE(ParseVarsProperty(text, v, d, n), result);
        QCOMPARE(v, value);
        QCOMPARE(d, direction);
        QCOMPARE(n, number);
    }

    // Strict reading needs the whole text, after trimming the outer blanks, to be one number. A
    // blank inside, trailing letters or a binding suffix makes it fail. Decimals and exponents are
    // accepted and rounded half to even: "-2.5" gives -2 and "29.5" gives 30.
    void strictLong_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "12" << true << 12;
        QTest::newRow("blanks around") << "  12 " << true << 12;
        QTest::newRow("plus") << "+7" << true << 7;
        QTest::newRow("minus") << "-7" << true << -7;
        QTest::newRow("half even down") << "2.5" << true << 2;
        QTest::newRow("half even up") << "3.5" << true << 4;
        QTest::newRow("negative half") << "-2.5" << true << -2;
        QTest::newRow("29.5 rounds to 30") << "29.5" << true << 30;
        QTest::newRow("exponent") << "1e3" << true << 1000;
        QTest::newRow("hex") << "&H10" << true << 16;
        // &H and &O numbers are read as 32 unsigned bits and kept as the same signed bit pattern.
        // So &HFFFFFFFF is 4294967295 - 4294967296 = -1, and &H8000000F is 2147483663 - 4294967296
        // = -2147483633.
        QTest::newRow("hex all bits") << "&HFFFFFFFF" << true << -1;
        QTest::newRow("system colour") << "&H8000000F" << true << -2147483633;
        QTest::newRow("octal") << "&O17" << true << 15;
        QTest::newRow("max") << "2147483647" << true << 2147483647;
        QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("above max") << "2147483648" << false << 0;
        // 2147483647.5 rounds half to even up to 2147483648, which does not fit, so the range is
        // checked after rounding, not before.
        QTest::newRow("rounds above max") << "2147483647.5" << false << 0;
        // Nine hex digits cannot fit in 32 bits, so &H100000000 fails instead of wrapping to 0.
        QTest::newRow("hex above 32 bits") << "&H100000000" << false << 0;
        QTest::newRow("trailing letters") << "12abc" << false << 0;
        QTest::newRow("blank inside") << "1 2" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("binding text") << "12;#+5" << false << 0;
    }
    void strictLong() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        qint32 out = 0;
        QCOMPARE(TryReadStrictLong(text, out), ok);
        // The value is compared only when the read succeeds; what a failed read leaves in out is
        // not checked.
        if (ok) QCOMPARE(out, value);
    }

    // Lenient reading fails only on overflow, never on text. Blanks, tabs and line feeds are
    // dropped anywhere first, so "\t4\n2" is 42. The longest leading number is kept, and text with
    // no digits gives 0.
    void lenientLong_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("trailing letters") << "12abc" << true << 12;
        QTest::newRow("blanks anywhere") << " 1 2" << true << 12;
        QTest::newRow("tabs and line feeds") << "\t4\n2" << true << 42;
        QTest::newRow("letters") << "abc" << true << 0;
        QTest::newRow("empty") << "" << true << 0;
        QTest::newRow("half even down") << "2.5" << true << 2;
        QTest::newRow("half even up") << "3.5" << true << 4;
        QTest::newRow("negative half") << "-1.5" << true << -2;
        QTest::newRow("29.4") << "29.4" << true << 29;
        QTest::newRow("point only fraction") << ".5" << true << 0;
        // The second point ends the number, so "12.7.3" is read as 12.7 and rounds to 13. "1e"
        // with no exponent digits keeps 1 instead of failing.
        QTest::newRow("second point stops") << "12.7.3" << true << 13;
        QTest::newRow("exponent") << "1e3x" << true << 1000;
        QTest::newRow("bare exponent letter") << "1e" << true << 1;
        QTest::newRow("sign") << "-5x" << true << -5;
        QTest::newRow("plus") << "+5" << true << 5;
        // A second sign ends the number before any digit is seen, so "--5" reads as 0 and is still
        // a success.
        QTest::newRow("double sign") << "--5" << true << 0;
        QTest::newRow("hex") << "&H1F" << true << 31;
        QTest::newRow("hex lower case") << "&hff" << true << 255;
        QTest::newRow("hex stops at non-digit") << "&H1G" << true << 1;
        QTest::newRow("hex all bits") << "&HFFFFFFFF" << true << -1;
        QTest::newRow("octal") << "&O17" << true << 15;
        // Digits outside the radix stop the scan, so "&O19" keeps 1 and "&H1G" keeps 1. An unknown
        // radix letter, or "&" alone, gives 0.
        QTest::newRow("octal stops at 9") << "&O19" << true << 1;
        QTest::newRow("hex without digits") << "&H" << true << 0;
        QTest::newRow("ampersand alone") << "&" << true << 0;
        QTest::newRow("other radix") << "&X1" << true << 0;
        // The ';' of a binding suffix is not a digit, so "40;#+2" reads as 40.
        QTest::newRow("with binding") << "40;#+2" << true << 40;
        QTest::newRow("overflow") << "99999999999" << false << 0;
        QTest::newRow("hex overflow") << "&H100000000" << false << 0;
        // The exponent makes the value far too big for 32 bits, so this is an overflow failure,
        // not a partial read.
        QTest::newRow("huge exponent") << "1e999" << false << 0;
    }
    void lenientLong() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        // out starts at -99 so the rows that expect 0 prove a value was actually written.
        qint32 out = -99;
        QCOMPARE(TryReadLenientLong(text, out), ok);
        if (ok) QCOMPARE(out, value);
    }

    // A colour is accepted as decimal or as &H hex, and both give the same 32-bit value:
    // "&H8000000F" and "-2147483633" are equal. Empty text, blank text, colour words and more than
    // eight hex digits fail.
    void colors_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("system hex") << "&H8000000F" << true << -2147483633;
        QTest::newRow("same as decimal") << "-2147483633" << true << -2147483633;
        // int(0x80000012u) turns the unsigned literal into its signed bit pattern, which is how
        // the reader keeps hex values above 0x7FFFFFFF.
        QTest::newRow("button text") << "&H80000012" << true << int(0x80000012u);
        QTest::newRow("red") << "255" << true << 255;
        QTest::newRow("blue hex") << "&HFF0000" << true << 0xFF0000;
        QTest::newRow("lower case hex") << "&hff" << true << 255;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("blank") << "  " << false << 0;
        QTest::newRow("letters") << "red" << false << 0;
        QTest::newRow("too many hex digits") << "&H1FFFFFFFF" << false << 0;
    }
    void colors() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        qint32 out = 0;
        QCOMPARE(TryReadColor(text, out), ok);
        if (ok) QCOMPARE(out, value);
    }

    // True and False are accepted in any letter case, and so is any number: 0 is false and every
    // other number, such as -1 or 2, is true. Other words and empty text fail.
    void switches_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("value");
        QTest::newRow("True") << "True" << true << true;
        QTest::newRow("False") << "False" << true << false;
        QTest::newRow("upper") << "TRUE" << true << true;
        QTest::newRow("lower") << "false" << true << false;
        QTest::newRow("zero") << "0" << true << false;
        QTest::newRow("minus one") << "-1" << true << true;
        QTest::newRow("two") << "2" << true << true;
        QTest::newRow("yes") << "yes" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void switches() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(bool, value);
        // out starts as the opposite of the expected value, so a successful read must change it.
        bool out = !value;
        QCOMPARE(TryReadSwitch(text, out), ok);
        if (ok) QCOMPARE(out, value);
    }

    // AbsLong takes the absolute value before rounding half to even: true (-1) gives 1 and -2.5
    // gives 2. It refuses the most negative qint32 because its absolute value does not fit.
    // TryVariantToLong refuses a null and a list but reads an empty QVariant as 0.
    void runTimeValues() {
        qint32 n = 0;
        QVERIFY(TryVariantToAbsLong(QVariant(true), n));
        QCOMPARE(n, 1); // a variable holding True (-1) checks a box
        QVERIFY(TryVariantToAbsLong(QVariant(-2.5), n));
        QCOMPARE(n, 2);
        QVERIFY(TryVariantToAbsLong(QVariant(QStringLiteral("&H10")), n));
        QCOMPARE(n, 16);
        QVERIFY(!TryVariantToAbsLong(QVariant(QStringLiteral("abc")), n));
        QVERIFY(!TryVariantToAbsLong(QVariant(qint32(-2147483647 - 1)), n));
        QVERIFY(!TryVariantToLong(MakeNull(), n));
        QVERIFY(!TryVariantToLong(QVariant(QVariantList{1, 2}), n));
        QVERIFY(TryVariantToLong(QVariant(), n));
        QCOMPARE(n, 0);
        QVERIFY(TryVariantToColor(QVariant(QStringLiteral("&H8000000F")), n));
        QCOMPARE(n, -2147483633);
        bool b = false;
        QVERIFY(TryVariantToSwitch(QVariant(-1), b));
        QVERIFY(b);
        QVERIFY(TryVariantToSwitch(QVariant(QStringLiteral("false")), b));
        QVERIFY(!b);
        QVERIFY(!TryVariantToSwitch(QVariant(QStringLiteral("maybe")), b));
        QString t;
        // A double is turned into its shortest text, so 12.5 becomes "12.5" with no trailing
        // zeros; a null is refused.
        QVERIFY(TryVariantToText(QVariant(12.5), t));
        QCOMPARE(t, QStringLiteral("12.5"));
        QVERIFY(!TryVariantToText(MakeNull(), t));
    }

    // A font text has six comma parts: name, size, then four switches. Rebuilding writes every
    // switch as True or False, so 1/0/-1 and any letter case come out the same. Parts after the
    // sixth are dropped, and fewer parts, a size that is not a number or a bad switch fail.
    void fontTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("rebuilt");
        QTest::newRow("default") << "Arial,9,False,False,False,False" << true << "Arial,9,False,False,False,False";
        QTest::newRow("fraction size") << "Arial,9.75,True,False,True,False" << true
                                       << "Arial,9.75,True,False,True,False";
        QTest::newRow("numbers as switches") << "Arial,10,1,0,-1,0" << true << "Arial,10,True,False,True,False";
        QTest::newRow("any case switches") << "Arial,8.25,true,FALSE,False,false" << true
                                           << "Arial,8.25,True,False,False,False";
        QTest::newRow("extra parts ignored") << "Arial,9,False,False,False,False,x" << true
                                             << "Arial,9,False,False,False,False";
        QTest::newRow("name alone") << "Arial" << false << "";
        QTest::newRow("five parts") << "Arial,9,False,False,False" << false << "";
        QTest::newRow("size not a number") << "Arial,big,False,False,False,False" << false << "";
        QTest::newRow("switch not a switch") << "Arial,9,bold,False,False,False" << false << "";
        QTest::newRow("empty") << "" << false << "";
        // Written back it would read "inf", which no font text reader takes.
        QTest::newRow("size beyond single precision") << "Arial,1E+39,False,False,False,False" << false << "";
        // The single-precision limit holds for negative sizes too, so a huge negative size fails
        // just like 1E+39.
        QTest::newRow("negative size beyond single precision")
            << "Arial,-21333333333333333333333333333333333333333333384.9422,True,False,0,True" << false << "";
    }
    void fontTexts() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, rebuilt);
        FontParts p;
        QCOMPARE(TryParseFontText(text, p), ok);
        // Only successful parses are rebuilt, and FontTextFromParts must give the normal form in
        // the rebuilt column.
        if (ok) QCOMPARE(FontTextFromParts(p), rebuilt);
    }

    // The text is the shortest that reads back as the same single-precision value. double(9.1f) is
    // not exactly 9.1 as a double, yet it prints as "9.1". Whole sizes print with no point.
    void fontSizeShortestForm_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 9.0 << "9";
        QTest::newRow("quarter") << 8.25 << "8.25";
        QTest::newRow("single precision") << double(9.1f) << "9.1";
        QTest::newRow("large") << 72.0 << "72";
    }
    void fontSizeShortestForm() {
        QFETCH(double, size);
        QFETCH(QString, text);
        QCOMPARE(ShortestSingleText(size), text);
    }

    // DefaultFontText follows the language set by SetUiLanguage, and English and Japanese give
    // different font names. The test ends on an empty language and checks that the default it
    // gives still parses as a font text.
    void defaultFontFollowsLanguage() {
        SetUiLanguage(QStringLiteral("en"));
        QCOMPARE(DefaultFontText(), QStringLiteral("Arial,9,False,False,False,False"));
        SetUiLanguage(QStringLiteral("ja"));
        QCOMPARE(DefaultFontText(), QString::fromUtf8("ＭＳ Ｐゴシック,9,False,False,False,False"));
        SetUiLanguage(QString());
        FontParts p;
        QVERIFY(TryParseFontText(DefaultFontText(), p));
    }

    // Only the exact name "List" splits on commas into a QStringList, and empty items between
    // commas are kept. Any other name, including "list" in lower case, keeps the whole value as
    // one string.
    void splitVarsList_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("list with empty item") << "List" << "x,y,,z"
                                              << QVariant(QStringList{"x", "y", "", "z"});
        QTest::newRow("list of one") << "List" << "abc" << QVariant(QStringList{"abc"});
        QTest::newRow("three items") << "List" << "a,b,c" << QVariant(QStringList{"a", "b", "c"});
        QTest::newRow("caption keeps text") << "Caption" << "x,y" << QVariant(QStringLiteral("x,y"));
        QTest::newRow("name case counts") << "list" << "x,y" << QVariant(QStringLiteral("x,y"));
    }
    void splitVarsList() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QVariant, expected);
        QCOMPARE(SplitVarsList(name, value), expected);
    }
};

QTEST_GUILESS_MAIN(TestNotation)
#include "tst_notation.moc"
