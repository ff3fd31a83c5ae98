// Store URLs (forms, errors, passwords kept out of every text) and the engine link
// objects the panel opens in a fixed order: engine, workspace 0, controller with
// the provider, variables "@VARS", "@VARS_MAX", "@VARSDB_MAX".
#include "runtime/clsSqliteVarStore.h"
#include "runtime/clsVarEngine.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/modVarCodec.h"
#include "runtime/modVarStore.h"
#include <QtTest>

using namespace qv;

Q_DECLARE_METATYPE(qv::clsVarStoreUrl::Kind)

class TestVarLink : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // The opening sequence of the panel, against the current store URL.
    struct Link {
        clsVarEngine engine;
        VarControllerRef controller;
        VarVariableRef vars, max, dbMax;
    };
    std::unique_ptr<Link> OpenLink(const QString& options = QString()) {
        auto link = std::make_unique<Link>();
        link->controller = link->engine.Workspaces(0)->Controllers().Add(
            QString(), QStringLiteral("ZelkProv.DataStore"), QString(), options);
        link->vars = link->controller->Variables().Add(QStringLiteral("@VARS"), QString());
        link->max = link->controller->Variables().Add(QStringLiteral("@VARS_MAX"), QString());
        link->dbMax = link->controller->Variables().Add(QStringLiteral("@VARSDB_MAX"), QString());
        return link;
    }

