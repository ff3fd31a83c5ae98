#pragma once
// clsTagMap: the devices a bridge talks to and the tags that tie store elements to
// their values, read from one JSON file (docs/devices.md describes the format).
// A map is accepted whole or refused whole: Load collects every fault it finds,
// each with the file's line and the JSON path, and a refused map leaves nothing
// usable behind, so a bridge never starts half-configured. Reading, lines and the
// fault list are those of service/clsJsonMap (regular files only, the size limit
// held while reading, memory a small multiple of the file's size).
//
// Passwords are not part of the map: a device names an environment variable or a
// file (readable by its owner only) that holds one; ReadSecret fetches it when the
// bridge connects, so --check never needs the secret itself.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

class clsJsonMap;

enum class TagDirection { Read, Write, Both };
enum class ModbusTable { Coil, DiscreteInput, HoldingRegister, InputRegister };
enum class TagType { Auto, Bool, Int16, UInt16, Int32, UInt32, Float32, Float64, String, Int64, UInt64 };
enum class Order { HighFirst, LowFirst };
enum class Payload { Plain, Json };

struct TagConfig {
    qint32 lElement = -1;
    TagDirection eDirection = TagDirection::Read;
    TagType eType = TagType::Auto;
    double dScale = 1.0;
    double dOffset = 0.0;
    double dDeadband = 0.0;  // reading: a number reaches the store only when it moved at least this far
    int lLine = 0;        // where the tag stands in the file, for reports
    QString strPath;      // its JSON path

    // Modbus
    ModbusTable eTable = ModbusTable::HoldingRegister;
    int lUnit = 1;
    int lAddress = 0;
    int lLength = 0;      // string: bytes
    Order eWordOrder = Order::HighFirst;
    Order eByteOrder = Order::HighFirst;

    // MQTT
    QString strTopic;
    Payload ePayload = Payload::Plain;
    QString strField;     // JSON payload: member path, "a.b" for nested objects
    int lQos = 0;
    bool bRetain = false;

    bool Reads() const { return eDirection != TagDirection::Write; }
    bool Writes() const { return eDirection != TagDirection::Read; }
    bool Scaled() const { return dScale != 1.0 || dOffset != 0.0; }
    // Registers (16 bits) or bits the tag covers in its table.
    int Count() const;
    bool IsBitTable() const { return eTable == ModbusTable::Coil || eTable == ModbusTable::DiscreteInput; }
};

struct DeviceConfig {
    enum class Protocol { Modbus, Mqtt };
    enum class Transport { Tcp, Rtu, RtuOverTcp }; // Modbus: TCP, RTU on a serial line, RTU frames over TCP
    enum class Parity { None, Even, Odd };
    QString strName;
    Protocol eProtocol = Protocol::Modbus;
    Transport eTransport = Transport::Tcp;
    QString strHost;
    int lPort = 502;
    std::optional<qint32> stateElement; // written True while connected, False otherwise
    QMap<int, qint32> unitStateElements; // Modbus: unit -> element, True while that unit answers
    int lTimeoutMs = 1000;
    int lRetryMaxMs = 10000;            // ceiling of the growing pause between attempts
    int lLine = 0;
    QString strPath;

    // Modbus
    int lUnit = 1;
    int lPollMs = 1000;
    int lMaxReadRegisters = 125;
    int lMaxReadBits = 2000;
    int lFrameDelayMs = 0;              // the least pause between a reply and the next request
    bool bForceMultipleWrite = false;   // single registers with function 16, for devices without 6
    QString strSerialDevice;            // RTU: /dev/ttyUSB0 ...
    int lBaud = 9600;
    Parity eParity = Parity::Even;
    int lDataBits = 8;
    int lStopBits = 1;

    // MQTT
    QString strClientId;
    QString strUser;
    QString strPasswordEnv;             // name of an environment variable
    QString strPasswordFile;            // path of a file readable by its owner only
    int lKeepAliveS = 30;
    QString strCaFile;                  // TLS, when set: the authority that signed the broker's certificate
    QString strCertFile;                // TLS client certificate and its key (both or neither)
    QString strKeyFile;
    bool bTlsInsecure = false;          // skips the check of the broker's host name: tests only

    QList<TagConfig> tags;

    QString Endpoint() const;
    bool HasPassword() const { return !strPasswordEnv.isEmpty() || !strPasswordFile.isEmpty(); }
    bool Tls() const { return !strCaFile.isEmpty(); }
};

class clsTagMap {
public:
    // Reads and checks the map. `Ok()` tells whether it was accepted; `Errors()`
    // are "FILE:LINE: PATH: reason" texts, in file order.
    static clsTagMap Load(const QString& fileName);
    static clsTagMap Parse(const QByteArray& text, const QString& fileName);

    // Larger files are refused while reading: a map is a few hundred kilobytes.
    static constexpr qint64 kMaxMapBytes = 64 << 20;

    bool Ok() const { return m_llFaults == 0; }
    // The first faults (at most a thousand are kept), FaultCount() all of them;
    // Summary() is what a program prints: the first fifty and a count of the rest.
    const QStringList& Errors() const { return m_errors; }
    qint64 FaultCount() const { return m_llFaults; }
    const QStringList& Summary() const { return m_summary; }
    const QList<DeviceConfig>& Devices() const { return m_devices; }
    // Counted up once a second while the bridge runs, so a panel can tell a
    // running bridge from one that was killed (its state elements cannot say).
    std::optional<qint32> HeartbeatElement() const { return m_heartbeatElement; }
    const QString& FileName() const { return m_strFileName; }
    int TagCount() const;

    // Faults that need the store: elements beyond its last one. Same form as Errors().
    QStringList CheckElements(qint32 maxIndex) const;

    // The password of a device from its environment variable or file; refuses a
    // file that others than its owner may read or write. Throws clsError 70
    // (permission denied) or 53 (not found) with a text that never holds the secret.
    static QString ReadSecret(const DeviceConfig& device);
    // TLS files of a device: regular, readable, and the key readable by its owner
    // only. Throws clsError 53 or 70 as ReadSecret.
    static void CheckTlsFiles(const DeviceConfig& device);

private:
    static clsTagMap Read(clsJsonMap& json);

    QString m_strFileName;
    QStringList m_errors;
    QStringList m_summary;
    qint64 m_llFaults = 0;
    QList<DeviceConfig> m_devices;
    std::optional<qint32> m_heartbeatElement;
    int m_lHeartbeatLine = 1;

    friend class clsTagMapReader;
};

QString TagTypeName(TagType t);
QString TableName(ModbusTable t);

} // namespace qv
