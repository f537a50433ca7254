/*
 * Finds a PocketSphinx model on disk, loads it and turns a recording into text with timed
 * segments. The backend resolves a model name to a folder; create() loads from the folder in its
 * config in the background, while loadNow() resolves the name itself and loads on the calling
 * thread. Both end in loadModel(), which hands the library's config and decoder to a recogniser
 * that frees them when destroyed. Its transcribe() feeds the decoder block by block under a lock
 * and lets a Collector gather each utterance as it ends.
 */
#include "dictation/engines/PocketSphinxBackend.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pocketsphinx.h>

#include "base/Error.h"
#include "base/Paths.h"
#include "dictation/engines/WavPcm.h"

namespace murmela {

namespace {

const QString kDomain = QStringLiteral("PocketSphinx");

// The language a model folder speaks: its "language" file when present, else US English.
QString folderLanguage(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("language")));
    if (file.open(QIODevice::ReadOnly)) {
        // Only the start of the first line is read, and a blank one counts as no answer, so the
        // default applies.
        const QString code = QString::fromUtf8(file.readLine(16)).trimmed();
        if (!code.isEmpty())
            return code;
    }
    return QStringLiteral("en");
}

// What a search of one folder found; a path left empty means that piece is missing.
struct ModelFiles
{
    QString acousticModel;
    QString languageModel;
    QString dictionary;

    bool isComplete() const { return !acousticModel.isEmpty() && !languageModel.isEmpty() && !dictionary.isEmpty(); }
};

// Entries are tried in name order and the first match wins, so a folder with several candidates
// gives the same choice each time.
ModelFiles findModelFiles(const QString &folder)
{
    ModelFiles files;
    const QDir dir(folder);
    // QDir takes an empty path as the working directory, so an empty folder name has to be turned
    // away before the search.
    if (folder.isEmpty() || !dir.exists())
        return files;
    const QStringList acousticParts {QStringLiteral("mdef"), QStringLiteral("means"), QStringLiteral("variances"),
        QStringLiteral("transition_matrices")};
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir candidate(dir.filePath(sub));
        if (std::all_of(acousticParts.begin(), acousticParts.end(),
                [&](const QString &part) { return QFileInfo(candidate.filePath(part)).isFile(); })) {
            files.acousticModel = candidate.path();
            break;
        }
    }
    for (const QString &name : dir.entryList({QStringLiteral("*.lm.bin")}, QDir::Files, QDir::Name)) {
        // The phone model beside it decodes phonemes, not words.
        if (!name.endsWith(QLatin1String("-phone.lm.bin"))) {
            files.languageModel = dir.filePath(name);
            break;
        }
    }
    const QStringList dictionaries = dir.entryList({QStringLiteral("*.dict")}, QDir::Files, QDir::Name);
    if (!dictionaries.isEmpty())
        files.dictionary = dir.filePath(dictionaries.first());
    return files;
}

// The second character is read only after a leading '+', so an empty or one-character word is
// never read past its terminator.
bool isFiller(const char *word)
{
    // Silences, sentence marks and noises: "<s>", "</s>", "<sil>", "[NOISE]", "++UH++".
    return word[0] == '<' || word[0] == '[' || (word[0] == '+' && word[1] == '+');
}

QString plainWord(const char *word)
{
    // Alternative pronunciations are numbered: "and(2)".
    QString text = QString::fromUtf8(word);
    const qsizetype paren = text.indexOf(QLatin1Char('('));
    // "and(2)" has its parenthesis at 3 and becomes "and"; a word that begins with one is kept
    // whole, since cutting at 0 would leave nothing.
    if (paren > 0 && text.endsWith(QLatin1Char(')')))
        text.truncate(paren);
    return text;
}

// One loaded model. Calls to transcribe() from several threads take turns on its single decoder.
class PocketSphinxRecognizer final : public SpeechRecognizer
{
public:
    PocketSphinxRecognizer(cmd_ln_t *config, ps_decoder_t *decoder, QString language)
        : m_config(config)
        , m_decoder(decoder)
        , m_language(std::move(language))
        , m_frameRate(cmd_ln_int32_r(config, "-frate"))
    {
    }

    ~PocketSphinxRecognizer() override
    {
        ps_free(m_decoder);
        cmd_ln_free_r(m_config);
    }

