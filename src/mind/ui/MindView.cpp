/*
 * Builds the Mind window's content, an outbox banner above the routed panes with the chat column
 * set into the workspace, and keeps it in step with the window model. The model's change signal
 * leads to refresh(), which pushes the model's state into the banner, panes and chat, and opens
 * the file chooser or the add-sources sheet when the model's flags ask for them. User actions go
 * the other way: the chat's signals write to the model or start its operations as detached tasks.
 * Sheets and choosers open without blocking and report back through callbacks, with m_sheet and
 * m_importerOpen keeping repeated refreshes from opening a second one.
 */
#include "mind/ui/MindView.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/CaptureOutboxBanner.h"
#include "mind/chat/MindSaveFile.h"
#include "mind/ingest/MindIngestFormats.h"
#include "mind/ui/MindChatColumnPane.h"
#include "mind/ui/MindDetailPaneRouter.h"
#include "mind/ui/MindLibraryHomePane.h"
#include "mind/ui/MindNotebookWorkspacePane.h"
#include "mind/ui/MindObsidianExportView.h"
#include "mind/ui/MindPaneLayoutPreferences.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/chat/MindChatColumn.h"
#include "mind/ui/chat/MindChatInput.h"
#include "mind/ui/chat/MindCitationPreviewSheet.h"
#include "mind/ui/chat/MindSavePanel.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

namespace {

// The same list, not merely equal: the model hands out its own list until it replaces it.
template <typename T> bool sameList(const QList<T> &a, const QList<T> &b)
{
    // QList copies share one buffer until one of them is modified, so an equal address and size
    // mean equal content without comparing any element.
    return a.size() == b.size() && a.constData() == b.constData();
}

// Gives one view message per wire message, in the same order; refreshChat() relies on that when it
// compares the number of bubbles with the length of the model's list.
QList<MindChatMessage> viewMessages(const QList<MindClient::ChatMessage> &wire)
{
    QList<MindChatMessage> messages;
    messages.reserve(wire.size());
    for (const MindClient::ChatMessage &message : wire)
        messages.append(MindChatMessage::fromAPI(message));
    return messages;
}

// The default for m_chooseFiles. Whatever stands there must call `done` on a cancel too, with an
// empty list, because presentFileImporter() lowers m_importerOpen only in that call.
void openFileDialog(QWidget *parent, std::function<void(QStringList)> done)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(MindFileImportPolicy::nameFilters());
    // "All files (*)" chosen: any regular file may go, not only the listed kinds.
    dialog->selectNameFilter(MindFileImportPolicy::nameFilters().constLast());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Either signal comes once: the choice, or nothing for a cancel.
    auto finish = std::make_shared<std::function<void(QStringList)>>(std::move(done));
    // The function is swapped for an empty one before it runs, so whichever signal comes first
    // uses it up. Both lambdas hold the same shared function; separate copies could each run once.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [finish](const QStringList &files) {
        if (auto run = std::exchange(*finish, nullptr))
            run(files);
    });
    QObject::connect(dialog, &QDialog::rejected, dialog, [finish] {
        if (auto run = std::exchange(*finish, nullptr))
            run({});
    });
    // Returns at once; the answer arrives later through the two connections above.
    dialog->open();
}

} // namespace

