#pragma once
// clsNodesSerializer: writes a graph of registered objects as XML and fills an
// existing graph back from such XML, knowing no concrete class. It walks objects
// only through the property registry (class name, members in declaration order,
// get/let/call by name), so each class's member order is the file layout.
//
// Ownership: the serializer owns nothing of the graphs it walks. The event sink is
// a non-owning pointer; the caller keeps it alive while the serializer may raise
// events. Objects created while reading come from the sink's CreateObjectByName
// and belong to whatever they are assigned or added to.
//
// Tree-view nodes (the Type/Name attributes, node collections passed as
// TargetNodes) are not supported: panel files never contain them. A TargetNodes
// object is only put on the reading stack below the target, as the format asks.
#include "platform/clsObject.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <vector>

namespace qv {

struct clsMemberInfo;
class clsTypeInfo;

// Where the writer hands the graph, object by object: the XML text writer, or a
// caller that wants the written members as values (comparing two panels) without
// writing a text only to parse it again. Calls nest as the XML would: StartObject,
// the object's members and child objects, EndObject. The texts are exactly what the
// XML text would hold before a reader normalises its line ends.
class INodeSink {
public:
    virtual ~INodeSink() = default;
    // An object element: its class name, its 1-based place in a collection (0 for
    // none), the property of its parent it is found under (empty for none), and
    // its parent's place (0 for none).
    virtual void StartObject(const QString& className, qint32 index, const QString& property, qint32 parent) = 0;
    // A scalar member; bString for a member of the String type (written VT="8").
    virtual void Member(const QString& name, bool bString, const QString& text) = 0;
    virtual void EndObject() = 0;
};

// Callbacks of the serializer. Arguments passed by reference may be changed by the
// handler. A handler may throw (clsError): during writing a throwing GetProperty
// makes that property's read fail, so it is left out of the file; while reading a
// throwing handler counts as a refused value and reading goes on.
class IclsNodesSerializerEvents {
public:
    virtual ~IclsNodesSerializerEvents() = default;
    // Reading: the document's root element when no target object was given.
    virtual void RequestTargetNode(const QString& elementName, const QString& typeName,
                                   const QString& nodeName, ObjectRef& target) {}
    // Reading: before a newly created child is assigned to the parent's property;
    // clear bDone to assign it yourself (or not at all).
    virtual void SetProperty(const ObjectRef& sourceObject, const QString& name, ObjectRef& value,
                             bool& bDone) {}
    // Reading: before the number rule; set bCommit to keep the text as it is.
    virtual void LetProperty(const ObjectRef& sourceObject, const QString& name, QVariant& value,
                             bool& bCommit) {}
    // Reading: last word on a value; clear bDone to skip the assignment.
    virtual void LetPropertyValue(const ObjectRef& sourceObject, const QString& name,
                                  QVariant& value, bool& bDone) {}
    // Writing (and reading a text in pieces): after a property value was read.
    virtual void GetProperty(const ObjectRef& sourceObject, const QString& name, QVariant& value) {}
    // Reading: a new object for a class name; leave newObject empty for none.
    virtual void CreateObjectByName(const QString& objectName, ObjectRef& newObject) {}
    // Reading: a value the object refused (or a name it lacks), skipped; reason is
    // the refusal's text. The object keeps what it had.
    virtual void ValueRefused(const ObjectRef& sourceObject, const QString& name, const QVariant& value,
                              const QString& reason) {}
};

class clsNodesSerializer {
public:
    clsNodesSerializer();
    ~clsNodesSerializer();
    clsNodesSerializer(const clsNodesSerializer&) = delete;
    clsNodesSerializer& operator=(const clsNodesSerializer&) = delete;

    // ---- settings (kept until changed; one serializer serves any number of calls)
    const QVariant& Tag() const { return m_varTag; }
    void SetTag(const QVariant& value) { m_varTag = value; }
    const QString& CollectionAddMethod() const { return m_strCollectionAddMethod; }
    void SetCollectionAddMethod(const QString& value) { m_strCollectionAddMethod = value; }
    const QString& CollectionAddNewMethod() const { return m_strCollectionAddNewMethod; }
    void SetCollectionAddNewMethod(const QString& value) { m_strCollectionAddNewMethod = value; }
    const QString& CollectionItemMethod() const { return m_strCollectionItemMethod; }
    void SetCollectionItemMethod(const QString& value) { m_strCollectionItemMethod = value; }
    // Names separated by ";", compared case-sensitively; spaces are removed on set.
    const QString& IgnoreList() const { return m_strIgnoreList; }
    void SetIgnoreList(const QString& value);
    const QString& ObjectList() const { return m_strObjectList; }
    void SetObjectList(const QString& value);
    // Encoding: UTF8 -> "UTF-8"; else Unicode -> "UTF-16" (FF FE + little-endian);
    // else "Shift_JIS" (the panel file encoding).
    bool Unicode() const { return m_bUnicode; }
    void SetUnicode(bool value) { m_bUnicode = value; }
    bool UTF8() const { return m_bUTF8; }
    void SetUTF8(bool value) { m_bUTF8 = value; }

    // Instances never written, compared by identity.
    void AddIgnoreObject(const ObjectRef& obj);
    void ClearIgnoreObject();

    void SetEventSink(IclsNodesSerializerEvents* sink);

    // ---- writing
    // The graph below sourceObject as XML text, declaration line included.
    bool Serialize(const ObjectRef& sourceObject, QString& sXML);
    // The same walk handed to a sink instead of a text. False when the walk failed
    // (the sink then holds a part of the graph).
    bool Serialize(const ObjectRef& sourceObject, INodeSink& sink);
    // Serialize, then replace the file atomically in the selected encoding. False
    // (and any existing file untouched) when the text or the file cannot be written.
    bool SerializeFile(const ObjectRef& sourceObject, const QString& sXMLFile);

