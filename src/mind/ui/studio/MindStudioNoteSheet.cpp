/*
 * Lays out the editor of one note and carries each change of its title or body through edited() to
 * two places: the copy the host keeps and the saver that sends it. The saver is a separate object
 * held by a QPointer, so a last flush can finish after the sheet has gone. Every close runs
 * through done(), which either waits in closeAfterSave() or lets the saver go in release().
 * Conversion and deletion share finishWith(), which runs the service call, then the host's
 * follow-up, then the close. After an await the coroutines check their QPointers before they touch
 * the sheet again.
 */
#include "mind/ui/studio/MindStudioNoteSheet.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/studio/MindStudioNoteSaver.h"
#include "mind/ui/MindPanePieces.h"
#include "foundation/ui/PlainLabel.h"
#include "mind/window/MindFailureText.h"

using namespace Qt::StringLiterals;

namespace murmela {

// The saver takes its id from m_note, not from `note`, which has been moved from by then. This
// rests on m_note being declared before m_saver in the class, since members are initialised in
// that order.
MindStudioNoteSheet::MindStudioNoteSheet(
    QString notebookID, MindClient::Artifact note, bool readOnly, Host host, QWidget *parent)
    : QDialog(parent)
    , m_notebookID(std::move(notebookID))
    , m_note(std::move(note))
    , m_readOnly(readOnly)
    , m_host(std::move(host))
    , m_saver(new MindStudioNoteSaver(m_note.id, mindText(u"mind.studio.noteUntitled")))
    , m_status(plainLabel())
    , m_title(new QLineEdit)
    , m_delete(new QToolButton)
    , m_toolbar(new QWidget)
    , m_style(new QComboBox)
    , m_body(new QPlainTextEdit)
    , m_convert(new QPushButton(mindText(u"mind.studio.convertToSource")))
{
    setObjectName(u"mind-studio-note-sheet"_s);
    setWindowTitle(mindText(u"mind.studio.noteBreadcrumb"));
    setMinimumSize(560, 480);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 20, 14);
    header->setSpacing(10);
    auto *crumb = plainLabel(mindText(u"mind.studio.noteBreadcrumb"));
    QFont crumbFont = crumb->font();
    crumbFont.setWeight(QFont::Medium);
    crumb->setFont(crumbFont);
    header->addWidget(crumb);
    header->addStretch(1);
    m_status->setObjectName(u"mind-studio-note-status"_s);
    m_status->setStyleSheet(u"color: %1;"_s.arg(MindPaneColors::muted(palette()).name()));
    header->addWidget(m_status);
    auto *close = new QToolButton;
    close->setObjectName(u"mind-studio-note-close"_s);
    close->setIcon(mindIcon(u"window-close"_s, QStyle::SP_TitleBarCloseButton));
    close->setAccessibleName(mindText(u"mind.library.cancel"));
    close->setAutoRaise(true);
    // reject() ends in the virtual done(), so this button and Escape take the same way through the
    // check for unsaved edits.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    root->addLayout(header);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(20, 14, 20, 0);
    titleRow->setSpacing(10);
    m_title->setObjectName(u"mind-studio-note-title"_s);
    m_title->setPlaceholderText(mindText(u"mind.studio.noteUntitled"));
    m_title->setFrame(false);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    titleRow->addWidget(m_title, 1);
    m_delete->setObjectName(u"mind-studio-note-delete"_s);
    m_delete->setIcon(mindIcon(u"user-trash"_s, QStyle::SP_TrashIcon));
    m_delete->setAccessibleName(mindText(u"mind.studioDelete"));
    m_delete->setAutoRaise(true);
    m_delete->setVisible(!m_readOnly);
    connect(m_delete, &QToolButton::clicked, this, [this] { detach(deleteNote(), u"Mind studio note delete"_s); });
    titleRow->addWidget(m_delete);
    root->addLayout(titleRow);

