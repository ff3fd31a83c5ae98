#pragma once
// modReflection: reading, writing and calling members of registered objects by name.
// These are the shared helpers the serializer, the run cycle and the property grid
// use; none of them knows any concrete class.
#include "platform/clsTypeInfo.h"

namespace qv {

// Reads a no-argument property as a value. False when the object has no such
// getter, the getter raised an error, or the result is an object reference.
bool GetPropertyByName(clsObject* obj, const QString& name, QVariant& out);

// Reads a no-argument property as an object reference. False when there is no such
// getter, it failed, or the result is not a registered object (a live widget, say).
bool GetPropertyObject(clsObject* obj, const QString& name, ObjectRef& out);

// Writes a property by name; throws clsError (438 no such property, or whatever the
// setter raised: 13 type mismatch, 380 invalid value ...).
void LetPropertyByName(clsObject* obj, const QString& name, const QVariant& value);

// Assigns an object reference to a property by name; throws like LetPropertyByName.
void SetPropertyObjectByName(clsObject* obj, const QString& name, const ObjectRef& value);

// Calls a member by name: a method first, then a getter with arguments. Arguments
// are passed by reference; throws clsError when there is no such member or it fails.
QVariant CallByName(clsObject* obj, const QString& name, QVariantList& args);

// The items an enumerable object yields through its enumerator member (id -4).
// False when it has none.
bool EnumerateObject(clsObject* obj, QVariantList& items);

// The object held by a Variant, or null.
ObjectRef VariantToObject(const QVariant& v);

} // namespace qv
