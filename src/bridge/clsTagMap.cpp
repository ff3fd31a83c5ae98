#include "bridge/clsTagMap.h"
#include "bridge/modJsonLines.h"
#include "platform/clsError.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

int TagConfig::Count() const {
    switch (eType) {
    case TagType::Int32:
    case TagType::UInt32:
    case TagType::Float32: return 2;
    case TagType::Float64: return 4;
    case TagType::String: return (lLength + 1) / 2;
    default: return 1;
    }
}

QString DeviceConfig::Endpoint() const {
    const QString host = strHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + strHost + QLatin1Char(']') : strHost;
    return host + QLatin1Char(':') + QString::number(lPort);
}

QString TagTypeName(TagType t) {
    switch (t) {
    case TagType::Auto: return QStringLiteral("auto");
    case TagType::Bool: return QStringLiteral("bool");
    case TagType::Int16: return QStringLiteral("int16");
    case TagType::UInt16: return QStringLiteral("uint16");
    case TagType::Int32: return QStringLiteral("int32");
    case TagType::UInt32: return QStringLiteral("uint32");
    case TagType::Float32: return QStringLiteral("float32");
    case TagType::Float64: return QStringLiteral("float64");
    case TagType::String: return QStringLiteral("string");
    }
    return QString();
}

QString TableName(ModbusTable t) {
    switch (t) {
    case ModbusTable::Coil: return QStringLiteral("coil");
    case ModbusTable::DiscreteInput: return QStringLiteral("discrete_input");
    case ModbusTable::HoldingRegister: return QStringLiteral("holding_register");
    case ModbusTable::InputRegister: return QStringLiteral("input_register");
    }
    return QString();
}

// Walks the parsed JSON with the line table beside it; every check that fails adds
// one error and the walk goes on, so one run shows all faults of a map.
class clsTagMapReader {
public:
    clsTagMapReader(clsTagMap& map, const JsonLines& lines) : m_map(map), m_lines(lines) {}

    // (line, text) of every fault, sorted by line at the end.
    QList<QPair<int, QString>> m_errors;

    void Read(const QJsonDocument& doc) {
        if (!doc.isObject()) return Fail(QString(), QStringLiteral("the map must be a JSON object with \"devices\""));
        const QJsonObject root = doc.object();
        Keys(root, QString(), {QStringLiteral("devices"), QStringLiteral("comment")});
        const QJsonValue devices = root.value(QStringLiteral("devices"));
        if (!devices.isArray() || devices.toArray().isEmpty())
            return Fail(QStringLiteral("devices"), QStringLiteral("\"devices\" must be a list of at least one device"));
        const QJsonArray list = devices.toArray();
        QHash<QString, QString> names;
        for (int i = 0; i < list.size(); ++i) {
            const QString path = QStringLiteral("devices[%1]").arg(i);
            if (!list[i].isObject()) {
                Fail(path, QStringLiteral("a device must be a JSON object"));
                continue;
            }
            DeviceConfig d = Device(list[i].toObject(), path);
            if (!d.strName.isEmpty()) {
                const QString key = d.strName.toLower();
                if (names.contains(key))
                    Fail(path + QStringLiteral(".name"),
                         QStringLiteral("the name \"%1\" is used by %2 already").arg(d.strName, names.value(key)));
                else names.insert(key, path);
            }
            m_map.m_devices.append(d);
        }
        CheckElementUse();
    }

private:
    void Fail(const QString& path, const QString& reason) {
        const int line = m_lines.LineOf(path);
        m_errors.append({line, m_map.m_strFileName + QLatin1Char(':') + QString::number(line) + QStringLiteral(": ") +
                                   (path.isEmpty() ? QString() : path + QStringLiteral(": ")) + reason});
    }

