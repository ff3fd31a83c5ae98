#pragma once
// modPanelImage: a panel as plain values — what `quorvel-panel show`, `diff` and
// `merge` compare. A panel is read through the panel file procedure (so every
// writer's encoding and member order read alike) and walked by the writer that
// writes panel files; what it would write is taken apart into pages (by key),
// controls (by key) and members (in the writer's order, colours already in one
// form), with no text written and parsed again in between. Nothing
// here knows a control kind's properties: a member is a name and its text.
//
// The image owns plain values only and keeps no reference to the clsPages it came
// from. Functions here are reentrant; call them from any one thread at a time per
// image. Failures come back as False with a one-line reason, never as exceptions.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class clsPages;
enum class PanelEncoding;

// One scalar member as the writer wrote it: <Name VT="8">text</Name>.
struct PanelMember {
    QString strName;
    QString strText;
    bool bString = false; // carried VT="8"
    bool operator==(const PanelMember&) const = default;
};

// Members of one object in file order, found by name.
struct PanelMembers {
    QList<PanelMember> list;
    const PanelMember* Find(const QString& name) const;
    PanelMember* Find(const QString& name);
    // Replaces the member of that name, or appends it.
    void Set(const PanelMember& m);
    void Remove(const QString& name);
    bool operator==(const PanelMembers& o) const { return list == o.list; }
};

struct PanelControl {
    QString strKey;        // m_strKey, unique in its page
    QString strClass;      // clsCtrlLabel ...
    qint32 lKind = 0;      // 0-16
    PanelMembers members;
    // The control's members without the ones that only echo another (Name is the
    // key, m_lHeight is Height ...) or hold run-time state; z-order included.
    bool SameContent(const PanelControl& o, bool bWithZOrder) const;
    qint32 ZOrder() const;
};

struct PanelPage {
    QString strKey;        // m_strPageKey; "#N" (its position) when the file has none
    bool bKeyless = false;
    PanelMembers members;  // the page's own members (Name, BackColor, counters ...)
    QList<PanelControl> controls; // in file order: kinds in order, then collection order
    QString Name() const;
    qsizetype IndexOf(const QString& key) const;
};

struct PanelImage {
    PanelMembers options; // the panel's own members (grid, canvas, window options)
    QList<PanelPage> pages;
    qsizetype IndexOfPage(const QString& key) const;
};

// The image of a panel in memory.
bool PanelImageOf(const clsPages& pages, PanelImage& out, QString* error = nullptr);
// Reads a panel file (any encoding) and makes its image; the file's encoding comes
// back in encoding when given.
bool ReadPanelImage(const QString& path, PanelImage& out, PanelEncoding* encoding = nullptr,
                    QString* error = nullptr);
// The encoding a panel file's bytes are in (byte-order mark, else declaration).
PanelEncoding PanelEncodingOfBytes(const QByteArray& bytes);
// The panel an image describes, through the panel file reader (so the result is
// exactly what opening such a file gives).
bool PanelFromImage(const PanelImage& image, clsPages& target, QString* error = nullptr);

// ---- display
// The collection property of a kind ("m_colLabelCtrls"), empty outside 0-16.
QString ControlCollectionName(qint32 kind);
// The name a member is shown under: fields lose "m_" and their type letters
// (m_bShowGrid -> ShowGrid); properties stay.
QString DisplayMemberName(const QString& name);
// Members that are shown and compared: False for the ones that repeat another
// member or the key, and for run-time state and key counters.
bool IsMeaningfulControlMember(const QString& name);
bool IsMeaningfulOptionMember(const QString& name); // False for the page count
bool IsMeaningfulPageMember(const QString& name);
// The key counter of a page member name (m_lLabelIndex ...), -1 for none.
qint32 KindOfKeyCounter(const QString& name);
// A value as shown: colours in the panel's notation (&H8000000F, a binding kept),
// line breaks, tabs and backslashes escaped.
QString DisplayValue(const QString& memberName, const QString& text);
// The kind's short name ("Label" for clsCtrlLabel).
QString KindDisplayName(const QString& className);

// The canonical text of a panel: one line per shown member, in a stable order
// (options; then pages in tab order, each with its own members and its controls
// by kind and key). Two panels that differ only in encoding or member order give
// the same text.
QString PanelShowText(const PanelImage& image);

} // namespace qv
