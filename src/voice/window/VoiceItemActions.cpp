// The actions on one voice item: a note, a reminder, a new transcription, a rewrite into
// structure and a translation.
#include <algorithm>

#include <QFile>
#include <QTimeZone>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/FutureAwait.h"
#include "base/MurmelaLog.h"
#include "base/Error.h"
#include "clipboard/translate/ClipboardTranslateService.h"
#include "dictation/audio/AudioError.h"
#include "dictation/cloud/CloudError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "notes/reminders/ReminderNLParser.h"
#include "notes/reminders/ReminderService.h"
#include "notes/services/NotesStructureService.h"
#include "voice/audio/AudioComposer.h"
#include "voice/audio/VoiceAudioStore.h"
#include "voice/library/VoiceLibrary.h"
#include "voice/store/VoiceLibraryDatabase.h"
#include "voice/window/VoiceLibraryViewModel.h"

namespace murmela {

namespace {

constexpr qsizetype kWAVHeaderBytes = 44;

quint16 le16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8;
}

quint32 le32(const QByteArray &bytes, qsizetype at)
{
    return quint32(le16(bytes, at)) | quint32(le16(bytes, at + 2)) << 16;
}

// What is sent for a recording, or why nothing can be.
struct PreparedAudio
{
    QByteArray pcm;
    std::optional<QString> error;
};

// The recording as the service takes it: the recorder's PCM after its header as it is, any
// other file (a merge's M4A, a WAV of another format) decoded to that PCM first. Off the main
// thread: a decode takes as long as the audio.
PreparedAudio prepareAudio(const QString &path)
{
    QFile file(path);
    // A name that leads out of the folder names no file; a file that is gone cannot be read.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {{}, AppLanguageStore::shared().t(u"voice.audioUnreadable")};
    const QByteArray bytes = file.readAll();
    if (bytes.size() <= kWAVHeaderBytes)
        return {{}, AudioError(AudioError::Kind::tooShort).message()};
    if (VoiceLibraryViewModel::isRecorderWAV(bytes))
        return {bytes.mid(kWAVHeaderBytes), std::nullopt};
    try {
        QByteArray pcm = AudioComposer::shared().decodePCM16(path);
        if (pcm.isEmpty())
            return {{}, AudioError(AudioError::Kind::tooShort).message()};
        return {std::move(pcm), std::nullopt};
    } catch (const std::exception &) {
        return {{}, AppLanguageStore::shared().t(u"voice.audioUndecodable")};
    }
}

// Whether a transcript holds anything said: a letter or a digit, not only blanks and marks.
bool hasWords(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->message();
    return describe(error);
}

// A new transcription's failure as a sentence: a service that did not answer in time is said so.
QString retranscribeFailureText(const std::exception &error)
{
    const std::optional<CloudError::Code> code = CloudError::codeOf(error);
    if (code == CloudError::Code::timeout)
        return AppLanguageStore::shared().t(u"voice.retranscribeTimedOut");
    // A refusal carries the service's body as it came (a page, a stack trace, "oops"): our own
    // sentence stands for it.
    if (code == CloudError::Code::server || code == CloudError::Code::badResponse)
        return AppLanguageStore::shared().t(u"voice.retranscribeRefused");
    return CloudError::describe(error);
}

} // namespace

bool VoiceLibraryViewModel::isRecorderWAV(const QByteArray &bytes)
{
    if (bytes.size() < kWAVHeaderBytes)
        return false;
    return bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE" && bytes.mid(12, 4) == "fmt " && le32(bytes, 16) == 16
        && le16(bytes, 20) == 1 && le16(bytes, 22) == 1 && le32(bytes, 24) == 16000 && le16(bytes, 34) == 16
        && bytes.mid(36, 4) == "data";
}

void VoiceLibraryViewModel::saveNote(const VoiceItem &item)
{
    const NotesCaptureSaveResult result = VoiceLibrary::saveAsNote(item, QString::fromLatin1(kDefaultNotesFolderID));
    switch (result.kind) {
    case NotesCaptureSaveResult::Kind::saved:
        setMessage(t("voice.savedNote"));
        reload();
        return;
    case NotesCaptureSaveResult::Kind::queued:
        // The outbox makes the note later: another try would make two.
        setMessage(t("voice.noteQueued"));
        return;
    case NotesCaptureSaveResult::Kind::failed:
    case NotesCaptureSaveResult::Kind::notStored:
        setMessage(t("voice.saveNoteFailed"));
        return;
    }
}

