/*
 * Makes a PanelImage from a clsPages by letting clsPanelFile's writer walk the panel into
 * clsImageSink instead of into text, and turns an image back into a clsPages by writing the XML
 * that writer would write and reading it with clsPanelFile. The sink keeps a stack of nesting
 * levels, collects members onto whichever page or control is open, and gives each control and page
 * its key only when that object closes. The kind tables tie a kind number to its collection and
 * its key counter. The display helpers turn an image into the canonical line-per-member text used
 * for show and diff.
 */
#include "paneldiff/modPanelImage.h"
#include "model/clsPages.h"
#include "model/modCtrlKinds.h"
#include "model/modNotation.h"
#include "persistence/clsNodesSerializer.h"
#include "persistence/clsPanelFile.h"
#include "platform/modSafeFile.h"
#include <QSet>
#include <QXmlStreamWriter>
#include <algorithm>
#include <vector>

namespace qv {

namespace {

// Indexed by kind number: the position here is the lKind stored in each control, and it is also
// the order in which PanelFromImage writes a page's collections.
const char* const kCollections[KIND_COUNT] = {
    "m_colLabelCtrls", "m_colTextCtrls",   "m_colButtonCtrls",   "m_colCheckCtrls", "m_colHscrollCtrls",
    "m_colVscrollCtrls", "m_colShapeCtrls", "m_colLineCtrls",    "m_colImageCtrls", "m_colProgressCtrls",
    "m_colSliderCtrls", "m_colComboCtrls", "m_colToggleCtrls",  "m_colOptionCtrls", "m_colListCtrls",
    "m_colGridCtrls",   "m_colChartCtrls"};

// Parallel to kCollections by kind; a page member with one of these names is that kind's key
// counter.
const char* const kCounters[KIND_COUNT] = {
    "m_lLabelIndex",  "m_lTextIndex",   "m_lButtonIndex",   "m_lCheckIndex",  "m_lHScrollIndex", "m_lVScrollIndex",
    "m_lShapeIndex",  "m_lLineIndex",   "m_lImageIndex",    "m_lProgressIndex", "m_lSliderIndex", "m_lComboIndex",
    "m_lToggleIndex", "m_lOptionIndex", "m_lListIndex",     "m_lGridIndex",   "m_lChartIndex"};

// Linear search; -1 for a property that names no control collection, which StartObject treats as a
// failure.
qint32 KindOfCollection(const QString& name) {
    for (qint32 k = 0; k < KIND_COUNT; ++k)
        if (name == QLatin1String(kCollections[k])) return k;
    return -1;
}

// error is optional; a null pointer simply drops the reason.
void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// Builds the image from the writer's walk, as a reader of the written text would
// see it, without the text: the same pages, controls and member texts (line ends
// as a reader normalises them), the same keys for controls and pages that have
// none or share one.
class clsImageSink final : public INodeSink {
public:
    // Holds a reference to out and fills it while the writer walks, so out must outlive the sink.
    explicit clsImageSink(PanelImage& out) : m_out(out) {}

    // Empty while the walk is sound; only the first failure is kept, because every callback
    // returns early once m_why is set.
    const QString& Failure() const { return m_why; }

    // Accepts only this nesting: clsPages, then Collection m_colPages, then a page, then one
    // Collection per kind, then its controls. Any other object fails. The index arguments are
    // ignored, since the order of calls already gives the order.
    void StartObject(const QString& className, qint32, const QString& property, qint32) override {
        if (!m_why.isEmpty()) return;
        switch (Top()) {
        case Level::None:
            if (className != QLatin1String("clsPages"))
                return Fail(QStringLiteral("the written panel has no panel element"));
            return m_levels.push_back(Level::Panel);
        case Level::Panel:
            if (className != QLatin1String("Collection") || property != QLatin1String("m_colPages"))
                return Fail(QStringLiteral("unexpected object %1 in the panel").arg(className));
            return m_levels.push_back(Level::PageList);
        // Any class is taken as a page; the page being built and its set of control keys start
        // afresh.
        case Level::PageList:
            m_page = PanelPage();
            m_controlKeys.clear();
            return m_levels.push_back(Level::Page);
        case Level::Page:
            // The kind comes from the collection's property name and is copied into each control
            // that the collection opens.
            m_kind = KindOfCollection(property);
            if (className != QLatin1String("Collection") || m_kind < 0)
                return Fail(QStringLiteral("unexpected object %1 in a page").arg(className));
            return m_levels.push_back(Level::ControlList);
        case Level::ControlList:
            m_control = PanelControl();
            m_control.strClass = className;
            m_control.lKind = m_kind;
            return m_levels.push_back(Level::Control);
        // Controls are flat: a nested object is a failure.
        case Level::Control:
            return Fail(QStringLiteral("control %1 holds an object (%2)").arg(m_control.strClass, className));
        }
    }

