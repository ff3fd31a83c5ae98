// The alarm tone on the default audio output: a generated two-note pattern fed
// to a QAudioSink for as long as the alert lasts. Nothing is opened before the
// first Start, and a machine without an audio output plays nothing.
#include "operate/clsAlarmSound.h"
#include "platform/modDebug.h"
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <cmath>
#include <cstring>
#include <numbers>

namespace qv {
namespace {

// An endless two-note pattern (880 Hz, 660 Hz, a pause), in the sink's format.
class ToneSource : public QIODevice {
public:
    // Opened read-only on construction so the sink can pull from it at once; writeData refuses
    // every write.
    explicit ToneSource(const QAudioFormat& format) : m_format(format) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // A fixed 64 KiB is always reported as available, so the sink never sees an end and the
    // pattern loops until Stop.
    qint64 bytesAvailable() const override { return 1 << 16; }

protected:
    // Only whole frames are filled: maxSize is rounded down to a multiple of frameBytes, e.g. 1001
    // bytes of mono Int16 gives 500 frames and returns 1000. m_llFrame counts frames across calls,
    // so the tone's phase carries on between reads.
    qint64 readData(char* data, qint64 maxSize) override {
        const int channels = std::max(1, m_format.channelCount());
        const int bytes = m_format.bytesPerSample();
        const qint64 frameBytes = qint64(channels) * bytes;
        const qint64 frames = maxSize / frameBytes;
        // The rate is floored at 8000 so a format reporting 0 cannot cause a division by zero.
        const double rate = std::max(8000, m_format.sampleRate());
        for (qint64 f = 0; f < frames; ++f, ++m_llFrame) {
            const double t = std::fmod(double(m_llFrame) / rate, 0.9); // one pattern: 0.9 s
            // Within each 0.9 s pattern, 0–0.3 s is 880 Hz, 0.3–0.6 s is 660 Hz and the rest is
            // silence; at 22050 Hz, frame 8000 falls at about 0.363 s, so it plays 660 Hz.
            const double hz = t < 0.3 ? 880.0 : t < 0.6 ? 660.0 : 0.0;
            const double v = hz > 0 ? 0.3 * std::sin(2 * std::numbers::pi * hz * double(m_llFrame) / rate) : 0.0;
            for (int c = 0; c < channels; ++c) {
                char* at = data + f * frameBytes + qint64(c) * bytes;
                switch (m_format.sampleFormat()) {
                case QAudioFormat::Int16: {
                    const qint16 s = qint16(v * 32767);
                    std::memcpy(at, &s, sizeof s);
                    break;
                }
                case QAudioFormat::Int32: {
                    const qint32 s = qint32(v * 2147483647.0);
                    std::memcpy(at, &s, sizeof s);
                    break;
                }
                case QAudioFormat::Float: {
                    const float s = float(v);
                    std::memcpy(at, &s, sizeof s);
                    break;
                }
                // Unsigned 8-bit samples are centred on 128, so v = 0.3 gives 166 and silence
                // gives 128.
                default: *at = char(quint8(128 + v * 127)); break; // UInt8
                }
            }
        }
        return frames * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QAudioFormat m_format;
    qint64 m_llFrame = 0;
};

class AudioTone : public IAlarmTone {
public:
    ~AudioTone() override { Stop(); }

    void Start() override {
        // While a sink exists, Start does nothing more, so repeated alerts do not stack tones.
        if (m_sink) return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return; // no sound here: the banner alone tells
        QAudioFormat format;
        format.setSampleRate(22050);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        // Falls back to the device's preferred format when 22050 Hz mono Int16 is refused; an
        // Unknown sample format leaves nothing playable, so the tone stays silent.
        if (!device.isFormatSupported(format)) format = device.preferredFormat();
        if (format.sampleFormat() == QAudioFormat::Unknown) return;
        // m_source is declared before m_sink, so on destruction the sink goes first and never
        // reads from a deleted source.
        m_source = std::make_unique<ToneSource>(format);
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_sink->start(m_source.get());
        // On an immediate error the sink is torn down, so Playing reports false.
        if (m_sink->error() != QAudio::NoError) {
            DebugPrint(QStringLiteral("alarm tone: the audio output %1 refused to play").arg(device.description()));
            Stop();
        }
    }

    // The sink is stopped and released before the source it reads from.
    void Stop() override {
        if (m_sink) m_sink->stop();
        m_sink.reset();
        m_source.reset();
    }

    bool Playing() const override { return m_sink != nullptr; }

private:
    std::unique_ptr<ToneSource> m_source;
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace

std::unique_ptr<IAlarmTone> MakeAudioTone() { return std::make_unique<AudioTone>(); }

} // namespace qv
