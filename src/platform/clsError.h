#pragma once
// clsError: the error that travels from where it happens to the caller that catches it.
// Operations that "fail with an error to the caller" throw this; Boolean-result
// operations catch it and answer False. The number keeps the automation-style
// numbering (13 type mismatch, 380 invalid property value, 387 set not permitted...).
#include <QString>
#include <exception>

namespace qv {

class clsError : public std::exception {
public:
    clsError(qint32 number, QString description)
        : m_lNumber(number), m_strDescription(std::move(description)),
          m_utf8(m_strDescription.toUtf8()) {}
    qint32 Number() const { return m_lNumber; }
    const QString& Description() const { return m_strDescription; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    // The errors the system raises itself.
    static clsError TypeMismatch() { return {13, QStringLiteral("Type mismatch")}; }
    static clsError Overflow() { return {6, QStringLiteral("Overflow")}; }
    static clsError InvalidProperty() { return {380, QStringLiteral("Invalid property value")}; }
    static clsError NoSuchMember(const QString& name) {
        return {438, QStringLiteral("Object doesn't support this property or method: ") + name};
    }
    static clsError NoObject() { return {91, QStringLiteral("Object variable not set")}; }
    static clsError SetNotPermitted() { return {387, QStringLiteral("Set not permitted")}; }
    static clsError InvalidCall() { return {5, QStringLiteral("Invalid procedure call or argument")}; }
    static clsError KeyInUse() { return {457, QStringLiteral("This key is already associated with an element of this collection")}; }
    static clsError SubscriptOutOfRange() { return {9, QStringLiteral("Subscript out of range")}; }

private:
    qint32 m_lNumber;
    QString m_strDescription;
    QByteArray m_utf8;
};

} // namespace qv
