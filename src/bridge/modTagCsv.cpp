/*
 * Turns the tags of a tag map into a CSV table and back. Export walks each device's tags and
 * writes one row per tag in the fixed column order, leaving values that match defaults empty.
 * Import first checks that the JSON map parses, then reads the CSV rows with their line numbers
 * and maps header cells to known columns. Each row becomes a JSON tag object, grouped by the index
 * of the device it names. The map text is then rebuilt one tag per line, with a parallel list of
 * where each line came from, and checked by clsTagMap::Parse; its faults are renamed to the source
 * of their line.
 */
#include "bridge/modTagCsv.h"
#include "service/clsJsonMap.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace qv {

namespace {

// The column names in export order; import takes them in any order but refuses any other name.
const QStringList& Columns() {
    static const QStringList c{
        QStringLiteral("device"),     QStringLiteral("element"), QStringLiteral("direction"), QStringLiteral("table"),
        QStringLiteral("address"),    QStringLiteral("unit"),    QStringLiteral("type"),      QStringLiteral("length"),
        QStringLiteral("word_order"), QStringLiteral("byte_order"), QStringLiteral("scale"),  QStringLiteral("offset"),
        QStringLiteral("topic"),      QStringLiteral("payload"), QStringLiteral("field"),     QStringLiteral("qos"),
        QStringLiteral("retain"),     QStringLiteral("comment")};
    return c;
}

// Quotes a cell only when it holds a comma, a quote, CR or LF, doubling inner quotes: a"b,c
// becomes "a""b,c".
QByteArray Cell(const QString& text) {
    QByteArray b = text.toUtf8();
    if (!b.contains(',') && !b.contains('"') && !b.contains('\n') && !b.contains('\r')) return b;
    b.replace("\"", "\"\"");
    return '"' + b + '"';
}

// Seventeen significant digits let a double survive the trip through text, so 0.1 is written as
// 0.10000000000000001.
QString Number(double d) { return QString::number(d, 'g', 17); }

struct Row {
    // A quoted line break makes a row span lines, so this is its first physical line.
    int lLine = 0; // where the row starts in the table
    QStringList cells;
};

// RFC 4180 rows; false with `error` at an unclosed quote.
bool ReadRows(const QByteArray& csv, QList<Row>& rows, QString& error, int& errorLine) {
    // A UTF-8 byte order mark is dropped so it does not become part of the first header name.
    const QString text = QString::fromUtf8(csv.startsWith("\xEF\xBB\xBF") ? csv.mid(3) : csv);
    int line = 1;
    Row row{1, {}};
    QString cell;
    // `any` marks content such as a comma or an opening quote. A line of only "," or "" still
    // makes a row of empty cells, while a blank line makes none.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, "" gives one quote and a lone quote ends the quoting; text after it
            // joins the same cell, so "ab"c gives abc.
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // The line break stays in the cell but is counted, so later rows keep their true
                // line.
                if (c == QLatin1Char('\n')) ++line;
                cell += c;
            }
            continue;
        }
        // A quote opens quoting only at the start of a cell; after other text it is an ordinary
        // character.
        if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = any = true;
        } else if (c == QLatin1Char(',')) {
            row.cells << cell;
            cell.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CRLF counts as one line break; a lone CR also ends the line.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            if (any || !cell.isEmpty()) {
                row.cells << cell;
                rows << row;
            }
            ++line;
            row = Row{line, {}};
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // An unclosed quote is reported at the line where its row began.
    if (quoted) {
        error = QStringLiteral("a quoted cell is not closed");
        errorLine = row.lLine;
        return false;
    }
    // The last row is kept even without a final line break.
    if (any || !cell.isEmpty()) {
        row.cells << cell;
        rows << row;
    }
    return true;
}

} // namespace

