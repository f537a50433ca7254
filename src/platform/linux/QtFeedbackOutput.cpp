#include "platform/linux/QtFeedbackOutput.h"

#include <mutex>

#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QSoundEffect>
#include <QTextToSpeech>
#include <QThread>
#include <QUrl>
#include <QVoice>

#include "base/MurmelaLog.h"

namespace murmela {

namespace {

// From the 0…1 rate scale with 0.5 as normal speed to Qt's -1…1 with 0 as normal.
double qtRate(double rate)
{
    return std::clamp((rate - 0.5) * 2.0, -1.0, 1.0);
}

// From a multiplier of 0.5…2 (1 normal) to Qt's -1…1 (0 normal).
double qtPitch(double multiplier)
{
    return std::clamp(multiplier >= 1.0 ? multiplier - 1.0 : (multiplier - 1.0) * 2.0, -1.0, 1.0);
}

} // namespace

// The worker's way back to its owner: the owner clears it as it goes, and a worker that outlived
// it (its engine held the thread past the end bound) then reaches nothing.
struct QtSpeechSynthesizer::Link
{
    std::mutex mutex;
    QtSpeechSynthesizer *owner = nullptr;
};

// Owns the engine on the speech thread; every call reaches it queued, in the order made.
class QtSpeechSynthesizer::Worker final : public QObject
{
public:
    Worker(std::shared_ptr<Link> link, VoiceLister listVoices)
        : m_link(std::move(link))
        , m_listVoices(std::move(listVoices))
    {
    }

    void stop()
    {
        if (m_engine)
            m_engine->stop();
    }

    void speak(const Utterance &utterance)
    {
        QTextToSpeech &speech = engine();
        const QLocale wanted(utterance.languageCode);
        const QList<QLocale> available = speech.availableLocales();
        const bool hasVoice = std::any_of(available.cbegin(), available.cend(), [&wanted](const QLocale &locale) {
            return locale.language() == wanted.language() && locale.territory() == wanted.territory();
        });
        speech.setLocale(hasVoice ? wanted : QLocale(QLocale::English, QLocale::UnitedStates));
        if (const qsizetype slash = utterance.voiceID.indexOf(u'/'); slash > 0) {
            speech.setLocale(QLocale(utterance.voiceID.left(slash)));
            const QString name = utterance.voiceID.mid(slash + 1);
            for (const QVoice &voice : speech.availableVoices()) {
                if (voice.name() == name) {
                    speech.setVoice(voice);
                    break;
                }
            }
        }
        speech.setRate(qtRate(utterance.rate));
        speech.setPitch(qtPitch(utterance.pitchMultiplier));
        speech.setVolume(utterance.volume);
        m_saying = true;
        speech.say(utterance.text);
    }

    void listVoices()
    {
        QList<Voice> all = m_listVoices ? m_listVoices() : engineVoices();
        toOwner([all = std::move(all)](QtSpeechSynthesizer *owner) {
            owner->m_voices = all;
            Q_EMIT owner->voicesChanged();
        });
    }

private:
    // Queues `call` to the owner's thread, where the owner is still there.
    template <typename Call> void toOwner(Call call)
    {
        const std::lock_guard lock(m_link->mutex);
        if (QtSpeechSynthesizer *owner = m_link->owner)
            QMetaObject::invokeMethod(owner, [owner, call = std::move(call)] { call(owner); });
    }

    QTextToSpeech &engine()
    {
        if (!m_engine) {
            m_engine = std::make_unique<QTextToSpeech>();
            // Ready or an error after speaking: the utterance is over, however it ended.
            QObject::connect(m_engine.get(), &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
                if (m_saying && (state == QTextToSpeech::Ready || state == QTextToSpeech::Error)) {
                    m_saying = false;
                    toOwner([](QtSpeechSynthesizer *owner) { Q_EMIT owner->finishedSpeaking(); });
                }
            });
        }
        return *m_engine;
    }

    QList<Voice> engineVoices()
    {
        if (QTextToSpeech::availableEngines().isEmpty())
            return {};
        QTextToSpeech &speech = engine();
        const QLocale current = speech.locale();
        QList<Voice> all;
        for (const QLocale &locale : speech.availableLocales()) {
            speech.setLocale(locale);
            for (const QVoice &voice : speech.availableVoices())
                all.append({locale.bcp47Name() + u'/' + voice.name(), voice.name(), voice.locale().bcp47Name()});
        }
        speech.setLocale(current);
        return all;
    }

    std::shared_ptr<Link> m_link;
    VoiceLister m_listVoices;
    std::unique_ptr<QTextToSpeech> m_engine;
    bool m_saying = false;
};

QtSpeechSynthesizer::QtSpeechSynthesizer(VoiceLister listVoices, std::chrono::milliseconds endBound)
    : m_link(std::make_shared<Link>())
    , m_endBound(endBound)
    , m_thread(std::make_unique<QThread>())
    , m_worker(new Worker(m_link, std::move(listVoices)))
{
    m_link->owner = this;
    m_thread->setObjectName(QStringLiteral("speech"));
    m_worker->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

QtSpeechSynthesizer::~QtSpeechSynthesizer()
{
    {
        const std::lock_guard lock(m_link->mutex);
        m_link->owner = nullptr;
    }
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(m_endBound)))
        return;
    // speech-dispatcher that does not answer holds the thread inside the engine, and a quit must
    // not wait for it: the thread is left to end when the engine returns, or with the process.
    MurmelaLog::info(QStringLiteral("Speech: the engine did not stop in time; not waited for"));
    (void)m_thread.release();
}

void QtSpeechSynthesizer::stopSpeaking()
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->stop(); });
}

void QtSpeechSynthesizer::speak(const Utterance &utterance)
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, utterance] { worker->speak(utterance); });
}

QList<SpeechSynthesizer::Voice> QtSpeechSynthesizer::voices() const
{
    if (!m_listing) {
        m_listing = true;
        Worker *worker = m_worker;
        QMetaObject::invokeMethod(worker, [worker] { worker->listVoices(); });
    }
    return m_voices;
}

bool QtSpeechSynthesizer::isAvailable() const
{
    return !QTextToSpeech::availableEngines().isEmpty();
}

QtSoundPlayer::QtSoundPlayer()
    : m_playing(std::make_unique<QObject>())
{
}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(const QString &name)
{
    const QString path = QStringLiteral(":/sounds/%1.wav").arg(name);
    if (!QFile::exists(path))
        return;
    auto *effect = new QSoundEffect(m_playing.get());
    // The decoded sample stays in Qt's cache, so the next effect of this sound loads at once.
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    effect->setSource(QUrl(QStringLiteral("qrc") + path));
    effect->play();
}

int QtSoundPlayer::effectCount() const
{
    return int(m_playing->children().size());
}

} // namespace murmela
