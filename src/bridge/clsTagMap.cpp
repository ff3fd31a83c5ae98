/*
 * Reads a JSON tag map of Modbus (TCP, RTU, RTU over TCP) and MQTT devices and their tags into a
 * clsTagMap, and checks the files and secrets that MQTT devices need at connect time. Load and
 * Parse both build a clsJsonMap and pass it to Read, which runs clsTagMapReader only when the JSON
 * parsed and then copies the faults, their count and the summary from the clsJsonMap. The reader
 * goes from Read to Device for each entry, then to ModbusTag or MqttTag for each tag, both of
 * which start with Common. CheckElementUse then compares element use across all devices.
 * CheckElements runs separately once the store size is known, while CheckTlsFiles and ReadSecret
 * throw clsError on their first fault.
 */
#include "bridge/clsTagMap.h"
#include "platform/clsError.h"
#include "platform/modSafeFile.h"
#include "service/clsJsonMap.h"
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

// Gives the number of 16-bit registers the tag spans. A string holds two characters per register,
// so length 5 gives (5 + 1) / 2 = 3. Bool, the 16-bit types and Auto fall to the default of 1.
// ModbusTag uses this for the per-request limit and for the end-address check.
int TagConfig::Count() const {
    switch (eType) {
    case TagType::Int32:
    case TagType::UInt32:
    case TagType::Float32: return 2;
    case TagType::Float64:
    case TagType::Int64:
    case TagType::UInt64: return 4;
    case TagType::String: return (lLength + 1) / 2;
    default: return 1;
    }
}

// Builds a short text naming where the device is reached. A serial line gives device, baud and
// data bits, parity letter and stop bits, such as "ttyS0 9600 8E1". Any other transport gives
// host:port.
QString DeviceConfig::Endpoint() const {
    if (eTransport == Transport::Rtu)
        return QStringLiteral("%1 %2 %3%4%5")
            .arg(strSerialDevice)
            .arg(lBaud)
            .arg(lDataBits)
            .arg(eParity == Parity::None ? QLatin1Char('N') : eParity == Parity::Even ? QLatin1Char('E') : QLatin1Char('O'))
            .arg(lStopBits);
    // A host with a colon is taken as an IPv6 address and bracketed so the port stays apart, so
    // "::1" with port 502 gives "[::1]:502".
    const QString host = strHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + strHost + QLatin1Char(']') : strHost;
    return host + QLatin1Char(':') + QString::number(lPort);
}

// The names match the lists that TypeNames and MqttTag offer, so messages quote the same word the
// map uses.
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
    case TagType::Int64: return QStringLiteral("int64");
    case TagType::UInt64: return QStringLiteral("uint64");
    }
    // Reached only for a value outside the enum; the caller then gets an empty name.
    return QString();
}

// The names match the "table" choices in ModbusTag. WithArticle puts them into fault messages.
QString TableName(ModbusTable t) {
    switch (t) {
    case ModbusTable::Coil: return QStringLiteral("coil");
    case ModbusTable::DiscreteInput: return QStringLiteral("discrete_input");
    case ModbusTable::HoldingRegister: return QStringLiteral("holding_register");
    case ModbusTable::InputRegister: return QStringLiteral("input_register");
    }
    return QString();
}

namespace {
// Picks "an" when the noun starts with a lower-case vowel, so "input_register" gives "an
// input_register" and "coil" gives "a coil".
QString WithArticle(const QString& noun) {
    return (QStringLiteral("aeiou").contains(noun.left(1)) ? QStringLiteral("an ") : QStringLiteral("a ")) + noun;
}
} // namespace

// Walks the parsed JSON with the line table beside it; every check that fails adds
// one error and the walk goes on, so one run shows all faults of a map.
class clsTagMapReader {
public:
    // Holds references only, so the map and the clsJsonMap must outlive the reader. Read fills
    // m_map in place.
    clsTagMapReader(clsTagMap& map, clsJsonMap& json) : m_map(map), m_json(json) {}

