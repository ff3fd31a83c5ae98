// The variable store contract, the same for the memory, SQLite and Redis stores,
// and what each medium adds: outside writers (sqlite3 shell, redis-cli through the
// write script, a second process), cheap change detection, and a Redis server
// that goes away and comes back.
#include "QuorvelPaths.h"
#include "RedisTestServer.h"
#include "platform/clsObject.h"
#include "runtime/clsMemoryVarStore.h"
#include "runtime/clsRedisVarStore.h"
#include "runtime/clsSqliteVarStore.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/modVarStore.h"
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace qv;

namespace {

bool Same(const QVariant& a, const QVariant& b) {
    if (a.metaType() != b.metaType()) return false;
    if (!a.isValid() || IsNullVariant(a)) return true;
    if (VarTypeOf(a) == VarType::Date) return a.value<VariantDate>().dDays == b.value<VariantDate>().dDays;
    if (a.typeId() == QMetaType::Double && std::isnan(a.toDouble())) return std::isnan(b.toDouble());
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size()) return false;
        for (int i = 0; i < x.size(); ++i)
            if (!Same(x[i], y[i])) return false;
        return true;
    }
    return a == b;
}

QString Show(const QVariant& v) {
    QString s;
    QDebug(&s) << v;
    return s;
}

QByteArray GaugeBmp() {
    QImage img(64, 64, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::red, 3));
    p.drawLine(32, 32, 60, 10);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

double Days(int whole, qint64 ms) { return whole >= 0 ? whole + ms / 86400000.0 : whole - ms / 86400000.0; }

class clsRawSqlite {
public:
    explicit clsRawSqlite(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &m_db); sqlite3_busy_timeout(m_db, 5000); }
    ~clsRawSqlite() { sqlite3_close(m_db); }
    bool Exec(const QString& sql) { return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }
private:
    sqlite3* m_db = nullptr;
};

} // namespace

class TestVarStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    RedisTestServer m_redis;
    bool m_bRedis = false;
    int m_lFiles = 0;
    QString m_strSqlitePath;

    VarStoreRef Open(const QString& kind, qint32 max = 50) {
        if (kind == QLatin1String("memory")) return std::make_shared<clsMemoryVarStore>(max);
        if (kind == QLatin1String("sqlite")) {
            m_strSqlitePath = m_dir.filePath(QStringLiteral("store%1.db").arg(++m_lFiles));
            return std::make_shared<clsSqliteVarStore>(m_strSqlitePath, max);
        }
        m_redis.Command({"FLUSHALL"});
        return std::make_shared<clsRedisVarStore>(clsVarStoreUrl::Parse(m_redis.UnixUrl()), max);
    }

    // Another process's connection to the same medium (the memory store has none).
    VarStoreRef Other(const QString& kind, const VarStoreRef& store) {
        if (kind == QLatin1String("sqlite")) return std::make_shared<clsSqliteVarStore>(m_strSqlitePath);
        if (kind == QLatin1String("redis"))
            return std::make_shared<clsRedisVarStore>(clsVarStoreUrl::Parse(m_redis.UnixUrl()));
        return store;
    }

    void PresetCounter(const QString& kind, IVarStore& store, qint32 index, qint32 count) {
        if (kind == QLatin1String("memory")) {
            dynamic_cast<clsMemoryVarStore&>(store).SetCounter(index, count);
        } else if (kind == QLatin1String("sqlite")) {
            QVERIFY(clsRawSqlite(m_strSqlitePath).Exec(QStringLiteral("UPDATE vars SET cnt = %1 WHERE idx = %2").arg(count).arg(index)));
        } else {
            m_redis.Command({"HSET", "quorvel:var:" + QByteArray::number(index), "cnt", QByteArray::number(count)});
        }
    }

    void AddStoreRows() {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"memory", "sqlite", "redis"}) QTest::newRow(k) << QString::fromLatin1(k);
    }

    bool SkipWithoutRedis(const QString& kind) { return kind == QLatin1String("redis") && !m_bRedis; }

    QString Tool() const { return QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-vars"); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        if (RedisTestServer::Available()) {
            m_bRedis = m_redis.Start();
            QVERIFY2(m_bRedis, "redis-server is installed but did not start");
        }
    }

    void valueRoundTrips_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        const QVariantList textTable{QVariant(QVariantList{"Counter", "12", "pcs"}), QVariant(QVariantList{"Wave", "-3.5", "%"}),
                                     QVariant(QVariantList{"Level", "50", "%"}), QVariant(QVariantList{"Lamp", "On", ""})};
        QVariantList numberTable;
        for (int i = 0; i < 6; ++i) numberTable << QVariant(QVariantList{double(i), i * 1.25 - 2});
        const QList<QPair<const char*, QVariant>> values = {
            {"empty", QVariant()},
            {"null", MakeNull()},
            {"true", true},
            {"false", false},
            {"Integer", QVariant::fromValue<qint16>(-300)},
            {"byte", QVariant::fromValue<uchar>(200)},
            {"Long min", std::numeric_limits<qint32>::min()},
            {"Long max", std::numeric_limits<qint32>::max()},
            {"Single", 1.5f},
            {"Double", 3.141592653589793},
            {"whole Double stays Double", 3.0},
            {"huge Double", 1e300},
            {"tiny Double", -2.5e-300},
            {"NaN", std::nan("")},
            {"infinity", -std::numeric_limits<double>::infinity()},
            {"empty text", QString()},
            {"unicode text", QStringLiteral("Grüße ✓ 温度")},
            {"text with quotes and lines", QStringLiteral("a\n\"b\"\t\\c")},
            {"number-like text", QStringLiteral("007")},
            {"Date", MakeDate(Days(45000, 43200123))},
            {"Date before 1899", MakeDate(Days(-1, 21600000))},
            {"text list", QStringList{"a", "b,c", "", "ü"}},
            {"empty text list", QStringList{}},
            {"empty array", QVariantList{}},
            {"mixed array", QVariantList{1, 2.0, "x", true, QVariant(), MakeDate(Days(45000, 1)),
                                         QByteArray("\x00\x01", 2), QVariant::fromValue<qint16>(3), MakeNull(), 2.5f}},
            {"2-D texts", textTable},
            {"2-D numbers", numberTable},
            {"BMP bytes", GaugeBmp()},
            {"binary bytes", QByteArray("\xff\x00\xfe\n", 4)},
        };
        for (const char* k : {"memory", "sqlite", "redis"})
            for (const auto& v : values)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k), QLatin1String(v.first))))
                    << QString::fromLatin1(k) << v.second;
    }
    void valueRoundTrips() {
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        if (SkipWithoutRedis(kind)) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(kind);
        store->SetValue(7, value);
        const QVariant back = store->GetValue(7);
        QVERIFY2(Same(back, value), qPrintable(Show(back) + QStringLiteral(" != ") + Show(value)));
        // A second store object on the same medium reads the same (nothing cached).
        if (kind == QLatin1String("sqlite")) {
            clsSqliteVarStore other(m_strSqlitePath);
            QVERIFY(Same(other.GetValue(7), value));
        }
    }

    void bmpBytesAre24Bit() {
        const QByteArray bmp = GaugeBmp();
        QCOMPARE(bmp.left(2), QByteArray("BM"));
        QCOMPARE(int(uchar(bmp[28])), 24);
    }

    void everyWriteChangesThePair_data() { AddStoreRows(); }
    void everyWriteChangesThePair() {
        QFETCH(QString, kind);
        if (SkipWithoutRedis(kind)) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(kind);
        QCOMPARE(store->GetStamp(3), VarStamp{});
        QCOMPARE(VarTypeOf(store->GetStamp(3).TimeStampVariant()), VarType::Date);
        QCOMPARE(store->GetStamp(3).TimeStampVariant().value<VariantDate>().dDays, 0.0);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QList<VarStamp> seen{store->GetStamp(3)};
        for (int i = 0; i < 4; ++i) {
            store->SetValue(3, 5); // the same value every time
            const VarStamp s = store->GetStamp(3);
            QVERIFY(!seen.contains(s));
            QCOMPARE(s.lCount, i + 1);
            QVERIFY(s.llTimeMs >= before - 1000 && s.llTimeMs <= QDateTime::currentMSecsSinceEpoch() + 1000);
            seen << s;
        }
        const double now = DateTimeToDays(QDateTime::currentDateTime());
        QVERIFY(std::fabs(seen.last().TimeStampVariant().value<VariantDate>().dDays - now) < 1.0 / 24 / 60);
        QCOMPARE(store->GetStamp(4), VarStamp{}); // the neighbour is untouched
    }

    void counterWraps_data() { AddStoreRows(); }
    void counterWraps() {
        QFETCH(QString, kind);
        if (SkipWithoutRedis(kind)) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(kind);
        store->SetValue(9, 1);
        PresetCounter(kind, *store, 9, 2147483646);
        QList<qint32> counts;
        for (int i = 0; i < 3; ++i) {
            store->SetValue(9, i);
            counts << store->GetStamp(9).lCount;
        }
        QCOMPARE(counts, (QList<qint32>{2147483647, -2147483647 - 1, -2147483647}));
    }

    // A conditional write loses to any write made since the counter was seen, by
    // another connection or by the same one, and leaves that write as it was.
    void conditionalWriteYieldsToEveryWriteSinceSeen_data() { AddStoreRows(); }
    void conditionalWriteYieldsToEveryWriteSinceSeen() {
        QFETCH(QString, kind);
        if (SkipWithoutRedis(kind)) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(kind);
        // Another process's connection to the same medium (the memory store has none).
        VarStoreRef other = store;
        if (kind == QLatin1String("sqlite")) other = std::make_shared<clsSqliteVarStore>(m_strSqlitePath);
        if (kind == QLatin1String("redis"))
            other = std::make_shared<clsRedisVarStore>(clsVarStoreUrl::Parse(m_redis.UnixUrl()));

        QVERIFY(store->SetValueIfUnchanged(8, 5, VarStamp{})); // never written: counter 0
        QCOMPARE(store->GetValue(8), QVariant(qint32(5)));

        store->SetValue(7, 1);
        VarStamp seen = store->GetStamp(7);
        other->SetValue(7, QStringLiteral("operator"));
        const VarStamp theirs = store->GetStamp(7);
        QVERIFY(!store->SetValueIfUnchanged(7, 99, seen));
        QCOMPARE(store->GetValue(7).toString(), QStringLiteral("operator"));
        QCOMPARE(store->GetStamp(7), theirs);

        store->SetValue(7, 2); // our own write counts as well
        QVERIFY(!store->SetValueIfUnchanged(7, 99, theirs));

        seen = store->GetStamp(7);
        QVERIFY(store->SetValueIfUnchanged(7, 99, seen));
        QCOMPARE(other->GetValue(7), QVariant(qint32(99)));
        QCOMPARE(store->GetStamp(7).lCount, seen.lCount + 1);
        QCOMPARE(store->CachedStamp(7), store->GetStamp(7)); // shows at once, as SetValue's do
        qint64 cursor = 0;
        QVERIFY(other->ChangedSince(cursor).contains(7));
    }

    void outOfRangeIsSubscriptError_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        for (const char* k : {"memory", "sqlite", "redis"})
            for (int i : {-1, 51, 1000000})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(k)).arg(i))) << QString::fromLatin1(k) << i;
    }
    void outOfRangeIsSubscriptError() {
        QFETCH(QString, kind);
        QFETCH(int, index);
        if (SkipWithoutRedis(kind)) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(kind, 50);
        QCOMPARE(store->MaxIndex(), 50);
        store->SetValue(50, QStringLiteral("last")); // the top element exists
        QCOMPARE(store->GetValue(50).toString(), QStringLiteral("last"));
        const std::function<void()> calls[] = {
            [&] { store->GetValue(index); }, [&] { store->SetValue(index, 1); },
            [&] { store->GetStamp(index); }, [&] { store->GetStamps({0, index}); },
            [&] { store->CachedStamp(index); }, [&] { store->SetValueIfUnchanged(index, 1, VarStamp{}); }};
        for (const auto& call : calls) {
            try {
                call();
                QFAIL("no error for an element outside the store");
            } catch (const clsError& e) {
                QCOMPARE(e.Number(), 9);
                QVERIFY(e.Description().contains(QString::number(index)));
            }
        }
    }

    // Many elements at once give what one read each gives; what one read would
    // refuse is left out, for that read to report.
    void manyValuesAtOnce_data() { AddStoreRows(); }
    void manyValuesAtOnce() {
        QFETCH(QString, kind);
        if (SkipWithoutRedis(kind)) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(kind, 50);
        const QVariantList values{QVariant(7), QVariant(2.5), QVariant(QStringLiteral("pump")), QVariant(true),
                                  QVariant(QStringList{"a", "b"})};
        for (int i = 0; i < values.size(); ++i) store->SetValue(i + 1, values[i]);
        store->Poll();
        QHash<qint32, QVariant> got;
        store->GetValues({1, 2, 3, 4, 5, 6, 3, 51, -1}, got);
        QCOMPARE(got.size(), 6);
        for (qint32 i = 1; i <= 6; ++i) {
            QVERIFY2(got.contains(i), qPrintable(QString::number(i)));
            QVERIFY2(Same(got.value(i), store->GetValue(i)), qPrintable(Show(got.value(i))));
        }
        QVERIFY(!got.contains(51) && !got.contains(-1));
    }

    void sqliteManyValuesLeaveOutBadElements_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("alone"); // what GetValue(2) gives: error number, 0 for Empty
        QTest::newRow("unreadable") << "UPDATE vars SET type = 'gauge', value = 1 WHERE idx = 2" << 13;
        QTest::newRow("row dropped by hand") << "DELETE FROM vars WHERE idx = 2" << 0;
    }
    void sqliteManyValuesLeaveOutBadElements() {
        QFETCH(QString, sql);
        QFETCH(int, alone);
        const QString path = m_dir.filePath(QStringLiteral("many%1.db").arg(++m_lFiles));
        clsSqliteVarStore store(path, 50);
        for (qint32 i = 1; i <= 3; ++i) store.SetValue(i, i * 10);
        QVERIFY(clsRawSqlite(path).Exec(sql));
        store.Poll();
        QHash<qint32, QVariant> got;
        store.GetValues({1, 2, 3}, got);
        QCOMPARE(got.value(1), QVariant(10));
        QVERIFY(!got.contains(2));
        QCOMPARE(got.value(3), QVariant(30));
        try {
            const QVariant v = store.GetValue(2);
            QCOMPARE(alone, 0);
            QVERIFY(!v.isValid());
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), alone);
        }
    }

    // Another program resizes the file: a read needs no poll to see the new size.
    void sqliteReadFollowsAResize() {
        const QString path = m_dir.filePath(QStringLiteral("resized%1.db").arg(++m_lFiles));
        clsSqliteVarStore reader(path, 50);
        clsSqliteVarStore other(path, 50);
        other.Resize(80);
        other.SetValue(70, 7);
        QCOMPARE(reader.GetValue(70), QVariant(7));
        other.Resize(40);
        for (qint32 gone : {45, 70}) {
            try {
                reader.GetValue(gone);
                QFAIL("an element dropped by another program was read");
            } catch (const clsError& e) {
                QCOMPARE(e.Number(), 9);
            }
        }
    }

    void objectsAreRefused_data() { AddStoreRows(); }
    void objectsAreRefused() {
        QFETCH(QString, kind);
        if (SkipWithoutRedis(kind)) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(kind);
        store->SetValue(2, 11);
        const VarStamp before = store->GetStamp(2);
        try {
            store->SetValue(2, QVariant::fromValue(ObjectRef()));
            QFAIL("an object reference was stored");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 13);
        }
        QCOMPARE(store->GetValue(2), QVariant(11));
        QCOMPARE(store->GetStamp(2), before);
    }

    // A batch writes each element as a write of its own would (stamps, order,
    // conditions), as another connection sees it.
    void batchWritesLikeSingleWrites_data() { AddStoreRows(); }
    void batchWritesLikeSingleWrites() {
        QFETCH(QString, kind);
        if (SkipWithoutRedis(kind)) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(kind);
        VarStoreRef other = Other(kind, store);
        QVERIFY(store->SetValues({}).isEmpty());
        store->SetValue(3, 1);
        store->SetValue(4, 1);
        const VarStamp seen3 = store->GetStamp(3), seen4 = store->GetStamp(4);
        other->SetValue(4, QStringLiteral("operator")); // after the look: the reading of 4 gives way
        store->Poll();
        qint64 cursor = store->ChangeSequence();
        const QList<VarWrite> batch{{1, 2.5, {}},
                                    {2, QStringLiteral("pump"), {}},
                                    {3, 30, seen3.lCount},
                                    {4, 40, seen4.lCount},
                                    {5, 1, {}},
                                    {5, 2, 1},  // sees the write just before it
                                    {6, 7, 0},  // never written: counter 0
                                    {6, 8, 0}}; // but now it is
        QCOMPARE(store->SetValues(batch), (QList<bool>{true, true, true, false, true, true, true, false}));
        other->Poll();
        QCOMPARE(other->GetValue(1), QVariant(2.5));
        QCOMPARE(other->GetValue(2), QVariant(QStringLiteral("pump")));
        QCOMPARE(other->GetValue(3), QVariant(30));
        QCOMPARE(other->GetValue(4), QVariant(QStringLiteral("operator")));
        QCOMPARE(other->GetValue(5), QVariant(2));
        QCOMPARE(other->GetValue(6), QVariant(7));
        const QList<qint32> counts{1, 1, 2, 2, 2, 1};
        for (qint32 i = 1; i <= 6; ++i) {
            QCOMPARE(other->GetStamp(i).lCount, counts[i - 1]);
            QCOMPARE(store->CachedStamp(i), other->GetStamp(i)); // shows at once, as SetValue's do
        }
        QCOMPARE(store->ChangedSince(cursor), (QList<qint32>{1, 2, 3, 5, 6}));
    }

    // Nothing of a batch is written when one element is refused or the medium
    // fails on the way; the store works on afterwards.
    void batchFailsAsAWhole_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("error");
        for (const char* k : {"memory", "sqlite", "redis"}) {
            const QString kind = QString::fromLatin1(k);
            QTest::newRow(qPrintable(kind + " element beyond the store")) << kind << "beyond" << 9;
            QTest::newRow(qPrintable(kind + " object value")) << kind << "object" << 13;
            if (kind != QLatin1String("memory"))
                QTest::newRow(qPrintable(kind + " shrunk by someone else")) << kind << "shrunk" << 9;
        }
        QTest::newRow("sqlite row dropped by hand") << "sqlite" << "row" << 57;
        QTest::newRow("sqlite locked by another writer") << "sqlite" << "locked" << 57;
        QTest::newRow("redis server stopped") << "redis" << "stopped" << 57;
    }
    void batchFailsAsAWhole() {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QFETCH(int, error);
        if (SkipWithoutRedis(kind)) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(kind, 50);
        VarStoreRef other = Other(kind, store);
        store->SetWaitLimit(kInteractiveStoreWaitMs);
        for (qint32 i = 1; i <= 4; ++i) store->SetValue(i, i);
        const QList<VarStamp> before = store->GetStamps({1, 2, 3, 4});
        QList<VarWrite> batch{{1, 10, {}}, {2, 20, before[1].lCount}, {3, 30, {}}, {4, 40, {}}};
        std::unique_ptr<clsRawSqlite> holder;
        if (fault == QLatin1String("beyond")) batch[2].lIndex = 51;
        if (fault == QLatin1String("object")) batch[2].value = QVariant::fromValue(ObjectRef());
        if (fault == QLatin1String("shrunk")) {
            // Between this connection's last look and the batch.
            if (kind == QLatin1String("sqlite")) dynamic_cast<clsSqliteVarStore&>(*other).Resize(30);
            else dynamic_cast<clsRedisVarStore&>(*other).Resize(30);
            batch[2].lIndex = 40;
        }
        if (fault == QLatin1String("row"))
            QVERIFY(clsRawSqlite(m_strSqlitePath).Exec(QStringLiteral("DELETE FROM vars WHERE idx = 3")));
        if (fault == QLatin1String("locked")) {
            holder = std::make_unique<clsRawSqlite>(m_strSqlitePath);
            QVERIFY(holder->Exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        if (fault == QLatin1String("stopped")) m_redis.Stop();
        try {
            store->SetValues(batch);
            QFAIL("a faulty batch was written");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), error);
        }
        holder.reset();
        if (fault == QLatin1String("stopped")) {
            // The server came back empty: nothing written is all there is to see.
            QVERIFY(m_redis.Start());
            QCOMPARE(store->SetValues(batch), (QList<bool>{true, false, true, true}));
            return;
        }
        other->Poll();
        for (qint32 i = 1; i <= 4; ++i) {
            if (i == 3 && fault == QLatin1String("row")) continue;
            QCOMPARE(other->GetValue(i), QVariant(i));
            QCOMPARE(other->GetStamp(i), before[i - 1]);
        }
        QCOMPARE(store->CachedStamp(1), before[0]);
        batch[2] = VarWrite{5, 50, {}};
        QCOMPARE(store->SetValues(batch), (QList<bool>{true, true, true, true}));
        QCOMPARE(other->GetValue(2), QVariant(20));
    }

    void redisBatchLoadsTheScriptWhenTheServerForgotIt() {
        if (!m_bRedis) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(QStringLiteral("redis"));
        for (int round = 0; round < 2; ++round) {
            m_redis.Command({"SCRIPT", "FLUSH"});
            QCOMPARE(store->SetValues({{1, round, {}}, {2, round, store->GetStamp(2).lCount}}), (QList<bool>{true, true}));
            QCOMPARE(store->GetValue(2), QVariant(round));
            QCOMPARE(store->GetStamp(1).lCount, round + 1);
        }
    }

    void changedSinceReportsEachWrittenElementOnce_data() { AddStoreRows(); }
    void changedSinceReportsEachWrittenElementOnce() {
        QFETCH(QString, kind);
        if (SkipWithoutRedis(kind)) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(kind);
        store->SetValue(1, 1);
        qint64 cursor = store->ChangeSequence();
        QVERIFY(store->ChangedSince(cursor).isEmpty());
        store->SetValue(7, "a");
        store->SetValue(3, 2);
        store->SetValue(7, "b");
        QCOMPARE(store->ChangedSince(cursor), (QList<qint32>{3, 7}));
        QVERIFY(store->ChangedSince(cursor).isEmpty());
        qint64 fromStart = 0;
        QCOMPARE(store->ChangedSince(fromStart), (QList<qint32>{1, 3, 7}));
        store->Poll();
        QCOMPARE(store->CachedStamp(7), store->GetStamp(7));
        QCOMPARE(store->GetStamps({7, 3, 0}), (QList<VarStamp>{store->GetStamp(7), store->GetStamp(3), VarStamp{}}));
    }

    // --- SQLite ---------------------------------------------------------------

    void sqliteIdlePollFetchesNothing() {
        const QString path = m_dir.filePath(QStringLiteral("idle.db"));
        clsSqliteVarStore writer(path, 10000);
        clsSqliteVarStore reader(path);
        for (int i = 0; i < 20; ++i) writer.SetValue(i, i);
        qint64 cursor = 0;
        QCOMPARE(reader.ChangedSince(cursor).size(), 20);
        const qint64 fetched = reader.RowsFetched();
        for (int i = 0; i < 100; ++i) {
            QVERIFY(reader.ChangedSince(cursor).isEmpty());
            reader.GetStamp(i);
        }
        QCOMPARE(reader.RowsFetched(), fetched);
        writer.SetValue(9000, "x");
        QCOMPARE(reader.ChangedSince(cursor), QList<qint32>{9000});
        QCOMPARE(reader.RowsFetched(), fetched + 1); // only the changed row travels
        QCOMPARE(reader.GetStamp(9000), writer.GetStamp(9000));
    }

    void sqliteExistingStoreKeepsItsSize() {
        const QString path = m_dir.filePath(QStringLiteral("size.db"));
        { clsSqliteVarStore a(path, 30); a.SetValue(30, 1); }
        clsSqliteVarStore b(path, 10000); // the size given for a new store is not applied
        QCOMPARE(b.MaxIndex(), 30);
        QCOMPARE(b.GetValue(30), QVariant(1));
        b.Resize(40);
        QCOMPARE(b.MaxIndex(), 40);
        QCOMPARE(b.GetValue(30), QVariant(1));
        QCOMPARE(b.GetStamp(40), VarStamp{});
        clsSqliteVarStore c(path);
        QCOMPARE(c.MaxIndex(), 40);
    }

    void sqliteRefusesForeignFiles() {
        const QString path = m_dir.filePath(QStringLiteral("foreign.db"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        try {
            clsSqliteVarStore s(path);
            QFAIL("a file that is no database was opened as a store");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 57);
        }
        const QString other = m_dir.filePath(QStringLiteral("other.db"));
        QVERIFY(clsRawSqlite(other).Exec(QStringLiteral("CREATE TABLE vars(x); CREATE TABLE info(name, value);")));
        QVERIFY_THROWS_EXCEPTION(clsError, [&] { clsSqliteVarStore s(other); }());
    }

    // Only a regular file (or none yet) is a store: a device, FIFO or folder named
    // as one is refused without a journal, log or shared-memory file made beside
    // it, at the start and when the file is swapped under a running store.
    void sqliteSpecialFilesAreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("whileRunning");
        for (bool running : {false, true})
            for (const char* k : {"device", "link to a device", "fifo", "folder"})
                if (!running || qstrcmp(k, "device") != 0)
                    QTest::addRow("%s%s", k, running ? ", swapped in while running" : "") << QString::fromLatin1(k) << running;
    }
    void sqliteSpecialFilesAreRefused() {
        QFETCH(QString, kind);
        QFETCH(bool, whileRunning);
        QTemporaryDir dir;
        const QString path =
            kind == QLatin1String("device") ? QStringLiteral("/dev/null") : dir.filePath(QStringLiteral("s.db"));
        auto makeSpecial = [&] {
            if (kind == QLatin1String("link to a device")) return QFile::link(QStringLiteral("/dev/null"), path);
            if (kind == QLatin1String("fifo")) return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
            if (kind == QLatin1String("folder")) return QDir().mkdir(path);
            return true; // /dev/null itself
        };
        const bool devJournalBefore = QFile::exists(QStringLiteral("/dev/null-journal"));
        auto number = [](const std::function<void()>& call) {
            try {
                call();
            } catch (const clsError& e) {
                return e.Number();
            }
            return 0;
        };
        if (whileRunning) {
            // A store on a good file, whose file is then swapped for the special one.
            auto running = std::make_unique<clsSqliteVarStore>(path, 5);
            running->SetValue(1, 1);
            QVERIFY(QFile::remove(path));
            for (const char* suffix : {"-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
            QVERIFY(makeSpecial());
            QCOMPARE(number([&] { running->Poll(); }), 57);
            QCOMPARE(number([&] { running->SetValue(1, 2); }), 57);
            QCOMPARE(number([&] { running->GetValue(1); }), 57);
            running.reset();
        } else {
            QVERIFY(makeSpecial());
            QCOMPARE(number([&] { clsSqliteVarStore s(path, 5); }), 57);
            QCOMPARE(number([&] { OpenVarStore(QStringLiteral("sqlite:") + path, 5); }), 57);
        }
        if (path.startsWith(QLatin1String("/dev/")))
            QCOMPARE(QFile::exists(QStringLiteral("/dev/null-journal")), devJournalBefore);
        else
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                     QStringList{QStringLiteral("s.db")});
    }

    void sqliteShellWritesWithPlainUpdate_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("int") << "UPDATE vars SET type = 'int', value = 99 WHERE idx = 4" << QVariant(99);
        QTest::newRow("same value again") << "UPDATE vars SET type = 'int', value = 99 WHERE idx = 4" << QVariant(99);
        QTest::newRow("double") << "UPDATE vars SET type = 'double', value = 2.5 WHERE idx = 4" << QVariant(2.5);
        QTest::newRow("text") << "UPDATE vars SET type = 'text', value = 'Pump ''A''' WHERE idx = 4" << QVariant("Pump 'A'");
        QTest::newRow("bool as word") << "UPDATE vars SET type = 'bool', value = 'true' WHERE idx = 4" << QVariant(true);
        QTest::newRow("date") << "UPDATE vars SET type = 'date', value = '2024-05-01 12:00' WHERE idx = 4"
                              << MakeDate(Days(45413, 43200000));
        QTest::newRow("text list") << "UPDATE vars SET type = 'strings', value = '[\"a\",\"b\"]' WHERE idx = 4"
                                   << QVariant(QStringList{"a", "b"});
        QTest::newRow("blob") << "UPDATE vars SET type = 'bytes', value = X'00FF10' WHERE idx = 4"
                              << QVariant(QByteArray("\x00\xff\x10", 3));
        QTest::newRow("base64 text") << "UPDATE vars SET type = 'bytes', value = 'AP8Q' WHERE idx = 4"
                                     << QVariant(QByteArray("\x00\xff\x10", 3));
        QTest::newRow("value only") << "UPDATE vars SET type = 'empty', value = NULL WHERE idx = 4; "
                                       "UPDATE vars SET value = 7 WHERE idx = 4" << QVariant(7);
    }
    void sqliteShellWritesWithPlainUpdate() {
        QFETCH(QString, sql);
        QFETCH(QVariant, expected);
        const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (sqlite3.isEmpty()) QSKIP("sqlite3 is not installed");
        const QString path = m_dir.filePath(QStringLiteral("shell.db"));
        clsSqliteVarStore store(path, 50);
        store.SetValue(4, 99);
        qint64 cursor = store.ChangeSequence();
        const VarStamp before = store.GetStamp(4);
        QProcess p;
        p.start(sqlite3, {path, sql});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(p.readAllStandardError().isEmpty(), "sqlite3 reported an error");
        QCOMPARE(store.ChangedSince(cursor), QList<qint32>{4});
        const VarStamp after = store.GetStamp(4);
        QVERIFY(after.lCount > before.lCount);
        QVERIFY(after.llTimeMs >= before.llTimeMs);
        QVERIFY2(Same(store.GetValue(4), expected), qPrintable(Show(store.GetValue(4))));
    }

    void sqliteUnreadableContentIsTypeMismatch_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("unknown type") << "UPDATE vars SET type = 'gauge', value = 1 WHERE idx = 2";
        QTest::newRow("not a number") << "UPDATE vars SET type = 'int', value = 'ten' WHERE idx = 2";
        QTest::newRow("Long overflow") << "UPDATE vars SET type = 'int', value = 3000000000 WHERE idx = 2";
        QTest::newRow("broken JSON") << "UPDATE vars SET type = 'array', value = '[1,' WHERE idx = 2";
        QTest::newRow("list with a number") << "UPDATE vars SET type = 'strings', value = '[\"a\",1]' WHERE idx = 2";
        QTest::newRow("bad base64") << "UPDATE vars SET type = 'bytes', value = '***' WHERE idx = 2";
        QTest::newRow("bad date") << "UPDATE vars SET type = 'date', value = '2024-13-01' WHERE idx = 2";
    }
    void sqliteUnreadableContentIsTypeMismatch() {
        QFETCH(QString, sql);
        const QString path = m_dir.filePath(QStringLiteral("bad.db"));
        clsSqliteVarStore store(path, 50);
        QVERIFY(clsRawSqlite(path).Exec(sql));
        try {
            store.GetValue(2);
            QFAIL("unreadable content was read");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 13);
            QVERIFY(e.Description().contains(QStringLiteral("variable 2")));
        }
        store.SetValue(2, 5); // a good write mends the element
        QCOMPARE(store.GetValue(2), QVariant(5));
    }

    // A watched element's value comes with its stamps at each poll and is the value
    // a read of its own gives; what such a read refuses is not handed out.
    void sqliteWatchedValuesComeWithTheStamps_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("expected"); // invalid: undecodable (GetValue throws 13)
        QTest::newRow("int") << "UPDATE vars SET type = 'int', value = -42 WHERE idx = 4" << QVariant(-42);
        QTest::newRow("int beyond Long") << "UPDATE vars SET type = 'int', value = 3000000000 WHERE idx = 4"
                                         << QVariant();
        QTest::newRow("int as text") << "UPDATE vars SET type = 'int', value = '12' WHERE idx = 4" << QVariant(12);
        QTest::newRow("int, type spelt otherwise") << "UPDATE vars SET type = ' Long ', value = 8 WHERE idx = 4"
                                                   << QVariant(8);
        QTest::newRow("double") << "UPDATE vars SET type = 'double', value = 2.5 WHERE idx = 4" << QVariant(2.5);
        QTest::newRow("whole double stored as integer")
            << "UPDATE vars SET type = 'double', value = 3 WHERE idx = 4" << QVariant(3.0);
        QTest::newRow("text") << "UPDATE vars SET type = 'text', value = 'Grüße' WHERE idx = 4"
                              << QVariant(QStringLiteral("Grüße"));
        QTest::newRow("text holding a number") << "UPDATE vars SET type = 'text', value = 7 WHERE idx = 4"
                                               << QVariant(QStringLiteral("7"));
        QTest::newRow("bool") << "UPDATE vars SET type = 'bool', value = 'true' WHERE idx = 4" << QVariant(true);
        QTest::newRow("blob") << "UPDATE vars SET type = 'bytes', value = X'00FF10' WHERE idx = 4"
                              << QVariant(QByteArray("\x00\xff\x10", 3));
        QTest::newRow("text list") << "UPDATE vars SET type = 'strings', value = '[\"a\",\"b\"]' WHERE idx = 4"
                                   << QVariant(QStringList{"a", "b"});
        QTest::newRow("value beside empty") << "UPDATE vars SET value = 7 WHERE idx = 4" << QVariant(7);
        QTest::newRow("unknown type") << "UPDATE vars SET type = 'gauge', value = 1 WHERE idx = 4" << QVariant();
    }
    void sqliteWatchedValuesComeWithTheStamps() {
        QFETCH(QString, sql);
        QFETCH(QVariant, expected);
        const QString path = m_dir.filePath(QStringLiteral("watched%1.db").arg(++m_lFiles));
        clsSqliteVarStore store(path, 50);
        store.WatchValues({4, 5});
        QVERIFY(clsRawSqlite(path).Exec(sql + QStringLiteral("; UPDATE vars SET type = 'int', value = 6 WHERE idx = 6")));
        store.Poll();
        const QVariant* taken = store.TakenValue(4);
        if (!expected.isValid()) {
            QVERIFY(!taken);
            QVERIFY_THROWS_EXCEPTION(clsError, store.GetValue(4));
        } else {
            QVERIFY(taken);
            QVERIFY2(Same(*taken, expected), qPrintable(Show(*taken)));
            QVERIFY(Same(*taken, store.GetValue(4)));
        }
        QVERIFY(!store.TakenValue(5)); // watched, never written
        QVERIFY(!store.TakenValue(6)); // written, not watched
    }

    // A taken value is handed out only while it belongs to the stamps the store
    // shows: never after this process's own write, another list, or a new file.
    void sqliteTakenValuesFollowTheStamps() {
        const QString path = m_dir.filePath(QStringLiteral("taken%1.db").arg(++m_lFiles));
        clsSqliteVarStore store(path, 50);
        clsRawSqlite other(path);
        auto taken = [&](qint32 i) {
            const QVariant* v = store.TakenValue(i);
            return v ? *v : QVariant(QStringLiteral("<none>"));
        };
        const QVariant none(QStringLiteral("<none>"));
        store.WatchValues({1, 2, 99, -3});
        QVERIFY(other.Exec("UPDATE vars SET type = 'int', value = idx * 10 WHERE idx <= 3"));
        store.Poll();
        QCOMPARE(taken(1), QVariant(10));
        QCOMPARE(taken(2), QVariant(20));
        QCOMPARE(taken(3), none);

        store.SetValue(1, 11); // own write: the stamp moved, the taken value did not
        QCOMPARE(taken(1), none);
        store.Poll();
        QCOMPARE(taken(1), QVariant(11));

        QVERIFY(other.Exec("UPDATE vars SET value = 21 WHERE idx = 2"));
        QCOMPARE(taken(2), QVariant(20)); // as of the last poll, like the stamps
        store.Poll();
        QCOMPARE(taken(2), QVariant(21));

        store.WatchValues({1, 2, 99, -3}); // the same list keeps what was taken
        QCOMPARE(taken(2), QVariant(21));
        store.WatchValues({3});
        QCOMPARE(taken(1), none);
        QVERIFY(other.Exec("UPDATE vars SET value = 31 WHERE idx = 3"));
        store.Poll();
        QCOMPARE(taken(3), QVariant(31));

        // Shrunk and grown again by another program: the sequences start over, and
        // only what the file holds now is handed out.
        clsSqliteVarStore resizer(path);
        resizer.Resize(2);
        store.Poll();
        QCOMPARE(taken(3), none);
        resizer.Resize(50);
        store.Poll();
        QCOMPARE(taken(3), none); // a new, never-written element
        resizer.SetValue(3, QStringLiteral("back"));
        store.Poll();
        QCOMPARE(taken(3), QVariant(QStringLiteral("back")));

        store.WatchValues({});
        QCOMPARE(taken(3), none);
    }

    void sqliteTwoProcessesShareOneStore() {
        if (!QFile::exists(Tool())) QSKIP("quorvel-vars is not built");
        const QString path = m_dir.filePath(QStringLiteral("shared.db"));
        clsSqliteVarStore reader(path, 100);
        qint64 cursor = reader.ChangeSequence();
        constexpr int kWriters = 6;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int i = 0; i < kWriters; ++i) {
            auto p = std::make_unique<QProcess>();
            // Each writer process writes twice: its own element and the shared element 1.
            p->start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("\"$0\" --vars \"$1\" set %1 %2 && \"$0\" --vars \"$1\" set 1 --text w%2")
                                                .arg(10 + i).arg(i),
                      Tool(), QStringLiteral("sqlite:") + path});
            writers.push_back(std::move(p));
        }
        QSet<qint32> seen;
        QElapsedTimer t;
        t.start();
        bool running = true;
        while (running && t.elapsed() < 60000) {
            for (qint32 i : reader.ChangedSince(cursor)) {
                seen.insert(i);
                reader.GetValue(i); // reading while others write must not fail
            }
            running = false;
            for (auto& p : writers) running = running || p->state() != QProcess::NotRunning;
            QTest::qWait(5);
        }
        for (auto& p : writers) {
            if (p->state() != QProcess::NotRunning) QVERIFY(p->waitForFinished(30000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        for (qint32 i : reader.ChangedSince(cursor)) seen.insert(i);
        QCOMPARE(seen.size(), kWriters + 1);
        QCOMPARE(reader.GetStamp(1).lCount, kWriters);
        for (int i = 0; i < kWriters; ++i) QCOMPARE(reader.GetValue(10 + i), QVariant(i));
        QVERIFY(reader.GetValue(1).toString().startsWith(QLatin1Char('w')));
    }

    // --- Redis ----------------------------------------------------------------

    void redisScriptFileIsTheOneInUse() {
        QFile f(QStringLiteral(QUORVEL_SOURCE_DIR "/docs/quorvel-set-var.lua"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), clsRedisVarStore::SetScript());
    }

    void redisCliWritesThroughTheScript_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("int") << QStringList{"5", "int", "42"} << QVariant(42);
        QTest::newRow("text") << QStringList{"5", "text", "Pump A"} << QVariant("Pump A");
        QTest::newRow("array") << QStringList{"5", "array", "[[1,2.5],[\"x\",true]]"}
                               << QVariant(QVariantList{QVariant(QVariantList{1, 2.5}), QVariant(QVariantList{"x", true})});
        QTest::newRow("empty") << QStringList{"5", "empty"} << QVariant();
    }
    void redisCliWritesThroughTheScript() {
        QFETCH(QStringList, args);
        QFETCH(QVariant, expected);
        if (!m_bRedis) QSKIP("redis-server is not installed");
        const QString cli = QStandardPaths::findExecutable(QStringLiteral("redis-cli"));
        if (cli.isEmpty()) QSKIP("redis-cli is not installed");
        VarStoreRef store = Open(QStringLiteral("redis"));
        store->SetValue(5, 1);
        qint64 cursor = store->ChangeSequence();
        const VarStamp before = store->GetStamp(5);
        QProcess p;
        p.start(cli, QStringList{"-s", m_redis.SocketPath(), "--eval", QStringLiteral(QUORVEL_SOURCE_DIR "/docs/quorvel-set-var.lua"), ","} + args);
        QVERIFY(p.waitForFinished(20000));
        const QByteArray out = p.readAll();
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(!out.contains("ERR"), out.constData());
        QCOMPARE(store->ChangedSince(cursor), QList<qint32>{5});
        QCOMPARE(store->GetStamp(5).lCount, before.lCount + 1);
        QVERIFY(Same(store->GetValue(5), expected));
    }

    void redisScriptRefusesBadElements_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("above max") << QStringList{"51", "int", "1"};
        QTest::newRow("negative") << QStringList{"-1", "int", "1"};
        QTest::newRow("not a number") << QStringList{"x", "int", "1"};
        QTest::newRow("fraction") << QStringList{"1.5", "int", "1"};
        QTest::newRow("no type") << QStringList{"1"};
    }
    void redisScriptRefusesBadElements() {
        QFETCH(QStringList, args);
        if (!m_bRedis) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(QStringLiteral("redis"), 50);
        QList<QByteArray> cmd{"EVAL", clsRedisVarStore::SetScript(), "0"};
        for (const QString& a : args) cmd << a.toUtf8();
        QVERIFY(m_redis.Command(cmd).contains("quorvel"));
        QCOMPARE(m_redis.Command({"KEYS", "quorvel:var:*"}), QByteArray()); // nothing created
        QCOMPARE(store->ChangeSequence(), 0);
    }

    void redisServerGoneAndBack() {
        if (!m_bRedis) QSKIP("redis-server is not installed");
        VarStoreRef store = Open(QStringLiteral("redis"));
        store->SetValue(3, 1);
        m_redis.Stop();
        const std::function<void()> calls[] = {
            [&] { store->GetValue(3); }, [&] { store->SetValue(3, 2); }, [&] { store->GetStamp(3); },
            [&] { store->Poll(); }};
        for (const auto& call : calls) {
            try {
                call();
                QFAIL("a call to a stopped server succeeded");
            } catch (const clsError& e) {
                QCOMPARE(e.Number(), 57);
                QVERIFY(e.Description().contains(m_redis.SocketPath()));
            }
        }
        QVERIFY(m_redis.Start());
        // The server came back empty (no persistence): the store starts over.
        QCOMPARE(store->GetValue(3), QVariant());
        store->SetValue(3, 5);
        QCOMPARE(store->GetValue(3), QVariant(5));
        QCOMPARE(store->GetStamp(3).lCount, 1);
        qint64 cursor = 0;
        QCOMPARE(store->ChangedSince(cursor), QList<qint32>{3});
    }

    void redisPasswordOverTcpStaysSecret() {
        if (!m_bRedis) QSKIP("redis-server is not installed");
        RedisTestServer secured;
        QVERIFY(secured.Start(QStringLiteral("s3cret-pw"), true));
        const QString good = QStringLiteral("redis://:s3cret-pw@127.0.0.1:%1/3").arg(secured.Port());
        clsRedisVarStore store(clsVarStoreUrl::Parse(good), 20);
        store.SetValue(20, QStringLiteral("ok"));
        QCOMPARE(store.GetValue(20), QVariant("ok"));
        QVERIFY(!store.DisplayUrl().contains(QStringLiteral("s3cret")));
        QCOMPARE(store.MaxIndex(), 20);
        for (const QString& bad : {QStringLiteral("redis://:wrong-pw@127.0.0.1:%1").arg(secured.Port()),
                                   QStringLiteral("redis://127.0.0.1:%1").arg(secured.Port())}) {
            try {
                clsRedisVarStore s(clsVarStoreUrl::Parse(bad));
                QFAIL("the server let a client in without the right password");
            } catch (const clsError& e) {
                QCOMPARE(e.Number(), 57);
                QVERIFY(!e.Description().contains(QStringLiteral("wrong-pw")));
            }
        }
    }

    // A stored element count that no store can have (a corrupt file, a hand edit
    // of the server's meta data) is refused as a corrupt store when the store is
    // opened and when it changes under a running one, before anything is allocated
    // for it; a mended count works again.
    void corruptElementCountIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("count");
        for (const char* k : {"sqlite", "redis"})
            for (const char* n : {"-5", "2147483647", "100000000", "'many'"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(k), QLatin1String(n))))
                    << QString::fromLatin1(k) << QString::fromLatin1(n);
    }
    void corruptElementCountIsRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, count);
        if (SkipWithoutRedis(kind)) QSKIP("redis-server is not installed");
        VarStoreRef running = Open(kind, 20);
        running->SetValue(3, 1);
        const QString path = m_strSqlitePath;
        auto setCount = [&](const QString& n) {
            if (kind == QLatin1String("sqlite"))
                QVERIFY(clsRawSqlite(path).Exec(QStringLiteral("UPDATE info SET value = %1 WHERE name = 'max'").arg(n)));
            else
                m_redis.Command({"HSET", "quorvel:meta", "max", QString(n).remove(QLatin1Char('\'')).toUtf8()});
        };
        auto isCorrupt = [](const std::function<void()>& call) {
            try {
                call();
            } catch (const clsError& e) {
                return e.Number() == 57 && e.Description().contains(QStringLiteral("is corrupt"));
            }
            return false;
        };
        setCount(count);
        QVERIFY(isCorrupt([&] { running->Poll(); }));
        QVERIFY(isCorrupt([&] {
            if (kind == QLatin1String("sqlite")) clsSqliteVarStore s(path);
            else clsRedisVarStore s(clsVarStoreUrl::Parse(m_redis.UnixUrl()));
        }));
        setCount(QStringLiteral("20"));
        running->Poll();
        QCOMPARE(running->GetValue(3), QVariant(1));
    }

    void elementCountsBeyondTheLargestStoreAreRefused() {
        QCOMPARE(kMaxVarIndex, 1000000);
        auto number = [](const std::function<void()>& call) {
            try {
                call();
            } catch (const clsError& e) {
                return e.Number();
            }
            return 0;
        };
        QCOMPARE(number([] { OpenVarStore(QStringLiteral("memory:toolarge"), kMaxVarIndex + 1); }), 5);
        clsSqliteVarStore s(m_dir.filePath(QStringLiteral("resize.db")), 5);
        QCOMPARE(number([&] { s.Resize(kMaxVarIndex + 1); }), 5);
        QCOMPARE(s.MaxIndex(), 5);
    }

    // A store file deleted, or deleted and made anew, under a running store: the
    // store notices at its next poll, says so once (error 57) and works on what
    // stands at the path from then on; its writes reach the others and theirs reach it.
    void sqliteFileReplacedUnderTheStore_data() {
        QTest::addColumn<bool>("recreatedAtOnce");
        QTest::newRow("replaced") << true;
        QTest::newRow("deleted, then made anew") << false;
    }
    void sqliteFileReplacedUnderTheStore() {
        QFETCH(bool, recreatedAtOnce);
        const QString path = m_dir.filePath(QStringLiteral("replaced%1.db").arg(recreatedAtOnce));
        clsSqliteVarStore panel(path, 20);
        panel.WatchValues({1});
        panel.SetValue(1, QStringLiteral("old"));
        panel.Poll();
        QCOMPARE(*panel.TakenValue(1), QVariant(QStringLiteral("old")));
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
        auto failure = [](const std::function<void()>& call) {
            try {
                call();
            } catch (const clsError& e) {
                return e.Number() == 57 ? e.Description() : QStringLiteral("error %1").arg(e.Number());
            }
            return QString();
        };
        std::unique_ptr<clsSqliteVarStore> other;
        if (recreatedAtOnce) {
            other = std::make_unique<clsSqliteVarStore>(path, 20);
            other->SetValue(1, QStringLiteral("new"));
            QVERIFY(failure([&] { panel.Poll(); }).contains(QStringLiteral("replaced")));
        } else {
            QVERIFY(failure([&] { panel.Poll(); }).contains(QStringLiteral("gone")));
            QVERIFY(failure([&] { panel.SetValue(2, 1); }).contains(QStringLiteral("gone")));
            QVERIFY(failure([&] { panel.GetValue(1); }).contains(QStringLiteral("gone")));
            QHash<qint32, QVariant> values;
            QVERIFY(failure([&] { panel.GetValues({1, 2}, values); }).contains(QStringLiteral("gone")));
            QVERIFY(failure([&] { panel.Poll(); }).contains(QStringLiteral("gone")));
            QVERIFY(!QFile::exists(path)); // never made anew by a store that lost its file
            other = std::make_unique<clsSqliteVarStore>(path, 20);
            other->SetValue(1, QStringLiteral("new"));
        }
        QCOMPARE(failure([&] { panel.Poll(); }), QString());
        QVERIFY(panel.TakenValue(1));
        QCOMPARE(*panel.TakenValue(1), QVariant(QStringLiteral("new")));
        QCOMPARE(panel.GetValue(1), QVariant(QStringLiteral("new")));
        panel.SetValue(2, QStringLiteral("from the panel"));
        QCOMPARE(other->GetValue(2), QVariant(QStringLiteral("from the panel")));
        other->SetValue(3, 7);
        qint64 cursor = 0;
        QVERIFY(panel.ChangedSince(cursor).contains(3));
        QCOMPARE(panel.GetValue(3), QVariant(7));
    }

    // The window's link waits at most a short while for a store: another writer's
    // lock or a server that does not answer fails the call (57) instead of holding
    // the window, and the store works again once the cause is gone.
    void waitLimitBoundsLockedAndSilentStores() {
        QCOMPARE(OpenVarStore(QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("wait.db")), 20,
                              kInteractiveStoreWaitMs)->WaitLimit(),
                 kInteractiveStoreWaitMs);
        const QString path = m_dir.filePath(QStringLiteral("locked.db"));
        clsSqliteVarStore store(path, 20, kInteractiveStoreWaitMs);
        {
            clsRawSqlite holder(path);
            QVERIFY(holder.Exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(holder.Exec(QStringLiteral("UPDATE vars SET type = 'int', value = 1 WHERE idx = 4")));
            try {
                store.SetValue(5, 1);
                QFAIL("wrote past another writer's exclusive lock");
            } catch (const clsError& e) {
                QCOMPARE(e.Number(), 57);
            }
            QVERIFY(holder.Exec(QStringLiteral("COMMIT")));
        }
        store.SetValue(5, 1);
        QCOMPARE(store.GetValue(4), QVariant(1));

        if (!m_bRedis) QSKIP("redis-server is not installed");
        m_redis.Command({"FLUSHALL"});
        clsRedisVarStore redis(clsVarStoreUrl::Parse(m_redis.UnixUrl()), 20, kInteractiveStoreWaitMs);
        redis.SetValue(6, 1);
        m_redis.Pause(true);
        const std::function<void()> calls[] = {[&] { redis.Poll(); }, [&] { redis.SetValue(6, 2); },
                                               [&] { redis.GetValue(6); }};
        for (const auto& call : calls) {
            try {
                call();
                m_redis.Pause(false);
                QFAIL("a paused server answered");
            } catch (const clsError& e) {
                QCOMPARE(e.Number(), 57);
            }
        }
        m_redis.Pause(false);
        redis.SetValue(6, 3);
        QCOMPARE(redis.GetValue(6), QVariant(3));
    }

    // A refused password leaves no connection open on the server (the store is
    // never made, so nothing else could close it).
    void redisRefusedPasswordLeavesNoConnection() {
        if (!m_bRedis) QSKIP("redis-server is not installed");
        RedisTestServer secured;
        QVERIFY(secured.Start(QStringLiteral("right-pw"), true));
        auto clients = [&] {
            const QByteArray info = secured.Command({"INFO", "clients"});
            const qsizetype at = info.indexOf("connected_clients:");
            return at < 0 ? -1 : info.mid(at + 18, info.indexOf('\r', at) - at - 18).toInt();
        };
        const int before = clients();
        QVERIFY(before >= 1);
        for (int i = 0; i < 5; ++i) {
            QVERIFY_THROWS_EXCEPTION(clsError, [&] {
                clsRedisVarStore s(clsVarStoreUrl::Parse(QStringLiteral("redis://:wrong-pw@127.0.0.1:%1").arg(secured.Port())));
            }());
        }
        QCOMPARE(clients(), before);
        clsRedisVarStore good(clsVarStoreUrl::Parse(QStringLiteral("redis://:right-pw@127.0.0.1:%1").arg(secured.Port())), 20);
        good.SetValue(1, 1);
        QCOMPARE(clients(), before + 1);
    }

    void redisNothingListening() {
        try {
            clsRedisVarStore s(clsVarStoreUrl::Parse(QStringLiteral("redis+unix://:pw@") + m_dir.filePath("none.sock")));
            QFAIL("connected to nothing");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 57);
            QVERIFY(e.Description().contains(QStringLiteral("***")));
            QVERIFY(!e.Description().contains(QStringLiteral(":pw@")));
        }
    }
};

QTEST_GUILESS_MAIN(TestVarStore)
#include "tst_varstore.moc"
