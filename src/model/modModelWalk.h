#pragma once
// modModelWalk: walking a page's control models and a model's scalar property
// texts — the two loops that every reader of a whole panel (binding lists, checks,
// scenario look-ups) needs, kept in one place so that they read a panel the same way
// the run cycle does. Keeps nothing; the callbacks get references that are valid
// for the call only. GUI thread (models belong to it).
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/modCtrlKinds.h"
#include "platform/clsCollection.h"
#include "platform/clsTypeInfo.h"
#include <QString>

namespace qv {

// Calls fn(kind, model) for every control of the page, kind by kind and within a
// kind in collection order (the order the run cycle and the file writer use).
template <class Fn> void ForEachControl(const clsPage& page, Fn&& fn) {
    for (qint32 kind = 0; kind < KIND_COUNT; ++kind) {
        const CollectionRef col = page.GetControlCollectionByType(kind);
        if (!col) continue;
        for (int i = 1; i <= col->Count(); ++i)
            if (auto model = col->ObjectAt<clsCtrlBase>(i)) fn(kind, *model);
    }
}

// The text of the scalar property `member` of obj (a getter without arguments),
// read as the run cycle reads it. False, with text untouched, where the read fails
// or gives no scalar (an array, an object, Null, a record) — such a property binds
// nothing.
bool ReadScalarText(clsObject& obj, const clsMemberInfo& member, QString& text);

// Calls fn(member, text) for every scalar property of obj that ReadScalarText
// reads, in member order.
template <class Fn> void ForEachScalarText(clsObject& obj, Fn&& fn) {
    for (const clsMemberInfo& m : obj.TypeInfo().Members()) {
        if (m.eKind != MemberKind::PropertyGet || m.lArgCount != 0 || m.eType == VarType::Object) continue;
        QString text;
        if (ReadScalarText(obj, m, text)) fn(m, text);
    }
}

} // namespace qv
