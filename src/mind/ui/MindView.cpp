#include "mind/ui/MindView.h"

#include <QFileDialog>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/chat/MindSaveFile.h"
#include "mind/ui/chat/MindChatColumn.h"
#include "mind/ui/chat/MindChatInput.h"
#include "mind/ui/chat/MindCitationPreviewSheet.h"
#include "mind/ui/chat/MindSavePanel.h"
#include "mind/ingest/MindIngestFormats.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

namespace {

QString text(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The place of a pane that a later version fills: its name, centred in a framed box.
QWidget *placeholderPane(const QString &name, const QString &objectName, QWidget *extra = nullptr)
{
    auto *pane = new QFrame;
    pane->setObjectName(objectName);
    pane->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(pane);
    auto *title = new QLabel(name);
    title->setObjectName(QStringLiteral("paneName"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title, 0, Qt::AlignTop | Qt::AlignHCenter);
    if (extra)
        layout->addWidget(extra, 1);
    else
        layout->addStretch(1);
    return pane;
}

// The same list, not merely equal: the model hands out its own list until it replaces it.
template <typename T> bool sameList(const QList<T> &a, const QList<T> &b)
{
    return a.size() == b.size() && a.constData() == b.constData();
}

QList<MindChatMessage> viewMessages(const QList<MindClient::ChatMessage> &wire)
{
    QList<MindChatMessage> messages;
    messages.reserve(wire.size());
    for (const MindClient::ChatMessage &message : wire)
        messages.append(MindChatMessage::fromAPI(message));
    return messages;
}

QLabel *banner(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setMargin(8);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::AlternateBase);
    label->hide();
    return label;
}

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
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [finish](const QStringList &files) {
        if (auto run = std::exchange(*finish, nullptr))
            run(files);
    });
    QObject::connect(dialog, &QDialog::rejected, dialog, [finish] {
        if (auto run = std::exchange(*finish, nullptr))
            run({});
    });
    dialog->open();
}

} // namespace

