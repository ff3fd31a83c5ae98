#include "persistence/clsPanelFile.h"
#include "model/clsCtrlBase.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "model/modNotation.h"
#include "platform/clsError.h"
#include "platform/modDebug.h"
#include "platform/modReflection.h"
#include "platform/modSafeFile.h"
#include "platform/clsTypeInfo.h"
#include "platform/modVariant.h"
#include <QStringDecoder>

namespace qv {

namespace {

const QString kPanelIgnoreNames = QStringLiteral("m_objCtrl;m_objuctlPage;");

// Shared reference to an object the caller owns elsewhere. Pages and panels are
// normally held by shared pointers; a panel on the stack gets a reference that
// never deletes it.
ObjectRef RefTo(const clsObject& obj) {
    clsObject& o = const_cast<clsObject&>(obj);
    try {
        return o.shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        return ObjectRef(&o, [](clsObject*) {});
    }
}

// A Shift_JIS lead byte must be followed by a trail byte. A stray lead byte (also
// the last byte of a cut file) becomes "?" here, so no converter can take the
// markup after it along or drop it without a trace.
QByteArray RepairShiftJisLeads(const QByteArray& bytes) {
    auto isLead = [](uchar c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
    auto isTrail = [](uchar c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); };
    QByteArray out;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = static_cast<uchar>(bytes[i]);
        if (!isLead(c)) continue;
        if (i + 1 < n && isTrail(static_cast<uchar>(bytes[i + 1]))) {
            ++i;
            continue;
        }
        if (out.isEmpty()) out = bytes;
        out[i] = '?';
    }
    return out.isEmpty() ? bytes : out;
}

// The whole text of a file, decoded by its byte-order mark or declaration. False
// with a reason when the bytes cannot be taken as text.
bool DecodePanelBytes(const QByteArray& bytes, QString& text, QString& reason) {
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringConverter::Utf16LE);
        text = dec.decode(QByteArrayView(bytes).sliced(2));
        return true;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringConverter::Utf16BE);
        text = dec.decode(QByteArrayView(bytes).sliced(2));
        return true;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(3));
        return true;
    }
    // UTF-16 without a byte-order mark: "<" followed by a zero byte.
    if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0') {
        QStringDecoder dec(QStringConverter::Utf16LE);
        text = dec.decode(bytes);
        return true;
    }
    if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '<') {
        QStringDecoder dec(QStringConverter::Utf16BE);
        text = dec.decode(bytes);
        return true;
    }
    const QString declared = clsNodesSerializer::GetXmlEncodingOf(bytes.left(1024));
    if (declared.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ||
        declared.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0) {
        QStringDecoder utf8(QStringConverter::Utf8);
        text = utf8.decode(bytes);
        if (!utf8.hasError()) return true;
        // Declared UTF-8 but not UTF-8: a panel file saved in its own encoding with
        // the wrong declaration. Taken as Shift_JIS only when every byte is one;
        // otherwise no decoding is trustworthy and the file is refused.
        bool bExact = false;
        if (clsNodesSerializer::DecodeShiftJis(bytes, text, &bExact) && bExact) return true;
        reason = QStringLiteral("declares UTF-8 but holds bytes that are neither UTF-8 nor Shift_JIS");
        return false;
    }
    if (!clsNodesSerializer::DecodeShiftJis(RepairShiftJisLeads(bytes), text)) return false;
    // The substitute control character (a byte some tools write for one they could
    // not convert) is not allowed in XML; as "?" the rest of the file stays readable.
    text.replace(QChar(0x1A), QLatin1Char('?'));
    return true;
}

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

} // namespace

bool PanelEncodingFromName(const QString& name, PanelEncoding& out) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("shift_jis") || n == QLatin1String("shift-jis") || n == QLatin1String("sjis")) {
        out = PanelEncoding::ShiftJis;
        return true;
    }
    if (n == QLatin1String("utf-8") || n == QLatin1String("utf8")) {
        out = PanelEncoding::Utf8;
        return true;
    }
    if (n == QLatin1String("utf-16") || n == QLatin1String("utf16")) {
        out = PanelEncoding::Utf16;
        return true;
    }
    return false;
}

clsPanelFile::clsPanelFile() { m_cSerializer.SetEventSink(this); }

clsPanelFile::~clsPanelFile() { m_cSerializer.SetEventSink(nullptr); }

// ----------------------------------------------------------------- colours

