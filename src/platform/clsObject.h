#pragma once
// clsObject: base of every object that the property registry can walk (pages,
// control models, the panel, collections, serializer test classes).
// Objects are shared by reference (ObjectRef); an owner keeps a strong reference,
// everything else either shares it or holds a weak/non-owning pointer.
#include <QMetaType>
#include <QString>
#include <memory>

namespace qv {

class clsTypeInfo;

class clsObject : public std::enable_shared_from_this<clsObject> {
public:
    virtual ~clsObject() = default;
    // The class's member table: the single source of its member order.
    virtual const clsTypeInfo& TypeInfo() const = 0;
    QString ClassName() const;
};

using ObjectRef = std::shared_ptr<clsObject>;

} // namespace qv

Q_DECLARE_METATYPE(qv::ObjectRef)
