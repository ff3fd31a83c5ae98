#include "paneldiff/modPanelImage.h"
#include "model/clsPages.h"
#include "model/modCtrlKinds.h"
#include "model/modNotation.h"
#include "persistence/clsNodesSerializer.h"
#include "persistence/clsPanelFile.h"
#include "platform/modSafeFile.h"
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace qv {

namespace {

const char* const kCollections[KIND_COUNT] = {
    "m_colLabelCtrls", "m_colTextCtrls",   "m_colButtonCtrls",   "m_colCheckCtrls", "m_colHscrollCtrls",
    "m_colVscrollCtrls", "m_colShapeCtrls", "m_colLineCtrls",    "m_colImageCtrls", "m_colProgressCtrls",
    "m_colSliderCtrls", "m_colComboCtrls", "m_colToggleCtrls",  "m_colOptionCtrls", "m_colListCtrls",
    "m_colGridCtrls",   "m_colChartCtrls"};

const char* const kCounters[KIND_COUNT] = {
    "m_lLabelIndex",  "m_lTextIndex",   "m_lButtonIndex",   "m_lCheckIndex",  "m_lHScrollIndex", "m_lVScrollIndex",
    "m_lShapeIndex",  "m_lLineIndex",   "m_lImageIndex",    "m_lProgressIndex", "m_lSliderIndex", "m_lComboIndex",
    "m_lToggleIndex", "m_lOptionIndex", "m_lListIndex",     "m_lGridIndex",   "m_lChartIndex"};

qint32 KindOfCollection(QStringView name) {
    for (qint32 k = 0; k < KIND_COUNT; ++k)
        if (name == QLatin1String(kCollections[k])) return k;
    return -1;
}

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// Reads one scalar element the reader stands on (its start tag).
bool ReadMember(QXmlStreamReader& r, PanelMembers& into) {
    PanelMember m;
    m.strName = r.name().toString();
    m.bString = r.attributes().hasAttribute(QLatin1String("VT"));
    m.strText = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (r.hasError()) return false;
    into.list.append(std::move(m));
    return true;
}

bool IsObjectElement(const QXmlStreamReader& r) {
    return r.attributes().value(QLatin1String("Object")) == QLatin1String("True");
}

bool ReadControl(QXmlStreamReader& r, qint32 kind, PanelPage& page, QString& why) {
    PanelControl c;
    c.strClass = r.name().toString();
    c.lKind = kind;
    while (r.readNextStartElement()) {
        if (IsObjectElement(r)) {
            why = QStringLiteral("control %1 holds an object (%2)").arg(c.strClass, r.name().toString());
            return false;
        }
        if (!ReadMember(r, c.members)) return false;
    }
    if (r.hasError()) return false;
    const PanelMember* key = c.members.Find(QStringLiteral("m_strKey"));
    c.strKey = key ? key->strText : QString();
    // Two controls under one key cannot both be found by it; the later one is
    // told apart by its place.
    if (c.strKey.isEmpty() || page.IndexOf(c.strKey) >= 0)
        c.strKey = c.strKey + QStringLiteral("#%1").arg(page.controls.size() + 1);
    page.controls.append(std::move(c));
    return true;
}

bool ReadPage(QXmlStreamReader& r, PanelImage& image, QString& why) {
    PanelPage page;
    while (r.readNextStartElement()) {
        if (IsObjectElement(r)) {
            const qint32 kind = KindOfCollection(r.attributes().value(QLatin1String("Property")));
            if (r.name() != QLatin1String("Collection") || kind < 0) {
                why = QStringLiteral("unexpected object %1 in a page").arg(r.name().toString());
                return false;
            }
            while (r.readNextStartElement())
                if (!ReadControl(r, kind, page, why)) return false;
            if (r.hasError()) return false;
            continue;
        }
        if (!ReadMember(r, page.members)) return false;
    }
    if (r.hasError()) return false;
    const PanelMember* key = page.members.Find(QStringLiteral("m_strPageKey"));
    page.strKey = key ? key->strText : QString();
    if (page.strKey.isEmpty() || image.IndexOfPage(page.strKey) >= 0) {
        page.bKeyless = true;
        page.strKey = QStringLiteral("#%1").arg(image.pages.size() + 1);
    }
    image.pages.append(std::move(page));
    return true;
}

bool ParseWriterText(const QString& text, PanelImage& out, QString& why) {
    QXmlStreamReader r(text);
    if (!r.readNextStartElement() || r.name() != QLatin1String("clsPages")) {
        why = QStringLiteral("the written panel has no panel element");
        return false;
    }
    while (r.readNextStartElement()) {
        if (IsObjectElement(r)) {
            if (r.name() != QLatin1String("Collection") ||
                r.attributes().value(QLatin1String("Property")) != QLatin1String("m_colPages")) {
                why = QStringLiteral("unexpected object %1 in the panel").arg(r.name().toString());
                return false;
            }
            while (r.readNextStartElement())
                if (!ReadPage(r, out, why)) return false;
            if (r.hasError()) break;
            continue;
        }
        if (!ReadMember(r, out.options)) break;
    }
    if (r.hasError()) {
        if (why.isEmpty()) why = r.errorString();
        return false;
    }
    return true;
}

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
    if (ha != hb) return ha < hb;
    if (na != nb) return na < nb;
    return a < b;
}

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
    for (const PanelMember& m : list)
        if (m.strName == name) return &m;
    return nullptr;
}

