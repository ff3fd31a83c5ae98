#pragma once
// clsPropertyGridItem: one row of the property grid (and of the property
// catalogue): its key (Caption), how it is edited (TypeID, and Tag for dialog rows),
// its help text, list texts, value and shown text.
//
// Value conversion: setting Value converts the given value by the row's current
// TypeID (2 text, 3 Boolean, 4 and 5 32-bit integer, 6 double; every other type id
// stores it unchanged). A value that cannot be converted throws clsError to the
// caller and the old value stays, so TypeID must be set before Value. Getters
// give copies. Rows are shared (PropertyItemRef) between the grid's collection and
// whoever handles its events.
#include <QString>
#include <QVariant>
#include <memory>

namespace qv {

// Type ids of a row.
enum PropertyTypeID : qint32 {
    PROPTYPE_READONLY = 1, // no editor
    PROPTYPE_TEXT = 2,     // text box, any character
    PROPTYPE_BOOL = 3,     // drop-down False/True
    PROPTYPE_LONG = 4,     // text box "+-0123456789"
    PROPTYPE_HEX = 5,      // text box of hexadecimal digits
    PROPTYPE_DOUBLE = 6,   // text box "+-.0123456789"
    PROPTYPE_LIST = 7,     // drop-down of the row's list texts
    PROPTYPE_SUGGEST = 8,  // editable combo box offering the list texts
    PROPTYPE_DIALOG = 9    // "..." button; the host edits in a dialog
};

class clsPropertyGridItem {
public:
    qint32 Index() const { return m_lIndex; }
    void SetIndex(qint32 v) { m_lIndex = v; }
    qint32 TypeID() const { return m_lTypeID; }
    void SetTypeID(qint32 v) { m_lTypeID = v; }
    QString Caption() const { return m_strCaption; }
    void SetCaption(const QString& v) { m_strCaption = v; }
    QString Text() const { return m_strText; }
    void SetText(const QString& v) { m_strText = v; }
    QString Description() const { return m_strDescription; }
    void SetDescription(const QString& v) { m_strDescription = v; }
    QVariant Value() const { return m_vValue; }
    // Converts by TypeID; throws clsError (13 type mismatch, 6 overflow, 94 Null)
    // and keeps the old value when the conversion fails.
    void SetValue(const QVariant& v);
    QVariant Tag() const { return m_vTag; }
    void SetTag(const QVariant& v) { m_vTag = v; }
    // Type 7 and 8 rows: the list texts (a QStringList, position k from 0).
    QVariant Contents() const { return m_vContents; }
    void SetContents(const QVariant& v) { m_vContents = v; }
    // The list texts as texts (empty when Contents holds none).
    QStringList ContentTexts() const;
    // The row stands for several objects whose values differ: it shows no value
    // (Value holds the first object's, so that an edit is read by its type), its
    // text editor starts empty, and any accepted edit commits, even one that
    // gives the first object's value again. A commit of the row's host clears it.
    bool Mixed() const { return m_bMixed; }
    void SetMixed(bool v) { m_bMixed = v; }

    // The value converted as SetValue would store it for lTypeID; throws likewise.
    static QVariant ConvertForType(qint32 lTypeID, const QVariant& v);

private:
    qint32 m_lIndex = 0;
    qint32 m_lTypeID = 0;
    QString m_strCaption;
    QString m_strText;
    QString m_strDescription;
    QVariant m_vValue;
    QVariant m_vTag;
    QVariant m_vContents;
    bool m_bMixed = false;
};

using PropertyItemRef = std::shared_ptr<clsPropertyGridItem>;

} // namespace qv
