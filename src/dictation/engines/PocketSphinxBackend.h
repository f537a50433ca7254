#pragma once

#include "dictation/engines/SpeechRecognizer.h"

namespace murmela {

// Recognisers over PocketSphinx (the library's 0.8 interface). A usable model folder holds an
// acoustic-model folder (with "mdef", "means", "variances" and "transition_matrices"), a language
// model "*.lm.bin" and a pronunciation dictionary "*.dict", as Debian's US English model does.
// Models are looked for, in order, in the system's model folder and in the data folder's
// "models/<model identifier>". Nothing is ever downloaded. A folder speaks US English unless a
// "language" file in it names another code; a decode asking for a language the model does not
// speak fails like any recogniser failure.
class PocketSphinxBackend final : public SpeechRecognizerBackend
{
public:
    // Debian's pocketsphinx-en-us installs here.
    static QString defaultSystemModelFolder();
    // The package to install when no model is found.
    static QString modelPackage() { return QStringLiteral("pocketsphinx-en-us"); }

    explicit PocketSphinxBackend(QString systemModelFolder = defaultSystemModelFolder());

    QString resolveModelFolder(const QString &model) const override;
    QString missingModelMessage(const QString &model) const override;
    QString engineFor(const QString &model) const override;
    QCoro::Task<std::shared_ptr<SpeechRecognizer>> create(SpeechRecognizerConfig config, std::stop_token stop) override;
    std::shared_ptr<SpeechRecognizer> loadNow(const QString &model) override;

    // Whether `folder` holds a usable model.
    static bool holdsModel(const QString &folder);

private:
    QString m_systemModelFolder;
};

} // namespace murmela