MindView::MindView(MindWindowModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_outboxBanner(banner(QStringLiteral("mindOutboxBanner")))
    , m_offlineBanner(banner(QStringLiteral("mindOfflineBanner")))
    , m_errorBanner(banner(QStringLiteral("mindErrorBanner")))
    , m_panes(new QStackedWidget)
    , m_library(new QListWidget)
    , m_notebookTitle(new QLabel)
    , m_sourceList(new QListWidget)
    , m_uploadProgress(new QLabel)
    , m_chooseFiles(openFileDialog)
    , m_chat(new MindChatColumn)
{
    m_model->setParent(this);
    setObjectName(QStringLiteral("mindView"));
    setMinimumSize(880, 560);

    m_library->setObjectName(QStringLiteral("mindLibraryList"));
    m_panes->addWidget(placeholderPane(text(u"mind.pane.library"), QStringLiteral("mindLibraryPane"), m_library));

    auto *lockedLabel = new QLabel(text(u"mind.window.locked"));
    lockedLabel->setAlignment(Qt::AlignCenter);
    lockedLabel->setWordWrap(true);
    m_lockedPane = placeholderPane(text(u"mind.pane.password"), QStringLiteral("mindPasswordPane"), lockedLabel);
    m_panes->addWidget(m_lockedPane);

    m_workspace = new QWidget;
    auto *workspace = new QVBoxLayout(m_workspace);
    workspace->setContentsMargins(0, 0, 0, 0);
    QFont titleFont = m_notebookTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    m_notebookTitle->setFont(titleFont);
    auto *header = new QHBoxLayout;
    auto *back = new QPushButton(text(u"mind.pane.library"));
    back->setObjectName(QStringLiteral("mindBackToLibrary"));
    connect(back, &QPushButton::clicked, this, [this] { m_model->selectNotebook(std::nullopt); });
    header->addWidget(back);
    header->addWidget(m_notebookTitle, 1);
    m_uploadProgress->setObjectName(QStringLiteral("mindUploadProgress"));
    header->addWidget(m_uploadProgress);
    auto *addFiles = new QPushButton(text(u"mind.uploadFiles"));
    addFiles->setObjectName(QStringLiteral("mindUploadFiles"));
    connect(addFiles, &QPushButton::clicked, this, [this] { m_model->setShowFileImporter(true); });
    header->addWidget(addFiles);
    workspace->addLayout(header);
    auto *columns = new QHBoxLayout;
    m_sourceList->setObjectName(QStringLiteral("mindSourceList"));
    columns->addWidget(placeholderPane(text(u"mind.pane.sources"), QStringLiteral("mindSourcesPane"), m_sourceList), 1);
    m_chat->setObjectName(QStringLiteral("mindChatPane"));
    columns->addWidget(m_chat, 2);
    columns->addWidget(placeholderPane(text(u"mind.pane.studio"), QStringLiteral("mindStudioPane")), 1);
    workspace->addLayout(columns, 1);
    m_panes->addWidget(m_workspace);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_outboxBanner);
    layout->addWidget(m_offlineBanner);
    layout->addWidget(m_errorBanner);
    layout->addWidget(m_panes, 1);

    connect(m_library, &QListWidget::itemActivated, this,
        [this](QListWidgetItem *item) { m_model->selectNotebook(item->data(Qt::UserRole).toString()); });
    connect(m_model, &MindWindowModel::changed, this, &MindView::refresh);
    connect(m_chat, &MindChatColumn::sendRequested, this, &MindView::sendRequested);
    connect(m_chat, &MindChatColumn::voiceToggleRequested, this, &MindView::voiceToggleRequested);
    connect(m_chat, &MindChatColumn::deepSearchRequested, this, &MindView::deepSearchRequested);
    connect(
        m_chat, &MindChatColumn::exportRequested, this, [this](MindChatExportFormat format) { exportChat(format); });
    connect(m_chat, &MindChatColumn::citationActivated, this, &MindView::openCitation);
    connect(m_chat->composer(), &MindChatInput::textEdited, m_model, &MindWindowModel::setChatInput);
    // The composer's attachments are the model's: the send takes and empties them there.
    connect(m_chat->composer(), &MindChatInput::attachmentsChanged, this, [this] {
        m_model->setPendingChatAttachments(m_chat->composer()->pendingImages(), m_chat->composer()->pendingPDFs());
    });
    // The composer's actions run the window's operations for the open notebook.
    const auto forOpenNotebook = [this](auto run, const char *what) {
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
    connect(this, &MindView::voiceToggleRequested, this,
        [this] { detach(mindDetailCallbacks().toggleVoiceInput(), QStringLiteral("Mind voice input")); });
    m_chat->composer()->setDeepSearchAvailable(true);
    refresh();
}

void MindView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_model->start();
    refresh();
}

QString MindView::outboxBannerText() const
{
    return m_outboxBanner->isHidden() ? QString() : m_outboxBanner->text();
}

QString MindView::currentPane() const
{
    if (m_panes->currentWidget() == m_lockedPane)
        return QStringLiteral("locked");
    if (m_panes->currentWidget() == m_workspace)
        return QStringLiteral("notebook");
    return QStringLiteral("library");
}

