#pragma once
// ModbusTestServer: a Modbus TCP server for tests and benchmarks, built on
// libmodbus's own server calls, on 127.0.0.1 and a port the system picks. It
// serves 4096 coils, discrete inputs, holding and input registers to any unit,
// counts every request by function code, and can go away (Stop) and come back on
// the same port (Start(Port())), or stay connected without answering (Mute).
#include <QMutex>
#include <QVector>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <map>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class ModbusTestServer {
public:
    static constexpr int kSize = 4096;

    struct Request {
        int lFunction = 0;
        int lUnit = 0;
        int lAddress = 0;
        int lCount = 0;
    };

    ModbusTestServer() { m_map = modbus_mapping_new(kSize, kSize, kSize, kSize); }
    ~ModbusTestServer() {
        Stop();
        modbus_mapping_free(m_map);
    }

    // `port` 0: a free port of the system's choice. False when it cannot listen.
    bool Start(int port = 0) {
        Stop();
        m_ctx = modbus_new_tcp("127.0.0.1", port);
        if (!m_ctx) return false;
        m_listen = modbus_tcp_listen(m_ctx, 8);
        if (m_listen < 0) {
            modbus_free(m_ctx);
            m_ctx = nullptr;
            return false;
        }
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_lPort = ntohs(addr.sin_port);
        m_bStop = false;
        m_thread = std::thread([this] { Serve(); });
        return true;
    }

    // Closes the listening socket and every connection: the device is gone.
    void Stop() {
        if (!m_ctx) return;
        m_bStop = true;
        if (m_thread.joinable()) m_thread.join();
        for (int fd : m_clients) ::close(fd);
        m_clients.clear();
        ::close(m_listen);
        m_listen = -1;
        modbus_free(m_ctx);
        m_ctx = nullptr;
    }

    int Port() const { return m_lPort; }
    // While muted, requests are read and counted but never answered.
    void Mute(bool on) { m_bMute = on; }

    void SetRegister(int a, quint16 v) { QMutexLocker l(&m_mx); m_map->tab_registers[a] = v; }
    void SetRegisters(int a, const QVector<quint16>& v) {
        QMutexLocker l(&m_mx);
        for (int i = 0; i < v.size(); ++i) m_map->tab_registers[a + i] = v[i];
    }
    QVector<quint16> Registers(int a, int n) {
        QMutexLocker l(&m_mx);
        return QVector<quint16>(m_map->tab_registers + a, m_map->tab_registers + a + n);
    }
    void SetInputRegisters(int a, const QVector<quint16>& v) {
        QMutexLocker l(&m_mx);
        for (int i = 0; i < v.size(); ++i) m_map->tab_input_registers[a + i] = v[i];
    }
    void SetCoil(int a, bool v) { QMutexLocker l(&m_mx); m_map->tab_bits[a] = v ? 1 : 0; }
    bool Coil(int a) { QMutexLocker l(&m_mx); return m_map->tab_bits[a] != 0; }
    void SetDiscrete(int a, bool v) { QMutexLocker l(&m_mx); m_map->tab_input_bits[a] = v ? 1 : 0; }

    // Requests seen, in order; Count(fc) counts one function code (0: all).
    std::vector<Request> Requests() { QMutexLocker l(&m_mx); return m_requests; }
    int Count(int function = 0) {
        QMutexLocker l(&m_mx);
        int n = 0;
        for (const Request& r : m_requests) n += (function == 0 || r.lFunction == function) ? 1 : 0;
        return n;
    }
    void ClearRequests() { QMutexLocker l(&m_mx); m_requests.clear(); }
    int Connections() { QMutexLocker l(&m_mx); return m_lAccepted; }

private:
    void Serve() {
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!m_bStop) {
            fd_set rd;
            FD_ZERO(&rd);
            FD_SET(m_listen, &rd);
            int top = m_listen;
            for (int fd : m_clients) {
                FD_SET(fd, &rd);
                top = std::max(top, fd);
            }
            timeval tv{0, 20000};
            if (::select(top + 1, &rd, nullptr, nullptr, &tv) <= 0) continue;
            if (FD_ISSET(m_listen, &rd)) {
                const int fd = ::accept(m_listen, nullptr, nullptr);
                if (fd >= 0) {
                    m_clients.push_back(fd);
                    QMutexLocker l(&m_mx);
                    ++m_lAccepted;
                }
            }
            for (size_t i = 0; i < m_clients.size();) {
                const int fd = m_clients[i];
                if (!FD_ISSET(fd, &rd)) { ++i; continue; }
                modbus_set_socket(m_ctx, fd);
                const int rc = modbus_receive(m_ctx, query);
                if (rc <= 0) {
                    ::close(fd);
                    m_clients.erase(m_clients.begin() + long(i));
                    continue;
                }
                QMutexLocker l(&m_mx);
                Request r;
                r.lUnit = query[6];
                r.lFunction = query[7];
                r.lAddress = (query[8] << 8) | query[9];
                r.lCount = (r.lFunction == 5 || r.lFunction == 6) ? 1 : ((query[10] << 8) | query[11]);
                m_requests.push_back(r);
                if (!m_bMute) modbus_reply(m_ctx, query, rc, m_map);
                ++i;
            }
        }
    }

    modbus_t* m_ctx = nullptr;
    modbus_mapping_t* m_map = nullptr;
    int m_listen = -1;
    int m_lPort = 0;
    std::vector<int> m_clients;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bMute{false};
    QMutex m_mx;
    std::vector<Request> m_requests;
    int m_lAccepted = 0;
};
