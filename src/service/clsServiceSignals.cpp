/*
 * Turns SIGINT and SIGTERM into a quit of the Qt event loop: the handler stores the signal and
 * writes one byte into a non-blocking pipe shared by the whole process, and a socket notifier on
 * its read end drains the pipe on the main thread, emits stopRequested and quits. The destructor
 * puts the default handling back; the pipe stays open.
 */
#include "service/clsServiceSignals.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qv {

namespace {
int g_pipe[2] = {-1, -1};
std::atomic<int> g_received{0};

void OnSignal(int sig) {
    g_received = sig;
    const char c = 1;
    // The result is dropped: if the pipe is full, the bytes already in it wake the notifier, and
    // non-blocking mode keeps the handler from waiting.
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &c, 1);
}
} // namespace

clsServiceSignals::clsServiceSignals(QObject* parent) : QObject(parent) {
    std::signal(SIGPIPE, SIG_IGN);
    // The pipe is made once per process; later instances reuse it.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {}
        emit stopRequested();
        QCoreApplication::quit();
    });
    m_bOk = true;
}

clsServiceSignals::~clsServiceSignals() {
    if (!m_bOk) return;
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int clsServiceSignals::Received() const { return g_received; }

} // namespace qv