MindView::MindView(MindWindowModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_outboxBanner(new CaptureOutboxBanner(CaptureOutboxKind::mind, 0, {}))
    , m_layout(new MindPaneLayoutPreferences(nullptr, this))
    , m_router(nullptr)
    , m_chooseFiles(openFileDialog)
    , m_chat(new MindChatColumn)
{
    // The view takes the model over: as its child, it is deleted with the view.
    m_model->setParent(this);
    // The panes' export menu offers the file in this view's save panel.
    m_router = new MindDetailPaneRouter(m_model, mindDetailCallbacks(), m_layout);
    setObjectName(QStringLiteral("mindView"));
    setMinimumSize(880, 560);
    // The workspace's sheets go through the same function as the view's own, so they share the
    // single m_sheet place.
    m_router->workspace()->setPlaceholderSheet([this](const QString &name) { showPlaceholderSheet(name); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_outboxBanner);
    layout->addWidget(m_router, 1);

    // The chat column's header has the title and the export menu: the body shows neither again.
    m_chat->setHeaderShown(false);
    m_chat->setObjectName(QStringLiteral("mindChatPane"));
    m_router->workspace()->chatColumn()->setChatBody(m_chat);

    connect(m_model, &MindWindowModel::changed, this, &MindView::refresh);
    // These three are passed on as the view's own signals and handled by the connections further
    // down, so emitting one on the view starts the same operation as the chat column does.
    connect(m_chat, &MindChatColumn::sendRequested, this, &MindView::sendRequested);
    connect(m_chat, &MindChatColumn::voiceToggleRequested, this, &MindView::voiceToggleRequested);
    connect(m_chat, &MindChatColumn::deepSearchRequested, this, &MindView::deepSearchRequested);
    connect(
        m_chat, &MindChatColumn::exportRequested, this, [this](MindChatExportFormat format) { exportChat(format); });
    connect(m_chat, &MindChatColumn::citationActivated, this, &MindView::openCitation);
    // The model holds the draft: edits go there, and refreshChat() writes the model's text back
    // into the composer.
    connect(m_chat->composer(), &MindChatInput::textEdited, m_model, &MindWindowModel::setChatInput);
    // The composer's attachments are the model's: the send takes and empties them there.
    connect(m_chat->composer(), &MindChatInput::attachmentsChanged, this, [this] {
        m_model->setPendingChatAttachments(m_chat->composer()->pendingImages(), m_chat->composer()->pendingPDFs());
    });
    // The composer's actions run the window's operations for the open notebook.
    const auto forOpenNotebook = [this](auto run, const char *what) {
        // The notebook is looked up when the signal comes, not when it is connected, and with none
        // open nothing runs. `what` is kept as a bare pointer for the life of the connection, so
        // it must be a string literal.
        return [this, run, what] {
            if (const auto id = m_model->selectedID())
                detach(run(mindDetailCallbacks(), *id), QString::fromLatin1(what));
        };
    };
    connect(this, &MindView::sendRequested, this,
        forOpenNotebook(
            [](const MindDetailPaneCallbacks &c, const QString &id) { return c.sendChat(id); }, "Mind chat send"));
    connect(this, &MindView::deepSearchRequested, this,
        forOpenNotebook([](const MindDetailPaneCallbacks &c, const QString &id) { return c.findSourcesFromChat(id); },
            "Mind source search"));
    // Voice input takes no notebook id, so it is connected without forOpenNotebook and also runs
    // when none is open.
    connect(this, &MindView::voiceToggleRequested, this,
        [this] { detach(mindDetailCallbacks().toggleVoiceInput(), QStringLiteral("Mind voice input")); });
    m_chat->composer()->setDeepSearchAvailable(true);
    connect(m_outboxBanner->retryButton(), &QPushButton::clicked, this,
        [this] { detach(m_model->retryOutbox(), QStringLiteral("Mind outbox retry")); });
    m_outboxBanner->setOnDiscard([this](const QString &id) { m_model->discardOutboxEntry(id); });
    // Shows the state the model already has, since its signal only tells of later changes.
    refresh();
}

void MindView::setSignInHandler(std::function<void()> signIn)
{
    m_router->libraryHome()->setSignInHandler(std::move(signIn));
}

void MindView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again each time the view is shown, but the model is started on the first
    // alone. The flag is set before start(), so a show event arriving during it cannot start the
    // model twice.
    if (m_started)
        return;
    m_started = true;
    m_model->start();
    refresh();
}

QString MindView::outboxBannerText() const
{
    // isHidden() reads the banner's own flag, set in refresh(), so the text is also given while
    // the window itself is not on screen.
    return m_outboxBanner->isHidden() ? QString() : m_outboxBanner->message();
}

QString MindView::currentPane() const
{
    if (m_router->currentPane() == MindDetailPaneRouter::Pane::LibraryHome)
        return QStringLiteral("library");
    return m_model->notebookUnlocked() ? QStringLiteral("notebook") : QStringLiteral("locked");
}

QString MindView::placeholderSheet() const
{
    return m_sheet ? m_sheet->objectName() : QString();
}

void MindView::showPlaceholderSheet(
    const QString &name, std::function<void()> onClose, std::optional<SheetAction> action)
{
    // One sheet at a time: a call made while one is open is dropped, and its onClose and action
    // never run.
    if (m_sheet)
        return;
    m_sheet = new QDialog(this);
    m_sheet->setObjectName(name);
    m_sheet->setWindowTitle(name);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(m_sheet);
    auto *title = new QLabel(name);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    title->setMinimumSize(360, 160);
    layout->addWidget(title);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, m_sheet, &QDialog::reject);
    if (action) {
        QPushButton *button = buttons->addButton(action->title, QDialogButtonBox::AcceptRole);
        button->setObjectName(QStringLiteral("mind-sheet-action"));
        // A local copy, because m_sheet is already null again by the time reject() returns.
        QDialog *sheet = m_sheet;
        connect(button, &QPushButton::clicked, sheet, [sheet, run = action->run] {
            // Closing comes first: reject() emits finished() before it returns, so m_sheet is free
            // and onClose has run when the action starts. The sheet's deletion waits for the event
            // loop, so this lambda outlives the call.
            sheet->reject();
            run();
        });
    }
    layout->addWidget(buttons);
    QPointer<MindView> self(this);
    connect(m_sheet, &QDialog::finished, this, [self, onClose = std::move(onClose)] {
        if (!self)
            return;
        // Cleared before onClose, which may then open another sheet.
        self->m_sheet = nullptr;
        if (onClose)
            onClose();
    });
    m_sheet->open();
}

