#pragma once
// clsProfile: the program's own settings file, an INI file. A line "[Name]" opens
// a section; the lines inside hold "Key=Value". Section and key names compare
// without regard to case; blanks around names and values do not count; lines whose
// first non-blank character is ";" or "#" are comments.
//
// Every read looks at the file as it is on disk, and every change rewrites the
// whole file atomically (temporary file, synced, then rename), so a crash or a full
// disk never leaves a half-written or empty file and nothing waits in memory.
// A pass that makes several changes groups them between BeginUpdate and EndUpdate:
// they are made on one copy in memory and the file is replaced once, so no reader
// and no crash ever sees some of them without the others. Lines a change does not touch are
// written back byte for byte (comments, blank lines, spacing, line endings, text
// that is not UTF-8); a changed key keeps its spelling and the spacing before its
// value. New keys go after the last key of their section, new sections at the end.
//
// When a section or key occurs more than once, reads and updates use the first
// occurrence in file order, and deletions remove every occurrence.
//
// A user creates one object per reading or writing pass; the object owns nothing
// but the file name.
#include <QString>
#include <QStringList>
#include <memory>

namespace qv {

// ~/.config/Quorvel/Quorvel.ini (the generic configuration folder, which follows
// XDG_CONFIG_HOME).
QString SettingsFilePath();

class clsProfile {
public:
    // Points at <configuration folder>/Quorvel/<program base name>.ini.
    clsProfile();
    ~clsProfile();

    QString FileName() const { return m_strFileName; }
    void SetFileName(const QString& path) { m_strFileName = path; }

    // The value of Key, or defVal when the section or key is missing. Either is cut
    // at its first NUL character.
    QString GetString(const QString& Section, const QString& Key, const QString& defVal) const;
    // The whole number at the start of the value (optional sign, decimal digits;
    // 0 when there is none, saturated to the Long range); defVal when the key is
    // missing.
    qint32 GetInt(const QString& Section, const QString& Key, qint32 defVal) const;
    // The section names in file order, each once; empty for a missing file.
    QStringList GetSectNames() const;

    // Writes Key=Data, creating the section, the key and the file's folder as
    // needed. The initialization-file forms hold: a null Data deletes the key, a
    // null Key deletes the section, and all three null only flushes. False when the
    // file cannot be read or written, or when a name or value would change the
    // file's structure (line breaks; "]" in a section name; "=" in a key; a key
    // that starts with "[", ";" or "#"): such text is never written.
    bool WriteString(const QString& Section, const QString& Key, const QString& Data);
    bool DeleteKey(const QString& Section, const QString& Key);
    bool DeleteSection(const QString& Section);
    // Groups the following changes (see above): reads of this object see them,
    // the file sees none of them until EndUpdate replaces it with all of them.
    // BeginUpdate is False when the file exists but cannot be read; EndUpdate is
    // False when the file cannot be written, and the old file then stays as it
    // was. Nested calls count; the outermost EndUpdate writes.
    bool BeginUpdate();
    bool EndUpdate();
    // Drops the grouped changes unwritten and closes the group.
    void CancelUpdate();
    // Writes grouped changes now (an object ending inside a group writes them too);
    // outside a group every change is on disk when its call returns.
    void Flush();

private:
    struct clsDocument;
    bool Load(clsDocument& doc) const;
    bool Save(const clsDocument& doc);

    QString m_strFileName;
    std::unique_ptr<clsDocument> m_pPending; // the grouped copy, while a group is open
    qint32 m_lUpdateDepth = 0;
};

} // namespace qv