QByteArray ExportTagCsv(const clsTagMap& map) {
    QByteArray out = Columns().join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (const DeviceConfig& d : map.Devices()) {
        // MQTT devices have no table, address or unit, and no length or byte orders.
        const bool mqtt = d.eProtocol == DeviceConfig::Protocol::Mqtt;
        for (const TagConfig& t : d.tags) {
            QStringList c;
            c << d.strName << QString::number(t.lElement)
              << (t.eDirection == TagDirection::Read    ? QStringLiteral("read")
                  : t.eDirection == TagDirection::Write ? QStringLiteral("write")
                                                        : QStringLiteral("both"));
            if (mqtt) {
                c << QString() << QString() << QString();
            } else {
                c << TableName(t.eTable) << QString::number(t.lAddress)
                  << (t.lUnit == d.lUnit ? QString() : QString::number(t.lUnit));
            }
            c << TagTypeName(t.eType) << (!mqtt && t.eType == TagType::String ? QString::number(t.lLength) : QString());
            // Only LowFirst is written; bit tables carry no word or byte order.
            if (mqtt || t.IsBitTable()) {
                c << QString() << QString();
            } else {
                c << (t.eWordOrder == Order::LowFirst ? QStringLiteral("low_first") : QString())
                  << (t.eByteOrder == Order::LowFirst ? QStringLiteral("low_first") : QString());
            }
            // A scale of 1 and an offset of 0 stay empty.
            c << (t.dScale != 1.0 ? Number(t.dScale) : QString()) << (t.dOffset != 0.0 ? Number(t.dOffset) : QString());
            if (mqtt) {
                c << t.strTopic << (t.ePayload == Payload::Json ? QStringLiteral("json") : QString()) << t.strField
                  << (t.lQos ? QString::number(t.lQos) : QString()) << (t.bRetain ? QStringLiteral("true") : QString());
            } else {
                c << QString() << QString() << QString() << QString() << QString();
            }
            // The comment column is always empty on export.
            c << QString();
            QByteArrayList cells;
            for (const QString& s : c) cells << Cell(s);
            out += cells.join(',') + "\r\n";
        }
    }
    return out;
}

