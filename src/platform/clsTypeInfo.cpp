/*
 * Holds a class's members in declaration order and indexes their positions by exact name and by
 * lowercased name. Lookups of a given kind prefer an exact-case match and otherwise take the first
 * caseless one. A property's get and put share a name and are told apart by kind.
 */
#include "platform/clsTypeInfo.h"

namespace qv {

clsTypeInfo::clsTypeInfo(QString className, std::vector<clsMemberInfo> members)
    : m_strClassName(std::move(className)), m_members(std::move(members)) {
    // Indices are pushed in declaration order, so members sharing a name keep that order in both
    // maps.
    for (int i = 0; i < static_cast<int>(m_members.size()); ++i) {
        m_byLowerName[m_members[i].strName.toLower()].push_back(i);
        m_byName[m_members[i].strName].push_back(i);
    }
}

const clsMemberInfo* clsTypeInfo::Find(const QString& name, MemberKind kind) const {
    auto exact = m_byName.constFind(name);
    // An exact-case hit of the right kind wins outright.
    if (exact != m_byName.constEnd())
        for (int i : *exact)
            if (m_members[i].eKind == kind) return &m_members[i];
    auto it = m_byLowerName.constFind(name.toLower());
    if (it == m_byLowerName.constEnd()) return nullptr;
    const clsMemberInfo* caseless = nullptr;
    for (int i : *it) {
        const clsMemberInfo& m = m_members[i];
        if (m.eKind != kind) continue;
        if (m.strName == name) return &m;
        // The first caseless match in declaration order is kept; for example, with getters "Value"
        // and "VALUE", Find("value") returns "Value".
        if (!caseless) caseless = &m;
    }
    return caseless;
}

const clsMemberInfo* clsTypeInfo::FindGetter(const QString& name) const { return Find(name, MemberKind::PropertyGet); }
const clsMemberInfo* clsTypeInfo::FindPutter(const QString& name) const { return Find(name, MemberKind::PropertyPut); }
const clsMemberInfo* clsTypeInfo::FindMethod(const QString& name) const { return Find(name, MemberKind::Method); }

const clsMemberInfo* clsTypeInfo::FindEnumerator() const {
    // A linear scan that returns the first member carrying DISPID_NEWENUM, or null when none does.
    for (const auto& m : m_members)
        if (m.lMemberId == DISPID_NEWENUM) return &m;
    return nullptr;
}

} // namespace qv
