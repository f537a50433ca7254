/*
 * Turns audio files into 16 kHz mono samples with FFmpeg and either joins them into one M4A file
 * or returns them as PCM. decodeInto() is the shared path: it decodes one source, resamples it and
 * hands blocks of floats to a sink. For compose() the sink is Encoder::add(), which gathers
 * successive sources in one FIFO and cuts them into AAC frames, so finish() comes once, after the
 * last source. For decodePCM16() the sink appends 16-bit values to a byte array. The FFmpeg
 * handles sit in unique_ptr wrappers, so a thrown Error releases them.
 */
#include "voice/audio/FFmpegAudioComposer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "base/Error.h"
#include "base/PrivateFiles.h"

namespace murmela {

namespace {

constexpr int kSampleRate = 16000;
constexpr int kBitRate = 48000;

Error ffmpegError(const char *step, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return Error(
        QStringLiteral("AudioComposer"), code, QLatin1String(step) + QStringLiteral(": ") + QString::fromUtf8(text));
}

// Lets zero and positive results pass, since several FFmpeg calls return counts or indexes; only
// negative codes throw.
void check(int code, const char *step)
{
    if (code < 0)
        throw ffmpegError(step, code);
}

struct InputCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct ResamplerFreer
{
    void operator()(SwrContext *context) const { swr_free(&context); }
};
struct FifoFreer
{
    void operator()(AVAudioFifo *fifo) const { av_audio_fifo_free(fifo); }
};
// avformat_free_context() leaves the file handle open, so pb is closed first. After finish() pb is
// already null and only the context is left to free.
struct OutputFreer
{
    void operator()(AVFormatContext *context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoFreer>;
using Output = std::unique_ptr<AVFormatContext, OutputFreer>;

Input openInput(const QString &path)
{
    AVFormatContext *context = nullptr;
    const QByteArray name = QFile::encodeName(path);
    check(avformat_open_input(&context, name.constData(), nullptr, nullptr), "open");
    // On failure avformat_open_input() frees the context itself, so the pointer gets an owner only
    // after the check.
    Input input(context);
    check(avformat_find_stream_info(context, nullptr), "stream info");
    return input;
}

// The encoder's side: the M4A file, its AAC stream, and the samples waiting for a whole frame.
class Encoder
{
public:
    explicit Encoder(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        AVFormatContext *context = nullptr;
        check(avformat_alloc_output_context2(&context, nullptr, "ipod", name.constData()), "output");
        m_output.reset(context);
        const AVCodec *aac = avcodec_find_encoder_by_name("aac");
        if (!aac)
            throw Error(QStringLiteral("AudioComposer"), AVERROR_ENCODER_NOT_FOUND, QStringLiteral("no aac encoder"));
        m_codec.reset(avcodec_alloc_context3(aac));
        m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_codec->sample_rate = kSampleRate;
        av_channel_layout_default(&m_codec->ch_layout, 1);
        m_codec->bit_rate = kBitRate;
        m_codec->time_base = AVRational {1, kSampleRate};
        // Has to be set before avcodec_open2(): M4A keeps the AAC configuration in the file's
        // header instead of in the packets, and the encoder prepares it while opening.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(m_codec.get(), aac, nullptr), "encoder");
        m_stream = avformat_new_stream(m_output.get(), nullptr);
        if (!m_stream)
            throw Error(QStringLiteral("AudioComposer"), AVERROR(ENOMEM), QStringLiteral("no stream"));
        // Only a request: avformat_write_header() may choose another time base, which is why
        // send() rescales each packet.
        m_stream->time_base = m_codec->time_base;
        check(avcodec_parameters_from_context(m_stream->codecpar, m_codec.get()), "stream parameters");
        // The recordings are private: the file exists as 0600 before FFmpeg opens it.
        PrivateFiles::createFile(path);
        check(avio_open(&m_output->pb, name.constData(), AVIO_FLAG_WRITE), "open output");
        check(avformat_write_header(m_output.get(), nullptr), "header");
        // frame_size is known only once the encoder is open. The FIFO grows on write, so this is a
        // starting size, not a limit.
        m_fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, m_codec->frame_size));
        m_frame.reset(av_frame_alloc());
        m_packet.reset(av_packet_alloc());
        if (!m_fifo || !m_frame || !m_packet)
            throw Error(QStringLiteral("AudioComposer"), AVERROR(ENOMEM), QStringLiteral("no memory"));
    }

