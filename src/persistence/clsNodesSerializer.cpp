#include "persistence/clsNodesSerializer.h"
#include "platform/clsTypeInfo.h"
#include "platform/modDebug.h"
#include "platform/modReflection.h"
#include "platform/modSafeFile.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <unordered_map>
#include <charconv>
#include <cmath>

namespace qv {

namespace {

const QString kDefaultIgnoreList = QStringLiteral(
    "_ObjectDefault;Index;Root;Parent;Child;Children;Next;FirstSibling;LastSibling;FullPath;");
const QString kTrue = QStringLiteral("True");
const QString kCollectionClass = QStringLiteral("Collection");

QString RemoveSpaces(QString s) {
    s.remove(QLatin1Char(' '));
    return s;
}

QSet<QString> SplitList(const QString& list) {
    QSet<QString> names;
    for (const QString& n : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) names.insert(n);
    return names;
}

// A text with line breaks always ends up with CR LF breaks, whatever the file had
// (the parser hands raw CR LF over as LF; a written CR arrives as CR).
QString NormaliseLineBreaks(QString s) {
    if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n'))) return s;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return s;
}

// The decimal form (sign, digits, point, exponent) read without the locale
// machinery: most property texts of a file are such numbers. -1 when the text is
// not in that form, 0 when it is but needs the general reader, 1 when done.
int ParseDecimal(QStringView t, double& out) {
    char buf[64];
    if (t.size() >= static_cast<qsizetype>(sizeof buf)) return 0;
    qsizetype i = 0, n = 0;
    const qsizetype len = t.size();
    auto at = [&](qsizetype k) { return t[k].unicode(); };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (i < len && (at(i) == u'+' || at(i) == u'-')) {
        if (at(i) == u'-') buf[n++] = '-';
        ++i;
    }
    int digits = 0;
    while (i < len && isDigit(at(i))) { buf[n++] = static_cast<char>(at(i++)); ++digits; }
    if (i < len && at(i) == u'.') {
        buf[n++] = '.';
        ++i;
        while (i < len && isDigit(at(i))) { buf[n++] = static_cast<char>(at(i++)); ++digits; }
    }
    if (!digits) return -1;
    if (i < len && (at(i) == u'e' || at(i) == u'E')) {
        buf[n++] = 'e';
        ++i;
        if (i < len && (at(i) == u'+' || at(i) == u'-')) buf[n++] = static_cast<char>(at(i++));
        int expDigits = 0;
        while (i < len && isDigit(at(i))) { buf[n++] = static_cast<char>(at(i++)); ++expDigits; }
        if (!expDigits) return -1;
    }
    if (i != len) return -1;
    const auto res = std::from_chars(buf, buf + n, out);
    if (res.ec != std::errc() || res.ptr != buf + n) return 0; // out of range: the general reader decides
    return std::isfinite(out) ? 1 : -1;
}

// A text read from a file counts as a number in the decimal form (sign, point,
// exponent) or the &H form; &O octal texts stay texts.
bool TextToNumber(const QString& text, double& out) {
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty()) return false;
    if (t[0] == QLatin1Char('&')) {
        if (t.size() >= 2 && t[1].toUpper() == QLatin1Char('O')) return false;
        return TryParseNumber(text, out);
    }
    const int r = ParseDecimal(t, out);
    if (r == 1) return true;
    if (r < 0) return false;
    return TryParseNumber(text, out);
}

// The converter name that maps like the Windows Japanese code page: 0x8160 is the
// fullwidth tilde (not the JIS wave dash) and the NEC row 13 signs are present.
QByteArray PickShiftJisName() {
    const char* candidates[] = {"windows-31j", "cp932", "Shift_JIS"};
    QByteArray firstValid;
    for (const char* name : candidates) {
        QStringDecoder dec(name);
        QStringEncoder enc(name);
        if (!dec.isValid() || !enc.isValid()) continue;
        if (firstValid.isEmpty()) firstValid = name;
        const QString decoded = dec.decode(QByteArray("\x81\x60\x87\x54\x81\x5F", 6));
        const QByteArray encoded = enc.encode(QString(QChar(0xFF5E)));
        if (decoded == QString::fromUtf16(u"\uFF5E\u2160\uFF3C") && encoded == QByteArray("\x81\x60", 2))
            return name;
    }
    if (!firstValid.isEmpty())
        DebugPrint(QStringLiteral("Shift_JIS converter does not map like the Windows code page: ") +
                   QString::fromLatin1(firstValid));
    return firstValid;
}

const QByteArray& ShiftJisName() {
    static const QByteArray name = PickShiftJisName();
    return name;
}

// JIS forms of signs that the Windows code page holds only in its own (fullwidth)
// form; the platform's best-fit conversion writes them that way.
char16_t BestFitShiftJis(char16_t c) {
    switch (c) {
    case 0x301C: return 0xFF5E; // wave dash -> fullwidth tilde
    case 0x2016: return 0x2225; // double vertical line -> parallel to
    case 0x2212: return 0xFF0D; // minus sign -> fullwidth hyphen-minus
    case 0x00A2: return 0xFFE0; // cent
    case 0x00A3: return 0xFFE1; // pound
    case 0x00AC: return 0xFFE2; // not sign
    case 0x00A6: return 0xFFE4; // broken bar
    case 0x2014: return 0x2015; // em dash -> horizontal bar
    case 0x00A5: return 0x005C; // yen sign -> the single-byte 5C
    case 0x203E: return 0x007E; // overline -> the single-byte 7E
    default: return c;
    }
}

ObjectRef ResultObject(const QVariant& v) { return VariantToObject(v); }

// The line of the first tag with more than maxAttributes attributes, or 0. One
// pass over the text: every "=" outside quotes inside a tag is an attribute (or
// the parser refuses the tag anyway); comments, CDATA sections and processing
// instructions are stepped over. Attribute defaults declared in the document type
// (ATTLIST) are added to elements by the parser the same quadratic way, so they
// count too: every quoted default, over all declarations.
qint64 CrowdedTagLine(QStringView t, qint32 maxAttributes) {
    enum class St { Text, Tag, Comment, CData, Pi, Decl, AttList } state = St::Text;
    St afterComment = St::Text;
    const qsizetype n = t.size();
    qint64 line = 1, tagLine = 1;
    qint32 count = 0, defaults = 0;
    char16_t quote = 0;
    qint32 declDepth = 0;
    auto at = [&](qsizetype k, const char* s) {
        for (qsizetype j = 0; s[j]; ++j)
            if (k + j >= n || t[k + j].unicode() != static_cast<char16_t>(s[j])) return false;
        return true;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c == u'\n') ++line;
        switch (state) {
        case St::Text:
            if (c != u'<') break;
            if (at(i, "<!--")) { state = St::Comment; afterComment = St::Text; i += 3; }
            else if (at(i, "<![CDATA[")) { state = St::CData; i += 8; }
            else if (at(i, "<?")) { state = St::Pi; i += 1; }
            else if (at(i, "<!")) { state = St::Decl; declDepth = 0; quote = 0; i += 1; }
            else { state = St::Tag; count = 0; quote = 0; tagLine = line; }
            break;
        case St::Tag:
            if (quote) { if (c == quote) quote = 0; }
            else if (c == u'"' || c == u'\'') quote = c;
            else if (c == u'=') { if (++count > maxAttributes) return tagLine; }
            else if (c == u'>') state = St::Text;
            break;
        case St::Comment:
            if (at(i, "-->")) { state = afterComment; i += 2; }
            break;
        case St::CData:
            if (at(i, "]]>")) { state = St::Text; i += 2; }
            break;
        case St::Pi:
            if (at(i, "?>")) { state = St::Text; i += 1; }
            break;
        case St::Decl:
            if (quote) { if (c == quote) quote = 0; }
            else if (c == u'"' || c == u'\'') quote = c;
            else if (declDepth > 0 && at(i, "<!--")) { state = St::Comment; afterComment = St::Decl; i += 3; }
            else if (declDepth > 0 && at(i, "<!ATTLIST")) { state = St::AttList; i += 8; }
            else if (c == u'[') ++declDepth;
            else if (c == u']') --declDepth;
            else if (c == u'>' && declDepth <= 0) state = St::Text;
            break;
        case St::AttList:
            if (quote) {
                if (c == quote) {
                    quote = 0;
                    if (++defaults > maxAttributes) return line;
                }
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                state = St::Decl;
            }
            break;
        }
    }
    return 0;
}

} // namespace