void MindView::presentFileImporter()
{
    if (m_importerOpen || !m_model->showFileImporter())
        return;
    m_importerOpen = true;
    QPointer<MindView> self(this);
    m_chooseFiles(this, [self](QStringList files) {
        if (!self)
            return;
        self->m_importerOpen = false;
        MindWindowModel *model = self->m_model;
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
    m_outboxBanner->setText(
        AppLanguageStore::fillPlaceholders(text(u"mind.window.outboxPending"), {QString::number(pending)}));
    m_outboxBanner->setVisible(pending > 0);

    const auto cachedAt = m_model->offlineCachedAt();
    m_offlineBanner->setVisible(m_model->showingOffline());
    if (cachedAt)
        m_offlineBanner->setText(AppLanguageStore::fillPlaceholders(
            text(u"mind.window.offline"), {QLocale().toString(cachedAt->toLocalTime(), QLocale::ShortFormat)}));

    const auto error = m_model->errorMessage();
    m_errorBanner->setVisible(error.has_value());
    m_errorBanner->setText(error.value_or(QString()));

    const QList<MindClient::Notebook> notebooks = m_model->notebooks();
    if (!m_listsShown || !sameList(notebooks, m_shownNotebooks)) {
        m_shownNotebooks = notebooks;
        m_library->clear();
        for (const MindClient::Notebook &notebook : notebooks) {
            auto *item = new QListWidgetItem(notebook.title, m_library);
            item->setData(Qt::UserRole, notebook.id);
        }
    }

    const auto notebook = m_model->selectedNotebook();
    if (!notebook) {
        m_panes->setCurrentIndex(0);
        return;
    }
    if (!m_model->notebookUnlocked()) {
        m_panes->setCurrentWidget(m_lockedPane);
        return;
    }
    m_notebookTitle->setText(notebook->title);
    m_uploadProgress->setVisible(m_model->uploadTotal() > 0);
    m_uploadProgress->setText(AppLanguageStore::fillPlaceholders(text(u"mind.uploadProgress"),
        {QString::number(m_model->uploadDone()), QString::number(m_model->uploadTotal())}));
    const QList<MindClient::Source> sources = m_model->sources();
    if (!m_listsShown || !sameList(sources, m_shownSources)) {
        m_shownSources = sources;
        m_sourceList->clear();
        for (const MindClient::Source &source : sources)
            new QListWidgetItem(source.title.isEmpty() ? source.id : source.title, m_sourceList);
    }
    m_listsShown = true;
    refreshChat();
    m_panes->setCurrentWidget(m_workspace);
}

void MindView::refreshChat()
{
    m_chat->setNotebookID(m_model->selectedID().value_or(QString()));
    const QList<MindClient::ChatMessage> chat = m_model->chatMessages();
    // A streamed piece leaves the list as it was: only the streaming answer is drawn again.
    if (!sameList(chat, m_shownChat) || m_chat->bubbles().size() != chat.size()) {
        m_shownChat = chat;
        m_chat->setMessages(viewMessages(chat));
    }
    m_chat->setStreamingText(m_model->streamingContent());
    MindChatInput *composer = m_chat->composer();
    int ready = 0;
    for (const MindClient::Source &source : m_shownSources)
        ready += source.status == u"ready" ? 1 : 0;
    composer->setReadySourceCount(ready);
    composer->setBusy(m_model->busy());
    composer->setText(m_model->chatInput());
    const MindChatState &state = m_model->chatState();
    if (composer->pendingImages() != state.pendingImages)
        composer->setPendingImages(state.pendingImages);
    if (composer->pendingPDFs() != state.pendingPDFs)
        composer->setPendingPDFs(state.pendingPDFs);
    composer->setRecording(state.recordingVoice);
    m_chat->setThinkingSteps(state.steps, m_model->chatSendInFlight());
    // Shown from the offline copy, nothing can be asked: the composer is disabled and dimmed.
    const bool offline = m_model->showingOffline();
    composer->setEnabled(!offline);
    if (offline != bool(composer->graphicsEffect())) {
        if (offline) {
            auto *dim = new QGraphicsOpacityEffect(composer);
            dim->setOpacity(0.55);
            composer->setGraphicsEffect(dim);
        } else {
            composer->setGraphicsEffect(nullptr);
        }
    }
}

void MindView::openCitation(const MindChatCitation &citation)
{
    auto *sheet = new MindCitationPreviewSheet(m_model->selectedID().value_or(QString()), citation, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

MindDetailPaneCallbacks MindView::mindDetailCallbacks()
{
    MindDetailPaneCallbacks callbacks = m_model->mindDetailCallbacks();
    callbacks.exportChat = [view = QPointer(this)](MindChatExportFormat format) {
        if (view)
            view->exportChat(format);
    };
    return callbacks;
}

std::optional<QString> MindView::exportChat(MindChatExportFormat format)
{
    const auto notebook = m_model->selectedNotebook();
    const QString title = notebook ? notebook->title : QStringLiteral("Mind");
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