    m_toolbar->setObjectName(u"mind-studio-note-toolbar"_s);
    auto *tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(20, 8, 20, 8);
    tools->setSpacing(6);
    // Makes one mark button of the toolbar. The click handler copies `prefix` and `suffix`,
    // because the references end with this call while the button lives on.
    const auto tool = [&](const QString &text, const QString &prefix, const QString &suffix, const QString &name) {
        auto *button = new QToolButton;
        button->setObjectName(name);
        button->setText(text);
        // The editor keeps the focus, so the marks go round its selection.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(28, 26);
        connect(button, &QToolButton::clicked, this, [this, prefix, suffix] { wrapSelection(prefix, suffix); });
        tools->addWidget(button);
        return button;
    };
    QFont bold = font();
    bold.setBold(true);
    tool(u"B"_s, u"**"_s, u"**"_s, u"mind-studio-note-bold"_s)->setFont(bold);
    QFont italic = font();
    italic.setItalic(true);
    tool(u"I"_s, u"*"_s, u"*"_s, u"mind-studio-note-italic"_s)->setFont(italic);
    // The selection becomes the link's text and the address is left to be typed over: "docs" turns
    // into "[docs](url)".
    tool(QString(), u"["_s, u"](url)"_s, u"mind-studio-note-link"_s)
        ->setIcon(mindIcon(u"insert-link"_s, QStyle::SP_FileLinkIcon));
    tool(u"</>"_s, u"`"_s, u"`"_s, u"mind-studio-note-code"_s);
    m_style->setObjectName(u"mind-studio-note-style"_s);
    // If the box took the focus, the next mark button would find the editor without it and
    // wrapSelection() would append at the end of the text.
    m_style->setFocusPolicy(Qt::NoFocus);
    // Normal has to stay at index 0, the entry applyHeading() goes back to.
    m_style->addItem(mindText(u"mind.studio.noteStyleNormal"), int(BlockStyle::Normal));
    m_style->addItem(mindText(u"mind.studio.noteStyleHeading"), int(BlockStyle::H1));
    connect(m_style, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_style->itemData(index).toInt() == int(BlockStyle::H1))
            applyHeading();
    });
    tools->addWidget(m_style);
    tools->addStretch(1);
    root->addWidget(m_toolbar);

    m_body->setObjectName(u"mind-studio-note-body"_s);
    m_body->setMinimumHeight(260);
    auto *editorRow = new QHBoxLayout;
    editorRow->setContentsMargins(20, 0, 20, 0);
    editorRow->addWidget(m_body);
    root->addLayout(editorRow, 1);
    if (m_readOnly) {
        auto *offline = plainLabel(mindText(u"mind.studio.noteOffline"));
        offline->setObjectName(u"mind-studio-note-offline"_s);
        offline->setContentsMargins(20, 8, 20, 0);
        offline->setStyleSheet(u"color: %1;"_s.arg(MindPaneColors::muted(palette()).name()));
        root->addWidget(offline);
    }
    root->addSpacing(8);
    m_convert->setObjectName(u"mind-studio-note-convert"_s);
    m_convert->setIcon(mindIcon(u"document-new"_s, QStyle::SP_FileIcon));
    m_convert->setMinimumHeight(40);
    m_convert->setStyleSheet(u"QPushButton { background: %1; color: %2; border-radius: 12px; font-weight: 600; }"
                             " QPushButton:disabled { background: %3; }"_s.arg(MindPaneColors::cta().name(),
                                 MindPaneColors::ctaForeground().name(), MindPaneColors::inset(palette()).name()));
    connect(m_convert, &QPushButton::clicked, this, [this] { detach(convert(), u"Mind studio note convert"_s); });
    auto *convertRow = new QHBoxLayout;
    convertRow->setContentsMargins(20, 20, 20, 20);
    convertRow->addWidget(m_convert);
    root->addLayout(convertRow);

    // The fields are filled before their signals are connected, so opening a note does not count
    // as an edit and sends nothing.
    m_title->setText(m_note.title);
    m_body->setPlainText(m_note.body_text.value_or(QString()));
    connect(m_title, &QLineEdit::textChanged, this, &MindStudioNoteSheet::edited);
    connect(m_body, &QPlainTextEdit::textChanged, this, &MindStudioNoteSheet::edited);

    // The saver outlives the sheet while it sends the last edit, so its replies go to the host.
    MindStudioNoteSaver *saver = m_saver;
    // Copies, because the next two handlers must not reach into the sheet. They are bound to the
    // saver and last as long as it does.
    const Host hostCalls = m_host;
    const QString noteID = m_note.id;
    connect(saver, &MindStudioNoteSaver::saved, saver, [hostCalls, saver, noteID](const MindClient::Artifact &reply) {
        if (hostCalls.noteSaved)
            hostCalls.noteSaved(reply);
        if (hostCalls.setError)
            hostCalls.setError(std::nullopt);
        // A reply may answer an older text: when more was typed while the save ran, hasUnsaved()
        // is still true and the kept copy stays.
        if (!saver->hasUnsaved() && hostCalls.forgetUnsaved)
            hostCalls.forgetUnsaved(noteID);
    });
    connect(saver, &MindStudioNoteSaver::failed, saver, [hostCalls, saver, noteID](const QString &message) {
        // The words go to the host at once: a quit before the next try must not lose them.
        if (hostCalls.keepUnsaved)
            hostCalls.keepUnsaved(noteID, saver->pendingTitle(), saver->pendingBody());
        if (hostCalls.setError)
            hostCalls.setError(message);
    });
    // Bound to the sheet, since it writes the sheet's members; Qt drops the connection when the
    // sheet is destroyed. A successful save also clears the mark of a failed close, so the next
    // close waits for its save again.
    connect(saver, &MindStudioNoteSaver::saved, this, [this] {
        m_saveFailedOnClose = false;
        setStatus(mindText(u"mind.studio.noteSaved"));
    });
    connect(saver, &MindStudioNoteSaver::failed, this, [this] { setStatus(QString()); });
    // A quit (the tray's, or a termination signal) may never let a waiting save run.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MindStudioNoteSheet::keepWhatIsUnsaved);
    // Filling the fields above ran no edited(), so the first enabled state has to be set here.
    refreshEnabled();
}