    // Mono float planes at 16 kHz.
    void add(uint8_t **planes, int samples)
    {
        // A resampler call can yield no samples, which is not an error.
        if (samples <= 0)
            return;
        if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void **>(planes), samples) < samples)
            throw Error(QStringLiteral("AudioComposer"), AVERROR(ENOMEM), QStringLiteral("buffer"));
        // Encodes whole frames and keeps the remainder for the next call, even when that brings
        // the next source, so no padding falls between sources. With a frame size of 1024, adding
        // 2500 samples to an empty FIFO encodes two frames and leaves 452.
        while (av_audio_fifo_size(m_fifo.get()) >= m_codec->frame_size)
            encode(m_codec->frame_size);
    }

    void finish()
    {
        // The encoder accepts a short frame only as the last one, so the remainder goes out here
        // and add() must not follow.
        if (const int rest = av_audio_fifo_size(m_fifo.get()); rest > 0)
            encode(rest);
        // A null frame puts the encoder into draining mode; send() then writes the packets it
        // still held back.
        send(nullptr);
        check(av_write_trailer(m_output.get()), "trailer");
        // Closing flushes buffered bytes, so a late write failure shows up here and can still be
        // thrown.
        check(avio_closep(&m_output->pb), "close output");
    }

private:
    void encode(int samples)
    {
        // Drops the previous buffer and resets the frame's fields, so format, rate and layout are
        // set anew before the next buffer is allocated.
        av_frame_unref(m_frame.get());
        m_frame->nb_samples = samples;
        m_frame->format = m_codec->sample_fmt;
        m_frame->sample_rate = kSampleRate;
        check(av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout), "layout");
        check(av_frame_get_buffer(m_frame.get(), 0), "frame");
        if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void **>(m_frame->data), samples) < samples)
            throw Error(QStringLiteral("AudioComposer"), AVERROR(EINVAL), QStringLiteral("buffer"));
        // Timestamps count samples, matching the 1/16000 time base: with frames of 1024 they run
        // 0, 1024, 2048, and 2048 stands for 128 ms.
        m_frame->pts = m_written;
        m_written += samples;
        send(m_frame.get());
    }

    void send(AVFrame *frame)
    {
        check(avcodec_send_frame(m_codec.get(), frame), "encode");
        // One frame may give no packet or several. Emptying the encoder each time also keeps the
        // next avcodec_send_frame() from answering EAGAIN.
        for (;;) {
            const int code = avcodec_receive_packet(m_codec.get(), m_packet.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return;
            check(code, "encode");
            av_packet_rescale_ts(m_packet.get(), m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            // Takes over the packet's reference and leaves it blank, so m_packet can be reused
            // without an unref.
            check(av_interleaved_write_frame(m_output.get(), m_packet.get()), "write");
        }
    }

    Output m_output;
    Codec m_codec;
    AVStream *m_stream = nullptr;
    Fifo m_fifo;
    Frame m_frame;
    Packet m_packet;
    int64_t m_written = 0;
};

// Mono float samples at 16 kHz, as the decoder hands them on.
using SampleSink = std::function<void(uint8_t **planes, int samples)>;

// Decodes the audio stream of one source into `sink`; false when it has none.
bool decodeInto(const QString &path, const SampleSink &sink)
{
    // What no media library reads (a missing file, a text) holds no audio to join.
    Input input;
    try {
        // Only opening is inside the try; apart from a missing audio stream, later failures throw
        // instead of counting as no audio.
        input = openInput(path);
    } catch (const Error &) {
        return false;
    }
    const AVCodec *decoder = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index == AVERROR_STREAM_NOT_FOUND)
        return false;
    // An audio stream for which no decoder exists ends up here and throws.
    check(index, "audio stream");
    Codec codec(avcodec_alloc_context3(decoder));
    check(avcodec_parameters_to_context(codec.get(), input->streams[index]->codecpar), "decoder parameters");
    check(avcodec_open2(codec.get(), decoder, nullptr), "decoder");
    AVChannelLayout inLayout {};
    // Some files give only a channel count. The resampler needs a real layout, so the default one
    // for that count is used, such as stereo for 2.
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, std::max(1, codec->ch_layout.nb_channels));
    else
        check(av_channel_layout_copy(&inLayout, &codec->ch_layout), "layout");
    AVChannelLayout mono {};
    av_channel_layout_default(&mono, 1);
    SwrContext *swr = nullptr;
    const int made = swr_alloc_set_opts2(
        &swr, &mono, AV_SAMPLE_FMT_FLTP, kSampleRate, &inLayout, codec->sample_fmt, codec->sample_rate, 0, nullptr);
    // The resampler holds its own copy of the layout, so this one is released before the checks
    // below can throw.
    av_channel_layout_uninit(&inLayout);
    Resampler resampler(swr);
    check(made, "resampler");
    check(swr_init(swr), "resampler");

    Frame frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    std::vector<float> buffer;
    const auto resample = [&](const uint8_t **in, int samples) {
        // An upper bound that includes samples held back from earlier calls; swr_convert() returns
        // the true count, and only that many go to the sink. The buffer is reused, so a sink must
        // consume the samples before it returns.
        const int room = swr_get_out_samples(swr, samples);
        if (room <= 0)
            return;
        buffer.resize(size_t(room));
        uint8_t *planes[1] = {reinterpret_cast<uint8_t *>(buffer.data())};
        const int out = swr_convert(swr, planes, room, in, samples);
        check(out, "resample");
        sink(planes, out);
    };
    const auto drain = [&] {
        for (;;) {
            const int code = avcodec_receive_frame(codec.get(), frame.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return;
            check(code, "decode");
            resample(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame.get());
        }
    };
    for (;;) {
        const int code = av_read_frame(input.get(), packet.get());
        if (code == AVERROR_EOF)
            break;
        check(code, "read");
        if (packet->stream_index == index) {
            const int sent = avcodec_send_packet(codec.get(), packet.get());
            // The decoder keeps its own reference to the data; releasing ours before the check
            // covers the failing case too.
            av_packet_unref(packet.get());
            check(sent, "decode");
            drain();
        } else {
            av_packet_unref(packet.get());
        }
    }
    // A null packet makes the decoder give up the frames it still holds. Then the null input below
    // flushes the resampler's tail; without these steps the end of the source would be lost.
    check(avcodec_send_packet(codec.get(), nullptr), "decode");
    drain();
    resample(nullptr, 0);
    return true;
}

} // namespace

