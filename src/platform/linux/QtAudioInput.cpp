/*
 * Lists input devices through Qt Multimedia and records from one of them with a QAudioSource. Each
 * start() makes a thread and a worker living on it; the worker owns the source and the write-only
 * device it pushes into, which passes blocks to the handler. Opening and closing are blocking
 * calls into that thread, so start() can return the error and stop() returns with the source gone.
 * The worker is deleted as its thread finishes.
 */
#include "platform/linux/QtAudioInput.h"

#include <QAudioSource>
#include <QIODevice>
#include <QThread>

namespace murmela {

namespace {

// Hands every block QAudioSource pushes straight to the stream's handler.
class HandlerDevice final : public QIODevice
{
public:
    HandlerDevice(AudioCaptureStream::BufferHandler handler, AudioBufferFormat format)
        : m_handler(std::move(handler))
        , m_format(format)
    {
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Reports the whole block as written, so QAudioSource has nothing left over to offer again.
    qint64 writeData(const char *data, qint64 size) override
    {
        if (size > 0)
            m_handler(data, size, m_format);
        return size;
    }

private:
    AudioCaptureStream::BufferHandler m_handler;
    AudioBufferFormat m_format;
};

QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        return QStringLiteral("no error");
    case QAudio::OpenError:
        return QStringLiteral("the input device could not be opened");
    case QAudio::IOError:
        return QStringLiteral("reading from the input device failed");
    case QAudio::UnderrunError:
        return QStringLiteral("the input device delivered no data");
    case QAudio::FatalError:
        return QStringLiteral("the sound server reported a fatal error");
    }
    return QStringLiteral("unknown audio error");
}

} // namespace

// Owns the QAudioSource; every call runs on the capture thread.
class QtAudioCaptureWorker final : public QObject
{
public:
    std::optional<Error> open(
        const QAudioDevice &device, const QAudioFormat &format, AudioCaptureStream::BufferHandler handler)
    {
        m_sink = std::make_unique<HandlerDevice>(std::move(handler), QtAudioCaptureStream::bufferFormat(format));
        m_sink->open(QIODevice::WriteOnly);
        m_source = std::make_unique<QAudioSource>(device, format);
        // About 40 ms a block: small enough that the first words reach the file at once.
        m_source->setBufferSize(qMax(format.bytesForDuration(40'000), 256));
        m_source->start(m_sink.get());
        // Read before close() destroys the source. A source that is already stopped counts as a
        // failure even when it names no error.
        const QAudio::Error error = m_source->error();
        if (error != QAudio::NoError || m_source->state() == QAudio::StoppedState) {
            close();
            return Error(QStringLiteral("QAudioSource"), int(error), describe(error));
        }
        return std::nullopt;
    }

    // The source is stopped and destroyed before the sink it writes into. A second call does
    // nothing, which start() relies on: after a failed open() it calls stop(), which closes again.
    void close()
    {
        if (m_source)
            m_source->stop();
        m_source.reset();
        m_sink.reset();
    }

private:
    // Declared before m_source, so that it is also destroyed after it.
    std::unique_ptr<HandlerDevice> m_sink;
    std::unique_ptr<QAudioSource> m_source;
};

QtAudioInputDevices::QtAudioInputDevices(QObject *parent)
    : AudioInputDevices(parent)
{
    connect(&m_mediaDevices, &QMediaDevices::audioInputsChanged, this, &AudioInputDevices::inputsChanged);
}

QList<AudioInputDeviceInfo> QtAudioInputDevices::inputs() const
{
    QList<AudioInputDeviceInfo> devices;
    // The id travels as UTF-8 text, and selectDevice() turns it back into bytes to find the
    // device.
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        devices.append({QString::fromUtf8(device.id()), device.description()});
    return devices;
}

QString QtAudioInputDevices::defaultInputId() const
{
    return QString::fromUtf8(QMediaDevices::defaultAudioInput().id());
}

// The default is taken once, here: the stream keeps this device until selectDevice() changes it.
// Without any input the result is nullptr.
std::unique_ptr<AudioCaptureStream> QtAudioCapture::createStream()
{
    QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return nullptr;
    return std::make_unique<QtAudioCaptureStream>(std::move(device));
}

QtAudioCaptureStream::QtAudioCaptureStream(QAudioDevice device)
    : m_device(std::move(device))
{
}

QtAudioCaptureStream::~QtAudioCaptureStream()
{
    stop();
}

// Returns 0 when the device is present now, else 1 with the earlier choice kept. A running source
// is not touched; the next start() uses the new device.
int QtAudioCaptureStream::selectDevice(const QString &deviceId)
{
    const QByteArray wanted = deviceId.toUtf8();
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        if (device.id() == wanted) {
            m_device = device;
            return 0;
        }
    }
    return 1;
}

AudioBufferFormat QtAudioCaptureStream::bufferFormat(const QAudioFormat &format)
{
    AudioBufferFormat result;
    // Negative values become 0, and a sample format outside the four handled below becomes
    // unknown.
    result.sampleRate = qMax(format.sampleRate(), 0);
    result.channelCount = qMax(format.channelCount(), 0);
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        result.sampleType = AudioBufferFormat::SampleType::uint8;
        break;
    case QAudioFormat::Int16:
        result.sampleType = AudioBufferFormat::SampleType::int16;
        break;
    case QAudioFormat::Int32:
        result.sampleType = AudioBufferFormat::SampleType::int32;
        break;
    case QAudioFormat::Float:
        result.sampleType = AudioBufferFormat::SampleType::float32;
        break;
    default:
        result.sampleType = AudioBufferFormat::SampleType::unknown;
        break;
    }
    return result;
}

AudioBufferFormat QtAudioCaptureStream::format() const
{
    if (m_device.isNull())
        return {};
    return bufferFormat(m_device.preferredFormat());
}

std::optional<Error> QtAudioCaptureStream::start(BufferHandler handler)
{
    // Ends a recording still running, since m_thread and m_worker are replaced below.
    stop();
    if (m_device.isNull())
        return Error(QStringLiteral("QAudioSource"), int(QAudio::OpenError), describe(QAudio::OpenError));
    const QAudioFormat format = m_device.preferredFormat();
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("murmela.audio.capture"));
    // Made without a parent, because moveToThread() refuses an object that has one; the finished
    // signal takes care of deleting it.
    m_worker = new QtAudioCaptureWorker;
    m_worker->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    // Must come before the blocking call, which would otherwise wait for an event loop that is not
    // running. Because that call blocks, its lambda can capture this function's locals by
    // reference.
    m_thread->start();
    std::optional<Error> failure;
    // The source must be made on the capture thread so that its reads are delivered there.
    QMetaObject::invokeMethod(
        m_worker, [&] { failure = m_worker->open(m_device, format, std::move(handler)); },
        Qt::BlockingQueuedConnection);
    if (failure)
        stop();
    return failure;
}

// Must not be called from the buffer handler: a blocking call from the capture thread to itself
// would deadlock.
void QtAudioCaptureStream::stop()
{
    if (!m_thread)
        return;
    // Closes the source on the thread that made it, and before quit(), after which the event loop
    // would no longer run the call.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
    // The worker was deleted as the thread finished, before wait() returned, so the pointer is
    // dropped here.
    m_worker = nullptr;
}

} // namespace murmela

#include "moc_QtAudioInput.cpp"