    // Fills m_map from the document and sends each fault to m_json. A root that is not an object,
    // or a missing or empty "devices" list, ends the walk early. Any other fault is recorded and
    // the walk goes on.
    void Read(const QJsonDocument& doc) {
        if (!doc.isObject()) return Fail(QString(), QStringLiteral("the map must be a JSON object with \"devices\""));
        const QJsonObject root = doc.object();
        // Unknown top-level keys are reported, but they do not stop the devices from being read.
        Keys(root, QString(), {QStringLiteral("devices"), QStringLiteral("heartbeat_element"), QStringLiteral("comment")});
        // The line is kept even when the key is absent, because CheckElements later quotes it for
        // a heartbeat element that is out of range.
        m_map.m_lHeartbeatLine = m_json.LineOf(QStringLiteral("heartbeat_element"));
        if (root.contains(QStringLiteral("heartbeat_element")))
            m_map.m_heartbeatElement = qint32(*Int(root, QString(), QStringLiteral("heartbeat_element"), 0, 2147483647, 0));
        const QJsonValue devices = root.value(QStringLiteral("devices"));
        // An empty list counts as a fault too, so a map that parses always names at least one
        // device.
        if (!devices.isArray() || devices.toArray().isEmpty())
            return Fail(QStringLiteral("devices"), QStringLiteral("\"devices\" must be a list of at least one device"));
        const QJsonArray list = devices.toArray();
        QHash<QString, QString> names;
        for (int i = 0; i < list.size(); ++i) {
            const QString path = QStringLiteral("devices[%1]").arg(i);
            // A non-object entry is reported and skipped. A device with faults of its own is still
            // appended, so the element checks below also see its tags.
            if (!list[i].isObject()) {
                Fail(path, QStringLiteral("a device must be a JSON object"));
                continue;
            }
            DeviceConfig d = Device(list[i].toObject(), path);
            if (!d.strName.isEmpty()) {
                // Names are compared in lower case, so "Pump" and "pump" clash. The message then
                // names the path of the first one, which is kept in names.
                const QString key = d.strName.toLower();
                if (names.contains(key))
                    Fail(path + QStringLiteral(".name"),
                         QStringLiteral("the name \"%1\" is used by %2 already").arg(d.strName, names.value(key)));
                else names.insert(key, path);
            }
            m_map.m_devices.append(d);
        }
        // Runs only after every device is read, because element clashes can span devices.
        CheckElementUse();
    }

private:
    // These helpers forward to clsJsonMap, which reads a key under the given path and records any
    // fault against that path. Int, Text and the others return the default when the key is
    // missing.
    void Fail(const QString& path, const QString& reason) { m_json.Fail(path, reason); }
    void Keys(const QJsonObject& o, const QString& path, const QStringList& allowed) { m_json.Keys(o, path, allowed); }
    static QString Join(const QString& path, const QString& key) { return clsJsonMap::Join(path, key); }
    std::optional<qint64> Int(const QJsonObject& o, const QString& path, const QString& key, qint64 lo, qint64 hi,
                              std::optional<qint64> def) {
        return m_json.Int(o, path, key, lo, hi, def);
    }
    QString Text(const QJsonObject& o, const QString& path, const QString& key, bool required,
                 const QString& def = QString()) {
        return m_json.Text(o, path, key, required, def);
    }
    double Real(const QJsonObject& o, const QString& path, const QString& key, double def) {
        return m_json.Real(o, path, key, def);
    }
    bool Bool(const QJsonObject& o, const QString& path, const QString& key, bool def) {
        return m_json.Bool(o, path, key, def);
    }
    int Choice(const QJsonObject& o, const QString& path, const QString& key, const QStringList& names, int def) {
        return m_json.Choice(o, path, key, names, def);
    }