void MindView::presentAddSources()
{
    // Runs at the end of each refresh(), so an open sheet of any kind must stop it here; the
    // request stays in the model's flag and is met by a refresh after that sheet has closed.
    if (!m_model->showAddSourcesSheet() || m_sheet)
        return;
    QPointer<MindWindowModel> model(m_model);
    MindPaneState *state = &m_router->state();
    const auto dismiss = [model, state] {
        if (!model)
            return;
        // Runs however the sheet is closed, the upload button included, so the next opening does
        // not start with this one's query and initial values.
        state->addSourcesInitialResearchQuery.clear();
        model->clearAddSourcesInitialValues();
        model->setShowAddSourcesSheet(false);
    };
    // Until the sheet's channels arrive, its files channel is the window's file chooser.
    showPlaceholderSheet(
        mindText(u"mind.addSources.button"), dismiss, SheetAction {mindText(u"mind.uploadFiles"), [model] {
                                                                       if (model)
                                                                           model->setShowFileImporter(true);
                                                                   }});
    // The export is built for the notebook selected as the sheet opens; without one the sheet
    // offers only the file upload.
    if (m_sheet && m_model->selectedID())
        addVaultExport(*m_model->selectedID());
}

void MindView::addVaultExport(const QString &notebookID)
{
    // The integrations place of the sheet: the vault export, with its message below it.
    auto *group = new QWidget;
    group->setObjectName(QStringLiteral("mind-add-sources-integrations"));
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    auto *control = new MindObsidianExportView(notebookID);
    if (m_vaultFolderChooser)
        control->setFolderChooser(m_vaultFolderChooser);
    auto *message = new QLabel;
    message->setObjectName(QStringLiteral("mind-obsidian-export-error"));
    // The label would otherwise guess the format and could draw a message that looks like markup
    // as rich text.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setStyleSheet(
        QStringLiteral("color:%1;").arg(MindPaneColors::readable(QColor(0xf8, 0x71, 0x71), palette()).name()));
    message->hide();
    column->addWidget(control);
    column->addWidget(message);
    connect(
        control, &MindObsidianExportView::errorMessageChanged, message, [message](const std::optional<QString> &text) {
            // No value hides the label again; the text is set before the label is shown, so an
            // earlier message does not appear.
            message->setText(text.value_or(QString()));
            message->setVisible(text.has_value());
        });
    // Read-only without a connection, and the window's own work holds it too.
    auto enable = [control, model = QPointer<MindWindowModel>(m_model)] {
        if (model)
            control->setEnabled(!model->showingOffline() && !model->busy());
    };
    // Sets the state for now; the connection below covers later changes. Its context is the
    // control, so it ends with the sheet while the model lives on.
    enable();
    connect(m_model, &MindWindowModel::changed, control, enable);
    // The cast holds because showPlaceholderSheet() gives the sheet a QVBoxLayout; a change of
    // layout there must be made here too.
    auto *layout = static_cast<QVBoxLayout *>(m_sheet->layout());
    // Goes above the button row, which is the last item: with the title at 0 and the buttons at 1,
    // count() is 2 and the group is inserted at 1.
    layout->insertWidget(layout->count() - 1, group);
}

void MindView::presentFileImporter()
{
    if (m_importerOpen || !m_model->showFileImporter())
        return;
    // Raised before the chooser is called: one that answers at once lowers it again inside the
    // call, and raising it afterwards would leave it set for good.
    m_importerOpen = true;
    QPointer<MindView> self(this);
    m_chooseFiles(this, [self](QStringList files) {
        if (!self)
            return;
        self->m_importerOpen = false;
        MindWindowModel *model = self->m_model;
        // Lowered on a cancel too, or the next refresh() would open the chooser again.
        model->setShowFileImporter(false);
        // The files go to the notebook open when the choice is made; with none open they are dropped.
        const auto notebook = model->selectedID();
        if (!files.isEmpty() && notebook)
            detach(model->uploadFiles({files, std::nullopt}, *notebook), QStringLiteral("Mind file upload"));
    });
}

