// The modal questions of the message service beyond message boxes: colour, font
// and the program's own dialogs. What matters to callers: an answerer's answer
// arrives unchanged, a cancelled question is none, nothing blocks without a
// screen or while an automation client waits, and IsShowing covers the question.
// Error reports as the user sees them, and that they never stack.
#include "platform/clsMessageService.h"
#include "platform/modErrorReport.h"
#include "platform/modLocale.h"
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

using namespace qv;

class tst_messageservice : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        auto& s = clsMessageService::Instance();
        s.SetColorAnswerer({});
        s.SetFontAnswerer({});
        s.SetDialogAnswerer({});
        while (s.IsModeless()) s.EndModeless();
    }

    // mode: "answer" (answerer installed), "cancel" (answerer cancels),
    // "none" (no answerer, offscreen), "modeless" (answerer installed but a
    // client is waiting).
    void colorAndFont_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("bAnswered");
        QTest::newRow("answered") << "answer" << true;
        QTest::newRow("cancelled") << "cancel" << false;
        QTest::newRow("no answerer, no screen") << "none" << false;
        QTest::newRow("client waiting") << "modeless" << false;
    }
    void colorAndFont() {
        QFETCH(QString, mode);
        QFETCH(bool, bAnswered);
        auto& s = clsMessageService::Instance();
        int asked = 0;
        bool showingWhileAsked = false;
        if (mode != QLatin1String("none")) {
            const bool cancel = mode == QLatin1String("cancel");
            s.SetColorAnswerer([&, cancel](const ColorRequest& r) -> std::optional<QColor> {
                ++asked;
                showingWhileAsked = s.IsShowing();
                if (cancel) return std::nullopt;
                return QColor(r.clrInitial.red(), 0x20, 0x30);
            });
            s.SetFontAnswerer([&, cancel](const FontRequest& r) -> std::optional<QFont> {
                ++asked;
                if (cancel) return std::nullopt;
                QFont f = r.fntInitial;
                f.setBold(true);
                return f;
            });
        }
        if (mode == QLatin1String("modeless")) s.BeginModeless();

        ColorRequest cr;
        cr.clrInitial = QColor(0x10, 0, 0);
        const std::optional<QColor> c = s.AskColor(cr);
        FontRequest fr;
        fr.fntInitial = QFont(QStringLiteral("DejaVu Sans"), 11);
        const std::optional<QFont> f = s.AskFont(fr);

        QCOMPARE(c.has_value(), bAnswered);
        QCOMPARE(f.has_value(), bAnswered);
        if (bAnswered) {
            QCOMPARE(*c, QColor(0x10, 0x20, 0x30));
            QCOMPARE(f->family(), QStringLiteral("DejaVu Sans"));
            QCOMPARE(f->pointSize(), 11);
            QVERIFY(f->bold());
            QVERIFY(showingWhileAsked);
        }
        QCOMPARE(asked, mode == QLatin1String("answer") || mode == QLatin1String("cancel") ? 2 : 0);
        QVERIFY(!s.IsShowing());
    }

    void execDialog_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("result");
        QTest::newRow("accepted by the answerer") << "accept" << int(QDialog::Accepted);
        QTest::newRow("rejected by the answerer") << "reject" << int(QDialog::Rejected);
        QTest::newRow("no answerer, no screen") << "none" << int(QDialog::Rejected);
        QTest::newRow("client waiting") << "modeless" << int(QDialog::Rejected);
    }
    void execDialog() {
        QFETCH(QString, mode);
        QFETCH(int, result);
        auto& s = clsMessageService::Instance();
        QDialog dialog;
        auto* edit = new QLineEdit(&dialog);
        edit->setObjectName(QStringLiteral("edit"));
        if (mode != QLatin1String("none")) {
            s.SetDialogAnswerer([mode](QDialog& d) {
                d.findChild<QLineEdit*>(QStringLiteral("edit"))->setText(QStringLiteral("typed"));
                if (mode == QLatin1String("reject")) d.reject();
                else d.accept();
                return d.result();
            });
        }
        if (mode == QLatin1String("modeless")) s.BeginModeless();
        QCOMPARE(s.ExecDialog(dialog), result);
        // The caller reads what was entered after the dialog ended.
        QCOMPARE(edit->text(), mode == QLatin1String("accept") || mode == QLatin1String("reject")
                                   ? QStringLiteral("typed") : QString());
        QVERIFY(!dialog.isVisible());
        QVERIFY(!s.IsShowing());
    }

    // A second fault while the first report waits for the user (a run timer keeps
    // ticking) goes to the debug channel; numbers in upper-case hex, negative ones
    // as their 32-bit pattern.
    void errorReportsDoNotStack() {
        auto& s = clsMessageService::Instance();
        s.ClearHistory();
        int inner = 0;
        s.SetMessageAnswerer([&](const MessageRequest&) {
            if (inner++ == 0) LErrorReport(13, "Type mismatch");
            return int(MsgBox::OK);
        });
        LErrorReport(0x1A2B, "Something failed");
        QStringList prompts;
        for (const MessageRequest& r : s.History()) prompts << r.strPrompt;
        QCOMPARE(prompts, QStringList{"0x1A2B:Something failed"});
        QCOMPARE(s.History().first().lButtons, int(MsgBox::OKOnly));
        LErrorReport(-2147467259, "Unspecified");
        QCOMPARE(s.History().last().strPrompt, QString("0x80004005:Unspecified"));
        s.SetMessageAnswerer({});
    }
};

QTEST_MAIN(tst_messageservice)
#include "tst_messageservice.moc"