// One member the writer visits, decided once per class and call.
struct clsNodesSerializer::clsWriteStep {
    enum Kind { Enumerate, ObjectOnly, Value } eKind;
    const clsMemberInfo* pMember;
};

struct clsNodesSerializer::clsReadState {
    std::vector<ObjectRef> stack;   // objects whose elements are open; back() is current
    QString strClassName;           // class name of the current object
    qint32 lObjectDepth = 0;        // element depth where the current object started
    qint32 lElementDepth = 0;
    QString strElementName;         // innermost started element, emptied at every end
    bool bObjectElement = false;    // the innermost started element has Object="True"
    qint32 lChunkCount = 0;
    qint32 lElementVT = 0;
    bool bAbort = false;
    // How often each object's element was opened in this read; the references keep
    // the objects, so an address is never taken for another object's.
    std::unordered_map<ObjectRef, int> filled;

    ObjectRef Top() const { return stack.empty() ? ObjectRef() : stack.back(); }
};

clsNodesSerializer::clsNodesSerializer()
    : m_strCollectionAddMethod(QStringLiteral("Add")),
      m_strCollectionAddNewMethod(QStringLiteral("AddNew")),
      m_strCollectionItemMethod(QStringLiteral("Item")) {
    static IclsNodesSerializerEvents noEvents;
    m_events = &noEvents;
    SetIgnoreList(kDefaultIgnoreList);
    SetObjectList(QStringLiteral("Tag"));
}