void VoiceLibraryViewModel::createReminder(const VoiceItem &item)
{
    const QString text = item.displayText();
    if (text.isEmpty())
        return;
    const QDateTime reference = now();
    std::optional<ReminderDraft> parsed = ReminderNLParser(m_services.timeZone).parse(text, reference);
    const NotesCaptureSaveResult saved = VoiceLibrary::saveAsNote(item, QString::fromLatin1(kDefaultNotesFolderID));
    if (saved.kind != NotesCaptureSaveResult::Kind::saved || !saved.note) {
        // A reminder needs the note's id, which a queued note does not have yet.
        setMessage(
            saved.kind == NotesCaptureSaveResult::Kind::queued ? t("voice.reminderQueued") : t("voice.reminderNotSet"));
        reload();
        return;
    }
    ReminderDraft draft;
    if (parsed) {
        draft = *parsed;
    } else {
        draft.text = text;
        const QDateTime local = reference.toTimeZone(m_services.timeZone);
        const QDateTime tomorrow = local.addDays(1);
        draft.date = tomorrow.isValid() ? tomorrow : local;
    }
    const QString reminderID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const bool stored = ReminderService::schedule(saved.note->id, reminderID, draft);
    setMessage(stored ? t("voice.reminderCreated") : t("voice.reminderNotSet"));
    reload();
}

QCoro::Task<void> VoiceLibraryViewModel::retranscribe(VoiceItem item)
{
    if (isAudioMissing(item)) {
        setMessage(t("voice.noAudio"));
        co_return;
    }
    QPointer<VoiceLibraryViewModel> self(this);
    const QString id = item.id;
    setProcessing(id, true);
    markStatus(id, VoiceItemStatus::Processing);
    reload();
    const auto fail = [&](const QString &text) {
        markStatus(id, VoiceItemStatus::Ready);
        if (!self)
            return;
        setMessage(text);
        reload();
        setProcessing(id, false);
    };
    try {
        const QString path = VoiceAudioStore::filePath(item.audioRelpath);
        QFuture<PreparedAudio> preparing = QtConcurrent::run([path] { return prepareAudio(path); });
        PreparedAudio audio = co_await awaitFromLoop(preparing);
        if (!self || audio.error) {
            fail(audio.error.value_or(QString()));
            co_return;
        }
        auto sessionTask = mindHostSession();
        std::optional<MindHostSession> session = co_await sessionTask;
        if (!self || !session) {
            fail(t("mind.signInRequired"));
            co_return;
        }
        DictationContextPayload context
            = m_services.transcriptionContext ? m_services.transcriptionContext() : DictationContextPayload {};
        context.punctEngine = QStringLiteral("rules_pause");
        const QString language = m_services.uiLanguage ? m_services.uiLanguage() : QString();
        const QStringList languages = language.isEmpty() ? QStringList() : QStringList {language};
        auto client = std::make_unique<CloudEngineClient>(m_services.cloudLimits);
        auto transcribing
            = client->transcribe(session->baseURL, session->token, audio.pcm, context, languages, {}, true);
        CloudEngineClient::FinalResult result = co_await transcribing;
        if (!self) {
            markStatus(id, VoiceItemStatus::Ready);
            co_return;
        }
        if (!hasWords(result.rawText) && !hasWords(result.polishedText)) {
            // Nothing usable came back: the item's text stays as it is.
            fail(t("voice.retranscribeEmpty"));
            co_return;
        }
        const std::optional<VoiceTranscriptVersion> version = VoiceLibraryDatabase::shared().addTranscriptVersion(
            id, VoiceTranscriptKind::Retranscribe, result.rawText, result.polishedText);
        if (!version) {
            // The item keeps its texts; saying it was transcribed again would be untrue.
            fail(t("voice.versionNotSaved"));
            co_return;
        }
        if (std::optional<VoiceItem> stored = VoiceLibraryDatabase::shared().item(id)) {
            stored->status = VoiceItemStatus::Ready;
            stored->engine = QStringLiteral("cloud");
            stored->updatedAt = now();
            // The new version is stored; only the row's state lags behind.
            if (!VoiceLibraryDatabase::shared().insert(*stored))
                MurmelaLog::error(QStringLiteral("Voice item state not updated after re-transcription"));
        }
        setMessage(t("voice.retranscribed"));
        reload();
        setProcessing(id, false);
    } catch (const std::exception &error) {
        fail(retranscribeFailureText(error));
    }
}