void MindView::refresh()
{
    presentFileImporter();
    const int pending = m_model->outboxPendingCount();
    m_outboxBanner->setCount(pending);
    QList<CaptureOutboxFailedEntry> failed;
    for (const MindOutboxEntry &entry : m_model->failedOutboxEntries())
        failed.append({entry.id, entry.text});
    m_outboxBanner->setFailedEntries(failed);
    m_outboxBanner->setVisible(pending > 0);
    m_router->refresh();
    // A locked notebook's messages are not put into the chat column.
    if (m_model->selectedNotebook() && m_model->notebookUnlocked())
        refreshChat();
    presentAddSources();
}

void MindView::refreshChat()
{
    m_chat->setNotebookID(m_model->selectedID().value_or(QString()));
    const QList<MindClient::ChatMessage> chat = m_model->chatMessages();
    // A streamed piece leaves the list as it was: only the streaming answer is drawn again.
    if (!sameList(chat, m_shownChat) || m_chat->bubbles().size() != chat.size()) {
        // Keeping this copy is what makes sameList() reliable: the buffer cannot be freed and its
        // address reused, and a change the model makes in place moves its list to a new buffer.
        // The bubble count catches a column that lost its content, such as 0 bubbles for an
        // unchanged list of 5.
        m_shownChat = chat;
        m_chat->setMessages(viewMessages(chat));
    }
    m_chat->setStreamingText(m_model->streamingContent());
    MindChatInput *composer = m_chat->composer();
    // Counts exact matches only: the statuses ready, failed, ready give 2.
    int ready = 0;
    for (const MindClient::Source &source : m_model->sources())
        ready += source.status == u"ready" ? 1 : 0;
    composer->setReadySourceCount(ready);
    composer->setBusy(m_model->busy());
    composer->setText(m_model->chatInput());
    const MindChatState &state = m_model->chatState();
    // Compared first, so attachments the composer itself has just reported to the model are not
    // set on it again.
    if (composer->pendingImages() != state.pendingImages)
        composer->setPendingImages(state.pendingImages);
    if (composer->pendingPDFs() != state.pendingPDFs)
        composer->setPendingPDFs(state.pendingPDFs);
    composer->setRecording(state.recordingVoice);
    m_chat->setThinkingSteps(state.steps, m_model->chatSendInFlight());
    // Shown from the offline copy, nothing can be asked: the composer is disabled and dimmed.
    const bool offline = m_model->showingOffline();
    composer->setEnabled(!offline);
    // The effect's presence is the record of being dimmed, so repeated refreshes in the same state
    // build nothing. This needs the composer to carry no other graphics effect.
    if (offline != bool(composer->graphicsEffect())) {
        if (offline) {
            auto *dim = new QGraphicsOpacityEffect(composer);
            dim->setOpacity(0.55);
            composer->setGraphicsEffect(dim);
        } else {
            // Qt deletes the old effect when it is replaced, so no delete is needed.
            composer->setGraphicsEffect(nullptr);
        }
    }
}

void MindView::openCitation(const MindChatCitation &citation)
{
    // Not held in m_sheet, so a citation can open over another sheet; it deletes itself on
    // closing.
    auto *sheet = new MindCitationPreviewSheet(m_model->selectedID().value_or(QString()), citation, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

MindDetailPaneCallbacks MindView::mindDetailCallbacks()
{
    MindDetailPaneCallbacks callbacks = m_model->mindDetailCallbacks();
    // Only this copy gets the view's export. The panes keep it, so the view is held weakly and a
    // call after its end does nothing.
    callbacks.exportChat = [view = QPointer(this)](MindChatExportFormat format) {
        if (view)
            view->exportChat(format);
    };
    return callbacks;
}

// Gives the error text, already shown to the user, or nothing. Nothing means either a saved file
// or a cancelled save panel; callers cannot tell the two apart.
std::optional<QString> MindView::exportChat(MindChatExportFormat format)
{
    const auto notebook = m_model->selectedNotebook();
    const QString title = notebook ? notebook->title : QStringLiteral("Mind");
    // The export is written to a file of its own before the user is asked for a place, so a failed
    // write never opens the save panel.
    const MindChatExportFile file = MindChatExport::write(format, viewMessages(m_model->chatMessages()), title);
    std::optional<QString> error = file.error;
    if (!error) {
        const QString target = MindSavePanel::ask(this, MindChatExport::fileName(format, title));
        if (target.isEmpty())
            return std::nullopt;
        error = MindSaveFile::copy(file.path, target);
    }
    if (error)
        MindSavePanel::showError(this, *error);
    return error;
}

} // namespace murmela