    // A copy would free the same decoder and config a second time.
    PocketSphinxRecognizer(const PocketSphinxRecognizer &) = delete;
    PocketSphinxRecognizer &operator=(const PocketSphinxRecognizer &) = delete;

    QList<RecognitionResult> transcribe(
        const QString &path, const WhisperDecodingOptions &options, std::stop_token stop) override
    {
        // The codes must match exactly, and a decode that names no language takes the model's own.
        // This is settled before the recording is read.
        if (options.language && *options.language != m_language)
            throw Error(kDomain, 12, QStringLiteral("No on-device speech model for the language ") + *options.language);
        // Read ahead of the lock, so that loading a recording does not hold up another decode.
        const std::vector<std::int16_t> samples = readDecoderInput(path, kDomain);

        // One decoder serves one decode at a time.
        std::lock_guard lock(m_mutex);
        // Frame numbers run on through the utterances of one stream, which is why the Collector
        // adds no offset to their times. Starting a new stream for each recording sets them back.
        ps_start_stream(m_decoder);
        ps_start_utt(m_decoder);
        // Utterances end where the voice-activity detector hears silence, as the library's own
        // continuous decoder does; each one's words and times are collected as it ends.
        Collector collector(m_frameRate);
        // Whether speech was heard in the open utterance. The library's utterance itself is open
        // all through the loop, also during silence.
        bool inUtterance = false;
        // At 16 kHz a block is 128 ms, which is also how often a stop request and the end of
        // speech are noticed.
        constexpr size_t kBlock = 2048;
        for (size_t at = 0; at < samples.size(); at += kBlock) {
            if (stop.stop_requested()) {
                // The decoder outlives this call, and the next decode can start an utterance only
                // if this one was ended.
                ps_end_utt(m_decoder);
                throw Error(kDomain, 13, QStringLiteral("The transcription was cancelled"));
            }
            const size_t count = std::min(kBlock, samples.size() - at);
            // The two flags ask for the search to run at once and say that the block is not a
            // whole utterance.
            ps_process_raw(m_decoder, samples.data() + at, count, FALSE, FALSE);
            const bool inSpeech = ps_get_in_speech(m_decoder);
            if (inSpeech && !inUtterance)
                inUtterance = true;
            if (!inSpeech && inUtterance) {
                // The order matters: ending the utterance completes its hypothesis, and starting
                // the next one discards it, so the words are collected in between.
                ps_end_utt(m_decoder);
                collector.add(m_decoder);
                ps_start_utt(m_decoder);
                inUtterance = false;
            }
        }
        ps_end_utt(m_decoder);
        // The recording may stop in mid-speech, with no silence to close the last utterance. If no
        // speech was heard since the last one was collected, whatever the decoder guessed is
        // dropped.
        if (inUtterance)
            collector.add(m_decoder);
        if (collector.result.text.isEmpty())
            return {};
        return {collector.result};
    }

    QString engineName() const override { return QStringLiteral("PocketSphinx"); }
    QStringList languages() const override { return {m_language}; }

private:
    // Joins the utterances' texts; every filler or utterance end closes a segment of words.
    struct Collector
    {
        // Times are divided by the frame rate, so a rate of zero or less is replaced by 100 frames
        // a second.
        explicit Collector(int frameRate)
            : frameRate(frameRate > 0 ? frameRate : 100)
        {
        }

        void add(ps_decoder_t *decoder)
        {
            int32 score = 0;
            const char *hypothesis = ps_get_hyp(decoder, &score);
            // Leaving here keeps an utterance without words from adding a stray space or a
            // segment.
            if (!hypothesis || !*hypothesis)
                return;
            if (!result.text.isEmpty())
                result.text += QLatin1Char(' ');
            // The text is the library's hypothesis as it stands; fillers and pronunciation numbers
            // are dealt with only in the segments below.
            result.text += QString::fromUtf8(hypothesis);
            for (ps_seg_t *seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
                const char *word = ps_seg_word(seg);
                if (isFiller(word)) {
                    close();
                    continue;
                }
                int startFrame = 0;
                int endFrame = 0;
                ps_seg_frames(seg, &startFrame, &endFrame);
                if (!open) {
                    // The end stays 0 only until the first word is added below; each further word
                    // moves it on.
                    current = {float(startFrame) / float(frameRate), 0, {}};
                    open = true;
                } else {
                    current.text += QLatin1Char(' ');
                }
                current.text += plainWord(word);
                // The end frame belongs to the word, hence the one added: frames 30 to 59 at 100 a
                // second run from 0.30 to 0.60 s.
                current.end = float(endFrame + 1) / float(frameRate);
            }
            // Closes the last words too, so that no segment reaches into the next utterance.
            close();
        }

