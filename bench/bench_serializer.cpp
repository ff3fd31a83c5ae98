// Throughput of the object-graph serializer on a large generated graph: a root
// holding a collection of small registered objects, written to text and read back,
// against a bare QXmlStreamReader pass over the same text.
//
// Usage: bench_serializer [object count] [repetitions]   (defaults 50000, 3)
#include "persistence/clsNodesSerializer.h"
#include "platform/clsCollection.h"
#include "platform/clsTypeInfo.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>

using namespace qv;

namespace {

// A registered object with fields of four kinds (string, 32-bit integer, boolean, double), so each
// item takes every one of these conversions through both writing and reading.
class clsBenchItem : public clsObject {
public:
    QString m_strName;
    qint32 m_lValue = 0;
    bool m_bOn = false;
    double m_dLevel = 0.0;
    QString m_strCaption;
    // The type info is built once, on the first call, and shared by every item; the serializer
    // reaches an object's data through these listed fields, so a field left out of the builder is
    // neither written nor restored.
    const clsTypeInfo& TypeInfo() const override {
        static const clsTypeInfo info = clsTypeBuilder<clsBenchItem>("clsBenchItem")
            .Field("m_strName", &clsBenchItem::m_strName)
            .Field("m_lValue", &clsBenchItem::m_lValue)
            .Field("m_bOn", &clsBenchItem::m_bOn)
            .Field("m_dLevel", &clsBenchItem::m_dLevel)
            .Field("m_strCaption", &clsBenchItem::m_strCaption)
            .Build();
        return info;
    }
};

class clsBenchRoot : public clsObject {
public:
    QString m_strTitle = QStringLiteral("bench");
    // The collection is counted as an object of its own, which is why main adds two (root and
    // collection) to the item count.
    CollectionRef m_colItems = std::make_shared<clsCollection>();
    const clsTypeInfo& TypeInfo() const override {
        static const clsTypeInfo info = clsTypeBuilder<clsBenchRoot>("clsBenchRoot")
            .Field("m_strTitle", &clsBenchRoot::m_strTitle)
            .Field("m_colItems", &clsBenchRoot::m_colItems)
            .Build();
        return info;
    }
};

class clsBenchFactory : public IclsNodesSerializerEvents {
public:
    // Deserialize asks the sink for each object by its type name; only items are made here, and
    // any other name leaves obj as it came, since the root is passed in ready-made.
    void CreateObjectByName(const QString& name, ObjectRef& obj) override {
        if (name == QLatin1String("clsBenchItem")) obj = std::make_shared<clsBenchItem>();
    }
};

std::shared_ptr<clsBenchRoot> MakeGraph(int count) {
    auto root = std::make_shared<clsBenchRoot>();
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<clsBenchItem>();
        item->m_strName = QStringLiteral("Item%1").arg(i);
        // Worked values for i = 15: value 15 * 7 - 1000 = -895, on is true (15 % 3 == 0), level
        // 3.75, and the caption holds a CR LF pair (15 % 5 == 0); the other four in five captions
        // are empty.
        item->m_lValue = i * 7 - 1000;
        item->m_bOn = (i % 3) == 0;
        item->m_dLevel = i * 0.25;
        item->m_strCaption = (i % 5) == 0 ? QStringLiteral("line one\r\nline two") : QString();
        root->m_colItems->Add(QVariant::fromValue(ObjectRef(item)));
    }
    return root;
}

// Tokens, element names, attributes and texts touched, nothing assigned.
qint64 BareRead(const QString& xml) {
    // The sums make the pass look at every element name, attribute value and text; a result of -1
    // marks text that is not well-formed.
    QXmlStreamReader r(xml);
    qint64 sum = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            sum += r.name().size();
            for (const QXmlStreamAttribute& a : r.attributes()) sum += a.value().size();
            break;
        case QXmlStreamReader::Characters: sum += r.text().size(); break;
        default: break;
        }
    }
    return r.hasError() ? -1 : sum;
}

// Keeps the quickest of reps runs; main makes reps at least 1, so the result is always a measured
// time.
template <class F> double BestSeconds(int reps, F&& fn) {
    double best = 1e100;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 50000;
    const int reps = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    // With the default 50000 items this gives 50002 objects.
    const int objects = count + 2; // items, the collection and the root

    auto root = MakeGraph(count);
    clsNodesSerializer ser;
    clsBenchFactory factory;
    ser.SetEventSink(&factory);

    QString xml;
    bool ok = true;
    // The write runs first because both reading passes use the text it leaves in xml; ok is and-ed
    // with each result, so a failure in any repetition fails the whole run.
    const double tWrite = BestSeconds(reps, [&] { ok = ser.Serialize(root, xml) && ok; });
    const double tBare = BestSeconds(reps, [&] { ok = BareRead(xml) >= 0 && ok; });
    int readCount = 0;
    const double tRead = BestSeconds(reps, [&] {
        // A fresh root for each repetition, so items never pile up across runs; readCount keeps
        // the last run's size for the round-trip check.
        auto target = std::make_shared<clsBenchRoot>();
        ok = ser.Deserialize(target, xml) && ok;
        readCount = target->m_colItems->Count();
    });
    if (!ok || readCount != count) {
        std::fprintf(stderr, "bench_serializer: round trip failed (%d of %d items read)\n", readCount, count);
        return 1;
    }

    std::printf("objects: %d (%d items), text: %.1f MB (UTF-16 %lld chars)\n", objects, count,
                xml.size() * 2 / 1048576.0, static_cast<long long>(xml.size()));
    std::printf("serialize:      %8.1f ms  %10.0f objects/s\n", tWrite * 1e3, objects / tWrite);
    std::printf("deserialize:    %8.1f ms  %10.0f objects/s\n", tRead * 1e3, objects / tRead);
    std::printf("bare XML read:  %8.1f ms  %10.0f objects/s\n", tBare * 1e3, objects / tBare);
    std::printf("deserialize / bare read: %.2f   serialize / bare read: %.2f\n", tRead / tBare, tWrite / tBare);
    return 0;
}
