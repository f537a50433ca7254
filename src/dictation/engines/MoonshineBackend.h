#pragma once

#include <vector>

#include <QByteArray>
#include <QStringList>

#include "dictation/engines/SpeechRecognizer.h"

namespace murmela {

// Recognisers over Moonshine tiny (English) on ONNX Runtime. A usable model folder holds
// "encoder_model.onnx", "decoder_model_merged.onnx" (the decoder with its key/value cache) and
// "tokens.txt", the vocabulary, one token a line. Folders are tried in order: the one the build
// unpacked the model into, then the data folder's "models/moonshine-tiny". The runtime library is
// opened when the first recogniser is made, so a missing one is a load failure like any other.
class MoonshineBackend final : public SpeechRecognizerBackend
{
public:
    struct Options
    {
        QStringList modelFolders = defaultModelFolders();
        QStringList runtimeLibraries = defaultRuntimeLibraries();
        // Threads of the decoder's steps: its small nodes do not spread, and a second thread only
        // costs the hand-over.
        int threads = 1;
        // Threads of the encoder, whose convolutions and attention over the whole stretch do
        // spread (a 12 s stretch 137 against 84 ms; no more than the machine has).
        int encoderThreads = 2;
        // Whether a decode of sound an earlier decode began with checks that decode's words in
        // one run of the model before going on a token at a time.
        bool readAhead = true;
        // Tokens of that decode checked in one run of the model, at most: the fewer, the nearer the
        // run reads them to one at a time (its activations are quantized over the whole run).
        std::size_t readAheadTokens = 12;
        // Blocks of frames the encoder's attention is computed in, one after another (1: as the
        // model is stored).
        int attentionBlocks = 16;
    };

    static QStringList defaultModelFolders();
    static QStringList defaultRuntimeLibraries();

    MoonshineBackend();
    explicit MoonshineBackend(Options options);

    QString resolveModelFolder(const QString &model) const override;
    QString missingModelMessage(const QString &model) const override;
    QString engineFor(const QString &model) const override;
    QCoro::Task<std::shared_ptr<SpeechRecognizer>> create(SpeechRecognizerConfig config, std::stop_token stop) override;
    std::shared_ptr<SpeechRecognizer> loadNow(const QString &model) override;

    // Whether `folder` holds the three files of a model.
    static bool holdsModel(const QString &folder);
    // The text of token `ids`: "▁" is a space, "<0xNN>" a byte, control tokens ("<s>") nothing.
    static QString detokenize(const std::vector<QByteArray> &vocabulary, const std::vector<long long> &ids);

private:
    static std::shared_ptr<SpeechRecognizer> load(const Options &options, const QString &folder);

    Options m_options;
};

} // namespace murmela
