#pragma once
// clsInterimJsonMap: a stand-in, with the same members, for the shared loader of
// hand-written JSON maps (service/clsJsonMap) that is being moved out of the
// bridge into a library of its own; the alarm map switches to that loader when it
// is there, and this file goes. Same conventions: regular files only, a size limit
// held while reading, every fault as "FILE:LINE: json.path: reason", keys that
// occur twice are faults. Not thread-safe; one map on one thread.
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv::interim {

class clsJsonMap {
public:
    explicit clsJsonMap(const QString& fileName) : m_strFileName(fileName) {}
    bool Load(qint64 maxBytes);
    bool Parse(const QByteArray& text);
    const QJsonDocument& Document() const { return m_doc; }
    int LineOf(const QString& path) const;
    static QString Join(const QString& path, const QString& key) {
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }
    static QString Index(const QString& path, int i) { return path + QStringLiteral("[%1]").arg(i); }
    void Fail(const QString& path, const QString& reason);
    QStringList Summary(int shown = 50) const;
    void Keys(const QJsonObject& o, const QString& path, const QStringList& allowed);
    std::optional<qint64> Int(const QJsonObject& o, const QString& path, const QString& key, qint64 lo, qint64 hi,
                              std::optional<qint64> def);
    QString Text(const QJsonObject& o, const QString& path, const QString& key, bool required,
                 const QString& def = QString());
    double Real(const QJsonObject& o, const QString& path, const QString& key, double def);
    bool Bool(const QJsonObject& o, const QString& path, const QString& key, bool def);
    int Choice(const QJsonObject& o, const QString& path, const QString& key, const QStringList& names, int def);

private:
    void Scan(const QByteArray& text);
    QString m_strFileName;
    QJsonDocument m_doc;
    QHash<QString, int> m_lines;           // path -> line where its value (or member key) starts
    QList<QPair<int, QString>> m_faults;
};

} // namespace qv::interim