private slots:
    void cleanup() { SetCurrentVarStoreUrl(QString()); }

    void urlForms_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<clsVarStoreUrl::Kind>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("db");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        using K = clsVarStoreUrl::Kind;
        QTest::newRow("sqlite file") << "sqlite:/data/vars.db" << K::Sqlite << "/data/vars.db" << "" << 6379 << 0 << "" << "";
        QTest::newRow("sqlite relative") << "sqlite:vars.db" << K::Sqlite << "vars.db" << "" << 6379 << 0 << "" << "";
        QTest::newRow("sqlite triple slash") << "sqlite:///a/b@c.db" << K::Sqlite << "/a/b@c.db" << "" << 6379 << 0 << "" << "";
        QTest::newRow("memory") << "memory:" << K::Memory << "" << "" << 6379 << 0 << "" << "";
        QTest::newRow("named memory") << "memory:demo" << K::Memory << "demo" << "" << 6379 << 0 << "" << "";
        QTest::newRow("redis host") << "redis://plc-gw" << K::Redis << "" << "plc-gw" << 6379 << 0 << "" << "";
        QTest::newRow("redis port db") << "redis://127.0.0.1:6400/3" << K::Redis << "" << "127.0.0.1" << 6400 << 3 << "" << "";
        QTest::newRow("redis password") << "redis://:pa:ss@w@host:7000/1" << K::Redis << "" << "host" << 7000 << 1 << "" << "pa:ss@w";
        QTest::newRow("redis user") << "redis://op:secret@host" << K::Redis << "" << "host" << 6379 << 0 << "op" << "secret";
        QTest::newRow("redis bare password") << "redis://secret@host" << K::Redis << "" << "host" << 6379 << 0 << "" << "secret";
        QTest::newRow("redis encoded") << "redis://:a%2Fb%40c@host" << K::Redis << "" << "host" << 6379 << 0 << "" << "a/b@c";
        QTest::newRow("redis ipv6") << "redis://[::1]:6390/2" << K::Redis << "" << "::1" << 6390 << 2 << "" << "";
        QTest::newRow("unix socket") << "redis+unix:///run/redis/r.sock" << K::RedisUnix << "/run/redis/r.sock" << "" << 6379 << 0 << "" << "";
        QTest::newRow("unix socket db password") << "redis+unix://:pw@/tmp/r.sock?db=4" << K::RedisUnix << "/tmp/r.sock" << "" << 6379 << 4 << "" << "pw";
    }
    void urlForms() {
        QFETCH(QString, url);
        QFETCH(clsVarStoreUrl::Kind, kind);
        QFETCH(QString, path);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, db);
        QFETCH(QString, user);
        QFETCH(QString, password);
        const clsVarStoreUrl u = clsVarStoreUrl::Parse(url);
        QCOMPARE(u.eKind, kind);
        QCOMPARE(u.strPath, path);
        QCOMPARE(u.strHost, host);
        QCOMPARE(u.lPort, port);
        QCOMPARE(u.lDb, db);
        QCOMPARE(u.strUser, user);
        QCOMPARE(u.strPassword, password);
        if (!password.isEmpty()) {
            QVERIFY(!u.DisplayUrl().contains(password));
            QVERIFY(u.DisplayUrl().contains(QStringLiteral("***")));
        } else if (!url.contains(QLatin1Char('@')) || kind == clsVarStoreUrl::Kind::Sqlite) {
            QCOMPARE(u.DisplayUrl(), url);
        }
    }

    void badUrls_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("no scheme") << "vars.db";
        QTest::newRow("unknown scheme") << "postgres://:topsecret@host/db";
        QTest::newRow("empty sqlite path") << "sqlite:";
        QTest::newRow("no host") << "redis://:topsecret@";
        QTest::newRow("bad port") << "redis://:topsecret@host:99999";
        QTest::newRow("port not a number") << "redis://:topsecret@host:abc";
        QTest::newRow("bad db") << "redis://:topsecret@host/x";
        QTest::newRow("relative socket") << "redis+unix://:topsecret@run/r.sock";
        QTest::newRow("unknown option") << "redis+unix://:topsecret@/r.sock?timeout=3";
        QTest::newRow("unclosed ipv6") << "redis://:topsecret@[::1:80";
    }
    void badUrls() {
        QFETCH(QString, url);
        try {
            clsVarStoreUrl::Parse(url);
            QFAIL("a malformed URL was accepted");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 5);
            QVERIFY2(!e.Description().contains(QStringLiteral("topsecret")), qPrintable(e.Description()));
        }
    }

    void redaction_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("password") << "redis://:pw@h:1/2" << "redis://:***@h:1/2";
        QTest::newRow("user and password") << "redis://op:pw@h" << "redis://op:***@h";
        QTest::newRow("bare password") << "redis://pw@h" << "redis://***@h";
        QTest::newRow("at sign in password") << "redis://:p@w@h" << "redis://:***@h";
        QTest::newRow("unix") << "redis+unix://:pw@/tmp/s" << "redis+unix://:***@/tmp/s";
        QTest::newRow("no password") << "redis://h:1" << "redis://h:1";
        QTest::newRow("file with at sign") << "sqlite:///a@b.db" << "sqlite:///a@b.db";
        QTest::newRow("malformed") << "foo://x:pw@" << "foo://x:***@";
    }
    void redaction() {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(clsVarStoreUrl::Redact(url), shown);
    }

    void currentUrlOrder() {
        SetCurrentVarStoreUrl(QString());
        qunsetenv("QUORVEL_VARS");
        const QString oldXdg = qEnvironmentVariable("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        QCOMPARE(CurrentVarStoreUrl(), QStringLiteral("sqlite:") + m_dir.path() + QStringLiteral("/Quorvel/vars.db"));
        qputenv("QUORVEL_VARS", "memory:env");
        QCOMPARE(CurrentVarStoreUrl(), QStringLiteral("memory:env"));
        SetCurrentVarStoreUrl(QStringLiteral("memory:cli"));
        QCOMPARE(CurrentVarStoreUrl(), QStringLiteral("memory:cli"));
        qunsetenv("QUORVEL_VARS");
        if (oldXdg.isEmpty()) qunsetenv("XDG_DATA_HOME"); else qputenv("XDG_DATA_HOME", oldXdg.toUtf8());
    }

    void defaultStoreIsCreatedOnFirstUse() {
        const QString oldXdg = qEnvironmentVariable("XDG_DATA_HOME");
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qunsetenv("QUORVEL_VARS");
        SetCurrentVarStoreUrl(QString());
        {
            auto link = OpenLink();
            QCOMPARE(link->max->Value(), QVariant(10000));
            link->vars->SetIndex(10000);
            link->vars->SetValue(QStringLiteral("x"));
        }
        QVERIFY(QFile::exists(home.path() + QStringLiteral("/data/Quorvel/vars.db")));
        if (oldXdg.isEmpty()) qunsetenv("XDG_DATA_HOME"); else qputenv("XDG_DATA_HOME", oldXdg.toUtf8());
    }

    void openingSequenceAndElementCalls() {
        SetCurrentVarStoreUrl(QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("link.db")));
        auto link = OpenLink();
        QCOMPARE(link->max->Value().typeId(), QMetaType::Int);
        QCOMPARE(link->max->Value(), QVariant(10000));
        QCOMPARE(link->dbMax->Value(), QVariant(10000));
        QCOMPARE(link->controller->Variables().Count(), 3);

        link->vars->SetIndex(QVariant(qint32(5)));
        QCOMPARE(link->vars->Value(), QVariant());
        QCOMPARE(link->vars->TimeStamp().value<VariantDate>().dDays, 0.0); // the (0, 0) pair of a fresh model
        QCOMPARE(link->vars->WriteCount(), 0);
        link->vars->SetValue(QStringList{"a", "b", "c"});
        link->vars->SetIndex(QVariant(6.0)); // any Variant that converts to a Long selects
        link->vars->SetValue(true);
        link->vars->SetIndex(QVariant(5));
        QCOMPARE(link->vars->Value(), QVariant(QStringList{"a", "b", "c"}));
        QCOMPARE(link->vars->WriteCount(), 1);
        QCOMPARE(VarTypeOf(link->vars->TimeStamp()), VarType::Date);
        QVERIFY(link->vars->TimeStamp().value<VariantDate>().dDays > 40000);

        // Another process's store object sees the same element.
        clsSqliteVarStore other(m_dir.filePath(QStringLiteral("link.db")));
        QCOMPARE(other.GetValue(6), QVariant(true));
    }

    void linkErrors() {
        SetCurrentVarStoreUrl(QStringLiteral("memory:errors"));
        clsVarEngine engine;
        QVERIFY_THROWS_EXCEPTION(clsError, engine.Workspaces(1));
        try {
            engine.Workspaces(0)->Controllers().Add(QString(), QStringLiteral("Other.Provider"), QString(), QString());
            QFAIL("an unknown provider was accepted");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 429);
        }
        auto controller = engine.Workspaces(0)->Controllers().Add(QString(), QStringLiteral("zelkprov.datastore"), QString(), QString());
        try {
            controller->Variables().Add(QStringLiteral("@OTHER"));
            QFAIL("an unknown variable was accepted");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 5);
        }
        auto vars = controller->Variables().Add(QStringLiteral("@VARS"));
        auto max = controller->Variables().Add(QStringLiteral("@VARS_MAX"));
        try {
            max->SetValue(3);
            QFAIL("the element count was written");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 387);
        }
        const struct { QVariant index; int error; } cases[] = {
            {QVariant(10001), 9}, {QVariant(-1), 9}, {QVariant(QStringLiteral("abc")), 13}, {QVariant(3e10), 6}};
        for (const auto& c : cases) {
            try {
                vars->SetIndex(c.index);
                vars->Value();
                QFAIL("a bad element number was used");
            } catch (const clsError& e) {
                QCOMPARE(e.Number(), c.error);
            }
        }
        // A bad URL in the controller options fails the opening step.
        QVERIFY_THROWS_EXCEPTION(clsError, engine.Workspaces(0)->Controllers().Add(
            QString(), QStringLiteral("ZelkProv.DataStore"), QString(), QStringLiteral("nosuch:")));
    }

    void sameUrlSharesOneStore() {
        SetCurrentVarStoreUrl(QStringLiteral("memory:shared"));
        auto window = OpenLink();
        auto dialog = OpenLink();
        window->vars->SetIndex(12);
        window->vars->SetValue(42);
        dialog->vars->SetIndex(12);
        QCOMPARE(dialog->vars->Value(), QVariant(42));
        QCOMPARE(dialog->vars->WriteCount(), 1);
        auto elsewhere = OpenLink(QStringLiteral("memory:other"));
        elsewhere->vars->SetIndex(12);
        QCOMPARE(elsewhere->vars->Value(), QVariant());
    }

    void refreshTakesOneSnapshotPerTick() {
        const QString path = m_dir.filePath(QStringLiteral("snapshot.db"));
        auto link = OpenLink(QStringLiteral("sqlite:") + path);
        clsSqliteVarStore outside(path);
        link->vars->SetIndex(3);
        outside.SetValue(3, 1);
        QCOMPARE(link->vars->WriteCount(), 1); // live until the first Refresh
        link->vars->Refresh();
        outside.SetValue(3, 2);
        QCOMPARE(link->vars->WriteCount(), 1); // the tick's snapshot
        link->vars->SetValue(7);               // our own write shows at once
        QCOMPARE(link->vars->WriteCount(), 3);
        outside.SetValue(3, 4);
        link->vars->Refresh();
        QCOMPARE(link->vars->WriteCount(), 4);
        QCOMPARE(link->vars->Value(), QVariant(4)); // values are always read live
    }

    void dateText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("days");
        QTest::newRow("epoch") << "1899-12-30T00:00:00.000" << 0.0;
        QTest::newRow("noon") << "1900-01-01T12:00:00.000" << 2.5;
        QTest::newRow("before epoch") << "1899-12-29T06:00:00.000" << -1.25;
        QTest::newRow("milliseconds") << "2024-05-01T10:20:30.500" << 45413 + 37230500 / 86400000.0;
    }
    void dateText() {
        QFETCH(QString, text);
        QFETCH(double, days);
        QCOMPARE(VarDateToText(days), text);
        double back = -99;
        QVERIFY(TextToVarDate(text, back));
        QCOMPARE(back, days);
        QVERIFY(!TextToVarDate(QStringLiteral("2024-02-30"), back));
        QVERIFY(!TextToVarDate(QStringLiteral("2024-01-01T25:00"), back));
    }
};

QTEST_GUILESS_MAIN(TestVarLink)
#include "tst_varlink.moc"
