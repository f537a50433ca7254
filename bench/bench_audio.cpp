// The audio path: converting captured audio to the recorder's 16 kHz mono s16, and how soon the
// first PCM bytes are on disk after start() returns.
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "dictation/audio/AudioConverter.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/AudioRecorder.h"
#include "support/AudioSignals.h"

namespace {

using murmela::AudioBufferFormat;
using Type = murmela::AudioBufferFormat::SampleType;

// One second of 48 kHz stereo float, in the 4096-frame buffers a capture delivers.
void BM_ConvertOneSecond(benchmark::State &state)
{
    // The rate is the registered argument, so one body measures both 48000 and 44100 Hz input.
    const AudioBufferFormat format {int(state.range(0)), 2, Type::float32};
    const QByteArray second = murmela::test::tone(format, 440.0, 1.0);
    // A buffer's size in bytes. At 48000 Hz a second is 11 full buffers of 4096 frames and a last
    // one of 2944, which the std::min below cuts to what is left.
    const qsizetype buffer = 4096 * format.bytesPerFrame();
    auto converter = murmela::AudioConverter::create(format);
    std::vector<qint16> out;
    // A second at 16 kHz is about 16,000 samples, so this room is taken once. clear() keeps the
    // capacity, and the timed loop need not allocate for `out`.
    out.reserve(20000);
    for (auto _ : state) {
        out.clear();
        for (qsizetype offset = 0; offset < second.size(); offset += buffer)
            converter->convert(second.constData() + offset, std::min(buffer, second.size() - offset), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["taps"] = converter->tapsPerOutput();
    state.SetLabel("per second of audio");
}
BENCHMARK(BM_ConvertOneSecond)->Arg(48000)->Arg(44100)->Unit(benchmark::kMillisecond);

// A virtual source that delivers 10 ms buffers of 48 kHz stereo float from its own thread, paced
// like a microphone, from the moment it starts.
class VirtualStream final : public murmela::AudioCaptureStream
{
public:
    int selectDevice(const QString &) override { return 0; }
    AudioBufferFormat format() const override { return {48000, 2, Type::float32}; }
    std::optional<murmela::Error> start(BufferHandler handler) override
    {
        // Set before the thread exists: a thread that saw false would leave its loop without
        // delivering a buffer.
        m_running = true;
        m_thread = std::thread([this, handler = std::move(handler)] {
            const AudioBufferFormat fmt = format();
            const QByteArray block = murmela::test::tone(fmt, 440.0, 0.01);
            auto next = std::chrono::steady_clock::now();
            while (m_running) {
                // Each deadline is counted from the one before, not from the present, so the
                // handler's own time does not add up to drift. The first buffer comes 10 ms after
                // the thread starts, and that wait is part of what the start benchmark measures.
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
                handler(block.constData(), block.size(), fmt);
            }
        });
        return std::nullopt;
    }
    // Once this returns, the handler is not running and will not be called again. The joinable()
    // check lets it be called twice, or without a start. It must not be called from the handler,
    // since a thread cannot join itself.
    void stop() override
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Destroying a std::thread that is still joinable ends the process, so the thread is joined
    // here even if nobody called stop().
    ~VirtualStream() override { stop(); }

private:
    std::atomic<bool> m_running = false;
    std::thread m_thread;
};

class VirtualCapture final : public murmela::AudioCapture
{
public:
    std::unique_ptr<murmela::AudioCaptureStream> createStream() override { return std::make_unique<VirtualStream>(); }
};

void BM_StartToFirstPcmOnDisk(benchmark::State &state)
{
    QTemporaryDir folder;
    qputenv("TMPDIR", QFile::encodeName(folder.path()));
    murmela::AudioPlatform::install(nullptr, std::make_shared<VirtualCapture>(), nullptr);
    murmela::AudioRecorder recorder;
    for (auto _ : state) {
        recorder.start();
        const auto started = std::chrono::steady_clock::now();
        const QString path = *recorder.outputURL();
        // A file no longer than its header holds no PCM yet. The QFileInfo is made anew each turn
        // because one object caches the size it read.
        while (QFileInfo(path).size() <= murmela::AudioRecorder::kHeaderSize)
            std::this_thread::yield();
        const auto elapsed = std::chrono::steady_clock::now() - started;
        // Only the wait after start() is reported; the cost of start() and stop() stays out of the
        // manual time.
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        recorder.stop(true);
    }
    murmela::AudioPlatform::uninstall();
    state.SetLabel("virtual source, 10 ms buffers");
}
BENCHMARK(BM_StartToFirstPcmOnDisk)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
