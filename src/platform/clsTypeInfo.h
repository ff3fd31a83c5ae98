#pragma once
// clsTypeInfo: the property registry. Each reflectable class declares one table of
// its public members, in declaration order, with clsTypeBuilder; that table is the
// only place that fixes the order, and the serializer (file format), the run cycle
// and the property grid all walk it.
//
// A member is a method, a property getter or a property putter. A public field is
// registered once with Field() and appears as a getter followed by a putter.
// Invocation passes arguments in a QVariantList by reference, so out-arguments
// (GetVarsProperty's vValue, GetCanvasSize's sizes) are written back into it; a
// putter receives the new value as the last element.
#include "platform/clsObject.h"
#include "platform/modVariant.h"
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>
#include <functional>
#include <type_traits>
#include <vector>

namespace qv {

enum class MemberKind { Method, PropertyGet, PropertyPut };

constexpr int DISPID_NEWENUM = -4;

struct clsMemberInfo {
    QString strName;
    MemberKind eKind = MemberKind::Method;
    int lArgCount = 0;           // arguments, not counting a putter's value
    VarType eType = VarType::Variant; // getter/method: declared result; putter: value type
    int lMemberId = 0;           // shared by a getter and putter of one name; -4 for the enumerator
    std::function<QVariant(clsObject&, QVariantList&)> fnInvoke;
};

class clsTypeInfo {
public:
    clsTypeInfo() = default;
    clsTypeInfo(QString className, std::vector<clsMemberInfo> members);

    const QString& ClassName() const { return m_strClassName; }
    const std::vector<clsMemberInfo>& Members() const { return m_members; }

    // Look-ups by name: exact case first, then without regard to case (as a
    // dispatch interface resolves names). nullptr when the class has no such member.
    const clsMemberInfo* FindGetter(const QString& name) const;
    const clsMemberInfo* FindPutter(const QString& name) const;
    const clsMemberInfo* FindMethod(const QString& name) const;
    const clsMemberInfo* FindEnumerator() const;

private:
    const clsMemberInfo* Find(const QString& name, MemberKind kind) const;
    QString m_strClassName;
    std::vector<clsMemberInfo> m_members;
    QHash<QString, std::vector<int>> m_byLowerName;
    QHash<QString, std::vector<int>> m_byName; // exact case: the usual hit, without lower-casing
};

// ---- C++ type <-> declared type and conversions used by the builder ----
namespace detail {
template <class T> struct is_shared_ptr : std::false_type {};
template <class U> struct is_shared_ptr<std::shared_ptr<U>> : std::true_type { using element = U; };

template <class R> constexpr VarType TypeCodeOf() {
    using D = std::decay_t<R>;
    if constexpr (std::is_same_v<D, QString>) return VarType::String;
    else if constexpr (std::is_same_v<D, bool>) return VarType::Boolean;
    else if constexpr (std::is_same_v<D, qint16>) return VarType::Integer;
    else if constexpr (std::is_same_v<D, qint32>) return VarType::Long;
    else if constexpr (std::is_same_v<D, double>) return VarType::Double;
    else if constexpr (std::is_same_v<D, float>) return VarType::Single;
    else if constexpr (std::is_same_v<D, VariantDate>) return VarType::Date;
    else if constexpr (std::is_same_v<D, QVariant>) return VarType::Variant;
    else if constexpr (is_shared_ptr<D>::value) return VarType::Object;
    else if constexpr (std::is_pointer_v<D>) return VarType::Object;
    else if constexpr (std::is_same_v<D, QPointer<QWidget>>) return VarType::Object;
    else if constexpr (std::is_same_v<D, void>) return VarType::Void;
    else static_assert(sizeof(D) == 0, "type not known to the registry");
}

template <class R> QVariant ToVariant(const R& r) {
    using D = std::decay_t<R>;
    if constexpr (is_shared_ptr<D>::value) {
        return QVariant::fromValue(ObjectRef(std::static_pointer_cast<clsObject>(r)));
    } else if constexpr (std::is_same_v<D, QPointer<QWidget>>) {
        return QVariant::fromValue(static_cast<QObject*>(r.data()));
    } else if constexpr (std::is_pointer_v<D>) {
        return QVariant::fromValue(static_cast<QObject*>(r));
    } else if constexpr (std::is_same_v<D, QVariant>) {
        return r;
    } else {
        return QVariant::fromValue(r);
    }
}

template <class A> std::decay_t<A> FromVariant(const QVariant& v) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, QString>) return CStr(v);
    else if constexpr (std::is_same_v<D, bool>) return CBool(v);
    else if constexpr (std::is_same_v<D, qint16>) return CInt(v);
    else if constexpr (std::is_same_v<D, qint32>) return CLng(v);
    else if constexpr (std::is_same_v<D, double>) return CDbl(v);
    else if constexpr (std::is_same_v<D, float>) return CSng(v);
    else if constexpr (std::is_same_v<D, VariantDate>) return VariantDate{CDate(v)};
    else if constexpr (std::is_same_v<D, QVariant>) return v;
    else if constexpr (is_shared_ptr<D>::value) {
        using E = typename is_shared_ptr<D>::element;
        if (IsEmptyVariant(v) || IsNullVariant(v)) return D();
        if (v.metaType() != QMetaType::fromType<ObjectRef>()) throw clsError::TypeMismatch();
        ObjectRef o = v.value<ObjectRef>();
        if (!o) return D();
        if constexpr (std::is_same_v<E, clsObject>) return o;
        else {
            auto cast = std::dynamic_pointer_cast<E>(o);
            if (!cast) throw clsError::TypeMismatch();
            return cast;
        }
    } else if constexpr (std::is_same_v<D, QPointer<QWidget>>) {
        if (IsEmptyVariant(v) || IsNullVariant(v)) return D();
        QObject* o = v.value<QObject*>();
        auto* w = qobject_cast<QWidget*>(o);
        if (o && !w) throw clsError::TypeMismatch();
        return D(w);
    } else {
        static_assert(sizeof(D) == 0, "type not known to the registry");
    }
}
} // namespace detail