    // Reads the fields common to all devices, then the fields of its protocol and transport, and
    // builds the list of allowed keys as it goes. Keys checks that list last, so a Modbus key on
    // an MQTT device is reported as unknown. The tags are parsed at the end.
    DeviceConfig Device(const QJsonObject& o, const QString& path) {
        DeviceConfig d;
        d.strPath = path;
        d.lLine = m_json.LineOf(path);
        const QStringList common{QStringLiteral("name"), QStringLiteral("protocol"), QStringLiteral("host"),
                                 QStringLiteral("port"), QStringLiteral("state_element"), QStringLiteral("timeout_ms"),
                                 QStringLiteral("retry_max_ms"), QStringLiteral("tags"), QStringLiteral("comment")};
        d.strName = Text(o, path, QStringLiteral("name"), true);
        static const QRegularExpression nameRx(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
        if (!d.strName.isEmpty() && !nameRx.match(d.strName).hasMatch())
            Fail(Join(path, QStringLiteral("name")),
                 QStringLiteral("a device name is 1 to 64 letters, digits, \"_\", \".\" or \"-\""));
        // Any result other than 1, including the -1 of a missing or wrong protocol, is treated as
        // Modbus, so the remaining checks still run.
        const int protocol = Choice(o, path, QStringLiteral("protocol"), {QStringLiteral("modbus"), QStringLiteral("mqtt")}, -1);
        d.eProtocol = protocol == 1 ? DeviceConfig::Protocol::Mqtt : DeviceConfig::Protocol::Modbus;
        const bool mqtt = d.eProtocol == DeviceConfig::Protocol::Mqtt;
        // MQTT devices never read "transport", so eTransport keeps its default. "transport" is
        // also absent from the MQTT allowed list, so Keys reports it there.
        if (!mqtt)
            d.eTransport = DeviceConfig::Transport(Choice(o, path, QStringLiteral("transport"),
                                                          {QStringLiteral("tcp"), QStringLiteral("rtu"),
                                                           QStringLiteral("rtu_over_tcp")}, 0));
        // Only plain RTU counts as serial. RTU over TCP still needs a host and port.
        const bool serial = d.eTransport == DeviceConfig::Transport::Rtu;
        if (serial) {
            for (const QString& k : {QStringLiteral("host"), QStringLiteral("port")})
                if (o.contains(k)) Fail(Join(path, k), QStringLiteral("a serial line has no \"%1\"").arg(k));
        } else {
            d.strHost = Text(o, path, QStringLiteral("host"), true);
            // The default port is 1883 for MQTT and 502 for Modbus. An MQTT device with TLS and no
            // "port" key is moved to 8883 further down.
            d.lPort = int(*Int(o, path, QStringLiteral("port"), 1, 65535, mqtt ? 1883 : 502));
        }
        // stateElement stays empty unless the key is given. CheckElementUse and CheckElements skip
        // it when it is empty.
        if (o.contains(QStringLiteral("state_element")))
            d.stateElement = qint32(*Int(o, path, QStringLiteral("state_element"), 0, 2147483647, 0));
        d.lTimeoutMs = int(*Int(o, path, QStringLiteral("timeout_ms"), 10, 600000, 1000));
        d.lRetryMaxMs = int(*Int(o, path, QStringLiteral("retry_max_ms"), 100, 3600000, 10000));

        QStringList allowed = common;
        if (mqtt) {
            allowed << QStringLiteral("client_id") << QStringLiteral("user") << QStringLiteral("password_env")
                    << QStringLiteral("password_file") << QStringLiteral("keepalive_s") << QStringLiteral("password")
                    << QStringLiteral("ca_file") << QStringLiteral("cert_file") << QStringLiteral("key_file")
                    << QStringLiteral("tls_insecure");
            d.strCaFile = Text(o, path, QStringLiteral("ca_file"), false);
            d.strCertFile = Text(o, path, QStringLiteral("cert_file"), false);
            d.strKeyFile = Text(o, path, QStringLiteral("key_file"), false);
            d.bTlsInsecure = Bool(o, path, QStringLiteral("tls_insecure"), false);
            // This runs after the TLS fields are read, because Tls() depends on them.
            if (!o.contains(QStringLiteral("port")) && d.Tls()) d.lPort = 8883;
            // A client certificate, a key or "tls_insecure" without a CA file is a fault, not a
            // silent fallback to plain MQTT.
            if (!d.Tls() && (!d.strCertFile.isEmpty() || !d.strKeyFile.isEmpty() || o.contains(QStringLiteral("tls_insecure"))))
                Fail(path, QStringLiteral("TLS needs \"ca_file\" (the certificate authority that signed the broker's certificate)"));
            // Exactly one of the two given is a fault. Both given or neither is accepted.
            if (d.strCertFile.isEmpty() != d.strKeyFile.isEmpty())
                Fail(path, QStringLiteral("a client certificate needs both \"cert_file\" and \"key_file\""));
            // The default client id is built from the device name, so two devices with distinct
            // names get distinct ids.
            d.strClientId = Text(o, path, QStringLiteral("client_id"), false, QStringLiteral("quorvel-bridge-") + d.strName);
            // MQTT prefixes a string with a 16-bit length, so the id may take at most 65535 bytes
            // in UTF-8.
            if (d.strClientId.toUtf8().size() > 65535)
                Fail(Join(path, QStringLiteral("client_id")), QStringLiteral("the client id is too long"));
            d.strUser = Text(o, path, QStringLiteral("user"), false);
            d.strPasswordEnv = Text(o, path, QStringLiteral("password_env"), false);
            d.strPasswordFile = Text(o, path, QStringLiteral("password_file"), false);
            // "password" is in the allowed list on purpose. Keys then stays quiet and this
            // message, which says where a password belongs, is the only report.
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
                    << QStringLiteral("max_read_bits") << QStringLiteral("unit_state_elements")
                    << QStringLiteral("transport") << QStringLiteral("frame_delay_ms")
                    << QStringLiteral("force_multiple_write");
            // These apply to every Modbus transport, serial or not.
            d.lFrameDelayMs = int(*Int(o, path, QStringLiteral("frame_delay_ms"), 0, 10000, 0));
            d.bForceMultipleWrite = Bool(o, path, QStringLiteral("force_multiple_write"), false);
            if (serial) {
                allowed << QStringLiteral("device") << QStringLiteral("baud") << QStringLiteral("parity")
                        << QStringLiteral("data_bits") << QStringLiteral("stop_bits");
                d.strSerialDevice = Text(o, path, QStringLiteral("device"), true);
                d.lBaud = int(*Int(o, path, QStringLiteral("baud"), 50, 4000000, 9600));
                // With no "parity" key, index 1 selects even parity.
                d.eParity = DeviceConfig::Parity(Choice(o, path, QStringLiteral("parity"),
                                                        {QStringLiteral("none"), QStringLiteral("even"),
                                                         QStringLiteral("odd")}, 1));
                d.lDataBits = int(*Int(o, path, QStringLiteral("data_bits"), 5, 8, 8));
                d.lStopBits = int(*Int(o, path, QStringLiteral("stop_bits"), 1, 2, 1));
            }
            // With the key absent, toObject gives an empty object and the loop does nothing. A
            // non-object value is reported and is also read as empty.
            const QJsonValue units = o.value(QStringLiteral("unit_state_elements"));
            const QString upath = Join(path, QStringLiteral("unit_state_elements"));
            if (!units.isUndefined() && !units.isObject())
                Fail(upath, QStringLiteral("\"unit_state_elements\" must be an object: {\"UNIT\": ELEMENT, ...}"));
            const QJsonObject uo = units.toObject();
            for (auto it = uo.begin(); it != uo.end(); ++it) {
                bool ok = false;
                const int unit = it.key().toInt(&ok);
                // The key must be the plain decimal form of the number. "07" parses to 7 but
                // differs from "7" and is rejected, and "256" is out of range.
                if (!ok || unit < 0 || unit > 255 || it.key() != QString::number(unit)) {
                    Fail(Join(upath, it.key()), QStringLiteral("a unit is a whole number from 0 to 255"));
                    continue;
                }
                // The value is read from the inner object, so a fault points at the unit's own
                // path.
                d.unitStateElements.insert(unit, qint32(*Int(uo, upath, it.key(), 0, 2147483647, 0)));
            }
            // The device unit is the default for every tag that has no "unit" of its own, as seen
            // in ModbusTag.
            d.lUnit = int(*Int(o, path, QStringLiteral("unit"), 0, 255, 1));
            d.lPollMs = int(*Int(o, path, QStringLiteral("poll_ms"), 10, 86400000, 1000));
            // These defaults are the Modbus per-request limits of 125 registers and 2000 bits. A
            // smaller value splits reads into more requests.
            d.lMaxReadRegisters = int(*Int(o, path, QStringLiteral("max_read_registers"), 1, 125, 125));
            d.lMaxReadBits = int(*Int(o, path, QStringLiteral("max_read_bits"), 1, 2000, 2000));
        }
        // Runs after every protocol and transport key has been added to allowed.
        Keys(o, path, allowed);

        const QJsonValue tags = o.value(QStringLiteral("tags"));
        // A non-list "tags" ends the device with no tags. An absent "tags" gives an empty list,
        // and a device without tags is accepted.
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
            // The protocol alone decides which tag parser runs. ModbusTag also gets the device for
            // its defaults and limits.
            d.tags.append(mqtt ? MqttTag(list[i].toObject(), tpath) : ModbusTag(list[i].toObject(), tpath, d));
        }
        return d;
    }