clsNodesSerializer::~clsNodesSerializer() = default;

void clsNodesSerializer::SetIgnoreList(const QString& value) {
    m_strIgnoreList = RemoveSpaces(value);
    m_ignoreNames = SplitList(m_strIgnoreList);
    m_writePlans.clear();
}

void clsNodesSerializer::SetObjectList(const QString& value) {
    m_strObjectList = RemoveSpaces(value);
    m_objectNames = SplitList(m_strObjectList);
    m_writePlans.clear();
}

void clsNodesSerializer::AddIgnoreObject(const ObjectRef& obj) {
    if (!obj) return;
    m_ignoreObjects.push_back(obj);
    m_ignoreIdentities.insert(obj.get());
}

void clsNodesSerializer::ClearIgnoreObject() {
    m_ignoreObjects.clear();
    m_ignoreIdentities.clear();
}

bool clsNodesSerializer::IsIgnoredObject(const clsObject* obj) const {
    return !m_ignoreIdentities.isEmpty() && m_ignoreIdentities.contains(obj);
}

void clsNodesSerializer::SetEventSink(IclsNodesSerializerEvents* sink) {
    static IclsNodesSerializerEvents noEvents;
    m_events = sink ? sink : &noEvents;
}

QString clsNodesSerializer::EncodingName() const {
    // UTF8 without Unicode would declare one encoding and write another; it is
    // made consistent: declared and written as UTF-8.
    if (m_bUTF8) return QStringLiteral("UTF-8");
    if (m_bUnicode) return QStringLiteral("UTF-16");
    return QStringLiteral("Shift_JIS");
}

// ======================================================================= writing

const std::vector<clsNodesSerializer::clsWriteStep>& clsNodesSerializer::WritePlan(const clsTypeInfo& info) {
    auto it = m_writePlans.find(&info);
    if (it != m_writePlans.end()) return *it;
    std::vector<clsWriteStep> plan;
    for (const clsMemberInfo& m : info.Members()) {
        if (m.lMemberId == DISPID_NEWENUM &&
            (m.strName.compare(QLatin1String("_NewEnum"), Qt::CaseInsensitive) == 0 ||
             m.strName.compare(QLatin1String("NewEnum"), Qt::CaseInsensitive) == 0)) {
            plan.push_back({clsWriteStep::Enumerate, &m});
            continue;
        }
        if (m.eKind != MemberKind::PropertyGet || m.lArgCount != 0 || IsIgnoredName(m.strName)) continue;
        plan.push_back({IsObjectListName(m.strName) ? clsWriteStep::ObjectOnly : clsWriteStep::Value, &m});
    }
    return *m_writePlans.insert(&info, std::move(plan));
}

namespace {

// The sink that makes the file's text.
class clsXmlTextSink final : public INodeSink {
public:
    explicit clsXmlTextSink(QXmlStreamWriter& w) : m_w(w) {}
    void StartObject(const QString& className, qint32 index, const QString& property, qint32 parent) override {
        m_w.writeStartElement(className);
        m_w.writeAttribute(QStringLiteral("Object"), kTrue);
        if (index >= 1) m_w.writeAttribute(QStringLiteral("Index"), QString::number(index));
        if (!property.isEmpty()) m_w.writeAttribute(QStringLiteral("Property"), property);
        if (parent > 0) m_w.writeAttribute(QStringLiteral("Parent"), QString::number(parent));
    }
    void Member(const QString& name, bool bString, const QString& text) override {
        m_w.writeStartElement(name);
        if (bString) m_w.writeAttribute(QStringLiteral("VT"), QStringLiteral("8"));
        if (!text.isEmpty()) m_w.writeCharacters(text);
        m_w.writeEndElement();
    }
    void EndObject() override { m_w.writeEndElement(); }

private:
    QXmlStreamWriter& m_w;
};

} // namespace

bool clsNodesSerializer::Serialize(const ObjectRef& sourceObject, QString& sXML) {
    sXML.clear();
    QString body;
    {
        QXmlStreamWriter writer(&body);
        writer.setAutoFormatting(true);
        writer.setAutoFormattingIndent(2);
        clsXmlTextSink sink(writer);
        if (!Serialize(sourceObject, sink)) return false;
        writer.writeEndDocument();
    }
    // The writer starts its first element on a new line; the declaration line
    // brings its own CR LF.
    if (body.startsWith(QLatin1Char('\n'))) body.remove(0, 1);
    if (body.endsWith(QLatin1Char('\n'))) body.chop(1);
    sXML = QStringLiteral("<?xml version=\"") + QStringLiteral("1.0") + QStringLiteral("\" encoding=\"") +
           EncodingName() + QStringLiteral("\"?>") + QStringLiteral("\r\n") + body;
    return true;
}

