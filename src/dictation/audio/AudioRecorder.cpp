#include "dictation/audio/AudioRecorder.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <utility>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QUuid>
#include <QtEndian>

#include "base/FaultPoints.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "dictation/audio/AudioConverter.h"
#include "dictation/audio/AudioError.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicAudioProbe.h"
#include "dictation/audio/MicrophoneInputRouter.h"
#include "dictation/audio/RecordingOwnership.h"
#include "foundation/WriteFailureReason.h"

namespace murmela {

namespace {

bool writeAll(int handle, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(handle, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

qint64 steadyNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString errorText(const std::optional<Error> &error)
{
    return error ? error->message() : QStringLiteral("nil");
}

// The microphone a recording lost, until a start finds a microphone as the desktop's default:
// while the server has a monitor of the speakers there instead, every recorder of the process
// takes that microphone when it is back, and records nothing when it is not.
std::mutex g_missingMutex;
QString g_missingMicrophone;

QString missingMicrophone()
{
    const std::lock_guard lock(g_missingMutex);
    return g_missingMicrophone;
}

void setMissingMicrophone(const QString &source)
{
    const std::lock_guard lock(g_missingMutex);
    g_missingMicrophone = source;
}

// A buffer takes some 40 ms to come; one that has not come by then is not waited for at a stop.
constexpr auto kStopWaitLimit = std::chrono::milliseconds(500);

std::function<void()> &stopWaitHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

AudioRecorder::AudioRecorder(QObject *parent)
    : QObject(parent)
    , m_reopen(new QTimer(this))
{
    m_reopen->setSingleShot(true);
    m_reopen->setInterval(250);
    connect(m_reopen, &QTimer::timeout, this, &AudioRecorder::reopenInput);
}

AudioRecorder::~AudioRecorder()
{
    stop(true);
}

QByteArray AudioRecorder::wavHeader(quint32 pcmByteCount)
{
    QByteArray header(kHeaderSize, '\0');
    char *bytes = header.data();
    auto put32 = [bytes](int offset, quint32 value) { qToLittleEndian(value, bytes + offset); };
    auto put16 = [bytes](int offset, quint16 value) { qToLittleEndian(value, bytes + offset); };
    std::memcpy(bytes, "RIFF", 4);
    put32(4, 36u + pcmByteCount);
    std::memcpy(bytes + 8, "WAVE", 4);
    std::memcpy(bytes + 12, "fmt ", 4);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 16000);
    put32(28, 32000);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(bytes + 36, "data", 4);
    put32(40, pcmByteCount);
    return header;
}

float AudioRecorder::levelOf(const qint16 *samples, qsizetype count)
{
    if (count <= 0)
        return 0.0f;
    float peak = 0.0f;
    double squares = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        const float v = float(samples[i]) / 32767.0f;
        peak = std::max(peak, std::abs(v));
        squares += double(v) * v;
    }
    const float rms = float(std::sqrt(squares / double(count)));
    const float x = std::max(std::max(rms, 0.82f * peak), 0.00001f);
    const float decibels = 20.0f * std::log10(x);
    const float normalized = decibels < 0.0f ? (std::max(decibels, -42.0f) + 42.0f) / 42.0f : 1.0f;
    return std::min(std::pow(normalized, 0.58f) * 1.18f, 1.0f);
}

std::optional<QString> AudioRecorder::outputURL() const
{
    const std::lock_guard lock(m_pathMutex);
    return m_outputURL;
}

void AudioRecorder::setOutputURL(std::optional<QString> path)
{
    const std::lock_guard lock(m_pathMutex);
    m_outputURL = std::move(path);
}

void AudioRecorder::setHeld(bool held)
{
    {
        const std::lock_guard lock(m_holdMutex);
        const qint64 now = steadyNowUs();
        if (held && !m_held.load())
            m_holds.emplace_back(now, std::numeric_limits<qint64>::max());
        else if (!held && m_held.load() && !m_holds.empty())
            m_holds.back().second = now;
        // A hold ended long before anything still on its way is done with.
        std::erase_if(m_holds, [now](const auto &span) { return span.second < now - 10'000'000; });
    }
    m_held = held;
    if (held)
        m_level = 0.0f;
}

std::optional<QString> AudioRecorder::writeFailure() const
{
    std::optional<int> error;
    {
        const std::lock_guard lock(m_pathMutex);
        error = m_failureErrno;
    }
    // Worded here, on the caller's thread: the failure is noted on the capture thread.
    return error ? std::optional(WriteFailureReason::ofErrno(*error)) : std::nullopt;
}

void AudioRecorder::start(const std::optional<QString> &deviceID, const QString &targetFolder)
{
    stop(true);
    m_held = false;
    {
        const std::lock_guard lock(m_holdMutex);
        m_holds.clear();
        m_nextCapturedUs.reset();
        m_keptSamples = 0;
        m_marks.clear();
    }
    {
        const std::lock_guard lock(m_pathMutex);
        m_failureErrno.reset();
    }
    m_level = 0.0f;
    m_pcmByteCount = 0;
    m_peakSample = 0;
    m_writeFailed = false;
    m_limitLogged = false;
    m_inputChangesMs.clear();
    m_inputReturnsMs.clear();
    m_inputLostAtMs.reset();
    m_gapFromUs.reset();
    m_gapMs = 0;
    m_source.clear();
    m_sourceIsMonitor = false;
    m_onOwnSource = true;
    const quint64 session = ++m_session;

    // An unusable TMPDIR reads as empty, which would put the file in the working folder.
    const QString folder = targetFolder.isEmpty() ? RecordingOwnership::folderFor() : targetFolder;
    if (folder.isEmpty() || (!targetFolder.isEmpty() && !Paths::ensureDir(folder)))
        throw AudioError(AudioError::Kind::fileCreateFailed);
    // A folder of the caller's own is its alone: no other copy sweeps it, so no owner lock.
    const QString name = targetFolder.isEmpty()
        ? RecordingOwnership::newRecordingName(folder)
        : QStringLiteral("segment-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".wav");
    const QString path = QDir(folder).filePath(name);
    const QByteArray nativePath = QFile::encodeName(path);
    const int handle = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (handle < 0)
        throw AudioError(AudioError::Kind::fileCreateFailed);
    const QByteArray header = wavHeader(0);
    if (!writeAll(handle, header.constData(), size_t(header.size()))) {
        // A file that cannot take its header cannot hold a recording either.
        ::close(handle);
        ::unlink(nativePath.constData());
        throw AudioError(AudioError::Kind::fileCreateFailed);
    }
    m_fileHandle = handle;
    setOutputURL(path);

    const auto capture = AudioPlatform::capture();
    std::unique_ptr<AudioCaptureStream> stream = capture ? capture->createStream() : nullptr;
    // No stream at all means no sound server answered: said as that, not as a device's format.
    if (capture && !stream) {
        MurmelaLog::error(QStringLiteral("No sound server answered"));
        throw AudioError(AudioError::Kind::soundServerUnreachable);
    }
    MicrophoneInputRouter::apply(deviceID, stream.get());
    if (stream && (!deviceID || deviceID->isEmpty()))
        bindInsteadOfFallbackMonitor(*stream);
    if (stream) {
        stream->setEventHandler(eventHandler(session));
        m_source = stream->sourceId();
        m_sourceIsMonitor = stream->isMonitor();
    }

    const AudioBufferFormat inputFormat = stream ? stream->format() : AudioBufferFormat {};
    if (inputFormat.sampleRate <= 0) {
        MurmelaLog::error(QStringLiteral("Input format sampleRate=0 — invalid device"));
        throw AudioError(AudioError::Kind::formatUnavailable);
    }
    m_converter = AudioConverter::create(inputFormat);
    if (!m_converter)
        throw AudioError(AudioError::Kind::formatUnavailable);

    // stop() ends the stream before the recorder goes, so the handler never outlives it.
    const AudioCaptureStream::BufferHandler handler = bufferHandler(session, stream.get());
    std::optional<Error> guardedError;
    if (MicAudioProbeStartEngine(stream.get(), handler, &guardedError)) {
        m_stream = std::move(stream);
        return;
    }
    MurmelaLog::error(QStringLiteral("MicAudioProbe failed: ") + errorText(guardedError)
        + QStringLiteral(" — falling back to direct engine.start()"));
    const std::optional<Error> directError = stream->start(handler);
    if (!directError) {
        MurmelaLog::info(QStringLiteral("Engine started via direct fallback"));
        m_stream = std::move(stream);
        return;
    }
    MurmelaLog::error(QStringLiteral("Direct engine.start also failed: ") + directError->message());
    m_converter.reset();
    throw guardedError ? *guardedError : *directError;
}

AudioCaptureStream::BufferHandler AudioRecorder::bufferHandler(quint64 session, const AudioCaptureStream *stream)
{
    return [this, session, stream](const char *data, qsizetype size, const AudioBufferFormat &format) {
        if (m_session.load() != session)
            return;
        const std::optional<qint64> age = stream->bufferAgeUs();
        processInputBuffer(data, size, format, age ? std::optional(steadyNowUs() - *age) : std::nullopt);
    };
}

void AudioRecorder::bindInsteadOfFallbackMonitor(AudioCaptureStream &stream)
{
    const QString missing = missingMicrophone();
    if (missing.isEmpty())
        return;
    if (!stream.isMonitor()) {
        // A microphone is the default now: a changed default is followed between recordings.
        setMissingMicrophone({});
        return;
    }
    if (MicrophoneInputRouter::inputDevice(missing) && stream.selectDevice(missing) == 0) {
        MurmelaLog::info(QStringLiteral("Recording from the microphone that went away and came back"));
        return;
    }
    // The server made a monitor of the speakers the default when the microphone went away.
    MurmelaLog::error(QStringLiteral("The microphone is gone and the default input is a monitor of an output; "
                                     "not recording the computer's own sound"));
    throw MicrophoneInputError::deviceNotFound();
}

AudioCaptureStream::EventHandler AudioRecorder::eventHandler(quint64 session)
{
    // Told on the capture thread, which cannot end its own stream: the owner's thread does.
    return [this, session](AudioCaptureStream::InputEvent event) {
        // Where and when the input changed is read here, before the owner's thread sees it.
        const qint64 at = recordedMs();
        const qint64 atUs = steadyNowUs();
        QMetaObject::invokeMethod(
            this, [this, session, event, at, atUs] { onInputEvent(session, event, at, atUs); }, Qt::QueuedConnection);
    };
}

void AudioRecorder::onInputEvent(quint64 session, AudioCaptureStream::InputEvent event, qint64 at, qint64 atUs)
{
    if (m_session.load() != session || m_fileHandle < 0 || m_inputLostAtMs
        || event != AudioCaptureStream::InputEvent::lost || !m_stream)
        return;
    m_stream->stop();
    m_stream.reset();
    {
        // What another stream captures next is not timed as this one was.
        const std::lock_guard lock(m_holdMutex);
        m_nextCapturedUs.reset();
    }
    placeOpenMarks();
    m_level = 0.0f;
    m_lostAtMs = at;
    m_gapFromUs = atUs;
    // A monitor the user chose is followed back too, but it is no microphone to wait for.
    if (m_onOwnSource && !m_source.isEmpty() && !m_sourceIsMonitor)
        setMissingMicrophone(m_source);
    if (m_inputLoss == InputLoss::ends) {
        MurmelaLog::error(QStringLiteral("Recording input went away; the recording ends there"));
        m_inputLostAtMs = at;
        Q_EMIT inputLost(at);
        return;
    }
    MurmelaLog::error(QStringLiteral("Recording input went away; looking for it and for another microphone"));
    m_lostFor.start();
    reopenInput();
}

std::unique_ptr<AudioCaptureStream> AudioRecorder::openInput(const std::optional<QString> &source)
{
    const auto capture = AudioPlatform::capture();
    std::unique_ptr<AudioCaptureStream> stream = capture ? capture->createStream() : nullptr;
    if (!stream)
        return nullptr;
    if (source) {
        if (stream->selectDevice(*source) != 0)
            return nullptr;
    } else if (stream->isMonitor() || (!m_source.isEmpty() && stream->sourceId() == m_source)) {
        // Never the computer's own sound in the microphone's place; and the own input was just
        // asked for.
        return nullptr;
    }
    stream->setEventHandler(eventHandler(m_session.load()));
    if (stream->start(bufferHandler(m_session.load(), stream.get())))
        return nullptr;
    return stream;
}

void AudioRecorder::goOnFrom(std::unique_ptr<AudioCaptureStream> stream, bool ownSource, qint64 atMs)
{
    m_stream = std::move(stream);
    m_onOwnSource = ownSource;
    closeGap();
    MurmelaLog::info(ownSource ? QStringLiteral("Recording goes on from its own input, back again")
                               : QStringLiteral("Recording goes on from the desktop's default microphone"));
    m_inputChangesMs.append(atMs);
    if (ownSource)
        m_inputReturnsMs.append(atMs);
    Q_EMIT inputChanged(atMs);
}

void AudioRecorder::reopenInput()
{
    if (m_fileHandle < 0 || m_inputLostAtMs || !m_converter || (m_stream && m_onOwnSource))
        return;
    // Its own input first, as soon as it is listed again: the recording is that microphone's.
    const bool ownListed = m_source.isEmpty() ? !m_stream : MicrophoneInputRouter::inputDevice(m_source).has_value();
    if (ownListed) {
        if (m_stream) {
            // Off the stand-in before the own input starts: two streams would write in turns.
            m_stream->stop();
            m_stream.reset();
        }
        const qint64 at = recordedMs();
        if (std::unique_ptr<AudioCaptureStream> own
            = openInput(m_source.isEmpty() ? std::nullopt : std::optional(m_source))) {
            goOnFrom(std::move(own), true, at);
            return;
        }
        if (!m_gapFromUs)
            m_gapFromUs = steadyNowUs();
    }
    if (!m_stream) {
        if (std::unique_ptr<AudioCaptureStream> other = m_source.isEmpty() ? nullptr : openInput(std::nullopt)) {
            goOnFrom(std::move(other), false, recordedMs());
            m_reopen->start(1000);
            return;
        }
        if (m_lostFor.elapsed() >= m_inputGraceMs) {
            MurmelaLog::error(QStringLiteral("Recording input is gone; what came before is kept"));
            m_inputLostAtMs = m_lostAtMs;
            Q_EMIT inputLost(m_lostAtMs);
            return;
        }
    }
    // Looked for often while nothing records, now and then while another microphone does.
    m_reopen->start(m_stream ? 1000 : 250);
}

void AudioRecorder::closeGap()
{
    if (const std::optional<qint64> from = std::exchange(m_gapFromUs, std::nullopt))
        m_gapMs += std::max<qint64>(0, steadyNowUs() - *from) / 1000;
}

qint64 AudioRecorder::inputGapMs() const
{
    return m_gapMs + (m_gapFromUs ? std::max<qint64>(0, steadyNowUs() - *m_gapFromUs) / 1000 : 0);
}

qint64 AudioRecorder::unheldUs(qint64 fromUs, qint64 toUs) const
{
    qint64 unheld = std::max<qint64>(0, toUs - fromUs);
    for (const auto &[holdFrom, holdTo] : m_holds)
        unheld -= std::max<qint64>(0, std::min(toUs, holdTo) - std::max(fromUs, holdFrom));
    return std::max<qint64>(0, unheld);
}

qint64 AudioRecorder::positionMs() const
{
    const std::lock_guard lock(m_holdMutex);
    qint64 samples = m_keptSamples;
    // What the input captured after the last buffer handed over is on its way, held parts aside.
    if (m_nextCapturedUs && m_stream)
        samples += unheldUs(*m_nextCapturedUs, steadyNowUs()) * 16 / 1000;
    return samples / 16;
}

qint64 AudioRecorder::markNow()
{
    const qint64 now = steadyNowUs();
    const std::lock_guard lock(m_holdMutex);
    // Without capture times, or with the input gone, the press falls where the file is now.
    const bool placed = !m_nextCapturedUs || !m_stream || *m_nextCapturedUs >= now;
    m_marks.emplace_back(now, placed ? std::optional(m_keptSamples) : std::nullopt);
    return now;
}

std::optional<qint64> AudioRecorder::markedMs(qint64 mark) const
{
    const std::lock_guard lock(m_holdMutex);
    for (const auto &[at, samples] : m_marks) {
        if (at == mark)
            return samples ? std::optional(*samples / 16) : std::nullopt;
    }
    return std::nullopt;
}

void AudioRecorder::placeOpenMarks()
{
    const std::lock_guard lock(m_holdMutex);
    for (auto &[at, samples] : m_marks) {
        if (!samples)
            samples = m_keptSamples;
    }
}

void AudioRecorder::dropHeldSamples(std::vector<qint16> &samples, std::optional<qint64> firstUs)
{
    const std::lock_guard lock(m_holdMutex);
    if (!firstUs) {
        // Without the buffer's capture time, its arrival decides.
        if (m_held.load())
            samples.clear();
        for (auto &[at, place] : m_marks) {
            if (!place)
                place = m_keptSamples;
        }
        m_nextCapturedUs.reset();
        m_keptSamples += qint64(samples.size());
        m_handedOver.notify_all();
        return;
    }
    const auto at = [first = *firstUs](size_t k) { return first + qint64(k) * 1'000'000 / 16000; };
    const qint64 lastUs = at(samples.size());
    m_nextCapturedUs = lastUs;
    const bool touched = std::any_of(m_holds.cbegin(), m_holds.cend(),
        [&](const auto &span) { return span.first < lastUs && *firstUs < span.second; });
    const bool marked = std::any_of(
        m_marks.cbegin(), m_marks.cend(), [lastUs](const auto &mark) { return !mark.second && mark.first < lastUs; });
    if (touched || marked) {
        std::vector<qint16> kept;
        kept.reserve(samples.size());
        for (size_t k = 0; k < samples.size(); ++k) {
            const qint64 t = at(k);
            // A mark falls before the first sample captured at or after it.
            for (auto &[markUs, place] : m_marks) {
                if (!place && markUs <= t)
                    place = m_keptSamples + qint64(kept.size());
            }
            const bool held = std::any_of(
                m_holds.cbegin(), m_holds.cend(), [t](const auto &span) { return span.first <= t && t < span.second; });
            if (!held)
                kept.push_back(samples[k]);
        }
        for (auto &[markUs, place] : m_marks) {
            if (!place && markUs < lastUs)
                place = m_keptSamples + qint64(kept.size());
        }
        samples.swap(kept);
    }
    m_keptSamples += qint64(samples.size());
    m_handedOver.notify_all();
}

void AudioRecorder::processInputBuffer(
    const char *data, qsizetype size, const AudioBufferFormat &format, std::optional<qint64> firstCapturedUs)
{
    if (!m_converter || m_writeFailed.load())
        return;
    if (!(format == m_converter->inputFormat())) {
        auto converter = AudioConverter::create(format);
        if (!converter)
            return;
        m_converter = std::move(converter);
    }
    m_scratch.clear();
    m_converter->convert(data, size, m_scratch);
    dropHeldSamples(m_scratch, firstCapturedUs);
    if (m_scratch.empty())
        return;
    if (!appendPcm(m_scratch, m_session.load()))
        return;
    if (!m_held.load())
        m_level.store(levelOf(m_scratch.data(), qsizetype(m_scratch.size())), std::memory_order_relaxed);
}

bool AudioRecorder::appendPcm(const std::vector<qint16> &samples, quint64 session)
{
    if (m_fileHandle < 0)
        return true;
    const qint64 bytes = qint64(samples.size()) * 2;
    if (m_pcmByteCount.load() + bytes > kMaxPcmBytes) {
        // The header cannot describe more; the audio beyond it is dropped.
        if (!m_limitLogged)
            MurmelaLog::error(QStringLiteral("Recording reached the WAV size limit; further audio is dropped"));
        m_limitLogged = true;
        return true;
    }
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "samples are written in host order");
    const bool injectedFull = FaultPoints::diskFullAt(m_pcmByteCount.load() + bytes);
    if (injectedFull)
        errno = ENOSPC;
    if (injectedFull || !writeAll(m_fileHandle, reinterpret_cast<const char *>(samples.data()), size_t(bytes))) {
        const int error = errno;
        // A part of the block may have gone in: the file ends at the last whole block written.
        if (::ftruncate(m_fileHandle, off_t(kHeaderSize + m_pcmByteCount.load())) != 0)
            MurmelaLog::error(QStringLiteral("Recording could not be cut back to its last whole block"));
        noteWriteFailure(error, session);
        return false;
    }
    m_pcmByteCount += bytes;
    int peak = m_peakSample.load(std::memory_order_relaxed);
    for (const qint16 sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    m_peakSample.store(peak, std::memory_order_relaxed);
    return true;
}

void AudioRecorder::noteWriteFailure(int error, quint64 session)
{
    if (m_writeFailed.exchange(true))
        return;
    {
        const std::lock_guard lock(m_pathMutex);
        m_failureErrno = error;
    }
    m_level = 0.0f;
    MurmelaLog::error(QStringLiteral("Recording stopped: the WAV file could not be written (")
        + QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(")"));
    // The capture thread cannot end its own stream; the owner's thread does.
    QMetaObject::invokeMethod(
        this, [this, session] { abandonAfterWriteFailure(session); }, Qt::QueuedConnection);
}

void AudioRecorder::abandonAfterWriteFailure(quint64 session)
{
    if (m_session.load() != session || !m_writeFailed.load() || (!m_stream && m_fileHandle < 0))
        return;
    // A recording kept on failure is handed over by the owner's stop().
    if (!m_keepOnFailure)
        stop(true);
    Q_EMIT recordingFailed();
}

bool AudioRecorder::finalizeWAV(int handle)
{
    const QByteArray header = wavHeader(quint32(m_pcmByteCount.load()));
    return ::pwrite(handle, header.constData(), size_t(header.size()), 0) == header.size();
}

void AudioRecorder::setStopWaitHookForTesting(std::function<void()> hook)
{
    stopWaitHook() = std::move(hook);
}

void AudioRecorder::awaitCapturedUntil(qint64 untilUs)
{
    if (const std::function<void()> &hook = stopWaitHook())
        hook();
    std::unique_lock lock(m_holdMutex);
    // Without capture times nothing tells what is still on its way.
    m_handedOver.wait_for(lock, kStopWaitLimit, [&] { return !m_nextCapturedUs || *m_nextCapturedUs >= untilUs; });
}

std::optional<QString> AudioRecorder::stop(bool deleteFile)
{
    m_reopen->stop();
    closeGap();
    if (m_stream && !deleteFile && m_fileHandle >= 0 && !m_writeFailed.load())
        awaitCapturedUntil(steadyNowUs());
    if (m_stream) {
        m_stream->stop();
        m_stream.reset();
    }
    placeOpenMarks();
    const quint64 session = m_session.load();
    // m_keepOnFailure is read at each step, not once: the last block's write or the header's
    // patch may fail here, and a recording kept on failure keeps what it holds then too.
    if (m_converter && m_fileHandle >= 0 && !m_writeFailed.load()) {
        m_scratch.clear();
        m_converter->flush(m_scratch);
        if (!m_scratch.empty())
            appendPcm(m_scratch, session);
    }
    m_converter.reset();
    m_level = 0.0f;

    struct stat written = {};
    bool haveFile = false;
    if (m_fileHandle >= 0) {
        // The header's bytes are on the disk already: patching them needs no free space.
        if ((!m_writeFailed.load() || m_keepOnFailure) && !finalizeWAV(m_fileHandle))
            noteWriteFailure(errno, session);
        haveFile = ::fstat(m_fileHandle, &written) == 0;
        ::close(m_fileHandle);
        m_fileHandle = -1;
    }
    std::optional<QString> path = outputURL();
    setOutputURL(std::nullopt);
    const qint64 pcmBytes = m_pcmByteCount.exchange(0);
    if (!path)
        return std::nullopt;
    const QByteArray nativePath = QFile::encodeName(*path);
    if (deleteFile || (m_writeFailed.load() && !m_keepOnFailure)) {
        ::unlink(nativePath.constData());
        return std::nullopt;
    }
    // The file must still be ours, with every byte: a removed folder or file loses the recording.
    struct stat now = {};
    if (!haveFile || ::stat(nativePath.constData(), &now) != 0 || now.st_ino != written.st_ino
        || now.st_dev != written.st_dev || now.st_size != kHeaderSize + pcmBytes) {
        MurmelaLog::error(QStringLiteral("Recording lost: ") + *path + QStringLiteral(" is gone or incomplete"));
        return std::nullopt;
    }
    return path;
}

} // namespace murmela

#include "moc_AudioRecorder.cpp"