    // Reads the fields shared by Modbus and MQTT tags. The element is required, and the direction
    // defaults to read. Scaling comes either from scale and offset or from two ranges, which are
    // turned into the same scale and offset.
    void Common(TagConfig& t, const QJsonObject& o, const QString& path) {
        t.strPath = path;
        t.lLine = m_json.LineOf(path);
        t.lElement = qint32(*Int(o, path, QStringLiteral("element"), 0, 2147483647, std::nullopt));
        t.eDirection = TagDirection(Choice(o, path, QStringLiteral("direction"),
                                           {QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("both")}, 0));
        t.dScale = Real(o, path, QStringLiteral("scale"), 1.0);
        t.dOffset = Real(o, path, QStringLiteral("offset"), 0.0);
        if (t.dScale == 0.0) Fail(Join(path, QStringLiteral("scale")), QStringLiteral("\"scale\" must not be 0"));
        // Linear scaling as data sheets give it: raw_min..raw_max on the device is
        // eng_min..eng_max in the store; the same as a scale and an offset.
        const QStringList linear{QStringLiteral("raw_min"), QStringLiteral("raw_max"), QStringLiteral("eng_min"),
                                 QStringLiteral("eng_max")};
        int given = 0;
        for (const QString& k : linear) given += o.contains(k) ? 1 : 0;
        // A partial or mixed set is reported, but the scale is computed only when all four keys
        // are present. The defaults of 0 and 1 only fill the gaps for the range test.
        if (given > 0) {
            if (given < 4) Fail(path, QStringLiteral("linear scaling needs all of raw_min, raw_max, eng_min and eng_max"));
            if (o.contains(QStringLiteral("scale")) || o.contains(QStringLiteral("offset")))
                Fail(path, QStringLiteral("give \"scale\"/\"offset\" or raw_min, raw_max, eng_min, eng_max, not both"));
            const double rawMin = Real(o, path, linear[0], 0), rawMax = Real(o, path, linear[1], 1);
            const double engMin = Real(o, path, linear[2], 0), engMax = Real(o, path, linear[3], 1);
            // Equal ends would divide by zero in the formula below.
            if (rawMax == rawMin || engMax == engMin) {
                Fail(Join(path, linear[1]), QStringLiteral("the raw and the engineering range must not be empty"));
            } else if (given == 4) {
                // With store = raw * scale + offset, raw 4000..20000 mapped to 0..100 gives scale
                // 100 / 16000 = 0.00625 and offset 0 - 4000 * 0.00625 = -25. So raw 20000 gives
                // 125 - 25 = 100.
                t.dScale = (engMax - engMin) / (rawMax - rawMin);
                t.dOffset = engMin - rawMin * t.dScale;
            }
        }
        t.dDeadband = Real(o, path, QStringLiteral("deadband"), 0.0);
        if (t.dDeadband < 0) Fail(Join(path, QStringLiteral("deadband")), QStringLiteral("\"deadband\" must not be negative"));
    }