MindStudioNoteSheet::~MindStudioNoteSheet()
{
    // Gone without done() (its window closed): the waiting edit still goes out.
    release();
}

void MindStudioNoteSheet::release()
{
    // done() and the destructor both come here, and the second call must do nothing. A saver that
    // is already gone has nothing left to flush.
    if (m_closing || !m_saver)
        return;
    m_closing = true;
    // On disk before the flush: the process may end before the service answers it.
    keepWhatIsUnsaved();
    // The lambda captures nothing and takes all it needs as parameters. Parameters taken by value
    // live in the coroutine's own frame, whereas captures would live in `finish`, which is
    // destroyed when release() returns, possibly in the middle of the flush.
    auto finish = [](QPointer<MindStudioNoteSaver> saver, Host host, QString id) -> QCoro::Task<void> {
        auto pendingFlush = saver->flush();
        co_await std::move(pendingFlush);
        // Deleting the note disposes of the saver too, which can happen during the flush.
        if (!saver)
            co_return;
        // Not saved: the words wait for the note's next opening rather than going with the sheet.
        if (saver->hasUnsaved() && host.keepUnsaved)
            host.keepUnsaved(id, saver->pendingTitle(), saver->pendingBody());
        saver->deleteLater();
    };
    detach(finish(m_saver, m_host, m_note.id), u"Mind studio note flush"_s);
}

void MindStudioNoteSheet::keepWhatIsUnsaved()
{
    if (m_readOnly || !m_saver || !m_host.keepUnsaved)
        return;
    // A save in flight counts as unsaved, because the service has not confirmed its text yet.
    if (m_saver->hasUnsaved() || m_saver->inFlight())
        m_host.keepUnsaved(m_note.id, m_saver->pendingTitle(), m_saver->pendingBody());
}

void MindStudioNoteSheet::restoreUnsaved(const QString &title, const QString &body)
{
    if (m_readOnly)
        return;
    m_title->setText(title);
    m_body->setPlainText(body);
    // Unchanged fields send no edit of their own.
    edited();
    setStatus(mindText(u"mind.studio.noteRestored"));
}