bool ImportTagCsv(const QByteArray& csv, const QString& csvName, const QByteArray& mapText, const QString& mapName,
                  QByteArray& out, QStringList& faults) {
    // Both outputs are cleared first, so a false return leaves `out` empty.
    out.clear();
    faults.clear();
    auto fault = [&](const QString& file, int line, const QString& text) {
        faults << QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(text);
    };
    clsJsonMap json(mapName);
    if (!json.Parse(mapText) || !json.Document().isObject() ||
        !json.Document().object().value(QStringLiteral("devices")).isArray()) {
        faults = json.Summary();
        if (faults.isEmpty()) fault(mapName, 1, QStringLiteral("the map must be a JSON object with \"devices\""));
        return false;
    }
    QList<Row> rows;
    QString error;
    int errorLine = 0;
    if (!ReadRows(csv, rows, error, errorLine)) {
        fault(csvName, errorLine, error);
        return false;
    }
    if (rows.isEmpty()) {
        fault(csvName, 1, QStringLiteral("no header row"));
        return false;
    }
    // Columns by their header; unknown ones are faults, any order is taken.
    const Row header = rows.takeFirst();
    QHash<int, QString> column;
    // Header cells are trimmed, and every unknown name is reported before returning. A repeated
    // column is taken; when both of its cells are filled, the later one wins.
    for (int i = 0; i < header.cells.size(); ++i) {
        const QString name = header.cells[i].trimmed();
        if (!Columns().contains(name)) fault(csvName, header.lLine, QStringLiteral("unknown column \"%1\" (known: %2)").arg(name.left(100), Columns().join(QStringLiteral(", "))));
        else column.insert(i, name);
    }
    if (!column.values().contains(QStringLiteral("device"))) fault(csvName, header.lLine, QStringLiteral("no column \"device\""));
    if (!faults.isEmpty()) return false;

    const QJsonObject root = json.Document().object();
    const QJsonArray devices = root.value(QStringLiteral("devices")).toArray();
    // Devices are found by lowercase name. With two devices of one name, the later index wins.
    QHash<QString, int> byName;
    for (int i = 0; i < devices.size(); ++i)
        byName.insert(devices[i].toObject().value(QStringLiteral("name")).toString().toLower(), i);
    // Each tag keeps its row's line for renaming faults later.
    QHash<int, QList<QPair<int, QJsonObject>>> tags; // device -> (row line, tag)
    // These columns and scale and offset are stored as JSON numbers; whether a value is whole is
    // left to the map reader.
    static const QStringList whole{QStringLiteral("element"), QStringLiteral("address"), QStringLiteral("unit"),
                                   QStringLiteral("length"), QStringLiteral("qos")};
    for (const Row& r : rows) {
        QJsonObject tag;
        QString device;
        for (int i = 0; i < r.cells.size(); ++i) {
            const QString cell = r.cells[i].trimmed();
            // An empty cell puts no key into the tag.
            if (cell.isEmpty()) continue;
            // Only a filled cell past the header's last column is a fault, so trailing empty cells
            // pass.
            if (!column.contains(i)) {
                fault(csvName, r.lLine, QStringLiteral("a cell beyond the last column"));
                continue;
            }
            const QString name = column.value(i);
            if (name == QLatin1String("device")) {
                device = cell;
            } else if (whole.contains(name) || name == QLatin1String("scale") || name == QLatin1String("offset")) {
                bool ok = false;
                const double d = cell.toDouble(&ok);
                // Infinities and NaN are refused along with text.
                if (!ok || !std::isfinite(d)) fault(csvName, r.lLine, QStringLiteral("%1: \"%2\" is not a number").arg(name, cell.left(40)));
                else tag.insert(name, d);
            } else if (name == QLatin1String("retain")) {
                // Only the exact words true and false are taken; case matters.
                if (cell != QLatin1String("true") && cell != QLatin1String("false"))
                    fault(csvName, r.lLine, QStringLiteral("retain: \"%1\" is not true or false").arg(cell.left(40)));
                else tag.insert(name, cell == QLatin1String("true"));
            } else {
                tag.insert(name, cell);
            }
        }
        // Rows are checked on after a fault, so one import reports them all.
        if (device.isEmpty()) {
            fault(csvName, r.lLine, QStringLiteral("device: the cell is empty"));
            continue;
        }
        const auto it = byName.constFind(device.toLower());
        if (it == byName.constEnd()) {
            fault(csvName, r.lLine, QStringLiteral("device: \"%1\" is not a device of %2").arg(device.left(64), mapName));
            continue;
        }
        // A device's rows keep their table order.
        tags[it.value()].append({r.lLine, tag});
    }
    if (!faults.isEmpty()) {
        // For example, 73 faults become the first 50 plus "23 more faults not shown".
        if (faults.size() > 50) faults = faults.mid(0, 50) << QStringLiteral("%1: %2 more faults not shown").arg(csvName).arg(faults.size() - 50);
        return false;
    }

    // The new map, one tag a line, and where each line came from.
    struct Source {
        // The file the line's text came from and the line within it.
        QString strFile;
        int lLine;
    };
    // from[n] describes line n of the new text: index 0 is filler, and the entry added next is for
    // the opening "{".
    QList<Source> from{{mapName, 1}};
    QByteArray text = "{\n";
    from << Source{mapName, 1};
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() == QLatin1String("devices")) continue;
        // Each top-level key other than "devices" is written on one line: wrapped in an object,
        // made compact, its braces cut off.
        text += "  " + QJsonDocument(QJsonObject{{it.key(), it.value()}}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + ",\n";
        from << Source{mapName, json.LineOf(it.key())};
    }
    text += "  \"devices\": [\n";
    from << Source{mapName, json.LineOf(QStringLiteral("devices"))};
    for (int i = 0; i < devices.size(); ++i) {
        QJsonObject d = devices[i].toObject();
        const QString path = QStringLiteral("devices[%1]").arg(i);
        QJsonArray kept = d.value(QStringLiteral("tags")).toArray();
        d.remove(QStringLiteral("tags"));
        QByteArray head = QJsonDocument(d).toJson(QJsonDocument::Compact);
        // The closing brace is cut so "tags" joins the device's object. A device with no other
        // keys leaves just "{" (size 1), so no comma is added.
        head.chop(1);
        text += "    " + head + (head.size() > 1 ? ", " : "") + "\"tags\": [\n";
        from << Source{mapName, json.LineOf(path)};
        // A device named in the table gets exactly its table rows as tags; every other device
        // keeps its tags.
        const bool replaced = tags.contains(i);
        const int n = replaced ? int(tags[i].size()) : int(kept.size());
        for (int j = 0; j < n; ++j) {
            const QJsonObject t = replaced ? tags[i][j].second : kept[j].toObject();
            text += "      " + QJsonDocument(t).toJson(QJsonDocument::Compact) + (j + 1 < n ? ",\n" : "\n");
            // Table rows point back to the CSV; kept tags point to their line in the original map.
            from << (replaced ? Source{csvName, tags[i][j].first} : Source{mapName, json.LineOf(QStringLiteral("%1.tags[%2]").arg(path).arg(j))});
        }
        text += QByteArray("    ]}") + (i + 1 < devices.size() ? ",\n" : "\n");
        from << Source{mapName, json.LineOf(path)};
    }
    text += "  ]\n}\n";
    // A one-character file name makes every fault of this text start with it, followed by ':' at
    // index 1.
    const clsTagMap map = clsTagMap::Parse(text, QStringLiteral("\x01"));
    if (!map.Ok()) {
        for (const QString& f : map.Summary()) {
            // "\x01:LINE: ..." names a line of the new text: name its source instead.
            const qsizetype colon = f.indexOf(QLatin1Char(':'), 2);
            const int line = colon > 2 ? f.mid(2, colon - 2).toInt() : 0;
            if (line <= 0 || line >= from.size()) {
                // When there is no usable line, the marker is replaced by the table's name.
                faults << csvName + f.mid(1);
                continue;
            }
            faults << QStringLiteral("%1:%2%3").arg(from[line].strFile).arg(from[line].lLine).arg(f.mid(colon));
        }
        return false;
    }
    // `out` is set only when the rebuilt map is accepted.
    out = text;
    return true;
}

} // namespace qv