QList<VoiceTranscriptVersion> VoiceLibraryViewModel::versions(const QString &id) const
{
    return VoiceLibraryDatabase::shared().versions(id);
}

void VoiceLibraryViewModel::restoreVersion(const VoiceItem &item, const QString &versionID)
{
    const bool restored = VoiceLibraryDatabase::shared().restoreVersion(item.id, versionID);
    setMessage(restored ? t("voice.versionRestored") : t("voice.versionNotRestored"));
    reload();
}

QString VoiceLibraryViewModel::renderStructure(const NotesStructureService::Response &structure)
{
    QStringList parts;
    if (!structure.title.isEmpty())
        parts.append(structure.title);
    for (const NotesStructureService::Block &block : structure.blocks) {
        QString part;
        if (block.type == QLatin1String("checklist") && block.items) {
            QStringList lines;
            for (const NoteChecklistItem &line : *block.items)
                lines.append((line.checked ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 ")) + line.text);
            part = lines.join(QLatin1Char('\n'));
        } else {
            part = block.text.value_or(QString());
        }
        // An empty part would only add blank lines.
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral("\n\n"));
}

QCoro::Task<void> VoiceLibraryViewModel::polishLogical(VoiceItem item)
{
    QPointer<VoiceLibraryViewModel> self(this);
    const QString id = item.id;
    setProcessing(id, true);
    auto sessionTask = mindHostSession();
    std::optional<MindHostSession> session = co_await sessionTask;
    if (!self)
        co_return;
    const QString text = item.displayText().trimmed();
    const QString base
        = session ? session->baseURL : (MindHost::installed() ? MindHost::installed()->apiBaseURL() : QString());
    const std::optional<QString> token = session ? std::optional(session->token) : std::nullopt;
    const QString locale = m_services.uiLanguage ? m_services.uiLanguage() : QString();
    NotesStructureService::Response structure;
    if (!text.isEmpty()) {
        auto structuring
            = NotesStructureService::structure(text, base, token, locale, QString::fromUtf8(m_services.timeZone.id()));
        structure = co_await structuring;
        if (!self)
            co_return;
    }
    QString rendered = renderStructure(structure);
    if (rendered.isEmpty())
        rendered = item.displayText();
    const bool stored = VoiceLibraryDatabase::shared()
                            .addTranscriptVersion(id, VoiceTranscriptKind::Structure, item.rawText, rendered)
                            .has_value();
    setMessage(stored ? t("voice.polishedDone") : t("voice.versionNotSaved"));
    reload();
    setProcessing(id, false);
}

QCoro::Task<void> VoiceLibraryViewModel::translate(VoiceItem item, QString language)
{
    QPointer<VoiceLibraryViewModel> self(this);
    const QString id = item.id;
    setProcessing(id, true);
    auto sessionTask = mindHostSession();
    std::optional<MindHostSession> session = co_await sessionTask;
    if (!self)
        co_return;
    if (!session) {
        setMessage(t("mind.signInRequired"));
        setProcessing(id, false);
        co_return;
    }
    try {
        auto translating
            = ClipboardTranslateService::translate(item.displayText(), language, session->baseURL, session->token);
        const ClipboardTranslateService::Result result = co_await translating;
        if (!self)
            co_return;
        bool stored = false;
        if (std::optional<VoiceItem> row = VoiceLibraryDatabase::shared().item(id)) {
            row->translatedText = result.translated;
            row->translatedLang = language;
            row->updatedAt = now();
            stored = VoiceLibraryDatabase::shared().insert(*row);
        }
        setMessage(stored ? t("voice.translated") : t("voice.translationNotSaved"));
        reload();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setMessage(errorText(error));
    }
    setProcessing(id, false);
}

} // namespace murmela
