#pragma once
// clsServiceSignals: how a long-running program ends: SIGTERM and SIGINT (Ctrl+C)
// quit the Qt event loop, so that the code after exec() runs and leaves the
// program's state consistent (state elements written False, the status file
// removed, the lock given up); SIGPIPE is ignored, so a closed socket is an error
// of one call, not the end. The handler only writes one byte into a pipe; the
// event loop does the rest on the main thread.
//
// Make one, on the main thread, after the QCoreApplication and before exec().
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace qv {

class clsServiceSignals : public QObject {
    Q_OBJECT
public:
    // False from Ok() when the pipe could not be made (then signals end the
    // program the default way).
    explicit clsServiceSignals(QObject* parent = nullptr);
    ~clsServiceSignals() override;
    bool Ok() const { return m_bOk; }
    // The signal that arrived last (0: none yet).
    int Received() const;

signals:
    void stopRequested();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_bOk = false;
};

} // namespace qv