    // A member belongs to the object on top of the stack; one arriving directly inside a
    // collection fails.
    void Member(const QString& name, bool bString, const QString& text) override {
        if (!m_why.isEmpty()) return;
        PanelMember m{name, text, bString};
        // "\r\n" is replaced before a lone '\r' so that the pair becomes a single break:
        // "a\r\nb\rc" becomes "a\nb\nc", not "a\n\nb\nc".
        if (m.strText.contains(QLatin1Char('\r'))) {
            m.strText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            m.strText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        }
        switch (Top()) {
        case Level::Panel: m_out.options.list.append(std::move(m)); return;
        case Level::Page: m_page.members.list.append(std::move(m)); return;
        case Level::Control: m_control.members.list.append(std::move(m)); return;
        default: return Fail(QStringLiteral("unexpected member %1 outside a control or page").arg(name));
        }
    }

    // Keys are settled when a control or page closes, because only then are all its members known.
    void EndObject() override {
        if (!m_why.isEmpty() || m_levels.empty()) return;
        const Level done = Top();
        m_levels.pop_back();
        if (done == Level::Control) {
            const PanelMember* key = m_control.members.Find(QStringLiteral("m_strKey"));
            m_control.strKey = key ? key->strText : QString();
            // Two controls under one key cannot both be found by it; the later one
            // is told apart by its place.
            if (m_control.strKey.isEmpty() || m_controlKeys.contains(m_control.strKey))
                m_control.strKey += QStringLiteral("#%1").arg(m_page.controls.size() + 1);
            m_controlKeys.insert(m_control.strKey);
            m_page.controls.append(std::move(m_control));
        } else if (done == Level::Page) {
            const PanelMember* key = m_page.members.Find(QStringLiteral("m_strPageKey"));
            m_page.strKey = key ? key->strText : QString();
            // A page without a key, or repeating one, loses its key entirely and becomes "#N" by
            // its 1-based position among the pages; bKeyless records this. m_pageKeys spans the
            // whole panel.
            if (m_page.strKey.isEmpty() || m_pageKeys.contains(m_page.strKey)) {
                m_page.bKeyless = true;
                m_page.strKey = QStringLiteral("#%1").arg(m_out.pages.size() + 1);
            }
            m_pageKeys.insert(m_page.strKey);
            m_out.pages.append(std::move(m_page));
        }
    }

private:
    // Mirrors the nesting that StartObject accepts; None means nothing is open yet.
    enum class Level { None, Panel, PageList, Page, ControlList, Control };
    Level Top() const { return m_levels.empty() ? Level::None : m_levels.back(); }
    void Fail(const QString& why) { m_why = why; }