    void Keys(const QJsonObject& o, const QString& path, const QStringList& allowed) {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!allowed.contains(it.key()))
                Fail(Join(path, it.key()), QStringLiteral("unknown key \"%1\" (known here: %2)")
                                               .arg(it.key(), allowed.join(QStringLiteral(", "))));
    }

    static QString Join(const QString& path, const QString& key) {
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }

    // A whole number within [lo, hi]; `def` when the key is absent (nullopt: required).
    std::optional<qint64> Int(const QJsonObject& o, const QString& path, const QString& key, qint64 lo, qint64 hi,
                              std::optional<qint64> def) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (!def) Fail(path, QStringLiteral("\"%1\" is missing").arg(key));
            return def;
        }
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || d != std::floor(d) || d < double(lo) || d > double(hi)) {
            Fail(Join(path, key), QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(key).arg(lo).arg(hi));
            return def ? def : std::optional<qint64>(lo);
        }
        return static_cast<qint64>(d);
    }

    QString Text(const QJsonObject& o, const QString& path, const QString& key, bool required,
                 const QString& def = QString()) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (required) Fail(path, QStringLiteral("\"%1\" is missing").arg(key));
            return def;
        }
        if (!v.isString() || v.toString().isEmpty()) {
            Fail(Join(path, key), QStringLiteral("\"%1\" must be a non-empty text").arg(key));
            return def;
        }
        return v.toString();
    }

    double Real(const QJsonObject& o, const QString& path, const QString& key, double def) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) return def;
        if (!v.isDouble() || !std::isfinite(v.toDouble())) {
            Fail(Join(path, key), QStringLiteral("\"%1\" must be a number").arg(key));
            return def;
        }
        return v.toDouble();
    }

    bool Bool(const QJsonObject& o, const QString& path, const QString& key, bool def) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) return def;
        if (!v.isBool()) {
            Fail(Join(path, key), QStringLiteral("\"%1\" must be true or false").arg(key));
            return def;
        }
        return v.toBool();
    }

    // One of `names`; returns its position, `def` when absent (-1: required).
    int Choice(const QJsonObject& o, const QString& path, const QString& key, const QStringList& names, int def) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (def < 0) Fail(path, QStringLiteral("\"%1\" is missing (%2)").arg(key, names.join(QStringLiteral(", "))));
            return def;
        }
        const int i = v.isString() ? int(names.indexOf(v.toString())) : -1;
        if (i < 0) {
            const QString shown = v.isString() ? QLatin1Char('"') + v.toString() + QLatin1Char('"') : QStringLiteral("this value");
            Fail(Join(path, key), QStringLiteral("%1 is not a %2 (%3)").arg(shown, key, names.join(QStringLiteral(", "))));
            return def < 0 ? 0 : def;
        }
        return i;
    }

    DeviceConfig Device(const QJsonObject& o, const QString& path) {
        DeviceConfig d;
        d.strPath = path;
        d.lLine = m_lines.LineOf(path);
        const QStringList common{QStringLiteral("name"), QStringLiteral("protocol"), QStringLiteral("host"),
                                 QStringLiteral("port"), QStringLiteral("state_element"), QStringLiteral("timeout_ms"),
                                 QStringLiteral("retry_max_ms"), QStringLiteral("tags"), QStringLiteral("comment")};
        d.strName = Text(o, path, QStringLiteral("name"), true);
        static const QRegularExpression nameRx(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
        if (!d.strName.isEmpty() && !nameRx.match(d.strName).hasMatch())
            Fail(Join(path, QStringLiteral("name")),
                 QStringLiteral("a device name is 1 to 64 letters, digits, \"_\", \".\" or \"-\""));
        const int protocol = Choice(o, path, QStringLiteral("protocol"), {QStringLiteral("modbus"), QStringLiteral("mqtt")}, -1);
        d.eProtocol = protocol == 1 ? DeviceConfig::Protocol::Mqtt : DeviceConfig::Protocol::Modbus;
        const bool mqtt = d.eProtocol == DeviceConfig::Protocol::Mqtt;
        d.strHost = Text(o, path, QStringLiteral("host"), true);
        d.lPort = int(*Int(o, path, QStringLiteral("port"), 1, 65535, mqtt ? 1883 : 502));
        if (o.contains(QStringLiteral("state_element")))
            d.stateElement = qint32(*Int(o, path, QStringLiteral("state_element"), 0, 2147483647, 0));
        d.lTimeoutMs = int(*Int(o, path, QStringLiteral("timeout_ms"), 10, 600000, 1000));
        d.lRetryMaxMs = int(*Int(o, path, QStringLiteral("retry_max_ms"), 100, 3600000, 10000));

        QStringList allowed = common;
        if (mqtt) {
            allowed << QStringLiteral("client_id") << QStringLiteral("user") << QStringLiteral("password_env")
                    << QStringLiteral("password_file") << QStringLiteral("keepalive_s") << QStringLiteral("password");
            d.strClientId = Text(o, path, QStringLiteral("client_id"), false, QStringLiteral("quorvel-bridge-") + d.strName);
            if (d.strClientId.toUtf8().size() > 65535)
                Fail(Join(path, QStringLiteral("client_id")), QStringLiteral("the client id is too long"));
            d.strUser = Text(o, path, QStringLiteral("user"), false);
            d.strPasswordEnv = Text(o, path, QStringLiteral("password_env"), false);
            d.strPasswordFile = Text(o, path, QStringLiteral("password_file"), false);
            if (o.contains(QStringLiteral("password")))
                Fail(Join(path, QStringLiteral("password")),
                     QStringLiteral("a password is never written into the map: name an environment variable "
                                    "(\"password_env\") or a file only its owner can read (\"password_file\")"));
            if (!d.strPasswordEnv.isEmpty() && !d.strPasswordFile.isEmpty())
                Fail(Join(path, QStringLiteral("password_file")),
                     QStringLiteral("give \"password_env\" or \"password_file\", not both"));
            if (d.HasPassword() && d.strUser.isEmpty())
                Fail(path, QStringLiteral("a password needs a \"user\""));
            d.lKeepAliveS = int(*Int(o, path, QStringLiteral("keepalive_s"), 5, 65535, 30));
        } else {
            allowed << QStringLiteral("unit") << QStringLiteral("poll_ms") << QStringLiteral("max_read_registers")
                    << QStringLiteral("max_read_bits");
            d.lUnit = int(*Int(o, path, QStringLiteral("unit"), 0, 255, 1));
            d.lPollMs = int(*Int(o, path, QStringLiteral("poll_ms"), 10, 86400000, 1000));
            d.lMaxReadRegisters = int(*Int(o, path, QStringLiteral("max_read_registers"), 1, 125, 125));
            d.lMaxReadBits = int(*Int(o, path, QStringLiteral("max_read_bits"), 1, 2000, 2000));
        }
        Keys(o, path, allowed);

        const QJsonValue tags = o.value(QStringLiteral("tags"));
        if (!tags.isUndefined() && !tags.isArray()) {
            Fail(Join(path, QStringLiteral("tags")), QStringLiteral("\"tags\" must be a list"));
            return d;
        }
        const QJsonArray list = tags.toArray();
        for (int i = 0; i < list.size(); ++i) {
            const QString tpath = path + QStringLiteral(".tags[%1]").arg(i);
            if (!list[i].isObject()) {
                Fail(tpath, QStringLiteral("a tag must be a JSON object"));
                continue;
            }
            d.tags.append(mqtt ? MqttTag(list[i].toObject(), tpath) : ModbusTag(list[i].toObject(), tpath, d));
        }
        return d;
    }

    void Common(TagConfig& t, const QJsonObject& o, const QString& path) {
        t.strPath = path;
        t.lLine = m_lines.LineOf(path);
        t.lElement = qint32(*Int(o, path, QStringLiteral("element"), 0, 2147483647, std::nullopt));
        t.eDirection = TagDirection(Choice(o, path, QStringLiteral("direction"),
                                           {QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("both")}, 0));
        t.dScale = Real(o, path, QStringLiteral("scale"), 1.0);
        t.dOffset = Real(o, path, QStringLiteral("offset"), 0.0);
        if (t.dScale == 0.0) Fail(Join(path, QStringLiteral("scale")), QStringLiteral("\"scale\" must not be 0"));
    }

    static QStringList TypeNames() {
        return {QStringLiteral("bool"), QStringLiteral("int16"), QStringLiteral("uint16"), QStringLiteral("int32"),
                QStringLiteral("uint32"), QStringLiteral("float32"), QStringLiteral("float64"), QStringLiteral("string")};
    }

    void NumericOnly(const TagConfig& t, const QJsonObject& o, const QString& path) {
        if (t.eType != TagType::Bool && t.eType != TagType::String) return;
        for (const QString& k : {QStringLiteral("scale"), QStringLiteral("offset")})
            if (o.contains(k))
                Fail(Join(path, k), QStringLiteral("\"%1\" applies to numbers, not to %2").arg(k, TagTypeName(t.eType)));
    }

    TagConfig ModbusTag(const QJsonObject& o, const QString& path, const DeviceConfig& d) {
        TagConfig t;
        Keys(o, path, {QStringLiteral("element"), QStringLiteral("table"), QStringLiteral("address"),
                       QStringLiteral("type"), QStringLiteral("length"), QStringLiteral("word_order"),
                       QStringLiteral("byte_order"), QStringLiteral("scale"), QStringLiteral("offset"),
                       QStringLiteral("direction"), QStringLiteral("unit"), QStringLiteral("comment")});
        Common(t, o, path);
        t.eTable = ModbusTable(Choice(o, path, QStringLiteral("table"),
                                      {QStringLiteral("coil"), QStringLiteral("discrete_input"),
                                       QStringLiteral("holding_register"), QStringLiteral("input_register")}, -1));
        t.lAddress = int(*Int(o, path, QStringLiteral("address"), 0, 65535, std::nullopt));
        t.lUnit = int(*Int(o, path, QStringLiteral("unit"), 0, 255, d.lUnit));
        const int type = Choice(o, path, QStringLiteral("type"), TypeNames(), t.IsBitTable() ? 0 : 1);
        t.eType = TagType(type + 1);
        const QStringList orders{QStringLiteral("high_first"), QStringLiteral("low_first")};
        t.eWordOrder = Order(Choice(o, path, QStringLiteral("word_order"), orders, 0));
        t.eByteOrder = Order(Choice(o, path, QStringLiteral("byte_order"), orders, 0));
        if (t.eType == TagType::String) {
            t.lLength = int(*Int(o, path, QStringLiteral("length"), 1, 2 * d.lMaxReadRegisters, std::nullopt));
        } else if (o.contains(QStringLiteral("length"))) {
            Fail(Join(path, QStringLiteral("length")), QStringLiteral("\"length\" applies to strings only"));
        }
        NumericOnly(t, o, path);
        if (t.IsBitTable()) {
            if (t.eType != TagType::Bool)
                Fail(Join(path, QStringLiteral("type")),
                     QStringLiteral("a %1 holds one bit: its type is bool").arg(TableName(t.eTable)));
            for (const QString& k : {QStringLiteral("word_order"), QStringLiteral("byte_order")})
                if (o.contains(k)) Fail(Join(path, k), QStringLiteral("\"%1\" applies to registers only").arg(k));
        }
        if ((t.eTable == ModbusTable::DiscreteInput || t.eTable == ModbusTable::InputRegister) && t.Writes())
            Fail(Join(path, QStringLiteral("direction")),
                 QStringLiteral("a %1 can only be read").arg(TableName(t.eTable)));
        if (!t.IsBitTable() && t.Count() > d.lMaxReadRegisters)
            Fail(path, QStringLiteral("the tag needs %1 registers, more than one request of this device reads (%2)")
                           .arg(t.Count()).arg(d.lMaxReadRegisters));
        if (t.lAddress + t.Count() - 1 > 65535)
            Fail(Join(path, QStringLiteral("address")), QStringLiteral("the tag runs past address 65535"));
        return t;
    }

    TagConfig MqttTag(const QJsonObject& o, const QString& path) {
        TagConfig t;
        Keys(o, path, {QStringLiteral("element"), QStringLiteral("topic"), QStringLiteral("payload"),
                       QStringLiteral("field"), QStringLiteral("type"), QStringLiteral("scale"),
                       QStringLiteral("offset"), QStringLiteral("qos"), QStringLiteral("retain"),
                       QStringLiteral("direction"), QStringLiteral("comment")});
        Common(t, o, path);
        t.strTopic = Text(o, path, QStringLiteral("topic"), true);
        if (t.strTopic.contains(QLatin1Char('+')) || t.strTopic.contains(QLatin1Char('#')) ||
            t.strTopic.contains(QChar(0)))
            Fail(Join(path, QStringLiteral("topic")),
                 QStringLiteral("a tag names one topic: \"+\" and \"#\" are not allowed"));
        t.ePayload = Payload(Choice(o, path, QStringLiteral("payload"), {QStringLiteral("plain"), QStringLiteral("json")}, 0));
        t.strField = Text(o, path, QStringLiteral("field"), t.ePayload == Payload::Json);
        if (t.ePayload == Payload::Plain && o.contains(QStringLiteral("field")))
            Fail(Join(path, QStringLiteral("field")), QStringLiteral("\"field\" applies to JSON payloads only"));
        QStringList types = TypeNames();
        types.prepend(QStringLiteral("auto"));
        t.eType = TagType(Choice(o, path, QStringLiteral("type"), types, 0));
        NumericOnly(t, o, path);
        t.lQos = int(*Int(o, path, QStringLiteral("qos"), 0, 1, 0));
        t.bRetain = Bool(o, path, QStringLiteral("retain"), false);
        return t;
    }

    // An element read from a device has one source; the bridge's own writes are not
    // passed on, so an element may not be read by one tag and written by another.
    void CheckElementUse() {
        QHash<qint32, QString> readers, writers, states;
        for (const DeviceConfig& d : m_map.m_devices) {
            if (d.stateElement) {
                const qint32 e = *d.stateElement;
                if (states.contains(e))
                    Fail(Join(d.strPath, QStringLiteral("state_element")),
                         QStringLiteral("element %1 shows the state of %2 already").arg(e).arg(states.value(e)));
                states.insert(e, d.strPath);
            }
        }
        auto where = [this](const QString& p) { return QStringLiteral("%1 (line %2)").arg(p).arg(m_lines.LineOf(p)); };
        for (const DeviceConfig& d : m_map.m_devices) {
            for (const TagConfig& t : d.tags) {
                if (t.lElement < 0) continue;
                const QString at = Join(t.strPath, QStringLiteral("element"));
                if (states.contains(t.lElement)) {
                    Fail(at, QStringLiteral("element %1 shows the state of %2").arg(t.lElement).arg(where(states.value(t.lElement))));
                    continue;
                }
                if (t.Reads() && readers.contains(t.lElement)) {
                    Fail(at, QStringLiteral("element %1 is read by %2 already").arg(t.lElement).arg(where(readers.value(t.lElement))));
                    continue;
                }
                if (t.Reads() && t.eDirection == TagDirection::Read && writers.contains(t.lElement)) {
                    Fail(at, QStringLiteral("element %1 is written to %2; one tag may do both (\"direction\": \"both\")")
                                 .arg(t.lElement).arg(where(writers.value(t.lElement))));
                    continue;
                }
                if (t.Writes() && readers.contains(t.lElement)) {
                    Fail(at, QStringLiteral("element %1 is read by %2; one tag may do both (\"direction\": \"both\")")
                                 .arg(t.lElement).arg(where(readers.value(t.lElement))));
                    continue;
                }
                if (t.Reads()) readers.insert(t.lElement, t.strPath);
                if (t.Writes() && !writers.contains(t.lElement)) writers.insert(t.lElement, t.strPath);
            }
        }
    }

    clsTagMap& m_map;
    const JsonLines& m_lines;
};

