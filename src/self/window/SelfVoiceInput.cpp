// Dictating into the Self chat's input, and live mode's pieces into its transcript.
#include <QPointer>

#include "base/Coro.h"
#include "mind/chat/MindChatVoiceCapture.h"
#include "self/voice/SelfLiveMode.h"
#include "self/window/SelfWindowModel.h"

namespace murmela {

// Serves both presses of the dictation button. The outcome is taken from what the capture reports
// after the wait: a text to append, if any, and whether it is recording now.
QCoro::Task<void> SelfWindowModel::toggleVoiceInput()
{
    if (busy() || !m_voice)
        co_return;
    // Set before the wait, so that a second press while this one is suspended returns at the check
    // above.
    setBusy(true);
    QPointer guard(this);
    // The failure path calls cancel() before it looks at the guard, so it needs the capture
    // without going through `this`.
    MindChatVoiceCapture *voice = m_voice;
    std::optional<QString> text;
    std::optional<QString> failure;
    try {
        auto toggling = voice->toggleTranscribedText(m_hooks.microphoneDeviceID());
        text = co_await toggling;
    } catch (const std::exception &error) {
        failure = SelfApiErrors::message(error);
    }
    if (failure) {
        // A failed start leaves no half-open recording behind.
        voice->cancel();
        if (!guard)
            co_return;
        m_recordingVoice = false;
        m_sectionNotes = failure;
        setBusy(false);
        Q_EMIT changed();
        co_return;
    }
    if (!guard)
        co_return;
    if (text)
        setChatInput(MindChatVoiceCapture::appendTranscript(m_chatInput, *text));
    m_recordingVoice = voice->isRecording();
    setBusy(false);
    Q_EMIT changed();
}

QCoro::Task<void> SelfWindowModel::toggleLive()
{
    if (!m_live)
        co_return;
    if (m_liveRunning) {
        m_live->stop();
        m_liveRunning = false;
        Q_EMIT changed();
        co_return;
    }
    QPointer guard(this);
    // Also a value that start() can return: with it neither the running flag nor the notes change
    // below.
    SelfLiveMode::StartResult result = SelfLiveMode::StartResult::pending;
    std::optional<QString> failure;
    try {
        // The callback may run long after this coroutine has ended, so it holds the guard and not
        // `this`.
        auto starting = m_live->start([guard](const QString &piece) {
            if (!guard)
                return;
            SelfWindowModel *model = guard.data();
            // Pieces are joined by line breaks: "a", then "b", gives "a\nb".
            model->m_liveTranscript
                = model->m_liveTranscript.isEmpty() ? piece : model->m_liveTranscript + u'\n' + piece;
            Q_EMIT model->changed();
            // Each piece asks for a token of its own: a session outlasts an access token.
            detach(
                [](QPointer<SelfWindowModel> target, QString transcript) -> QCoro::Task<void> {
                    // The guard and the piece are parameters, which live in the coroutine's frame;
                    // captures would be gone with the temporary lambda after the first suspension.
                    auto asking = target->m_hooks.session();
                    const std::optional<SelfSession> session = co_await asking;
                    if (!target || !session)
                        co_return;
                    try {
                        // Sends this piece alone, not the transcript gathered so far.
                        auto sending = SelfClient::ingestLiveTranscript(
                            session->baseURL, session->token, transcript, std::nullopt);
                        const SelfClient::LiveIngestResponse answer = co_await sending;
                        if (target && answer.summary) {
                            // Each summary replaces the one before; an answer without one leaves
                            // it standing.
                            target->m_liveSummary = *answer.summary;
                            Q_EMIT target->changed();
                        }
                    } catch (const std::exception &) {
                        // A lost piece is not retried: the transcript already shows it.
                    }
                }(guard, piece),
                QStringLiteral("Self live piece"));
        });
        result = co_await starting;
    } catch (const std::exception &error) {
        failure = SelfApiErrors::body(SelfApiErrors::classify(error), SelfApiErrors::message(error));
    }
    if (!guard)
        co_return;
    if (failure) {
        m_sectionNotes = failure;
    } else if (result != SelfLiveMode::StartResult::pending) {
        m_liveRunning = true;
        m_sectionNotes.reset();
    }
    Q_EMIT changed();
}

} // namespace murmela