        // Does nothing when no segment is open, so fillers in a row add no empty ones.
        void close()
        {
            if (open)
                result.segments.append(current);
            open = false;
        }

        int frameRate;
        RecognitionResult result;
        RecognizedSegment current;
        bool open = false;
    };

    cmd_ln_t *m_config;
    ps_decoder_t *m_decoder;
    QString m_language;
    int m_frameRate;
    std::mutex m_mutex;
};

std::shared_ptr<SpeechRecognizer> loadModel(const QString &folder)
{
    const ModelFiles files = findModelFiles(folder);
    if (!files.isComplete())
        throw Error(
            kDomain, 2, QStringLiteral("The folder ") + folder + QStringLiteral(" holds no usable PocketSphinx model"));
    // Named so that the bytes outlive the call below, which is given bare pointers into them.
    const QByteArray hmm = QFile::encodeName(files.acousticModel);
    const QByteArray lm = QFile::encodeName(files.languageModel);
    const QByteArray dict = QFile::encodeName(files.dictionary);
    // The library's own log would repeat the user's words; it goes nowhere.
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
        dict.constData(), "-logfn", "/dev/null", nullptr);
    if (!config)
        throw Error(kDomain, 2, QStringLiteral("PocketSphinx rejected the model in ") + folder);
    ps_decoder_t *decoder = ps_init(config);
    if (!decoder) {
        // No recogniser owns the config yet, so it is freed by hand on this path.
        cmd_ln_free_r(config);
        throw Error(kDomain, 2, QStringLiteral("PocketSphinx could not load the model in ") + folder);
    }
    return std::make_shared<PocketSphinxRecognizer>(config, decoder, folderLanguage(folder));
}

} // namespace

QString PocketSphinxBackend::defaultSystemModelFolder()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

PocketSphinxBackend::PocketSphinxBackend(QString systemModelFolder)
    : m_systemModelFolder(std::move(systemModelFolder))
{
}

bool PocketSphinxBackend::holdsModel(const QString &folder)
{
    return findModelFiles(folder).isComplete();
}

QString PocketSphinxBackend::resolveModelFolder(const QString &model) const
{
    // The identifier matters only for the data folder: a usable system model is taken first,
    // whatever `model` says.
    const QString own = Paths::resolveInside(Paths::appSupportDir(), QStringLiteral("models/") + model);
    for (const QString &candidate : {m_systemModelFolder, own}) {
        if (holdsModel(candidate))
            return candidate;
    }
    return {};
}

// An empty name tells the caller that no usable model was found.
QString PocketSphinxBackend::engineFor(const QString &model) const
{
    return resolveModelFolder(model).isEmpty() ? QString() : QStringLiteral("PocketSphinx US English");
}

QString PocketSphinxBackend::missingModelMessage(const QString &model) const
{
    return QStringLiteral("The on-device speech model is not installed. Install the package ") + modelPackage()
        + QStringLiteral(" (or put a PocketSphinx model in ")
        + QDir(Paths::appSupportDir()).filePath(QStringLiteral("models/") + model) + QStringLiteral(").");
}

QCoro::Task<std::shared_ptr<SpeechRecognizer>> PocketSphinxBackend::create(
    SpeechRecognizerConfig config, std::stop_token stop)
{
    // There is nothing to download from: without an installed model, creation fails.
    if (config.modelFolder.isEmpty())
        throw Error(kDomain, 1, missingModelMessage(config.model));

    // Named, not a temporary: this compiler destroys a coroutine's prvalue argument twice.
    std::function<std::shared_ptr<SpeechRecognizer>()> loader
        = [folder = config.modelFolder] { return loadModel(folder); };
    auto pendingLoadInBackground = loadInBackground(std::move(loader), std::move(stop));
    co_return co_await std::move(pendingLoadInBackground);
}

// Blocks until the model is loaded, and throws the same error as create() when there is none.
std::shared_ptr<SpeechRecognizer> PocketSphinxBackend::loadNow(const QString &model)
{
    const QString folder = resolveModelFolder(model);
    if (folder.isEmpty())
        throw Error(kDomain, 1, missingModelMessage(model));
    return loadModel(folder);
}

} // namespace murmela