    // The order must follow TagType after Auto. ModbusTag turns index i into TagType(i + 1), and
    // MqttTag puts "auto" in front so that index i is TagType(i).
    static QStringList TypeNames() {
        return {QStringLiteral("bool"), QStringLiteral("int16"), QStringLiteral("uint16"), QStringLiteral("int32"),
                QStringLiteral("uint32"), QStringLiteral("float32"), QStringLiteral("float64"), QStringLiteral("string"),
                QStringLiteral("int64"), QStringLiteral("uint64")};
    }

    // Bool and string tags may not carry scaling or deadband keys. Auto is not rejected, because
    // its type is not yet known.
    void NumericOnly(const TagConfig& t, const QJsonObject& o, const QString& path) {
        if (t.eType != TagType::Bool && t.eType != TagType::String) return;
        for (const QString& k : {QStringLiteral("scale"), QStringLiteral("offset"), QStringLiteral("raw_min"),
                                 QStringLiteral("raw_max"), QStringLiteral("eng_min"), QStringLiteral("eng_max"),
                                 QStringLiteral("deadband")})
            if (o.contains(k))
                Fail(Join(path, k), QStringLiteral("\"%1\" applies to numbers, not to %2").arg(k, TagTypeName(t.eType)));
    }

    // Parses one Modbus tag. It then checks the tag against its table, the per-request register
    // limit of the device and the 16-bit address space.
    TagConfig ModbusTag(const QJsonObject& o, const QString& path, const DeviceConfig& d) {
        TagConfig t;
        Keys(o, path, {QStringLiteral("element"), QStringLiteral("table"), QStringLiteral("address"),
                       QStringLiteral("type"), QStringLiteral("length"), QStringLiteral("word_order"),
                       QStringLiteral("byte_order"), QStringLiteral("scale"), QStringLiteral("offset"),
                       QStringLiteral("direction"), QStringLiteral("unit"), QStringLiteral("comment"),
                       QStringLiteral("raw_min"), QStringLiteral("raw_max"), QStringLiteral("eng_min"),
                       QStringLiteral("eng_max"), QStringLiteral("deadband")});
        Common(t, o, path);
        // The table must be set before the type default below, because that default depends on
        // IsBitTable.
        t.eTable = ModbusTable(Choice(o, path, QStringLiteral("table"),
                                      {QStringLiteral("coil"), QStringLiteral("discrete_input"),
                                       QStringLiteral("holding_register"), QStringLiteral("input_register")}, -1));
        t.lAddress = int(*Int(o, path, QStringLiteral("address"), 0, 65535, std::nullopt));
        t.lUnit = int(*Int(o, path, QStringLiteral("unit"), 0, 255, d.lUnit));
        // With no "type" key, bit tables default to index 0 (bool) and register tables to index 1
        // (int16).
        const int type = Choice(o, path, QStringLiteral("type"), TypeNames(), t.IsBitTable() ? 0 : 1);
        t.eType = TagType(type + 1);
        const QStringList orders{QStringLiteral("high_first"), QStringLiteral("low_first")};
        t.eWordOrder = Order(Choice(o, path, QStringLiteral("word_order"), orders, 0));
        t.eByteOrder = Order(Choice(o, path, QStringLiteral("byte_order"), orders, 0));
        if (t.eType == TagType::String) {
            // A register holds two characters, so the length may reach twice the device's register
            // limit. With 125 registers that is 250, which still fits one request after Count.
            t.lLength = int(*Int(o, path, QStringLiteral("length"), 1, 2 * d.lMaxReadRegisters, std::nullopt));
        } else if (o.contains(QStringLiteral("length"))) {
            Fail(Join(path, QStringLiteral("length")), QStringLiteral("\"length\" applies to strings only"));
        }
        NumericOnly(t, o, path);
        if (t.IsBitTable()) {
            if (t.eType != TagType::Bool)
                Fail(Join(path, QStringLiteral("type")),
                     QStringLiteral("%1 holds one bit: its type is bool").arg(WithArticle(TableName(t.eTable))));
            for (const QString& k : {QStringLiteral("word_order"), QStringLiteral("byte_order")})
                if (o.contains(k)) Fail(Join(path, k), QStringLiteral("\"%1\" applies to registers only").arg(k));
        }
        // Discrete inputs and input registers are read-only in Modbus, so a write or both
        // direction is reported.
        if ((t.eTable == ModbusTable::DiscreteInput || t.eTable == ModbusTable::InputRegister) && t.Writes())
            Fail(Join(path, QStringLiteral("direction")),
                 QStringLiteral("%1 can only be read").arg(WithArticle(TableName(t.eTable))));
        // Applies to registers only. For example, a float64 needs 4 registers and fails when
        // max_read_registers is 2.
        if (!t.IsBitTable() && t.Count() > d.lMaxReadRegisters)
            Fail(path, QStringLiteral("the tag needs %1 registers, more than one request of this device reads (%2)")
                           .arg(t.Count()).arg(d.lMaxReadRegisters));
        // The last register must still be addressable. An int32 at 65534 ends at 65535 and passes,
        // while a float64 there would end at 65537 and fails.
        if (t.lAddress + t.Count() - 1 > 65535)
            Fail(Join(path, QStringLiteral("address")), QStringLiteral("the tag runs past address 65535"));
        return t;
    }