bool clsNodesSerializer::Serialize(const ObjectRef& sourceObject, INodeSink& sink) {
    if (!sourceObject) return false;
    try {
        m_writePlans.clear();
        m_openObjects.clear();
        SerializeObject(sink, sourceObject, 0, 0, QString());
        m_writePlans.clear();
        return true;
    } catch (const std::exception&) {
        m_writePlans.clear();
        m_openObjects.clear();
        return false;
    }
}

bool clsNodesSerializer::SerializeFile(const ObjectRef& sourceObject, const QString& sXMLFile) {
    QString text;
    m_strLastError.clear();
    if (!Serialize(sourceObject, text)) {
        m_strLastError = QStringLiteral("the panel could not be written as XML");
        return false;
    }
    if (m_bUTF8) return WriteTextFile(sXMLFile, text, QStringLiteral("utf-8"), &m_strLastError);
    if (m_bUnicode) return WriteTextFile(sXMLFile, text, QStringLiteral("utf-16"), &m_strLastError);
    // A character the code page lacks is written as a character reference, which
    // every XML reader turns back into it: nothing is lost, the file stays Shift_JIS.
    return WriteTextFile(sXMLFile, ReferenceUnencodable(text) + QStringLiteral("\r\n"), QStringLiteral("shift_jis"),
                         &m_strLastError);
}

// Reads a getter once: a scalar comes back in value (after GetProperty), an
// object reference (possibly none) in child with bIsObject set. False when the
// getter fails, the result is neither, or a GetProperty handler refused the value.
bool clsNodesSerializer::ReadMemberValue(const ObjectRef& obj, const clsMemberInfo& member, QVariant& value,
                                         ObjectRef& child, bool& bIsObject) {
    bIsObject = false;
    QVariant v;
    try {
        QVariantList args;
        v = member.fnInvoke(*obj, args);
    } catch (const std::exception&) {
        return false;
    }
    if (v.metaType() == QMetaType::fromType<ObjectRef>()) {
        child = v.value<ObjectRef>();
        bIsObject = true;
        return true;
    }
    if (IsObjectVariant(v)) return false; // a live widget: not part of the graph
    try {
        m_events->GetProperty(obj, member.strName, v);
    } catch (const std::exception&) {
        return false;
    }
    value = std::move(v);
    return true;
}