template <class T> class clsTypeBuilder {
public:
    explicit clsTypeBuilder(QString className) : m_strClassName(std::move(className)) {}

    // A public field: readable and writable under its own name.
    template <class F> clsTypeBuilder& Field(const char* name, F T::*pm) {
        Getter(name, detail::TypeCodeOf<F>(), 0,
               [pm](T& o, QVariantList&) { return detail::ToVariant(o.*pm); });
        Putter(name, detail::TypeCodeOf<F>(), 0,
               [pm](T& o, QVariantList& a) { o.*pm = detail::FromVariant<F>(a.last()); });
        return *this;
    }

    // Read-write property through a getter and a setter (getter member first).
    template <class R, class A>
    clsTypeBuilder& Property(const char* name, R (T::*get)() const, void (T::*set)(A)) {
        PropertyGet(name, get);
        PropertyPut(name, set);
        return *this;
    }
    // Read-write property listed with its putter first (as some interfaces declare it).
    template <class R, class A>
    clsTypeBuilder& PropertyPutGet(const char* name, void (T::*set)(A), R (T::*get)() const) {
        PropertyPut(name, set);
        PropertyGet(name, get);
        return *this;
    }
    template <class R> clsTypeBuilder& PropertyGet(const char* name, R (T::*get)() const) {
        return Getter(name, detail::TypeCodeOf<R>(), 0,
                      [get](T& o, QVariantList&) { return detail::ToVariant((o.*get)()); });
    }
    template <class A> clsTypeBuilder& PropertyPut(const char* name, void (T::*set)(A)) {
        return Putter(name, detail::TypeCodeOf<A>(), 0,
                      [set](T& o, QVariantList& a) { (o.*set)(detail::FromVariant<A>(a.last())); });
    }

    // General members; arguments arrive in the list (by reference for out-arguments).
    clsTypeBuilder& Getter(const char* name, VarType type, int argc,
                           std::function<QVariant(T&, QVariantList&)> fn) {
        return Add(name, MemberKind::PropertyGet, argc, type, Wrap(std::move(fn)));
    }
    clsTypeBuilder& Putter(const char* name, VarType type, int argc,
                           std::function<void(T&, QVariantList&)> fn) {
        return Add(name, MemberKind::PropertyPut, argc, type,
                   [fn = std::move(fn)](clsObject& o, QVariantList& a) {
                       if (a.isEmpty()) throw clsError::InvalidCall();
                       fn(static_cast<T&>(o), a);
                       return QVariant();
                   });
    }
    clsTypeBuilder& Method(const char* name, VarType ret, int argc,
                           std::function<QVariant(T&, QVariantList&)> fn) {
        return Add(name, MemberKind::Method, argc, ret, Wrap(std::move(fn)));
    }
    // The enumerator member (id -4): yields the items in order.
    clsTypeBuilder& Enumerator(const char* name, std::function<QVariantList(T&)> fn) {
        Add(name, MemberKind::PropertyGet, 0, VarType::Object,
            [fn = std::move(fn)](clsObject& o, QVariantList&) {
                return QVariant(fn(static_cast<T&>(o)));
            });
        m_members.back().lMemberId = DISPID_NEWENUM;
        return *this;
    }

    clsTypeInfo Build() { return clsTypeInfo(m_strClassName, std::move(m_members)); }

private:
    static std::function<QVariant(clsObject&, QVariantList&)> Wrap(std::function<QVariant(T&, QVariantList&)> fn) {
        return [fn = std::move(fn)](clsObject& o, QVariantList& a) { return fn(static_cast<T&>(o), a); };
    }
    clsTypeBuilder& Add(const char* name, MemberKind kind, int argc, VarType type,
                        std::function<QVariant(clsObject&, QVariantList&)> fn) {
        clsMemberInfo m;
        m.strName = QString::fromUtf8(name);
        m.eKind = kind;
        m.lArgCount = argc;
        m.eType = type;
        const QString lower = m.strName.toLower();
        auto it = m_ids.constFind(lower);
        m.lMemberId = it != m_ids.constEnd() ? *it : static_cast<int>(m_ids.size()) + 1;
        m_ids.insert(lower, m.lMemberId);
        m.fnInvoke = std::move(fn);
        m_members.push_back(std::move(m));
        return *this;
    }
    QString m_strClassName;
    std::vector<clsMemberInfo> m_members;
    QHash<QString, int> m_ids;
};

} // namespace qv