    // ---- reading
    // Fills targetObject (or the object RequestTargetNode gives when it is null).
    // False on malformed XML or when no root object can be had; whatever was
    // assigned before stays in the target. A document with an element of more
    // than MaxAttributes() attributes is refused before anything is read: the XML
    // parser checks attributes in quadratic time, and no stored graph needs more
    // than a handful.
    bool Deserialize(const ObjectRef& targetObject, const QString& sXML,
                     const ObjectRef& targetNodes = nullptr);
    bool DeserializeFile(const ObjectRef& targetObject, const QString& sXMLFile,
                         const ObjectRef& targetNodes = nullptr);

    // Why the last SerializeFile or Deserialize(File) failed, in one line (the XML
    // parser's message with its line, a refused document, a file error); empty
    // after a success.
    const QString& LastError() const { return m_strLastError; }
    static constexpr qint32 MaxAttributes() { return 64; }
    // Files larger than this are no stored graphs and are refused when read.
    static constexpr qint64 MaxFileBytes() { return qint64(512) * 1024 * 1024; }

    // ---- file helpers
    // The encoding named in a file's XML declaration; empty when the file does not
    // start with one or names none. The first form reads the file's head (regular
    // files only), the second takes the head's bytes.
    static QString GetXmlEncoding(const QString& path);
    static QString GetXmlEncodingOf(QByteArray head);
    // Whole file decoded in charset ("shift_jis", "utf-8", "utf-16"; without regard
    // to case). A byte-order mark is not part of the text. Only regular files of at
    // most MaxFileBytes() are read.
    static bool ReadTextFile(const QString& path, const QString& charset, QString& text);
    // Replaces the file atomically with text encoded in charset (as for ReadTextFile;
    // "utf-16" writes FF FE first, "utf-8" no byte-order mark). The file is synced
    // before it replaces the old one; a target that is no regular file is refused.
    // error (when given) receives a one-line reason.
    static bool WriteTextFile(const QString& path, const QString& text, const QString& charset,
                              QString* error = nullptr);

    // Text <-> bytes in the Windows Japanese code page. Characters it lacks become
    // "?"; the JIS forms of a few signs (wave dash, minus, ...) take the code
    // page's own forms, as the platform's best-fit conversion does. Bytes that
    // decode to no character become "?"; pbExact (when given) tells whether every
    // byte decoded to a character.
    static bool EncodeShiftJis(const QString& text, QByteArray& bytes);
    static bool DecodeShiftJis(const QByteArray& bytes, QString& text, bool* pbExact = nullptr);
    // An XML text with every character the code page lacks replaced by its
    // character reference ("m\u00B2" -> "m&#xB2;"). Only for markup whose non-ASCII
    // characters are all in text and attribute values, as the writer's are.
    static QString ReferenceUnencodable(const QString& xml);

private:
    struct clsWriteStep;
    struct clsReadState;

    QString EncodingName() const;
    const std::vector<clsWriteStep>& WritePlan(const clsTypeInfo& info);
    void SerializeObject(INodeSink& sink, const ObjectRef& obj, qint32 index, qint32 parent,
                         const QString& property);
    bool GetPropertyValue(const ObjectRef& obj, const QString& name, QVariant& value);
    bool ReadMemberValue(const ObjectRef& obj, const clsMemberInfo& member, QVariant& value,
                         ObjectRef& child, bool& bIsObject);
    static QString ValueToText(const QVariant& value);
    bool IsIgnoredName(const QString& name) const { return m_ignoreNames.contains(name); }
    bool IsObjectListName(const QString& name) const { return m_objectNames.contains(name); }
    bool IsIgnoredObject(const clsObject* obj) const;

    void OnStartElement(clsReadState& st, const QString& name, const QString& attrObject,
                        const QString& attrType, const QString& attrName, const QString& attrIndex,
                        const QString& attrProperty, const QString& attrVT);
    static bool IsSkippedText(const clsReadState& st);
    void OnCharacters(clsReadState& st, const QString& text);
    void OnEndElement(clsReadState& st, const QString& name);
    ObjectRef FindItemChild(const ObjectRef& parent, const QString& name, const QString& index, bool bRefill);
    ObjectRef CreateObjectByName(const QString& name);
    bool SetPropertyObject(const ObjectRef& parent, const QString& name, ObjectRef& child);
    void LetPropertyValueByName(clsReadState& st, const ObjectRef& obj, const QString& name,
                                QVariant value);

    QVariant m_varTag;
    QString m_strCollectionAddMethod;
    QString m_strCollectionAddNewMethod;
    QString m_strCollectionItemMethod;
    QString m_strIgnoreList;
    QString m_strObjectList;
    QSet<QString> m_ignoreNames;
    QSet<QString> m_objectNames;
    bool m_bUnicode = false;
    bool m_bUTF8 = false;
    std::vector<ObjectRef> m_ignoreObjects;          // kept alive, as a list of references does
    QSet<const clsObject*> m_ignoreIdentities;
    IclsNodesSerializerEvents* m_events;

    // Per-call write state: the member plan of each class met, and the objects open
    // on the current path (a reference back to one of them would never end).
    QHash<const clsTypeInfo*, std::vector<clsWriteStep>> m_writePlans;
    std::vector<const clsObject*> m_openObjects;
    QString m_strLastError;
};

} // namespace qv