// Started by done() in place of the close. It takes a QPointer to the sheet and its own one to the
// saver before the first await, as either may be destroyed while the flush runs.
QCoro::Task<void> MindStudioNoteSheet::closeAfterSave(int result)
{
    QPointer<MindStudioNoteSheet> self(this);
    QPointer<MindStudioNoteSaver> saver = m_saver;
    // While this is set, done() ignores further tries to close, so only one of these waits at a
    // time.
    m_savingOnClose = true;
    setStatus(mindText(u"mind.studio.noteSaving"));
    co_await saver->flush();
    if (!self)
        co_return;
    // Cleared before the outcome is looked at: after a failed save the user must be able to close
    // the sheet again.
    m_savingOnClose = false;
    if (saver && saver->hasUnsaved()) {
        // The sheet and its text stay; the error is the host's to show.
        m_saveFailedOnClose = true;
        setStatus(mindText(u"mind.studio.noteNotSaved"));
        co_return;
    }
    // The base class is called directly, as going through the sheet's own done() would ask about
    // unsaved edits a second time.
    release();
    QDialog::done(result);
}

QString MindStudioNoteSheet::titleText() const
{
    return m_title->text();
}

QString MindStudioNoteSheet::bodyText() const
{
    return m_body->toPlainText();
}

QString MindStudioNoteSheet::saveStatus() const
{
    return m_status->text();
}

bool MindStudioNoteSheet::busy() const
{
    // A host without this callback counts as never busy.
    return m_host.busy && m_host.busy();
}

// The flag itself lives with the host, and refreshEnabled() reads it back through busy(). The host
// therefore has to be told first.
void MindStudioNoteSheet::setBusy(bool busy)
{
    if (m_host.setBusy)
        m_host.setBusy(busy);
    refreshEnabled();
}

