// The actions on one voice item: a note, a reminder, a new transcription, a rewrite into
// structure and a translation.
#include <algorithm>

#include <QFile>
#include <QTimeZone>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/Coro.h"
#include "base/FutureAwait.h"
#include "base/MurmelaLog.h"
#include "base/Error.h"
#include "clipboard/translate/ClipboardTranslateService.h"
#include "dictation/audio/AudioError.h"
#include "dictation/cloud/CloudError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "notes/reminders/ReminderNLParser.h"
#include "notes/reminders/ReminderEnvironment.h"
#include "notes/reminders/ReminderService.h"
#include "notes/services/NotesStructureService.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "voice/audio/AudioComposer.h"
#include "voice/audio/VoiceAudioStore.h"
#include "voice/library/VoiceLibrary.h"
#include "voice/store/VoiceLibraryDatabase.h"
#include "voice/window/VoiceLibraryViewModel.h"

namespace murmela {

namespace {

// The 12-byte RIFF/WAVE preamble, a fmt chunk of 8 + 16 bytes and the data chunk's own 8-byte
// header: 12 + 24 + 8 = 44. prepareAudio() cuts here only once isRecorderWAV() has matched exactly
// that layout.
constexpr qsizetype kWAVHeaderBytes = 44;

// Reads two bytes, low one first: 80 3E gives 0x3E80, which is 16000. There is no length check, so
// the caller must know that `at + 1` lies within `bytes`.
quint16 le16(const QByteArray &bytes, qsizetype at)
{
    // The quint8 casts matter because char may be signed: 0x80 would otherwise widen to a negative
    // number and set all the upper bits of the result.
    return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8;
}

quint32 le32(const QByteArray &bytes, qsizetype at)
{
    // The high half is widened before its shift, so the shift happens in 32 unsigned bits. The
    // bytes 80 3E 00 00 give 0x3E80 | 0 << 16 = 16000.
    return quint32(le16(bytes, at)) | quint32(le16(bytes, at + 2)) << 16;
}

// What is sent for a recording, or why nothing can be.
struct PreparedAudio
{
    // Samples without a header, and empty whenever `error` is set.
    QByteArray pcm;
    // A sentence ready for the status line; nullopt means that `pcm` can be sent.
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
    // A file of 44 bytes or fewer is too short whatever its format, so this comes before the
    // format is looked at. For the recorder's own WAV, 44 bytes is a header with no samples after
    // it.
    if (bytes.size() <= kWAVHeaderBytes)
        return {{}, AudioError(AudioError::Kind::tooShort).message()};
    if (VoiceLibraryViewModel::isRecorderWAV(bytes))
        return {bytes.mid(kWAVHeaderBytes), std::nullopt};
    // A failed decode becomes a sentence here, so it reaches the caller as a value like the other
    // refusals and not as an exception carried through the future.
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
    // "ok" has words while "... !" has none, and an empty text has none either, since any_of over
    // nothing is false.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The text translate() shows for a failure: the application's own errors bring their message, and
// other exceptions go through the general describe().
QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->message();
    return describe(error);
}

// A new transcription's failure as a sentence: a service that did not answer in time is said so.
QString retranscribeFailureText(const std::exception &error)
{
    // An exception without a cloud code leaves this empty. An empty optional equals none of the
    // codes below, so such an error falls through to the general description.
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
    // Guards the fixed offsets read below, which reach up to byte 39.
    if (bytes.size() < kWAVHeaderBytes)
        return false;
    // In WAV terms: a 16-byte fmt chunk, format 1 (PCM), one channel, 16000 Hz, 16 bits a sample,
    // and the data chunk directly behind it. A stereo or 44100 Hz file, or one with another chunk
    // before "data", fails here and is decoded instead.
    return bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE" && bytes.mid(12, 4) == "fmt " && le32(bytes, 16) == 16
        && le16(bytes, 20) == 1 && le16(bytes, 22) == 1 && le32(bytes, 24) == 16000 && le16(bytes, 34) == 16
        && bytes.mid(36, 4) == "data";
}

void VoiceLibraryViewModel::saveNote(const VoiceItem &item)
{
    // The task takes the item by value: the caller's reference may be gone by the time the
    // coroutine resumes.
    detach(saveNoteTask(item), QStringLiteral("voice item note"));
}

QCoro::Task<void> VoiceLibraryViewModel::saveNoteTask(VoiceItem item)
{
    // Becomes null when the model is destroyed during a wait. Members may be touched after a
    // co_await only once this has been checked.
    QPointer<VoiceLibraryViewModel> self(this);
    // The job holds its own copy of the item and uses nothing of the model, so the note is saved
    // even if the window closes meanwhile.
    auto saving = MurmelaSQLiteGate::awaitSync(
        [item] { return VoiceLibrary::saveAsNote(item, QString::fromLatin1(kDefaultNotesFolderID)); });
    const NotesCaptureSaveResult result = co_await saving;
    if (!self)
        co_return;
    switch (result.kind) {
    case NotesCaptureSaveResult::Kind::saved:
        setMessage(t("voice.savedNote"));
        // Only a note that exists now reloads the list; a queued or failed one just sets the
        // message.
        reload();
        co_return;
    case NotesCaptureSaveResult::Kind::queued:
        // The outbox makes the note later: another try would make two.
        setMessage(t("voice.noteQueued"));
        co_return;
    case NotesCaptureSaveResult::Kind::failed:
    case NotesCaptureSaveResult::Kind::notStored:
        setMessage(t("voice.saveNoteFailed"));
        co_return;
    }
}

void VoiceLibraryViewModel::createReminder(const VoiceItem &item)
{
    // Without text there is nothing to parse or to remind of, so nothing is stored and no message
    // is set.
    if (item.displayText().isEmpty())
        return;
    detach(createReminderTask(item), QStringLiteral("voice item reminder"));
}

QCoro::Task<void> VoiceLibraryViewModel::createReminderTask(VoiceItem item)
{
    QPointer<VoiceLibraryViewModel> self(this);
    const QString text = item.displayText();
    // One reading of the clock serves both the parser and the fallback date, so the two cannot
    // disagree about the day.
    const QDateTime reference = now();
    ReminderDraft draft;
    // A text the parser finds no reminder in still gets one: the whole text, due at the same time
    // tomorrow. Asked for at 09:30 on 3 May, it is due at 09:30 on 4 May.
    if (std::optional<ReminderDraft> parsed = ReminderNLParser(m_services.timeZone).parse(text, reference)) {
        draft = *parsed;
    } else {
        draft.text = text;
        // The day is added in the user's zone, not in UTC, so the time on the clock stays the same
        // across a change to or from summer time.
        const QDateTime local = reference.toTimeZone(m_services.timeZone);
        const QDateTime tomorrow = local.addDays(1);
        // Should the addition give no valid time, the present moment is used.
        draft.date = tomorrow.isValid() ? tomorrow : local;
    }
    // Made before the job runs, because the stored row and the later arming must name the same
    // reminder.
    const QString reminderID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    struct Stored
    {
        // The starting values describe a total failure, and the job fills in only what it
        // achieved. `noteID` is set once the note exists, so `reminder` is never true without it.
        NotesCaptureSaveResult::Kind note = NotesCaptureSaveResult::Kind::failed;
        std::optional<QString> noteID;
        bool reminder = false;
    };
    // The note and the reminder's row on the queue; only a stored row is armed, here.
    auto storing
        = MurmelaSQLiteGate::awaitSync([item, draft, reminderID, notes = ReminderEnvironment::current().notes()] {
              const NotesCaptureSaveResult saved
                  = VoiceLibrary::saveAsNote(item, QString::fromLatin1(kDefaultNotesFolderID));
              Stored stored;
              stored.note = saved.kind;
              // A reminder needs the note's id, which a queued note does not have yet.
              if (saved.kind != NotesCaptureSaveResult::Kind::saved || !saved.note)
                  return stored;
              stored.noteID = saved.note->id;
              // Without a notes store the reminder stays unset although its note is saved; the
              // message then says that no reminder was set.
              stored.reminder = notes && ReminderService::store(*notes, saved.note->id, reminderID, draft);
              return stored;
          });
    const Stored stored = co_await storing;
    // Comes before the check of `self` on purpose: the row is stored whether or not the window is
    // still open, and returning first would leave it without an alarm.
    if (stored.reminder)
        ReminderService::arm(*stored.noteID, reminderID, draft);
    if (!self)
        co_return;
    // No note id means the note was queued or failed, and the two are told apart. With an id, the
    // result of the reminder itself decides the message.
    if (!stored.noteID)
        setMessage(stored.note == NotesCaptureSaveResult::Kind::queued ? t("voice.reminderQueued")
                                                                       : t("voice.reminderNotSet"));
    else
        setMessage(stored.reminder ? t("voice.reminderCreated") : t("voice.reminderNotSet"));
    // Runs for each outcome, since the note may have been stored even where the reminder was not.
    reload();
}

// Marks the item as processing, prepares its audio, fetches the session and dictionary, asks the
// cloud and stores the answer as a new version. Once the item is marked, a way out that stores
// nothing must first put the stored status back to Ready; the `fail` helper does that even when
// the model is gone.
QCoro::Task<void> VoiceLibraryViewModel::retranscribe(VoiceItem item)
{
    // Checked before the item is marked, so this return has nothing to undo.
    if (isAudioMissing(item)) {
        setMessage(t("voice.noAudio"));
        co_return;
    }
    QPointer<VoiceLibraryViewModel> self(this);
    const QString id = item.id;
    // Two separate marks: this one lives in the model and drives the window, the next is written
    // to the stored row.
    setProcessing(id, true);
    // A QCoro task starts running when it is called, so the write is on the queue before the
    // reload's read, and the list comes back showing the new status.
    auto processing = markStatus(id, VoiceItemStatus::Processing);
    reload();
    co_await processing;
    // Ready again once the store has it, before anything is said.
    const auto fail = [&](QString text) -> QCoro::Task<void> {
        // markStatus() is static and takes copies, so it works after the model is destroyed. Were
        // `self` checked first, closing the window would leave the row at Processing.
        auto ready = markStatus(id, VoiceItemStatus::Ready);
        co_await ready;
        if (!self)
            co_return;
        setMessage(text);
        reload();
        setProcessing(id, false);
    };
    std::optional<QString> failure;
    try {
        const QString path = VoiceAudioStore::filePath(item.audioRelpath);
        // The path is copied into the worker, and the coroutine resumes on the main thread's loop,
        // where the members may be used.
        QFuture<PreparedAudio> preparing = QtConcurrent::run([path] { return prepareAudio(path); });
        PreparedAudio audio = co_await awaitFromLoop(preparing);
        // A vanished model also goes through fail(), just for the status. The empty text is never
        // shown then, because fail() stops before setMessage().
        if (!self || audio.error) {
            auto failing = fail(audio.error.value_or(QString()));
            co_await failing;
            co_return;
        }
        auto sessionTask = mindHostSession();
        std::optional<MindHostSession> session = co_await sessionTask;
        if (!self || !session) {
            auto failing = fail(t("mind.signInRequired"));
            co_await failing;
            co_return;
        }
        // Reads the user's words on the gate's queue, so they are at hand when the context is
        // built on the main thread below.
        auto reading = MurmelaSQLiteGate::awaitSync([] { return LocalDatabase::dictionaryWordsIfOpen(); });
        const QStringList dictionary = co_await reading;
        if (!self) {
            auto failing = fail(QString());
            co_await failing;
            co_return;
        }
        // The service functions are optional, and calling an empty std::function throws; an empty
        // payload stands in.
        DictationContextPayload context = m_services.transcriptionContext ? m_services.transcriptionContext(dictionary)
                                                                          : DictationContextPayload {};
        // Set after the payload is built, so it replaces whatever value the context function gave.
        context.punctEngine = QStringLiteral("rules_pause");
        const QString language = m_services.uiLanguage ? m_services.uiLanguage() : QString();
        // "de" becomes a list of one, and no configured language becomes an empty list, not a list
        // holding an empty string.
        const QStringList languages = language.isEmpty() ? QStringList() : QStringList {language};
        // Owned by the coroutine's frame, so the client outlives the wait for its answer.
        auto client = std::make_unique<CloudEngineClient>(m_services.cloudLimits);
        auto transcribing
            = client->transcribe(session->baseURL, session->token, audio.pcm, context, languages, {}, true);
        CloudEngineClient::FinalResult result = co_await transcribing;
        // The window closed during the request: the answer is dropped and only the status is put
        // back.
        if (!self) {
            auto ready = markStatus(id, VoiceItemStatus::Ready);
            co_await ready;
            co_return;
        }
        // One text with words is enough: a raw "hello" with an empty polished text is still
        // stored.
        if (!hasWords(result.rawText) && !hasWords(result.polishedText)) {
            // Nothing usable came back: the item's text stays as it is.
            auto failing = fail(t("voice.retranscribeEmpty"));
            co_await failing;
            co_return;
        }
        // `version`: the new text is stored. `stateLags`: it is stored, but the row's status,
        // engine and time were not written. `nothing`: no version was added.
        enum class Stored { version, stateLags, nothing };
        auto storing
            = MurmelaSQLiteGate::awaitSync([id, raw = result.rawText, polished = result.polishedText, at = now()] {
                  VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
                  if (!db.addTranscriptVersion(id, VoiceTranscriptKind::Retranscribe, raw, polished))
                      return Stored::nothing;
                  // The row is read afresh in the same job. Writing back `item`, which was copied
                  // before the cloud was asked, would overwrite changes made in the meantime.
                  std::optional<VoiceItem> stored = db.item(id);
                  if (!stored)
                      return Stored::version;
                  stored->status = VoiceItemStatus::Ready;
                  stored->engine = QStringLiteral("cloud");
                  stored->updatedAt = at;
                  return db.insert(*stored) ? Stored::version : Stored::stateLags;
              });
        const Stored stored = co_await storing;
        if (stored == Stored::nothing) {
            // The item keeps its texts; saying it was transcribed again would be untrue.
            auto failing = fail(t("voice.versionNotSaved"));
            co_await failing;
            co_return;
        }
        // The new version is stored; only the row's state lags behind.
        if (stored == Stored::stateLags)
            MurmelaLog::error(QStringLiteral("Voice item state not updated after re-transcription"));
        if (!self)
            co_return;
        setMessage(t("voice.retranscribed"));
        reload();
        setProcessing(id, false);
    } catch (const std::exception &error) {
        // Only the text is kept, since the exception ends with its handler.
        failure = retranscribeFailureText(error);
    }
    // No waiting inside a handler: the failure is told after it.
    if (failure) {
        // The exception may have come from any of the waits above, so the model may be gone;
        // fail() copes with that and restores the status either way.
        auto failing = fail(*failure);
        co_await failing;
    }
}

// Answers at once from what was last read and starts a new read when the item or its time has
// changed. The caller gets the fresh list by asking again after `changed`.
QList<VoiceTranscriptVersion> VoiceLibraryViewModel::versions(const VoiceItem &item)
{
    // A version written by another changes the item: it is read again, as after every list.
    const QString asked = item.id + item.updatedAt.toString(Qt::ISODateWithMs);
    if (asked != m_versionsAsked) {
        // Noted before the read starts, so repeated calls while it is under way do not start
        // another. reloadTask() clears it to force a new read.
        m_versionsAsked = asked;
        detach(readVersionsTask(++m_versionsReadNumber, item.id), QStringLiteral("voice item versions"));
    }
    // Another item's versions are never handed out: until this item's read arrives, the list is
    // empty.
    return m_versionsID == item.id ? m_versions : QList<VoiceTranscriptVersion>();
}

QCoro::Task<void> VoiceLibraryViewModel::readVersionsTask(quint64 number, QString id)
{
    QPointer<VoiceLibraryViewModel> self(this);
    auto reading = MurmelaSQLiteGate::awaitSync([id] { return VoiceLibraryDatabase::shared().versions(id); });
    QList<VoiceTranscriptVersion> versions = co_await reading;
    // With a quick change from item A to item B, the read for A carries the lower number and is
    // dropped, however late it comes.
    if (!self || number != m_versionsReadNumber)
        co_return;
    // Read again with every list: told only when what versions() gives the item changed.
    const bool same = (m_versionsID == id ? m_versions : QList<VoiceTranscriptVersion>()) == versions;
    // Set together with the list, and even when nothing visible changed: for a new item without
    // versions the answer was empty before and still is, but the cache now belongs to that item.
    m_versionsID = id;
    m_versions = std::move(versions);
    if (!same)
        Q_EMIT changed();
}

void VoiceLibraryViewModel::restoreVersion(const VoiceItem &item, const QString &versionID)
{
    detach(restoreVersionTask(item.id, versionID), QStringLiteral("voice version restore"));
}

QCoro::Task<void> VoiceLibraryViewModel::restoreVersionTask(QString id, QString versionID)
{
    QPointer<VoiceLibraryViewModel> self(this);
    auto write = MurmelaSQLiteGate::awaitSync(
        [id, versionID] { return VoiceLibraryDatabase::shared().restoreVersion(id, versionID); });
    const bool restored = co_await write;
    if (!self)
        co_return;
    setMessage(restored ? t("voice.versionRestored") : t("voice.versionNotRestored"));
    // The reload also has the versions read again, because it clears the key they were asked
    // under.
    reload();
}

// Joins the title and blocks with a blank line between them. The title "Shopping", a text "For
// Sunday" and a checklist with milk ticked and eggs open give "Shopping", "For Sunday" and then "☑
// milk" and "☐ eggs" on adjoining lines. A structure without content gives an empty string, which
// polishLogical() relies on.
QString VoiceLibraryViewModel::renderStructure(const NotesStructureService::Response &structure)
{
    QStringList parts;
    if (!structure.title.isEmpty())
        parts.append(structure.title);
    for (const NotesStructureService::Block &block : structure.blocks) {
        QString part;
        // A checklist block that brings no items is treated as a text block.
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

// Stores a structured rewrite as a new version of the item. Unlike translate(), it goes on without
// a session, sending no token.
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
    // The address comes from the session, else from the installed Mind host, and is empty when
    // there is neither.
    const QString base
        = session ? session->baseURL : (MindHost::installed() ? MindHost::installed()->apiBaseURL() : QString());
    const std::optional<QString> token = session ? std::optional(session->token) : std::nullopt;
    const QString locale = m_services.uiLanguage ? m_services.uiLanguage() : QString();
    NotesStructureService::Response structure;
    // A text of blanks only is not sent; `structure` then stays empty and the fallback below
    // applies.
    if (!text.isEmpty()) {
        auto structuring
            = NotesStructureService::structure(text, base, token, locale, QString::fromUtf8(m_services.timeZone.id()));
        structure = co_await structuring;
        if (!self)
            co_return;
    }
    QString rendered = renderStructure(structure);
    // With no structure to show, the version holds the item's present text, so an empty one is
    // never offered for storing.
    if (rendered.isEmpty())
        rendered = item.displayText();
    auto storing = MurmelaSQLiteGate::awaitSync([id, raw = item.rawText, rendered] {
        return VoiceLibraryDatabase::shared()
            .addTranscriptVersion(id, VoiceTranscriptKind::Structure, raw, rendered)
            .has_value();
    });
    const bool stored = co_await storing;
    if (!self)
        co_return;
    setMessage(stored ? t("voice.polishedDone") : t("voice.versionNotSaved"));
    reload();
    setProcessing(id, false);
}

// Translates the displayed text and writes the result into the stored row. The translation belongs
// to the row itself and adds no transcript version.
QCoro::Task<void> VoiceLibraryViewModel::translate(VoiceItem item, QString language)
{
    QPointer<VoiceLibraryViewModel> self(this);
    const QString id = item.id;
    setProcessing(id, true);
    auto sessionTask = mindHostSession();
    std::optional<MindHostSession> session = co_await sessionTask;
    if (!self)
        co_return;
    // Ends before the shared last line of the method, so the processing mark has to be taken off
    // here as well.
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
        auto storing = MurmelaSQLiteGate::awaitSync([id, translated = result.translated, language, at = now()] {
            VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
            // Read again after the network wait, so only the translation and the time change and a
            // pin set meanwhile survives. A row that no longer exists counts as not saved.
            std::optional<VoiceItem> row = db.item(id);
            if (!row)
                return false;
            row->translatedText = translated;
            row->translatedLang = language;
            row->updatedAt = at;
            return db.insert(*row);
        });
        const bool stored = co_await storing;
        if (!self)
            co_return;
        setMessage(stored ? t("voice.translated") : t("voice.translationNotSaved"));
        reload();
    } catch (const std::exception &error) {
        // The exception can arrive after the model was destroyed, so the check is needed here as
        // after an ordinary wait.
        if (!self)
            co_return;
        setMessage(errorText(error));
    }
    // Reached after a success, a failed write and an exception alike; without it the item would go
    // on looking busy.
    setProcessing(id, false);
}

} // namespace murmela