bool clsPanelFile::IsColorPropertyName(const QString& name) {
    static const QSet<QString> names{
        QStringLiteral("BackColor"),      QStringLiteral("BackColorBkg"),   QStringLiteral("BackColorFixed"),
        QStringLiteral("BackColorSel"),   QStringLiteral("ForeColor"),      QStringLiteral("ForeColorFixed"),
        QStringLiteral("ForeColorSel"),   QStringLiteral("GridColor"),      QStringLiteral("GridColorFixed"),
        QStringLiteral("BorderColor"),    QStringLiteral("FillColor")};
    return names.contains(name);
}

bool clsPanelFile::CanonicalColor(const QString& text, QVariant& out) {
    if (text.isEmpty()) return false;
    const QString sep = VarsSeparator();
    const QStringList parts = text.split(sep);
    qint32 color = 0;
    if (parts.size() == 1) {
        // A text that is no colour number is kept as it is rather than dropped:
        // the file must not lose what the panel holds.
        if (TryReadColor(text, color)) out = QVariant(color);
        else out = QVariant(text);
        return true;
    }
    if (parts.size() == 2) {
        if (TryReadColor(parts[0], color)) out = QVariant(QString::number(color) + sep + parts[1]);
        else out = QVariant(text);
        return true;
    }
    out = QVariant(text);
    return true;
}

// ----------------------------------------------------------------- events

void clsPanelFile::GetProperty(const ObjectRef&, const QString& name, QVariant& value) {
    if (!IsColorPropertyName(name)) return;
    QString text;
    try {
        text = CStr(value);
    } catch (const std::exception&) {
        return; // no text form: written as the serializer sees it
    }
    QVariant canonical;
    if (!CanonicalColor(text, canonical)) throw clsError::InvalidProperty();
    value = canonical;
}

void clsPanelFile::CreateObjectByName(const QString& objectName, ObjectRef& newObject) {
    newObject = CreateModelByClassName(objectName);
    if (!newObject) return;
    // A caption or text left empty on purpose is written as an empty element, which
    // sets nothing: the model must not keep its default text then.
    try {
        if (objectName == QLatin1String("clsCtrlLabel"))
            LetPropertyByName(newObject.get(), QStringLiteral("Caption"), QVariant(QString()));
        else if (objectName == QLatin1String("clsCtrlText"))
            LetPropertyByName(newObject.get(), QStringLiteral("Text"), QVariant(QString()));
    } catch (const std::exception&) {
    }
}

void clsPanelFile::LetProperty(const ObjectRef& sourceObject, const QString& name, QVariant& value, bool&) {
    if ((name == QLatin1String("List") || name == QLatin1String("Height")) && lcQuorvelDebug().isDebugEnabled()) {
        QString text;
        try {
            text = CStr(value);
        } catch (const std::exception&) {
        }
        DebugPrint(QStringLiteral("LetProperty ") + (sourceObject ? sourceObject->ClassName() : QString()) +
                   QStringLiteral(".") + name + QStringLiteral(" = ") + text.left(200));
    }
}

namespace {
QString TextOf(const QVariant& value) {
    try {
        return CStr(value);
    } catch (const std::exception&) {
        return QString();
    }
}
} // namespace

void clsPanelFile::LetPropertyValue(const ObjectRef& sourceObject, const QString& name, QVariant& value, bool&) {
    // A text that comes in pieces (entities, CDATA) is let again with each piece
    // joined on: only the verdict on the whole text stands.
    if (!m_listLoadChanges.isEmpty()) {
        const PanelLoadChange& last = m_listLoadChanges.constLast();
        if (last.strProperty == name && last.wpObject.lock() == sourceObject) m_listLoadChanges.removeLast();
    }
    // The model holds a font no control can show to the default font itself; the
    // check of a file lists it.
    if (name == QLatin1String("Font") && dynamic_cast<clsCtrlBase*>(sourceObject.get()) &&
        !TextOf(value).isEmpty() && !IsShowableFontText(TextOf(value)))
        m_listLoadChanges.append({sourceObject, name, TextOf(value), QStringLiteral("replaced by the default font")});
}

void clsPanelFile::ValueRefused(const ObjectRef& sourceObject, const QString& name, const QVariant& value,
                                const QString& reason) {
    // What the writer writes of a read-only property (a collection's Count) is
    // for other readers; a load derives it and loses nothing.
    if (sourceObject) {
        const clsTypeInfo& info = sourceObject->TypeInfo();
        if (info.FindGetter(name) && !info.FindPutter(name)) return;
    }
    m_listLoadChanges.append({sourceObject, name, TextOf(value), QStringLiteral("left out: ") + reason});
}