clsTagMap clsTagMap::Load(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        clsTagMap map;
        map.m_strFileName = fileName;
        map.m_errors << fileName + QStringLiteral(": cannot be read: ") + f.errorString();
        return map;
    }
    // A map is a few hundred kilobytes at most; a larger file is a mistake.
    constexpr qint64 kMaxBytes = 64 << 20;
    if (f.size() > kMaxBytes) {
        clsTagMap map;
        map.m_strFileName = fileName;
        map.m_errors << fileName + QStringLiteral(": is larger than 64 MiB; not a tag map");
        return map;
    }
    return Parse(f.readAll(), fileName);
}

clsTagMap clsTagMap::Parse(const QByteArray& text, const QString& fileName) {
    clsTagMap map;
    map.m_strFileName = fileName;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
    if (pe.error != QJsonParseError::NoError) {
        map.m_errors << QStringLiteral("%1:%2: not valid JSON: %3")
                            .arg(fileName).arg(LineOfOffset(text, pe.offset)).arg(pe.errorString());
        return map;
    }
    const JsonLines lines = ScanJsonLines(text);
    clsTagMapReader reader(map, lines);
    for (const QString& dup : lines.duplicates) {
        const int line = lines.LineOf(dup);
        reader.m_errors.append({line, QStringLiteral("%1:%2: %3: the key appears twice").arg(fileName).arg(line).arg(dup)});
    }
    reader.Read(doc);
    std::stable_sort(reader.m_errors.begin(), reader.m_errors.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& e : reader.m_errors) map.m_errors << e.second;
    if (!map.m_errors.isEmpty()) map.m_devices.clear();
    return map;
}

