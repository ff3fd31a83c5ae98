#pragma once
// clsPanelFile: the panel-file side of the serializer — the event sink that makes
// the model classes by name, writes colour texts in their one canonical form and
// notes a few reads for diagnostics, plus the serializer set up the way panel files
// are written (default settings, live-control references ignored).
//
// Ownership: a clsPanelFile owns its serializer; it owns none of the panels it
// reads or writes. The main window keeps one for its lifetime; the free functions
// ReadPanelFile / WritePanelFile use a fresh one per call.
#include "persistence/clsNodesSerializer.h"
#include <QList>
#include <QString>
#include <memory>

namespace qv {

class clsPages;

enum class PanelEncoding { ShiftJis, Utf8, Utf16 };

// "shift_jis", "utf-8", "utf-16" (any case; "sjis", "utf8", "utf16" too). False for
// any other name.
bool PanelEncodingFromName(const QString& name, PanelEncoding& out);

// A stored value that reading a panel did not keep as it stands: refused by its
// object (not a number, beyond the property's range, a name the object lacks),
// or replaced by what every reader of the file keeps instead (a font no control
// can show becomes the default font). The designer and the command line tool
// read through the same path, so a save from either writes the same.
struct PanelLoadChange {
    std::weak_ptr<clsObject> wpObject; // the control, page or panel read into
    QString strProperty;
    QString strText;  // the value as the file holds it
    QString strWhat;  // what the load does instead, in a few words
};

class clsPanelFile : public IclsNodesSerializerEvents {
public:
    clsPanelFile();
    ~clsPanelFile() override;
    clsPanelFile(const clsPanelFile&) = delete;
    clsPanelFile& operator=(const clsPanelFile&) = delete;

    // The serializer, for callers that need its settings (the sink is this object).
    clsNodesSerializer& Serializer() { return m_cSerializer; }

    // Fills target from a panel file as it stands; pages and settings already in
    // target are kept and filled where the file names them by position (callers that
    // open a fresh panel Clear() it first). The file's encoding is taken from its
    // byte-order mark or declaration (Shift_JIS when none). False for a file that
    // cannot be read or is not well-formed XML; whatever was read before the fault
    // stays in target. error (when given) receives a one-line reason. Only regular
    // files are read (a device or FIFO is refused without blocking), and no file
    // beyond clsNodesSerializer::MaxFileBytes().
    bool Read(const QString& path, clsPages& target, QString* error = nullptr);
    // Read on the bytes of a file (encoding by byte-order mark or declaration).
    bool ReadFromBytes(const QByteArray& bytes, clsPages& target, QString* error = nullptr);
    // Writes the panel atomically (synced before it replaces the old file); an
    // existing file stays untouched on failure, and a target that exists and is not
    // a regular file (a device, a FIFO) is refused.
    bool Write(const QString& path, const clsPages& pages, PanelEncoding encoding = PanelEncoding::ShiftJis,
               QString* error = nullptr);
    // The document text (declaration line included) as Write would encode it.
    bool WriteToText(const clsPages& pages, QString& text, PanelEncoding encoding = PanelEncoding::ShiftJis);
    // The same document handed to a sink object by object instead of as a text.
    bool WriteToSink(const clsPages& pages, INodeSink& sink);
    // Reads a document text (already decoded).
    bool ReadFromText(const QString& text, clsPages& target, QString* error = nullptr);
    // What the last read did not keep as the file holds it, in file order.
    const QList<PanelLoadChange>& LoadChanges() const { return m_listLoadChanges; }

    // The canonical text of a colour property: a plain colour becomes its number in
    // decimal ("&H8000000F" -> -2147483633), a colour with one binding keeps the
    // binding ("&HFF;#+5" -> "255;#+5"), anything else stays as read. False for an
    // empty text (the property is then not written).
    static bool CanonicalColor(const QString& text, QVariant& out);
    // The colour property names written in the canonical form.
    static bool IsColorPropertyName(const QString& name);

    // ---- serializer events ----
    // Reading: the panel being read for a root element named "clsPages", none for
    // any other root (the file is then no panel file).
    void RequestTargetNode(const QString& elementName, const QString& typeName, const QString& nodeName,
                           ObjectRef& target) override;
    void GetProperty(const ObjectRef& sourceObject, const QString& name, QVariant& value) override;
    void CreateObjectByName(const QString& objectName, ObjectRef& newObject) override;
    void LetProperty(const ObjectRef& sourceObject, const QString& name, QVariant& value, bool& bCommit) override;
    void LetPropertyValue(const ObjectRef& sourceObject, const QString& name, QVariant& value,
                          bool& bDone) override;
    void ValueRefused(const ObjectRef& sourceObject, const QString& name, const QVariant& value,
                      const QString& reason) override;

private:
    void PrepareWrite(PanelEncoding encoding);

    clsNodesSerializer m_cSerializer;
    // While ReadFromText runs: the panel the root element fills, and the root's name.
    ObjectRef m_objReadTarget;
    QString m_strRootSeen;
    QList<PanelLoadChange> m_listLoadChanges;
};

// One-call forms of clsPanelFile::Read / Write.
bool ReadPanelFile(const QString& path, clsPages& target, QString* error = nullptr);
bool WritePanelFile(const QString& path, const clsPages& pages, PanelEncoding encoding = PanelEncoding::ShiftJis,
                    QString* error = nullptr);

} // namespace qv