PanelMember* PanelMembers::Find(const QString& name) {
    for (PanelMember& m : list)
        if (m.strName == name) return &m;
    return nullptr;
}

void PanelMembers::Set(const PanelMember& m) {
    if (PanelMember* p = Find(m.strName)) *p = m;
    else list.append(m);
}

void PanelMembers::Remove(const QString& name) {
    list.removeIf([&](const PanelMember& m) { return m.strName == name; });
}

bool PanelControl::SameContent(const PanelControl& o, bool bWithZOrder) const {
    if (strClass != o.strClass) return false;
    auto meaningful = [&](const PanelMembers& ms) {
        QList<PanelMember> out;
        for (const PanelMember& m : ms.list) {
            if (!IsMeaningfulControlMember(m.strName)) continue;
            if (!bWithZOrder && m.strName == QLatin1String("m_lZOrder")) continue;
            out.append(m);
        }
        return out;
    };
    return meaningful(members) == meaningful(o.members);
}

qint32 PanelControl::ZOrder() const {
    const PanelMember* m = members.Find(QStringLiteral("m_lZOrder"));
    return m ? m->strText.toInt() : 0;
}

QString PanelPage::Name() const {
    const PanelMember* m = members.Find(QStringLiteral("Name"));
    return m ? m->strText : QString();
}

qsizetype PanelPage::IndexOf(const QString& key) const {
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
    clsPanelFile file;
    QString text;
    if (!file.WriteToText(pages, text, PanelEncoding::Utf8)) {
        SetError(error, QStringLiteral("the panel could not be written as text"));
        return false;
    }
    out = PanelImage();
    QString why;
    if (!ParseWriterText(text, out, why)) {
        SetError(error, why);
        return false;
    }
    return true;
}

PanelEncoding PanelEncodingOfBytes(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return PanelEncoding::Utf16;
    if (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0')) return PanelEncoding::Utf16;
    if (bytes.startsWith("\xEF\xBB\xBF")) return PanelEncoding::Utf8;
    const QString declared = clsNodesSerializer::GetXmlEncodingOf(bytes.left(1024));
    PanelEncoding e = PanelEncoding::ShiftJis;
    if (!declared.isEmpty() && PanelEncodingFromName(declared, e)) return e;
    return PanelEncoding::ShiftJis;
}

bool ReadPanelImage(const QString& path, PanelImage& out, PanelEncoding* encoding, QString* error) {
    QByteArray bytes;
    QString why;
    if (!ReadRegularFile(path, clsNodesSerializer::MaxFileBytes(), bytes, &why)) {
        SetError(error, why);
        return false;
    }
    if (bytes.isEmpty()) {
        SetError(error, QStringLiteral("%1 is empty").arg(path));
        return false;
    }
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
    if (!name.startsWith(QLatin1String("m_"))) return name;
    qsizetype i = 2;
    while (i < name.size() && name[i].isLower()) ++i;
    return i < name.size() ? name.mid(i) : name.mid(2);
}

bool IsMeaningfulControlMember(const QString& name) {
    static const QSet<QString> hidden{QStringLiteral("m_strKey"),         QStringLiteral("Name"),
                                      QStringLiteral("m_lHeight"),        QStringLiteral("m_lWidth"),
                                      QStringLiteral("m_lTop"),           QStringLiteral("m_lLeft"),
                                      QStringLiteral("m_strUsage"),       QStringLiteral("ICtrl_AutoUpdate"),
                                      QStringLiteral("ICtrl_ModifyData")};
    return !hidden.contains(name);
}

bool IsMeaningfulOptionMember(const QString& name) { return name != QLatin1String("Count"); }

bool IsMeaningfulPageMember(const QString& name) {
    return name != QLatin1String("m_strPageKey") && name != QLatin1String("m_uctlPageIndex") &&
           KindOfKeyCounter(name) < 0;
}

QString DisplayValue(const QString& memberName, const QString& text) {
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
        line(QStringLiteral("page ") + page.strKey, QString::number(p + 1));
        for (const PanelMember& m : page.members.list) {
            if (!IsMeaningfulPageMember(m.strName)) continue;
            line(page.strKey + QLatin1Char('.') + DisplayMemberName(m.strName), DisplayValue(m.strName, m.strText));
        }
        QList<const PanelControl*> sorted;
        for (const PanelControl& c : page.controls) sorted.append(&c);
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