int clsTagMap::TagCount() const {
    int n = 0;
    for (const DeviceConfig& d : m_devices) n += int(d.tags.size());
    return n;
}

QStringList clsTagMap::CheckElements(qint32 maxIndex) const {
    QStringList out;
    auto check = [&](qint32 e, int line, const QString& path) {
        if (e > maxIndex)
            out << QStringLiteral("%1:%2: %3: element %4 is beyond the store's last element %5")
                       .arg(m_strFileName).arg(line).arg(path).arg(e).arg(maxIndex);
    };
    for (const DeviceConfig& d : m_devices) {
        if (d.stateElement) check(*d.stateElement, d.lLine, d.strPath + QStringLiteral(".state_element"));
        for (const TagConfig& t : d.tags) check(t.lElement, t.lLine, t.strPath + QStringLiteral(".element"));
    }
    return out;
}

QString clsTagMap::ReadSecret(const DeviceConfig& device) {
    if (!device.strPasswordEnv.isEmpty()) {
        if (!qEnvironmentVariableIsSet(device.strPasswordEnv.toLocal8Bit().constData()))
            throw clsError(53, QStringLiteral("device %1: the environment variable %2 that holds its password is not set")
                                   .arg(device.strName, device.strPasswordEnv));
        return qEnvironmentVariable(device.strPasswordEnv.toLocal8Bit().constData());
    }
    if (device.strPasswordFile.isEmpty()) return QString();
    const QByteArray path = QFile::encodeName(device.strPasswordFile);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        throw clsError(53, QStringLiteral("device %1: the password file %2 cannot be found")
                               .arg(device.strName, device.strPasswordFile));
    if (!S_ISREG(st.st_mode))
        throw clsError(70, QStringLiteral("device %1: the password file %2 is not a plain file")
                               .arg(device.strName, device.strPasswordFile));
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_uid != ::geteuid())
        throw clsError(70, QStringLiteral("device %1: the password file %2 must belong to you and be readable by you "
                                          "only (chmod 600)")
                               .arg(device.strName, device.strPasswordFile));
    QFile f(device.strPasswordFile);
    if (!f.open(QIODevice::ReadOnly))
        throw clsError(70, QStringLiteral("device %1: the password file %2 cannot be read: %3")
                               .arg(device.strName, device.strPasswordFile, f.errorString()));
    QByteArray secret = f.read(4096);
    // A file written by an editor ends with a line break that is not part of the password.
    while (secret.endsWith('\n') || secret.endsWith('\r')) secret.chop(1);
    return QString::fromUtf8(secret);
}

} // namespace qv