    // Parses one MQTT tag. A tag names exactly one topic, and the JSON field it uses is required
    // only for JSON payloads.
    TagConfig MqttTag(const QJsonObject& o, const QString& path) {
        TagConfig t;
        Keys(o, path, {QStringLiteral("element"), QStringLiteral("topic"), QStringLiteral("payload"),
                       QStringLiteral("field"), QStringLiteral("type"), QStringLiteral("scale"),
                       QStringLiteral("offset"), QStringLiteral("qos"), QStringLiteral("retain"),
                       QStringLiteral("direction"), QStringLiteral("comment"), QStringLiteral("raw_min"),
                       QStringLiteral("raw_max"), QStringLiteral("eng_min"), QStringLiteral("eng_max"),
                       QStringLiteral("deadband")});
        Common(t, o, path);
        t.strTopic = Text(o, path, QStringLiteral("topic"), true);
        // A wildcard would match many topics for one element. A NUL character is rejected along
        // with them.
        if (t.strTopic.contains(QLatin1Char('+')) || t.strTopic.contains(QLatin1Char('#')) ||
            t.strTopic.contains(QChar(0)))
            Fail(Join(path, QStringLiteral("topic")),
                 QStringLiteral("a tag names one topic: \"+\" and \"#\" are not allowed"));
        t.ePayload = Payload(Choice(o, path, QStringLiteral("payload"), {QStringLiteral("plain"), QStringLiteral("json")}, 0));
        // The last argument makes "field" required exactly when the payload is JSON.
        t.strField = Text(o, path, QStringLiteral("field"), t.ePayload == Payload::Json);
        if (t.ePayload == Payload::Plain && o.contains(QStringLiteral("field")))
            Fail(Join(path, QStringLiteral("field")), QStringLiteral("\"field\" applies to JSON payloads only"));
        QStringList types = TypeNames();
        types.prepend(QStringLiteral("auto"));
        // No shift is needed here, because "auto" is at index 0. It is also the default.
        t.eType = TagType(Choice(o, path, QStringLiteral("type"), types, 0));
        NumericOnly(t, o, path);
        // Only QoS 0 and 1 are accepted.
        t.lQos = int(*Int(o, path, QStringLiteral("qos"), 0, 1, 0));
        t.bRetain = Bool(o, path, QStringLiteral("retain"), false);
        return t;
    }

