/*
 * Finds members in the object's type information by name and runs each through its fnInvoke with a
 * QVariantList of arguments. The two readers take only getters with no arguments and turn a
 * std::exception into false. Writing and calling throw clsError instead. LetPropertyByName marks
 * the object written before the setter runs, and SetPropertyObjectByName wraps the reference in a
 * QVariant and goes through it.
 */
#include "platform/modReflection.h"

namespace qv {

// Only the ObjectRef meta type counts: a QObject* variant, which IsObjectVariant accepts, gives a
// null reference here.
ObjectRef VariantToObject(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<ObjectRef>()) return v.value<ObjectRef>();
    return {};
}

bool GetPropertyByName(clsObject* obj, const QString& name, QVariant& out) {
    if (!obj) return false;
    const clsMemberInfo* m = obj->TypeInfo().FindGetter(name);
    if (!m || m->lArgCount != 0) return false;
    try {
        QVariantList args;
        QVariant v = m->fnInvoke(*obj, args);
        // Object results are refused, so a caller that wants a plain value never gets a reference;
        // GetPropertyObject reads those.
        if (IsObjectVariant(v)) return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool GetPropertyObject(clsObject* obj, const QString& name, ObjectRef& out) {
    if (!obj) return false;
    const clsMemberInfo* m = obj->TypeInfo().FindGetter(name);
    if (!m || m->lArgCount != 0) return false;
    try {
        QVariantList args;
        QVariant v = m->fnInvoke(*obj, args);
        // A QObject* result fails here too, because only ObjectRef is accepted.
        if (v.metaType() != QMetaType::fromType<ObjectRef>()) return false;
        out = v.value<ObjectRef>();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void LetPropertyByName(clsObject* obj, const QString& name, const QVariant& value) {
    if (!obj) throw clsError::NoObject();
    const clsMemberInfo* m = obj->TypeInfo().FindPutter(name);
    if (!m) throw clsError::NoSuchMember(name);
    // Before the call: a setter that stores and then fails has still changed the object.
    obj->NotePropertyWrite();
    QVariantList args{value};
    m->fnInvoke(*obj, args);
}

void SetPropertyObjectByName(clsObject* obj, const QString& name, const ObjectRef& value) {
    LetPropertyByName(obj, name, QVariant::fromValue(value));
}

QVariant CallByName(clsObject* obj, const QString& name, QVariantList& args) {
    if (!obj) throw clsError::NoObject();
    const clsTypeInfo& ti = obj->TypeInfo();
    const clsMemberInfo* m = ti.FindMethod(name);
    // The getter fallback lets a property that takes arguments be read through the same call; args
    // goes to the member as it is, and the member may write back into it.
    if (!m) m = ti.FindGetter(name);
    if (!m) throw clsError::NoSuchMember(name);
    return m->fnInvoke(*obj, args);
}

bool EnumerateObject(clsObject* obj, QVariantList& items) {
    if (!obj) return false;
    const clsMemberInfo* m = obj->TypeInfo().FindEnumerator();
    if (!m) return false;
    try {
        QVariantList args;
        // A result that does not convert to a list leaves items empty and still returns true.
        items = m->fnInvoke(*obj, args).toList();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qv
