#pragma once
// clsObject: base of every object that the property registry can walk (pages,
// control models, the panel, collections, serializer test classes).
// Objects are shared by reference (ObjectRef); an owner keeps a strong reference,
// everything else either shares it or holds a weak/non-owning pointer.
#include <QMetaType>
#include <QString>
#include <atomic>
#include <memory>

namespace qv {

class clsTypeInfo;

class clsObject : public std::enable_shared_from_this<clsObject> {
public:
    virtual ~clsObject() = default;
    // The class's member table: the single source of its member order.
    virtual const clsTypeInfo& TypeInfo() const = 0;
    QString ClassName() const;

    // Grows with every property write through the registry (LetPropertyByName) and
    // with every change of a collection's items, so that whoever caches what an
    // object holds (the run cycle keeps the models of a page and the bound
    // properties of each model) can tell that the cache is stale.
    quint32 PropertyRevision() const { return m_lPropertyRevision; }
    void NotePropertyWrite() {
        ++m_lPropertyRevision;
        s_llPropertyWrites.fetch_add(1, std::memory_order_relaxed);
    }
    // The number of such changes on all objects of the process: while it stays,
    // no object's PropertyRevision moved, and nobody needs to look at each one.
    static quint64 PropertyWritesAll() { return s_llPropertyWrites.load(std::memory_order_relaxed); }

private:
    quint32 m_lPropertyRevision = 0;
    static inline std::atomic<quint64> s_llPropertyWrites{0};
};

using ObjectRef = std::shared_ptr<clsObject>;

} // namespace qv

Q_DECLARE_METATYPE(qv::ObjectRef)