    // An element read from a device has one source; the bridge's own writes are not
    // passed on, so an element may not be read by one tag and written by another.
    void CheckElementUse() {
        // Every state element (the heartbeat, a device state or a unit state) must be unique among
        // them all and unused by any tag. Among tags, a second reader fails. A read-only tag on an
        // element already written fails, and so does a writer on an element already read. Several
        // write-only tags may share an element, and writers keeps the first for messages. For
        // example, a "both" tag on 5 makes 5 a reader and a writer, so a later write-only tag on 5
        // fails at the readers test.
        QHash<qint32, QString> readers, writers, states;
        auto state = [&](qint32 e, const QString& path, const QString& what) {
            if (states.contains(e))
                Fail(path, QStringLiteral("element %1 shows the state of %2 already").arg(e).arg(states.value(e)));
            else states.insert(e, what);
        };
        if (m_map.m_heartbeatElement)
            state(*m_map.m_heartbeatElement, QStringLiteral("heartbeat_element"), QStringLiteral("the bridge (heartbeat)"));
        for (const DeviceConfig& d : m_map.m_devices) {
            if (d.stateElement) state(*d.stateElement, Join(d.strPath, QStringLiteral("state_element")), d.strPath);
            for (auto it = d.unitStateElements.constBegin(); it != d.unitStateElements.constEnd(); ++it)
                state(it.value(), Join(Join(d.strPath, QStringLiteral("unit_state_elements")), QString::number(it.key())),
                      d.strPath + QStringLiteral(" unit %1").arg(it.key()));
        }
        // Adds the line of the path that claimed the element first, so both places can be found.
        auto where = [this](const QString& p) { return QStringLiteral("%1 (line %2)").arg(p).arg(m_json.LineOf(p)); };
        for (const DeviceConfig& d : m_map.m_devices) {
            for (const TagConfig& t : d.tags) {
                // A negative element means none was read, because the tag's own fault is already
                // reported. Such a tag takes no part in the clash checks.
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
    clsJsonMap& m_json;
};

// The size limit is passed to clsJsonMap::Load. Any load fault is reported through the same fault
// list as map faults.
clsTagMap clsTagMap::Load(const QString& fileName) {
    clsJsonMap json(fileName);
    json.Load(kMaxMapBytes);
    return Read(json);
}

// Reads the map from memory. The file name is used only in messages.
clsTagMap clsTagMap::Parse(const QByteArray& text, const QString& fileName) {
    clsJsonMap json(fileName);
    json.Parse(text);
    return Read(json);
}

// The reader runs only on JSON that parsed. The faults are copied after the walk, so they include
// those the reader added.
clsTagMap clsTagMap::Read(clsJsonMap& json) {
    clsTagMap map;
    map.m_strFileName = json.FileName();
    if (json.Ok()) {
        clsTagMapReader reader(map, json);
        reader.Read(json.Document());
    }
    map.m_errors = json.Faults();
    map.m_llFaults = json.FaultCount();
    map.m_summary = json.Summary();
    // If the clsJsonMap is not Ok after the walk, the device list is emptied and no device is
    // returned, even one that read cleanly.
    if (!json.Ok()) map.m_devices.clear();
    return map;
}

// Sums the tags over all devices.
int clsTagMap::TagCount() const {
    int n = 0;
    for (const DeviceConfig& d : m_devices) n += int(d.tags.size());
    return n;
}

// Runs apart from the load because the store size is known only later. maxIndex is the last valid
// index, so with 999 an element of 1000 is reported. Each message has the form "file:line: path:
// ...", and an empty list means every element fits. A negative element never exceeds maxIndex and
// passes.
QStringList clsTagMap::CheckElements(qint32 maxIndex) const {
    QStringList out;
    auto check = [&](qint32 e, int line, const QString& path) {
        if (e > maxIndex)
            out << QStringLiteral("%1:%2: %3: element %4 is beyond the store's last element %5")
                       .arg(m_strFileName).arg(line).arg(path).arg(e).arg(maxIndex);
    };
    if (m_heartbeatElement) check(*m_heartbeatElement, m_lHeartbeatLine, QStringLiteral("heartbeat_element"));
    for (const DeviceConfig& d : m_devices) {
        // Device and unit state elements quote the device's line, not the line of their own key.
        if (d.stateElement) check(*d.stateElement, d.lLine, d.strPath + QStringLiteral(".state_element"));
        for (auto it = d.unitStateElements.constBegin(); it != d.unitStateElements.constEnd(); ++it)
            check(it.value(), d.lLine, d.strPath + QStringLiteral(".unit_state_elements.%1").arg(it.key()));
        for (const TagConfig& t : d.tags) check(t.lElement, t.lLine, t.strPath + QStringLiteral(".element"));
    }
    return out;
}

// Checks the TLS files of an MQTT device before it connects, and throws on the first fault.
// Missing files and other faults carry different codes. Every file must be a regular file that can
// be read, and only the key file must also be private.
void clsTagMap::CheckTlsFiles(const DeviceConfig& device) {
    if (!device.Tls()) return;
    auto check = [&](const QString& file, const char* what, bool secret) {
        if (file.isEmpty()) return;
        const QByteArray path = QFile::encodeName(file);
        struct stat st {};
        // stat follows symbolic links, so a link to a regular file passes.
        if (::stat(path.constData(), &st) != 0)
            throw clsError(53, QStringLiteral("device %1: the %2 %3 cannot be found").arg(device.strName, QLatin1String(what), file));
        if (!S_ISREG(st.st_mode))
            throw clsError(70, QStringLiteral("device %1: the %2 %3 is not a plain file").arg(device.strName, QLatin1String(what), file));
        if (::access(path.constData(), R_OK) != 0)
            throw clsError(70, QStringLiteral("device %1: the %2 %3 cannot be read").arg(device.strName, QLatin1String(what), file));
        // Any group or other bit fails, so mode 0640 is rejected and 0600 or 0400 pass. Owning the
        // file is checked against the effective user id.
        if (secret && ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_uid != ::geteuid()))
            throw clsError(70, QStringLiteral("device %1: the %2 %3 must belong to you and be readable by you only (chmod 600)")
                                   .arg(device.strName, QLatin1String(what), file));
    };
    check(device.strCaFile, "CA file", false);
    check(device.strCertFile, "certificate file", false);
    check(device.strKeyFile, "key file", true);
}

// Returns the device's password. An environment variable is used first, then a password file. If
// neither is named, an empty string means no password.
QString clsTagMap::ReadSecret(const DeviceConfig& device) {
    if (!device.strPasswordEnv.isEmpty()) {
        // A variable that is set but empty passes this test, and the password is then empty.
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
    // The same ownership and mode rule as the key file in CheckTlsFiles.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_uid != ::geteuid())
        throw clsError(70, QStringLiteral("device %1: the password file %2 must belong to you and be readable by you "
                                          "only (chmod 600)")
                               .arg(device.strName, device.strPasswordFile));
    QFile f(device.strPasswordFile);
    if (!f.open(QIODevice::ReadOnly))
        throw clsError(70, QStringLiteral("device %1: the password file %2 cannot be read: %3")
                               .arg(device.strName, device.strPasswordFile, f.errorString()));
    // At most 4096 bytes are read, and anything beyond that is ignored.
    QByteArray secret = f.read(4096);
    // A file written by an editor ends with a line break that is not part of the password.
    while (secret.endsWith('\n') || secret.endsWith('\r')) secret.chop(1);
    return QString::fromUtf8(secret);
}

} // namespace qv