void MindStudioNoteSheet::setStatus(const QString &status)
{
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

void MindStudioNoteSheet::refreshEnabled()
{
    const bool locked = m_readOnly || busy();
    m_title->setReadOnly(locked);
    m_body->setReadOnly(locked);
    m_toolbar->setEnabled(!locked);
    // Read-only is left out here because the button is hidden in that case.
    m_delete->setEnabled(!busy());
    // A body of nothing but spaces or line breaks counts as empty and cannot be converted.
    m_convert->setEnabled(!locked && !bodyText().trimmed().isEmpty());
}

// Runs on each change of either field and hands over both, whichever of them changed. The controls
// are refreshed first, even for a read-only note, since the body decides whether conversion is
// offered.
void MindStudioNoteSheet::edited()
{
    refreshEnabled();
    if (m_readOnly || !m_saver)
        return;
    // On disk before the edit waits for its save: a kill while the service is slow keeps it.
    if (m_host.keepUnsaved)
        m_host.keepUnsaved(m_note.id, titleText(), bodyText());
    m_saver->edit(titleText(), bodyText());
}

void MindStudioNoteSheet::wrapSelection(const QString &prefix, const QString &suffix)
{
    // A QTextCursor changes the document even when the editor is read-only, so the editor's own
    // setting would not stop the insertions below.
    if (m_readOnly)
        return;
    if (m_body->hasFocus()) {
        QTextCursor cursor = m_body->textCursor();
        // insertText() replaces the selection: "word" with "**" on both sides becomes "**word**".
        // With nothing selected the bare marks "****" land at the cursor. The change reaches
        // edited() through textChanged, as typing does.
        cursor.insertText(prefix + cursor.selectedText() + suffix);
        return;
    }
    // Without the focus there is no cursor the user can see, so the marks go after the last
    // character, leaving a selection in the editor as it is.
    QTextCursor end(m_body->document());
    end.movePosition(QTextCursor::End);
    end.insertText(prefix + suffix);
}

void MindStudioNoteSheet::applyHeading()
{
    if (m_readOnly)
        return;
    // The heading goes to the start of the whole note, not to the cursor's line. "Plan" becomes "#
    // Plan", and a note that already starts so is left alone, so a second choice adds no second
    // mark.
    if (!bodyText().startsWith(u"# "_s)) {
        QTextCursor start(m_body->document());
        start.movePosition(QTextCursor::Start);
        start.insertText(u"# "_s);
    }
    // Back to Normal, so that choosing the heading once more changes the index and is noticed. The
    // blocker keeps this reset from running the handler again.
    const QSignalBlocker block(m_style);
    m_style->setCurrentIndex(0);
}

QCoro::Task<void> MindStudioNoteSheet::convert()
{
    if (m_readOnly || !m_saver)
        co_return;
    QPointer<MindStudioNoteSheet> self(this);
    setBusy(true);
    setStatus(mindText(u"mind.studio.noteSaving"));
    // The service converts the note it has stored, so the text on screen has to be saved first.
    auto pendingSaveNow = m_saver->saveNow();
    const bool saved = co_await std::move(pendingSaveNow);
    if (!self)
        co_return;
    // finishWith() sets busy for itself, but returns early without a session. Left on here, the
    // flag would then stay on.
    setBusy(false);
    // A failed save stops here: the sheet stays open with the text, the error already shown.
    if (!saved)
        co_return;
    const QString id = m_note.id;
    // Named, so that no temporary of the awaited expression holds the id.
    std::function<QCoro::Task<void>(MindHostSession)> call = [id](MindHostSession session) -> QCoro::Task<void> {
        auto pendingConvertArtifactToSource = MindClient::convertArtifactToSource(session.baseURL, session.token, id);
        co_await std::move(pendingConvertArtifactToSource);
    };
    auto pendingFinishWith = finishWith(std::move(call), m_host.onConverted);
    co_await std::move(pendingFinishWith);
}

QCoro::Task<void> MindStudioNoteSheet::deleteNote()
{
    if (m_readOnly)
        co_return;
    const QString id = m_note.id;
    // A pointer of its own, because the call may still be running when the sheet, and m_saver with
    // it, is gone.
    QPointer<MindStudioNoteSaver> saver = m_saver;
    std::function<QCoro::Task<void>(MindHostSession)> call = [id, saver](MindHostSession session) -> QCoro::Task<void> {
        auto pendingDeleteArtifact = MindClient::deleteArtifact(session.baseURL, session.token, id);
        // When the deletion fails this throws, the lines after it are skipped, and the saver keeps
        // its edits.
        co_await std::move(pendingDeleteArtifact);
        // Nothing of a deleted note is saved any more.
        if (saver)
            saver->deleteLater();
    };
    auto pendingFinishWith = finishWith(std::move(call), m_host.onDeleted);
    co_await std::move(pendingFinishWith);
}

// `call` and `then` are taken by value, so they and what they capture stay in this coroutine's
// frame until the last await is over. Failures of either end in the same catch.
QCoro::Task<void> MindStudioNoteSheet::finishWith(
    std::function<QCoro::Task<void>(MindHostSession)> call, std::function<QCoro::Task<void>()> then)
{
    QPointer<MindStudioNoteSheet> self(this);
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    // Ends before busy is set, so without a session there is nothing to undo.
    if (!self || !session)
        co_return;
    setBusy(true);
    try {
        auto pendingCall = call(*session);
        co_await std::move(pendingCall);
        if (self && then) {
            auto pendingThen = then();
            co_await std::move(pendingThen);
        }
        // Asked again because `then` is the host's code and ran across an await; the sheet may
        // have been destroyed in it.
        if (!self)
            co_return;
        setBusy(false);
        if (m_host.setError)
            m_host.setError(std::nullopt);
        // accept() comes through done() as well, so text typed too late for the earlier save is
        // still looked at before the sheet closes.
        accept();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The sheet stays open with the user's text.
        setBusy(false);
        if (m_host.setError)
            m_host.setError(mindFailureText(error, u"Mind studio note"_s));
    }
}

void MindStudioNoteSheet::done(int result)
{
    if (m_savingOnClose)
        return;
    // In read-only mode no edit reaches the saver, so the sheet may close at once. Otherwise a
    // waiting edit and one in flight both hold the close back.
    const bool unsaved = !m_readOnly && m_saver && (m_saver->hasUnsaved() || m_saver->inFlight());
    // Closed again after a failed save: it goes, and release() keeps the words for next time.
    if (unsaved && !m_saveFailedOnClose && !m_closing) {
        detach(closeAfterSave(result), u"Mind studio note close"_s);
        return;
    }
    release();
    QDialog::done(result);
}

} // namespace murmela

#include "moc_MindStudioNoteSheet.cpp"