    PanelImage& m_out;
    std::vector<Level> m_levels;
    // Page and control being built; each is moved into the image when it closes and reset when the
    // next one opens.
    PanelPage m_page;
    PanelControl m_control;
    // Kind of the collection currently open.
    qint32 m_kind = -1;
    QSet<QString> m_controlKeys; // of the page being read
    QSet<QString> m_pageKeys;
    QString m_why;
};

// The inverse of Member: one element per member, in list order, with VT="8" only for string
// members; an empty text gives an empty element.
void WriteMembers(QXmlStreamWriter& w, const PanelMembers& members) {
    for (const PanelMember& m : members.list) {
        w.writeStartElement(m.strName);
        if (m.bString) w.writeAttribute(QStringLiteral("VT"), QStringLiteral("8"));
        if (!m.strText.isEmpty()) w.writeCharacters(m.strText);
        w.writeEndElement();
    }
}

// Splits "Label_12" into "Label_" and 12 so that keys sort as people count.
bool KeyLess(const QString& a, const QString& b) {
    // head is the text before the trailing digit run; n is -1 when there are no trailing digits or
    // 18 or more of them, which keeps toLongLong inside qint64.
    auto split = [](const QString& s, QStringView& head, qint64& n) {
        qsizetype i = s.size();
        while (i > 0 && s[i - 1].isDigit()) --i;
        head = QStringView(s).left(i);
        bool ok = false;
        n = (i < s.size() && s.size() - i < 18) ? QStringView(s).sliced(i).toLongLong(&ok) : -1;
        if (!ok) n = -1;
    };
    QStringView ha, hb;
    qint64 na = 0, nb = 0;
    split(a, ha, na);
    split(b, hb, nb);
    // With equal heads numbers compare as numbers: "Label_2" sorts before "Label_12", where plain
    // text order would put it after.
    if (ha != hb) return ha < hb;
    if (na != nb) return na < nb;
    // Equal heads and numbers, such as "L_01" and "L_1", fall back to plain text order.
    return a < b;
}

// The backslash itself is escaped too, so a real line break shows as \n while a literal backslash
// followed by n shows as \\n.
QString Escape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

// ----------------------------------------------------------------- members

const PanelMember* PanelMembers::Find(const QString& name) const {
    // Linear search returning the first member with that name.
    for (const PanelMember& m : list)
        if (m.strName == name) return &m;
    return nullptr;
}

PanelMember* PanelMembers::Find(const QString& name) {
    for (PanelMember& m : list)
        if (m.strName == name) return &m;
    return nullptr;
}

// An existing member is replaced in place and keeps its position; a new one goes to the end.
void PanelMembers::Set(const PanelMember& m) {
    if (PanelMember* p = Find(m.strName)) *p = m;
    else list.append(m);
}

void PanelMembers::Remove(const QString& name) {
    // Removes every member with that name, not just the first.
    list.removeIf([&](const PanelMember& m) { return m.strName == name; });
}

bool PanelControl::SameContent(const PanelControl& o, bool bWithZOrder) const {
    // Different classes are never the same. The filtered members are compared in order, and both
    // text and the string flag count.
    if (strClass != o.strClass) return false;
    auto meaningful = [&](const PanelMembers& ms) {
        QList<PanelMember> out;
        for (const PanelMember& m : ms.list) {
            if (!IsMeaningfulControlMember(m.strName)) continue;
            // Without z-order, a control that was only restacked counts as unchanged.
            if (!bWithZOrder && m.strName == QLatin1String("m_lZOrder")) continue;
            out.append(m);
        }
        return out;
    };
    return meaningful(members) == meaningful(o.members);
}

qint32 PanelControl::ZOrder() const {
    const PanelMember* m = members.Find(QStringLiteral("m_lZOrder"));
    // A missing member and non-numeric text both give 0.
    return m ? m->strText.toInt() : 0;
}

QString PanelPage::Name() const {
    const PanelMember* m = members.Find(QStringLiteral("Name"));
    return m ? m->strText : QString();
}

qsizetype PanelPage::IndexOf(const QString& key) const {
    // Linear; keys are unique within a page because the sink makes them so.
    for (qsizetype i = 0; i < controls.size(); ++i)
        if (controls[i].strKey == key) return i;
    return -1;
}

qsizetype PanelImage::IndexOfPage(const QString& key) const {
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages[i].strKey == key) return i;
    return -1;
}

// ----------------------------------------------------------------- reading

bool PanelImageOf(const clsPages& pages, PanelImage& out, QString* error) {
    // out is reset before the walk, so on failure it holds whatever was collected up to that
    // point.
    out = PanelImage();
    clsPanelFile file;
    clsImageSink sink(out);
    // The sink's reason is checked first, because it says more than the writer's plain failure.
    const bool bWritten = file.WriteToSink(pages, sink);
    if (!sink.Failure().isEmpty()) {
        SetError(error, sink.Failure());
        return false;
    }
    if (!bWritten) {
        SetError(error, QStringLiteral("the panel could not be written"));
        return false;
    }
    return true;
}

PanelEncoding PanelEncodingOfBytes(const QByteArray& bytes) {
    // Checked in this order: a UTF-16 byte-order mark of either byte order, a zero byte among the
    // first two bytes, a UTF-8 mark, the declaration in the first 1024 bytes, and otherwise
    // ShiftJis.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return PanelEncoding::Utf16;
    // XML written as UTF-16 without a mark starts with '<' next to a zero byte, which is how it is
    // caught here.
    if (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0')) return PanelEncoding::Utf16;
    if (bytes.startsWith("\xEF\xBB\xBF")) return PanelEncoding::Utf8;
    const QString declared = clsNodesSerializer::GetXmlEncodingOf(bytes.left(1024));
    PanelEncoding e = PanelEncoding::ShiftJis;
    // A declared name that PanelEncodingFromName does not know falls back to ShiftJis.
    if (!declared.isEmpty() && PanelEncodingFromName(declared, e)) return e;
    return PanelEncoding::ShiftJis;
}

bool ReadPanelImage(const QString& path, PanelImage& out, PanelEncoding* encoding, QString* error) {
    QByteArray bytes;
    QString why;
    // The size limit is the serializer's; whatever reason the read gives is passed on unchanged.
    if (!ReadRegularFile(path, clsNodesSerializer::MaxFileBytes(), bytes, &why)) {
        SetError(error, why);
        return false;
    }
    if (bytes.isEmpty()) {
        SetError(error, QStringLiteral("%1 is empty").arg(path));
        return false;
    }
    // The encoding is reported even when the parse below fails.
    if (encoding) *encoding = PanelEncodingOfBytes(bytes);
    clsPages pages;
    clsPanelFile file;
    if (!file.ReadFromBytes(bytes, pages, &why)) {
        SetError(error, path + QStringLiteral(": ") + why);
        return false;
    }
    if (!PanelImageOf(pages, out, &why)) {
        SetError(error, path + QStringLiteral(": ") + why);
        return false;
    }
    return true;
}

// Page Index attributes are 1-based positions. Each page gets all KIND_COUNT collections in kind
// order, including empty ones. Controls are grouped by lKind and numbered within their kind. Page
// members follow the collections. A control whose lKind lies outside 0 to KIND_COUNT-1 matches no
// collection and is not written.
bool PanelFromImage(const PanelImage& image, clsPages& target, QString* error) {
    QString text;
    QXmlStreamWriter w(&text);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("clsPages"));
    w.writeAttribute(QStringLiteral("Object"), QStringLiteral("True"));
    WriteMembers(w, image.options);
    w.writeStartElement(QStringLiteral("Collection"));
    w.writeAttribute(QStringLiteral("Object"), QStringLiteral("True"));
    w.writeAttribute(QStringLiteral("Property"), QStringLiteral("m_colPages"));
    for (qsizetype p = 0; p < image.pages.size(); ++p) {
        const PanelPage& page = image.pages[p];
        w.writeStartElement(QStringLiteral("clsPage"));
        w.writeAttribute(QStringLiteral("Object"), QStringLiteral("True"));
        w.writeAttribute(QStringLiteral("Index"), QString::number(p + 1));
        for (qint32 kind = 0; kind < KIND_COUNT; ++kind) {
            w.writeStartElement(QStringLiteral("Collection"));
            w.writeAttribute(QStringLiteral("Object"), QStringLiteral("True"));
            w.writeAttribute(QStringLiteral("Property"), QLatin1String(kCollections[kind]));
            qint32 index = 0;
            for (const PanelControl& c : page.controls) {
                if (c.lKind != kind) continue;
                w.writeStartElement(c.strClass);
                w.writeAttribute(QStringLiteral("Object"), QStringLiteral("True"));
                w.writeAttribute(QStringLiteral("Index"), QString::number(++index));
                WriteMembers(w, c.members);
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        WriteMembers(w, page.members);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    clsPanelFile file;
    // Parsing the text with clsPanelFile makes the result the same as opening a file with this
    // content.
    return file.ReadFromText(text, target, error);
}

// ----------------------------------------------------------------- display

QString ControlCollectionName(qint32 kind) {
    return kind >= 0 && kind < KIND_COUNT ? QString::fromLatin1(kCollections[kind]) : QString();
}

qint32 KindOfKeyCounter(const QString& name) {
    for (qint32 k = 0; k < KIND_COUNT; ++k)
        if (name == QLatin1String(kCounters[k])) return k;
    return -1;
}

QString DisplayMemberName(const QString& name) {
    // Names without "m_" are properties and stay as they are.
    if (!name.startsWith(QLatin1String("m_"))) return name;
    qsizetype i = 2;
    while (i < name.size() && name[i].isLower()) ++i;
    return i < name.size() ? name.mid(i) : name.mid(2);
}

bool IsMeaningfulControlMember(const QString& name) {
    // m_lZOrder is not hidden here; callers that must ignore it filter it out themselves.
    static const QSet<QString> hidden{QStringLiteral("m_strKey"),         QStringLiteral("Name"),
                                      QStringLiteral("m_lHeight"),        QStringLiteral("m_lWidth"),
                                      QStringLiteral("m_lTop"),           QStringLiteral("m_lLeft"),
                                      QStringLiteral("m_strUsage"),       QStringLiteral("ICtrl_AutoUpdate"),
                                      QStringLiteral("ICtrl_ModifyData")};
    return !hidden.contains(name);
}

// Count is the page count, which follows from the pages themselves.
bool IsMeaningfulOptionMember(const QString& name) { return name != QLatin1String("Count"); }

bool IsMeaningfulPageMember(const QString& name) {
    // The page key, the page index and every key counter are hidden.
    return name != QLatin1String("m_strPageKey") && name != QLatin1String("m_uctlPageIndex") &&
           KindOfKeyCounter(name) < 0;
}

QString DisplayValue(const QString& memberName, const QString& text) {
    // Only the text before the separator is read as a colour; the rest, such as a binding, is
    // appended unchanged. A value of 255 shows as &H000000FF. Text that does not read as a colour
    // is only escaped.
    if (clsPanelFile::IsColorPropertyName(memberName) && !text.isEmpty()) {
        const QString sep = VarsSeparator();
        const qsizetype at = text.indexOf(sep);
        const QString head = at < 0 ? text : text.left(at);
        qint32 color = 0;
        if (TryReadColor(head, color)) {
            const QString hex = QStringLiteral("&H%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
            return Escape(hex + (at < 0 ? QString() : text.mid(at)));
        }
    }
    return Escape(text);
}

QString KindDisplayName(const QString& className) {
    // Drops the seven characters of "clsCtrl"; other class names stay as they are.
    return className.startsWith(QLatin1String("clsCtrl")) ? className.mid(7) : className;
}

QString PanelShowText(const PanelImage& image) {
    QString out;
    auto line = [&](const QString& path, const QString& value) {
        out += path;
        out += QStringLiteral(": ");
        out += value;
        out += QLatin1Char('\n');
    };
    for (const PanelMember& m : image.options.list)
        if (IsMeaningfulOptionMember(m.strName))
            line(QStringLiteral("panel.") + DisplayMemberName(m.strName), DisplayValue(m.strName, m.strText));
    for (qsizetype p = 0; p < image.pages.size(); ++p) {
        const PanelPage& page = image.pages[p];
        // Page line: "page KEY: N", with N the page's 1-based tab position.
        line(QStringLiteral("page ") + page.strKey, QString::number(p + 1));
        for (const PanelMember& m : page.members.list) {
            if (!IsMeaningfulPageMember(m.strName)) continue;
            line(page.strKey + QLatin1Char('.') + DisplayMemberName(m.strName), DisplayValue(m.strName, m.strText));
        }
        QList<const PanelControl*> sorted;
        for (const PanelControl& c : page.controls) sorted.append(&c);
        // Controls are sorted by kind and then by KeyLess, so their place in the file does not
        // affect the text; members keep their own order.
        std::sort(sorted.begin(), sorted.end(), [](const PanelControl* a, const PanelControl* b) {
            if (a->lKind != b->lKind) return a->lKind < b->lKind;
            return KeyLess(a->strKey, b->strKey);
        });
        for (const PanelControl* c : sorted) {
            const QString path = page.strKey + QLatin1Char('/') + c->strKey;
            line(QStringLiteral("control ") + path, KindDisplayName(c->strClass));
            for (const PanelMember& m : c->members.list) {
                if (!IsMeaningfulControlMember(m.strName)) continue;
                line(path + QLatin1Char('.') + DisplayMemberName(m.strName), DisplayValue(m.strName, m.strText));
            }
        }
    }
    return out;
}

} // namespace qv