bool clsNodesSerializer::GetPropertyValue(const ObjectRef& obj, const QString& name, QVariant& value) {
    if (!GetPropertyByName(obj.get(), name, value)) return false;
    try {
        m_events->GetProperty(obj, name, value);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

QString clsNodesSerializer::ValueToText(const QVariant& value) {
    switch (VarTypeOf(value)) {
    case VarType::Empty: return QString();
    case VarType::Boolean: return value.toBool() ? kTrue : QStringLiteral("False");
    case VarType::String: return value.toString();
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte: return QString::number(value.toLongLong());
    case VarType::Single:
    case VarType::Double: {
        const bool single = VarTypeOf(value) == VarType::Single;
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        // Shortest text that reads back to the same number, point as separator.
        char buf[64];
        const auto res = single ? std::to_chars(buf, buf + sizeof buf, value.toFloat())
                                : std::to_chars(buf, buf + sizeof buf, d);
        return QString::fromLatin1(buf, static_cast<int>(res.ptr - buf)).toUpper();
    }
    default: return CStr(value);
    }
}

void clsNodesSerializer::SerializeObject(INodeSink& w, const ObjectRef& obj, qint32 index, qint32 parent,
                                         const QString& property) {
    if (!obj || IsIgnoredObject(obj.get())) return;
    if (std::find(m_openObjects.begin(), m_openObjects.end(), obj.get()) != m_openObjects.end()) {
        // A reference back to an object being written would never end.
        DebugPrint(QStringLiteral("clsNodesSerializer: circular reference to ") + obj->ClassName() +
                   QStringLiteral(" left out (") + property + QStringLiteral(")"));
        return;
    }
    m_openObjects.push_back(obj.get());
    const clsTypeInfo& info = obj->TypeInfo();
    w.StartObject(info.ClassName(), index, property, parent);
    try {
        for (const clsWriteStep& step : WritePlan(info)) {
            const clsMemberInfo& m = *step.pMember;
            switch (step.eKind) {
            case clsWriteStep::Enumerate: {
                QVariantList args;
                const QVariantList items = m.fnInvoke(*obj, args).toList();
                for (qsizetype i = 0; i < items.size(); ++i) {
                    const ObjectRef item = VariantToObject(items.at(i));
                    if (item) SerializeObject(w, item, static_cast<qint32>(i + 1), 0, QString());
                }
                break;
            }
            case clsWriteStep::ObjectOnly: {
                QVariant v;
                ObjectRef child;
                bool bIsObject = false;
                if (ReadMemberValue(obj, m, v, child, bIsObject) && child)
                    SerializeObject(w, child, 0, 0, m.strName);
                break;
            }
            case clsWriteStep::Value: {
                QVariant v;
                ObjectRef child;
                bool bIsObject = false;
                if (!ReadMemberValue(obj, m, v, child, bIsObject)) break;
                if (bIsObject) {
                    if (child) SerializeObject(w, child, 0, 0, m.strName);
                    break;
                }
                switch (VarTypeOf(v)) {
                case VarType::Array:
                case VarType::Object:
                case VarType::Null:
                case VarType::Variant: // a record or other value with no text form
                    break;
                default: {
                    QString text;
                    try {
                        text = ValueToText(v);
                    } catch (const std::exception&) {
                        text.clear();
                    }
                    w.Member(m.strName, m.eType == VarType::String, text);
                }
                }
                break;
            }
            }
        }
    } catch (const std::exception&) {
        // The object keeps its end tag; members after the failing one are missing.
    }
    w.EndObject();
    m_openObjects.pop_back();
}

// ======================================================================= reading

bool clsNodesSerializer::Deserialize(const ObjectRef& targetObject, const QString& sXML,
                                     const ObjectRef& targetNodes) {
    m_strLastError.clear();
    if (const qint64 crowded = CrowdedTagLine(sXML, MaxAttributes())) {
        m_strLastError = QStringLiteral("an element at line %1 has more than %2 attributes")
                             .arg(crowded)
                             .arg(MaxAttributes());
        DebugPrint(QStringLiteral("clsNodesSerializer: ") + m_strLastError);
        return false;
    }
    try {
        clsReadState st;
        if (targetNodes) st.stack.push_back(targetNodes);
        st.strClassName = targetObject ? targetObject->ClassName() : QString();
        st.stack.push_back(targetObject);

        QXmlStreamReader reader(sXML);
        QString pending;
        bool bPending = false;
        while (!reader.atEnd() && !st.bAbort) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::Characters) {
                // The text of an element may come in several tokens (entities,
                // CDATA sections); it is handed on as one piece. Text that will be
                // skipped (indentation) is not collected.
                if (!IsSkippedText(st)) pending += reader.text();
                bPending = true;
                continue;
            }
            if (bPending) {
                if (token != QXmlStreamReader::Invalid) OnCharacters(st, pending);
                pending.clear();
                bPending = false;
                if (st.bAbort) break;
            }
            if (token == QXmlStreamReader::StartElement) {
                QString aObject, aType, aName, aIndex, aProperty, aVT;
                const QXmlStreamAttributes attrs = reader.attributes(); // const: no detaching copy
                for (const QXmlStreamAttribute& a : attrs) {
                    const QStringView n = a.name();
                    if (n == QLatin1String("Object")) aObject = a.value().toString();
                    else if (n == QLatin1String("Index")) aIndex = a.value().toString();
                    else if (n == QLatin1String("Property")) aProperty = a.value().toString();
                    else if (n == QLatin1String("VT")) aVT = a.value().toString();
                    else if (n == QLatin1String("Type")) aType = a.value().toString();
                    else if (n == QLatin1String("Name")) aName = a.value().toString();
                    // "Parent" is read by the format and never used.
                }
                OnStartElement(st, reader.name().toString(), aObject, aType, aName, aIndex, aProperty, aVT);
            } else if (token == QXmlStreamReader::EndElement) {
                OnEndElement(st, reader.name().toString());
            }
        }
        if (reader.hasError()) {
            m_strLastError =
                QStringLiteral("malformed XML at line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
            DebugPrint(QStringLiteral("clsNodesSerializer: ") + m_strLastError);
            return false;
        }
        if (st.bAbort) m_strLastError = QStringLiteral("no object to read the document into");
        return !st.bAbort;
    } catch (const std::exception& e) {
        m_strLastError = QString::fromUtf8(e.what());
        return false;
    }
}

bool clsNodesSerializer::DeserializeFile(const ObjectRef& targetObject, const QString& sXMLFile,
                                         const ObjectRef& targetNodes) {
    QString text;
    if (m_bUTF8) {
        const QString enc = GetXmlEncoding(sXMLFile);
        if (enc.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0) {
            if (!ReadTextFile(sXMLFile, QStringLiteral("utf-8"), text)) return false;
        } else if (enc.compare(QLatin1String("shift_jis"), Qt::CaseInsensitive) == 0) {
            if (!ReadTextFile(sXMLFile, QStringLiteral("shift_jis"), text)) return false;
        } else {
            return false;
        }
    } else if (m_bUnicode) {
        QByteArray bytes;
        if (!ReadRegularFile(sXMLFile, MaxFileBytes(), bytes, &m_strLastError)) return false;
        if (bytes.size() < 2 || static_cast<uchar>(bytes[0]) != 0xFF || static_cast<uchar>(bytes[1]) != 0xFE)
            return false;
        QStringDecoder dec(QStringConverter::Utf16LE);
        text = dec.decode(QByteArrayView(bytes).sliced(2));
    } else {
        if (!ReadTextFile(sXMLFile, QStringLiteral("shift_jis"), text)) return false;
    }
    return Deserialize(targetObject, text, targetNodes);
}

void clsNodesSerializer::OnStartElement(clsReadState& st, const QString& name, const QString& attrObject,
                                        const QString& attrType, const QString& attrName,
                                        const QString& attrIndex, const QString& attrProperty,
                                        const QString& attrVT) {
    if (st.bAbort) return;
    ++st.lElementDepth;
    st.lChunkCount = 0;
    st.lElementVT = 0;
    st.strElementName = name;
    const bool bObject = attrObject == kTrue;
    st.bObjectElement = bObject;
    if (name.contains(QLatin1String("INode"))) st.strClassName.clear();
    if (!attrVT.isEmpty()) {
        double d = 0;
        if (TextToNumber(attrVT, d) && std::fabs(d) < 2147483647.0)
            st.lElementVT = static_cast<qint32>(RoundHalfEven(d));
    }

    if (st.lElementDepth == 1 && !st.stack.empty() && !st.stack.back()) {
        ObjectRef target;
        try {
            m_events->RequestTargetNode(name, attrType, attrName, target);
        } catch (const std::exception&) {
            target.reset();
        }
        if (!target) {
            st.bAbort = true;
            return;
        }
        st.stack.back() = target;
        // This very element is then the target's own, not a child of it.
        st.strClassName = target->ClassName();
    }

    if (name == st.strClassName || !bObject) return; // root of the target, or a property element
    const ObjectRef parent = st.Top();
    if (!parent) return;

    ObjectRef child;
    double dIndex = 0;
    const bool bItem = (TextToNumber(attrIndex, dIndex) || !attrType.isEmpty()) && st.lElementDepth > 1;
    if (bItem) {
        const auto seen = st.filled.find(parent);
        child = FindItemChild(parent, name, attrIndex, seen != st.filled.end() && seen->second > 1);
    } else if (attrProperty.isEmpty()) {
        GetPropertyObject(parent.get(), name, child);
    } else {
        child = CreateObjectByName(name);
        if (!child) {
            // Fill the object the parent already holds.
            GetPropertyObject(parent.get(), attrProperty, child);
        } else {
            SetPropertyObject(parent, attrProperty, child);
        }
    }
    if (child) {
        st.lObjectDepth = st.lElementDepth;
        st.strClassName = child->ClassName();
        ++st.filled[child];
        st.stack.push_back(child);
    }
}

ObjectRef clsNodesSerializer::FindItemChild(const ObjectRef& parent, const QString& name, const QString& index,
                                            bool bRefill) {
    if (parent->ClassName() == kCollectionClass) {
        // A collection filled a second time in one read (a writer that lists a
        // panel's pages in its page collection and once more by enumeration) meets
        // its own items again: the item at that position, of that class, is filled
        // again instead of being added twice.
        if (bRefill) {
            double dIndex = 0;
            if (TextToNumber(index, dIndex) && dIndex >= 1 && dIndex <= 2147483647.0) {
                try {
                    QVariantList countArgs;
                    QVariantList args{QVariant(CLng(QVariant(dIndex)))};
                    if (CLng(CallByName(parent.get(), QStringLiteral("Count"), countArgs)) >= args[0].toInt()) {
                        ObjectRef held = ResultObject(CallByName(parent.get(), QStringLiteral("Item"), args));
                        if (held && held->ClassName() == name) return held;
                    }
                } catch (const std::exception&) {
                    // no such item: a new one is made below
                }
            }
        }
        ObjectRef child = CreateObjectByName(name);
        if (!child) return {}; // the item is left out; its properties reach no object
        try {
            QVariantList args{QVariant::fromValue(child)};
            CallByName(parent.get(), QStringLiteral("Add"), args);
        } catch (const std::exception&) {
            // Not added; the child still takes its own elements.
        }
        return child;
    }
    // A collection-like object: the item at the position, else a new one.
    ObjectRef child;
    try {
        QVariantList args{QVariant(CLng(QVariant(index)))};
        child = ResultObject(CallByName(parent.get(), m_strCollectionItemMethod, args));
    } catch (const std::exception&) {
        child.reset();
    }
    if (child) return child;
    try {
        QVariantList args;
        child = ResultObject(CallByName(parent.get(), m_strCollectionAddMethod, args));
    } catch (const std::exception&) {
        child.reset();
    }
    if (child) return child;
    try {
        QVariantList args;
        child = ResultObject(CallByName(parent.get(), m_strCollectionAddNewMethod, args));
    } catch (const std::exception&) {
        child.reset();
    }
    return child;
}

ObjectRef clsNodesSerializer::CreateObjectByName(const QString& name) {
    ObjectRef obj;
    try {
        m_events->CreateObjectByName(name, obj);
    } catch (const std::exception&) {
        obj.reset();
    }
    return obj;
}

bool clsNodesSerializer::SetPropertyObject(const ObjectRef& parent, const QString& name, ObjectRef& child) {
    bool bDone = true;
    ObjectRef value = child;
    try {
        m_events->SetProperty(parent, name, value, bDone);
    } catch (const std::exception&) {
        return false;
    }
    child = value;
    if (!bDone) return true;
    try {
        SetPropertyObjectByName(parent.get(), name, value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Indentation between elements comes only after an end tag (no element name) or
// inside an object element; a property's own text is kept whole, even when it is
// made of spaces.
bool clsNodesSerializer::IsSkippedText(const clsReadState& st) {
    return st.strElementName.isEmpty() || st.bObjectElement || st.strElementName == st.strClassName;
}

void clsNodesSerializer::OnCharacters(clsReadState& st, const QString& text) {
    if (st.bAbort) return;
    const ObjectRef obj = IsSkippedText(st) ? ObjectRef() : st.Top();
    if (obj) {
        QString value;
        if (st.lChunkCount == 0) {
            value = NormaliseLineBreaks(text);
        } else {
            QVariant current;
            QString joined;
            if (GetPropertyValue(obj, st.strElementName, current)) {
                try {
                    joined = CStr(current);
                } catch (const std::exception&) {
                    joined.clear();
                }
            }
            value = NormaliseLineBreaks(joined + text);
        }
        LetPropertyValueByName(st, obj, st.strElementName, QVariant(value));
    }
    ++st.lChunkCount;
}

void clsNodesSerializer::LetPropertyValueByName(clsReadState& st, const ObjectRef& obj, const QString& name,
                                                QVariant value) {
    const QVariant given = value;
    try {
        bool bCommit = false;
        m_events->LetProperty(obj, name, value, bCommit);
        if (!bCommit && st.lElementVT != static_cast<int>(VarType::String) && VarTypeOf(value) == VarType::String) {
            double d = 0;
            if (TextToNumber(value.toString(), d)) value = QVariant(d);
        }
        bool bDone = true;
        m_events->LetPropertyValue(obj, name, value, bDone);
        if (bDone) LetPropertyByName(obj.get(), name, value);
    } catch (const std::exception& e) {
        // A property the object lacks or a value it refuses is skipped; the sink
        // hears of it (a check of the file lists what a load leaves out).
        try {
            m_events->ValueRefused(obj, name, given, QString::fromUtf8(e.what()));
        } catch (const std::exception&) {
        }
    }
}

void clsNodesSerializer::OnEndElement(clsReadState& st, const QString& name) {
    if (st.bAbort) return;
    st.strElementName.clear();
    st.bObjectElement = false;
    if (name == st.strClassName && st.lElementDepth == st.lObjectDepth && !st.stack.empty()) {
        st.stack.pop_back();
        if (!st.stack.empty()) {
            st.strClassName = st.Top() ? st.Top()->ClassName() : QString();
            st.lObjectDepth = st.lElementDepth - 1;
        }
    }
    --st.lElementDepth;
}

// ======================================================================= files

QString clsNodesSerializer::GetXmlEncoding(const QString& path) {
    // Only a regular file has a head to read: a FIFO or device would block or
    // never end.
    if (!QFileInfo(path).isFile()) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return GetXmlEncodingOf(f.read(1024));
}

QString clsNodesSerializer::GetXmlEncodingOf(QByteArray head) {
    if (head.size() > 1024) head.truncate(1024);
    if (head.startsWith("\xEF\xBB\xBF")) head.remove(0, 3); // a UTF-8 byte-order mark
    if (head.size() < 2) return {};
    if (head[0] != '<' && head[1] != '?') return {};
    const qsizetype end = head.indexOf("?>");
    if (end < 0) return {};
    QString decl;
    if (!DecodeShiftJis(head.left(end), decl)) decl = QString::fromLatin1(head.left(end));
    // The encoding pseudo-attribute, with either quote and blanks around "=".
    const qsizetype at = decl.indexOf(QLatin1String("encoding"), 0, Qt::CaseInsensitive);
    if (at < 0) return {};
    qsizetype i = at + 8;
    auto skipBlanks = [&] {
        while (i < decl.size() && (decl[i] == QLatin1Char(' ') || decl[i] == QLatin1Char('\t') ||
                                   decl[i] == QLatin1Char('\r') || decl[i] == QLatin1Char('\n')))
            ++i;
    };
    skipBlanks();
    if (i >= decl.size() || decl[i] != QLatin1Char('=')) return {};
    ++i;
    skipBlanks();
    if (i >= decl.size() || (decl[i] != QLatin1Char('"') && decl[i] != QLatin1Char('\''))) return {};
    const QChar quote = decl[i++];
    const qsizetype close = decl.indexOf(quote, i);
    if (close < 0) return {};
    return decl.mid(i, close - i);
}

bool clsNodesSerializer::EncodeShiftJis(const QString& text, QByteArray& bytes) {
    const QByteArray& name = ShiftJisName();
    if (name.isEmpty()) return false;
    QString mapped = text;
    for (QChar& c : mapped) c = QChar(BestFitShiftJis(c.unicode()));
    QStringEncoder enc(name.constData());
    bytes = enc.encode(mapped);
    if (!enc.hasError()) return true;
    // Some characters have no code: write "?" for each, as the platform does.
    bytes.clear();
    bytes.reserve(mapped.size() * 2);
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        qsizetype n = 1;
        if (mapped[i].isHighSurrogate() && i + 1 < mapped.size() && mapped[i + 1].isLowSurrogate()) n = 2;
        QStringEncoder one(name.constData());
        const QByteArray b = one.encode(QStringView(mapped).sliced(i, n));
        if (one.hasError() || b.isEmpty()) bytes.append('?');
        else bytes.append(b);
        i += n - 1;
    }
    return true;
}

QString clsNodesSerializer::ReferenceUnencodable(const QString& xml) {
    const QByteArray& name = ShiftJisName();
    if (name.isEmpty()) return xml;
    QHash<char32_t, bool> encodable; // per character, asked of the converter once
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < xml.size(); ++i) {
        const QChar c = xml[i];
        if (c.unicode() < 0x80) continue;
        qsizetype n = 1;
        if (c.isHighSurrogate() && i + 1 < xml.size() && xml[i + 1].isLowSurrogate()) n = 2;
        else if (c.isSurrogate()) continue; // no character: left to the encoder's "?"
        const char32_t cp = n == 2 ? QChar::surrogateToUcs4(c, xml[i + 1]) : c.unicode();
        auto it = encodable.find(cp);
        if (it == encodable.end()) {
            QString mapped = QStringView(xml).sliced(i, n).toString();
            for (QChar& m : mapped) m = QChar(BestFitShiftJis(m.unicode()));
            QStringEncoder one(name.constData());
            const QByteArray b = one.encode(mapped);
            it = encodable.insert(cp, !one.hasError() && !b.isEmpty());
        }
        if (!it.value()) {
            out += QStringView(xml).sliced(copied, i - copied);
            out += QStringLiteral("&#x") + QString::number(quint32(cp), 16).toUpper() + QLatin1Char(';');
            copied = i + n;
        }
        i += n - 1;
    }
    if (copied == 0) return xml;
    out += QStringView(xml).sliced(copied);
    return out;
}

bool clsNodesSerializer::DecodeShiftJis(const QByteArray& bytes, QString& text, bool* pbExact) {
    const QByteArray& name = ShiftJisName();
    if (name.isEmpty()) return false;
    QStringDecoder dec(name.constData());
    text = dec.decode(bytes);
    if (pbExact) *pbExact = !dec.hasError();
    // Bytes without a character (a stray lead byte, 80, A0, FD-FF) come out as the
    // substitute control character, which XML does not allow anywhere: as "?" one
    // bad byte does not make the whole file unreadable.
    if (dec.hasError()) text.replace(QChar(0x1A), QLatin1Char('?'));
    return true;
}

bool clsNodesSerializer::ReadTextFile(const QString& path, const QString& charset, QString& text) {
    QByteArray bytes;
    if (!ReadRegularFile(path, MaxFileBytes(), bytes)) return false;
    const QString cs = charset.toLower();
    if (cs == QLatin1String("shift_jis")) return DecodeShiftJis(bytes, text);
    if (cs == QLatin1String("utf-8")) {
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        text = QString::fromUtf8(bytes);
        return true;
    }
    if (cs == QLatin1String("utf-16")) {
        if (bytes.startsWith("\xFF\xFE")) bytes.remove(0, 2);
        QStringDecoder dec(QStringConverter::Utf16LE);
        text = dec.decode(bytes);
        return true;
    }
    return false;
}

bool clsNodesSerializer::WriteTextFile(const QString& path, const QString& text, const QString& charset,
                                       QString* error) {
    QByteArray bytes;
    const QString cs = charset.toLower();
    if (cs == QLatin1String("shift_jis")) {
        if (!EncodeShiftJis(text, bytes)) {
            if (error) *error = QStringLiteral("no Shift_JIS converter");
            return false;
        }
    } else if (cs == QLatin1String("utf-8")) {
        bytes = text.toUtf8();
    } else if (cs == QLatin1String("utf-16")) {
        QStringEncoder enc(QStringConverter::Utf16LE);
        bytes = QByteArray("\xFF\xFE", 2) + QByteArray(enc.encode(text));
    } else {
        if (error) *error = QStringLiteral("unknown encoding ") + charset;
        return false;
    }
    // Written beside the target, synced and renamed over it, so a crash or a full
    // disk never leaves a truncated file and a failure leaves the old one as it was.
    return WriteFileAtomic(path, bytes, error);
}

} // namespace qv