qint64 FFmpegAudioComposer::durationMilliseconds(const QString &path)
{
    try {
        Input input = openInput(path);
        double seconds = 0;
        // The container's duration comes first, in units of 1/1000000 s: 2500000 gives 2.5 s and
        // so 2500. Without one, the audio stream's own duration is used, in that stream's time
        // base.
        if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
            seconds = double(input->duration) / AV_TIME_BASE;
        } else {
            const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
            if (index >= 0 && input->streams[index]->duration != AV_NOPTS_VALUE)
                seconds = double(input->streams[index]->duration) * av_q2d(input->streams[index]->time_base);
        }
        if (!std::isfinite(seconds) || seconds <= 0)
            return 0;
        return qint64(seconds * 1000);
    } catch (const Error &) {
        return 0;
    }
}

void FFmpegAudioComposer::compose(const QStringList &sources, const QString &output)
{
    // Happens before any source is read, so output must not be one of the sources.
    QFile::remove(output);
    try {
        Encoder encoder(output);
        bool any = false;
        // decodeInto() stands left of the || so that it runs for every source; with any first,
        // decoding would stop after the first source that has audio.
        for (const QString &source : sources)
            any = decodeInto(source, [&encoder](uint8_t **planes, int samples) { encoder.add(planes, samples); })
                || any;
        // Also reached with an empty source list.
        if (!any)
            throw Error(QStringLiteral("AudioComposer"), AVERROR_STREAM_NOT_FOUND, QStringLiteral("no audio to join"));
        encoder.finish();
    } catch (...) {
        // The encoder has been destroyed by now and its file closed, so the partial output can be
        // removed.
        QFile::remove(output);
        throw;
    }
}

} // namespace murmela

namespace murmela {

QByteArray FFmpegAudioComposer::decodePCM16(const QString &path)
{
    QByteArray pcm;
    const bool any = decodeInto(path, [&pcm](uint8_t **planes, int samples) {
        const auto *values = reinterpret_cast<const float *>(planes[0]);
        const qsizetype start = pcm.size();
        pcm.resize(start + qsizetype(samples) * 2);
        auto *out = reinterpret_cast<int16_t *>(pcm.data() + start);
        // Clamping comes first because resampling can overshoot 1.0, which would not fit in 16
        // bits. 0.5 becomes 16384, and -1.0 becomes -32767.
        for (int i = 0; i < samples; ++i)
            out[i] = int16_t(std::lround(std::clamp(values[i], -1.0f, 1.0f) * 32767.0f));
    });
    // Thrown only when there is no audio stream; a stream that yields no samples gives an empty
    // array.
    if (!any)
        throw Error(QStringLiteral("AudioComposer"), AVERROR_STREAM_NOT_FOUND, QStringLiteral("no audio to decode"));
    return pcm;
}

} // namespace murmela