// ----------------------------------------------------------------- writing

void clsPanelFile::PrepareWrite(PanelEncoding encoding) {
    m_cSerializer.SetUnicode(encoding == PanelEncoding::Utf16);
    m_cSerializer.SetUTF8(encoding == PanelEncoding::Utf8);
    // Live-control references belong to the window, never to the file.
    const QString list = m_cSerializer.IgnoreList();
    if (!list.contains(kPanelIgnoreNames)) {
        QString joined = list;
        if (!joined.isEmpty() && !joined.endsWith(QLatin1Char(';'))) joined += QLatin1Char(';');
        m_cSerializer.SetIgnoreList(joined + kPanelIgnoreNames);
    }
}

bool clsPanelFile::WriteToText(const clsPages& pages, QString& text, PanelEncoding encoding) {
    PrepareWrite(encoding);
    const clsStoredReadScope stored;
    return m_cSerializer.Serialize(RefTo(pages), text);
}

bool clsPanelFile::WriteToSink(const clsPages& pages, INodeSink& sink) {
    PrepareWrite(PanelEncoding::Utf8);
    const clsStoredReadScope stored;
    return m_cSerializer.Serialize(RefTo(pages), sink);
}

bool clsPanelFile::Write(const QString& path, const clsPages& pages, PanelEncoding encoding, QString* error) {
    PrepareWrite(encoding);
    const clsStoredReadScope stored;
    if (!m_cSerializer.SerializeFile(RefTo(pages), path)) {
        SetError(error, m_cSerializer.LastError().isEmpty() ? QStringLiteral("cannot write %1").arg(path)
                                                            : m_cSerializer.LastError());
        return false;
    }
    return true;
}

// ----------------------------------------------------------------- reading

bool clsPanelFile::ReadFromText(const QString& text, clsPages& target, QString* error) {
    // One parse: the root element is checked as it comes (RequestTargetNode), and
    // the parser's own message says why a document could not be read.
    m_objReadTarget = RefTo(target);
    m_strRootSeen.clear();
    m_listLoadChanges.clear();
    const bool ok = m_cSerializer.Deserialize(nullptr, text);
    m_objReadTarget.reset();
    if (ok) return true;
    if (!m_strRootSeen.isEmpty() && m_strRootSeen != QLatin1String("clsPages"))
        SetError(error, QStringLiteral("not a panel file (root element <%1>)").arg(m_strRootSeen));
    else if (!m_cSerializer.LastError().isEmpty())
        SetError(error, m_cSerializer.LastError());
    else
        SetError(error, QStringLiteral("the panel could not be read"));
    return false;
}

void clsPanelFile::RequestTargetNode(const QString& elementName, const QString&, const QString&, ObjectRef& target) {
    m_strRootSeen = elementName;
    if (elementName == QLatin1String("clsPages")) target = m_objReadTarget;
}

bool clsPanelFile::Read(const QString& path, clsPages& target, QString* error) {
    // Only a regular file is read, and never beyond the limit: a device or FIFO
    // named as a panel would block or never end.
    QByteArray bytes;
    QString why;
    if (!ReadRegularFile(path, clsNodesSerializer::MaxFileBytes(), bytes, &why)) {
        SetError(error, why.endsWith(QLatin1String(" is too large")) ? why + QStringLiteral(" for a panel file") : why);
        return false;
    }
    if (bytes.isEmpty()) {
        SetError(error, QStringLiteral("%1 is empty").arg(path));
        return false;
    }
    return ReadFromBytes(bytes, target, error);
}

bool clsPanelFile::ReadFromBytes(const QByteArray& bytes, clsPages& target, QString* error) {
    QString text;
    QString reason;
    if (!DecodePanelBytes(bytes, text, reason)) {
        SetError(error, reason.isEmpty() ? QStringLiteral("no converter for the file's encoding")
                                         : QStringLiteral("the file ") + reason);
        return false;
    }
    return ReadFromText(text, target, error);
}

bool ReadPanelFile(const QString& path, clsPages& target, QString* error) {
    clsPanelFile file;
    return file.Read(path, target, error);
}

bool WritePanelFile(const QString& path, const clsPages& pages, PanelEncoding encoding, QString* error) {
    clsPanelFile file;
    return file.Write(path, pages, encoding, error);
}

} // namespace qv
