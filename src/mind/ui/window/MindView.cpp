#include "mind/ui/window/MindView.h"

#include <QDialog>
#include <QDir>
#include <QHideEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/TurnPacer.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/ui/CaptureOutboxBanner.h"
#include "mind/appearance/MindEnvironmentPreferencesStore.h"
#include "mind/chat/MindSaveFile.h"
#include "mind/ui/workspace/MindChatColumnPane.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/library/MindLibraryHomePane.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/workspace/MindPaneLayoutPreferences.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/style/MindPersonaStore.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/ui/style/MindEnvironmentBackdrop.h"
#include "mind/ui/style/MindPersonaPicker.h"
#include "mind/ui/style/MindWindowDarkAppearance.h"
#include "mind/ui/chat/MindChatColumn.h"
#include "mind/ui/chat/MindChatInput.h"
#include "mind/ui/chat/MindChatSourceFilterView.h"
#include "mind/ui/chat/MindCitationPreviewSheet.h"
#include "mind/ui/chat/MindSavePanel.h"
#include "mind/ui/sources/MindIntegrationsSection.h"
#include "mind/ui/sources/MindSourcePickerView.h"
#include "mind/ui/look/MindEnvironmentCustomizeControls.h"
#include "mind/ui/look/MindEnvironmentPanel.h"
#include "mind/ui/sources/MindAddSourcesSheet.h"
#include "mind/ui/sources/MindSourceDiffView.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

namespace {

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

// The open notebook's detail, then the notebook list, after sources were added.
QCoro::Task<void> reloadAfterAdding(QPointer<MindWindowModel> model, QString notebookID)
{
    if (!model)
        co_return;
    auto pendingLoadDetail = model->loadDetail(notebookID);
    co_await std::move(pendingLoadDetail);
    if (model) {
        auto pendingReload = model->reload();
        co_await std::move(pendingReload);
    }
}

} // namespace

MindView::MindView(MindWindowModel *model, QWidget *parent, Making making)
    : QWidget(parent)
    , m_model(model)
    , m_outboxBanner(new CaptureOutboxBanner(CaptureOutboxKind::mind, 0, {}))
    , m_layout(new MindPaneLayoutPreferences(nullptr, this))
    , m_router(nullptr)
    , m_chooseFiles(MindAddSourcesSheet::systemFileChooser)
    , m_backdrop(new MindEnvironmentBackdrop(MindReadingStyleStore::shared(), nullptr, this))
    , m_personas(new MindPersonaStore(QString(), this))
    , m_dark(new MindWindowDarkAppearance(this))
{
    // The pieces made from here on draw on the window's dark chrome.
    MindTheme::windowOpened();
    // Beneath everything else; it takes no clicks.
    m_backdrop->lower();
    // The window's own look, whatever the desktop's scheme: the panes inherit its palette.
    setAutoFillBackground(true);
    setMindPaletteRoot(this);
    followLook();
    connect(&AppearanceStore::shared(), &AppearanceStore::appearanceChanged, this, &MindView::followLook);
    connect(&MindReadingStyleStore::shared(), &MindReadingStyleStore::changed, this, &MindView::followLook);
    connect(&MindEnvironmentLookNotifier::shared(), &MindEnvironmentLookNotifier::changed, this, &MindView::followLook);
    m_model->setParent(this);
    // The panes' export menu offers the file in this view's save panel.
    m_router = new MindDetailPaneRouter(m_model, mindDetailCallbacks(), m_layout);
    setObjectName(QStringLiteral("mindView"));
    setMinimumSize(880, 560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_outboxBanner);

    layout->addWidget(m_router, 1);

    // The notebook's workspace and its chat are most of the window: a start, which shows the
    // library, makes them only when a notebook opens or they are asked for.
    connect(m_router, &MindDetailPaneRouter::workspaceMade, this, &MindView::fitWorkspace);
    connect(m_router, &MindDetailPaneRouter::libraryHomeMade, this, &MindView::fitLibraryHome);
    // Each message carries the active persona's prompt.
    m_model->setPersonaPrompt(
        [personas = QPointer(m_personas)] { return personas ? personas->activePrompt() : QString(); });

    connect(m_model, &MindWindowModel::changed, this, &MindView::refresh);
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
    connect(m_outboxBanner->retryButton(), &QPushButton::clicked, this,
        [this] { detach(m_model->retryOutbox(), QStringLiteral("Mind outbox retry")); });
    m_outboxBanner->setOnDiscard([this](const QString &id) { m_model->discardOutboxEntry(id); });

    // The look panel opens from the library's toolbar and from the notebook's chrome.
    for (int i = 0; i < 2; ++i) {
        auto *look = new QPushButton(mindText(u"mind.environment.open"));
        look->setObjectName(i == 0 ? QStringLiteral("mind-library-look") : QStringLiteral("mind-workspace-look"));
        look->setIcon(mindIcon(QStringLiteral("preferences-desktop-theme"), QStyle::SP_DesktopIcon));
        look->setFlat(i == 1);
        connect(look, &QPushButton::clicked, this, &MindView::openEnvironmentPanel);
        m_lookButtons.append(look);
    }
    if (making == Making::InSteps)
        m_router->letLibraryHomeWait();
    else
        m_router->libraryHome();
    connect(&MindEnvironmentPreferencesStore::shared(), &MindEnvironmentPreferencesStore::remotePrefsChanged, this,
        &MindView::followLayoutModes);
    followLayoutModes();
    refresh();
    // The panes take the window's look on the next turn, before the window first shows: a palette
    // laid over every pane after the show came as one long stretch with the first paint.
    adoptLook();
}

void MindView::holdBackdropWhileScrolling(QWidget *panes)
{
    for (QScrollBar *bar : panes->findChildren<QScrollBar *>())
        connect(bar, &QScrollBar::valueChanged, m_backdrop, &MindEnvironmentBackdrop::holdForScroll);
}

int MindView::partsLeft() const
{
    return m_router->hasLibraryHome() ? 0 : 1;
}

void MindView::makeNextPart()
{
    m_router->libraryHome();
}

void MindView::fitLibraryHome(MindLibraryHomePane *home)
{
    // The drift waits while the library's grid scrolls, so that its frames do not lengthen the steps.
    holdBackdropWhileScrolling(home);
    home->addToolbarButton(m_lookButtons[0]);
    if (m_memorySearchFactory)
        home->setMemorySearchFactory(*m_memorySearchFactory);
    if (m_signIn)
        home->setSignInHandler(m_signIn);
    // Made after the window's look was adopted: it takes it before it is first drawn, in a turn of
    // its own while the window is still to show (the making of the home is a turn's worth already).
    if (m_lookAdopted && isVisible())
        mindAdoptPalette(home);
    else if (m_lookAdopted)
        adoptLook();
}

MindChatColumn *MindView::chatColumn() const
{
    // Made with the workspace it stands in.
    m_router->workspace();
    return m_chat;
}

void MindView::fitWorkspace(MindNotebookWorkspacePane *workspace)
{
    m_chat = new MindChatColumn;
    // The chat column's header has the title and the export menu: the body shows neither again.
    m_chat->setHeaderShown(false);
    m_chat->setObjectName(QStringLiteral("mindChatPane"));
    workspace->chatColumn()->setChatBody(m_chat);
    workspace->chatColumn()->setPersonaRow(new MindPersonaPicker(*m_personas));
    holdBackdropWhileScrolling(workspace);

    connect(m_chat, &MindChatColumn::sendRequested, this, &MindView::sendRequested);
    connect(m_chat->composer()->sourceFilter(), &MindChatSourceFilterView::scopeEdited, m_model,
        &MindWindowModel::setChatSourceScope);
    connect(m_chat, &MindChatColumn::voiceToggleRequested, this, &MindView::voiceToggleRequested);
    connect(m_chat, &MindChatColumn::deepSearchRequested, this, &MindView::deepSearchRequested);
    connect(
        m_chat, &MindChatColumn::exportRequested, this, [this](MindChatExportFormat format) { exportChat(format); });
    connect(m_chat, &MindChatColumn::citationActivated, this, &MindView::openCitation);
    connect(m_chat->composer(), &MindChatInput::textEdited, m_model, &MindWindowModel::setChatInput);
    connect(m_chat->composer(), &MindChatInput::stopRequested, m_model, &MindWindowModel::stopChat);
    // The composer's attachments are the model's: the send takes and empties them there.
    connect(m_chat->composer(), &MindChatInput::attachmentsChanged, this, [this] {
        m_model->setPendingChatAttachments(m_chat->composer()->pendingImages(), m_chat->composer()->pendingPDFs());
    });
    m_chat->composer()->setDeepSearchAvailable(true);
    workspace->addChromeButton(m_lookButtons[1]);
    // Made after the window's look was adopted: it takes it now, before it is first drawn.
    if (m_started)
        mindAdoptPalette(workspace);
}

MindView::~MindView()
{
    // The workspace's look button waits unplaced until the workspace is made.
    for (QWidget *button : m_lookButtons) {
        if (!button->parent())
            delete button;
    }
    MindTheme::windowClosed();
}

MindEnvironmentPanel *MindView::environmentPanel()
{
    const std::optional<QString> notebook = m_model->selectedID();
    if (!m_environmentPanel) {
        m_environmentPanel = new MindEnvironmentPanel(MindEnvironmentPreferencesStore::shared(), this);
        // A popup of its own, it wears the window's look rather than the desktop's.
        m_environmentPanel->setAutoFillBackground(true);
        m_environmentPanel->setPalette(palette());
        // Without an override the colour rows show the style in force.
        m_environmentPanel->customizeControls()->setStyleColorsProvider([this] {
            const MindReadingStyle style = MindReadingStyleStore::shared().effectiveStyle(m_model->selectedID());
            return MindEnvironmentCustomizeControls::StyleColors {style.background, style.accent, style.text};
        });
    }
    // The style tiles head the look panel, for the notebook in view.
    m_environmentPanel->setStylePickers(MindEnvironmentPanel::styleTiles(notebook, MindReadingStyleStore::shared()));
    m_environmentPanel->setNotebookId(notebook);
    return m_environmentPanel;
}

void MindView::openEnvironmentPanel()
{
    QWidget *anchor = m_lookButtons[m_model->selectedID() ? 1 : 0];
    environmentPanel()->popUp(anchor);
}

void MindView::followLayoutModes()
{
    const MindEnvironmentRemotePrefs &prefs = MindEnvironmentPreferencesStore::shared().remotePrefs();
    MindPaneState &state = m_router->state();
    if (state.focusMode == prefs.focusMode && state.presentationMode == prefs.presentationMode)
        return;
    state.focusMode = prefs.focusMode;
    state.presentationMode = prefs.presentationMode;
    m_router->refresh();
}

void MindView::setMemorySearchFactory(const MindMemorySearchFactory &factory)
{
    m_memorySearchFactory = factory;
    if (m_router->hasLibraryHome())
        m_router->libraryHome()->setMemorySearchFactory(factory);
}

void MindView::setSignInHandler(std::function<void()> signIn)
{
    m_signIn = std::move(signIn);
    if (m_router->hasLibraryHome())
        m_router->libraryHome()->setSignInHandler(m_signIn);
}

void MindView::followLook()
{
    const QPalette look = MindTheme::windowPalette();
    const QColor accent = MindTheme::accent();
    const bool samePalette = testAttribute(Qt::WA_SetPalette) && palette() == look;
    // A style under the pointer in the gallery does not make the whole chat again.
    const bool previewing = MindReadingStyleStore::shared().previewStyleId().has_value();
    if (samePalette && (accent == m_lookAccent || previewing))
        return;
    m_lookAccent = accent;
    if (!samePalette) {
        setPalette(look);
        if (m_environmentPanel)
            m_environmentPanel->setPalette(look);
        adoptLook();
    }
    // The chat's bubbles take their colours (the accent among them) when they are made: they are
    // made again.
    if (m_router && m_model->selectedNotebook() && m_model->notebookUnlocked()) {
        m_shownChat.clear();
        refreshChat();
    }
}

void MindView::adoptLook()
{
    // The panes were made, and partly styled, before they stood in this window: once the event
    // at hand is done they take its palette.
    if (m_adoptPending || !m_router)
        return;
    m_adoptPending = true;
    // A turn of its own in the line the window's opening takes, not beside its steps.
    TurnPacer::shared().post(this, [this] {
        m_adoptPending = false;
        m_lookAdopted = true;
        inkOutboxBanner();
        mindAdoptPalette(m_router);
    });
}

void MindView::inkOutboxBanner()
{
    mindAdoptPalette(m_outboxBanner);
    // Its sheet, laid before the window took its appearance, leaves it the application's palette:
    // it is told the window's, which its drawn symbol is inked in.
    m_outboxBanner->setPalette(palette());
    // The banner's texts keep the ink they were made with (the failed captures' rows are made
    // anew for each list): they are told the window's.
    const QString ink = QStringLiteral("color: %1;").arg(palette().color(QPalette::WindowText).name(QColor::HexArgb));
    for (const QString &part : {QStringLiteral(".message"), QStringLiteral(".notice"), QStringLiteral(".failedHeading"),
             QStringLiteral(".failedText")}) {
        for (QLabel *label : m_outboxBanner->findChildren<QLabel *>(m_outboxBanner->objectName() + part))
            label->setStyleSheet(ink);
    }
    // Its buttons were polished under the banner's style sheet with the desktop's palette of
    // then: light faces in the dark window until told the window's.
    for (QPushButton *button : m_outboxBanner->findChildren<QPushButton *>())
        button->setPalette(palette());
}

void MindView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Another section of the window shows: the window follows the desktop again.
    if (!event->spontaneous())
        m_dark->setEnabled(false);
}

void MindView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
}

void MindView::showEvent(QShowEvent *event)
{
    // Shown whole, also when its window did not make the parts beforehand.
    while (partsLeft() > 0)
        makeNextPart();
    QWidget::showEvent(event);
    // The hosting window turns dark too: its title bar and whatever it shows beside the panes.
    m_dark->setEnabled(true);
    adoptLook();
    if (m_started)
        return;
    m_started = true;
    m_model->start();
    refresh();
}

QString MindView::outboxBannerText() const
{
    return m_outboxBanner->isHidden() ? QString() : m_outboxBanner->message();
}

QString MindView::currentPane() const
{
    if (m_router->currentPane() == MindDetailPaneRouter::Pane::LibraryHome)
        return QStringLiteral("library");
    return m_model->notebookUnlocked() ? QStringLiteral("notebook") : QStringLiteral("locked");
}

MindAddSourcesSheet *MindView::addSourcesSheet() const
{
    return m_addSources;
}

void MindView::presentAddSources()
{
    const auto notebook = m_model->selectedID();
    // The sheet belongs to one notebook: it closes when the model no longer asks for it or
    // another notebook is open.
    if (m_addSources && (!m_model->showAddSourcesSheet() || notebook != m_addSources->model()->setup().notebookID)) {
        m_addSources->finishPresentation();
        m_addSources = nullptr;
        // Closed without its own dismissal: the next opening starts afresh all the same.
        m_router->state().addSourcesInitialResearchQuery.clear();
        if (m_model->addSourcesInitialChannel() || m_model->addSourcesInitialPaste())
            m_model->clearAddSourcesInitialValues();
    }
    if (!m_model->showAddSourcesSheet() || m_addSources || !notebook)
        return;
    MindAddSourcesSetup setup;
    setup.notebookID = *notebook;
    for (const MindClient::Notebook &entry : m_model->notebooks()) {
        if (entry.id == *notebook) {
            setup.notebookTitle = entry.title;
            setup.initialNotebookRole = entry.my_role;
        }
    }
    setup.initialChannel = m_model->addSourcesInitialChannel();
    setup.initialPasteText = m_model->addSourcesInitialPaste();
    MindPaneState *state = &m_router->state();
    if (!state->addSourcesInitialResearchQuery.isEmpty())
        setup.initialResearchQuery = state->addSourcesInitialResearchQuery;
    setup.readOnlyOffline = m_model->showingOffline();

    QPointer<MindWindowModel> model(m_model);
    auto presented = std::make_shared<QPointer<MindAddSourcesSheet>>();
    MindAddSourcesBindings bindings;
    bindings.busy = [model] { return model && model->busy(); };
    bindings.setBusy = [model](bool busy) {
        if (model)
            model->setBusy(busy);
    };
    bindings.errorMessage = [model] { return model ? model->errorMessage() : std::nullopt; };
    bindings.setErrorMessage = [model](std::optional<QString> message) {
        if (model)
            model->setErrorMessage(message);
    };
    bindings.onComplete = [model, id = *notebook] { return reloadAfterAdding(model, id); };
    // Only the presentation that made these bindings is dismissed by them: a batch that ends after
    // its sheet closed leaves a newer sheet alone.
    bindings.onDismiss = [model, state, presented] {
        if (!*presented)
            return;
        if (model) {
            state->addSourcesInitialResearchQuery.clear();
            model->clearAddSourcesInitialValues();
            model->setShowAddSourcesSheet(false);
        }
        if (*presented)
            (*presented)->finishPresentation();
    };
    auto *sheet = new MindAddSourcesSheet(std::move(setup), std::move(bindings), this);
    *presented = sheet;
    m_addSources = sheet;
    sheet->setFileChooser(m_chooseFiles);
    auto *integrations = new MindIntegrationsSection(*m_model, sheet);
    integrations->setEmbedded(true);
    if (m_vaultFolderChooser)
        integrations->setVaultFolderChooser(m_vaultFolderChooser);
    sheet->setIntegrationsSection(integrations);
    sheet->setDrivePane(new MindSourcePickerView(*notebook, integrations->bindings(), sheet));
    // The panes write the window's busy flag and error line, which the sheet's channels show too.
    connect(m_model, &MindWindowModel::changed, sheet->model(), &MindAddSourcesSheetModel::changed);
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->open();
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
    m_outboxBanner->setCount(pending);
    QList<CaptureOutboxFailedEntry> failed;
    for (const MindOutboxEntry &entry : m_model->failedOutboxEntries())
        failed.append({entry.id, entry.text});
    if (failed != m_outboxBanner->failedEntries()) {
        m_outboxBanner->setFailedEntries(failed);
        inkOutboxBanner();
    }
    const QStringList setAside = m_model->outboxSetAsideCopies();
    const int recovered = m_model->outboxRecoveredCount();
    m_outboxBanner->setNotice(setAside.isEmpty()
            ? QString()
            : AppLanguageStore::fillPlaceholders(
                AppLanguageStore::shared().t(recovered > 0 ? u"mind.outboxRecovered" : u"mind.outboxSetAside"),
                {QDir::toNativeSeparators(setAside.join(QStringLiteral(", "))), QString::number(recovered)}),
        [model = QPointer<MindWindowModel>(m_model)] {
            if (model)
                model->acknowledgeOutboxSetAside();
        });
    m_outboxBanner->setVisible(pending > 0 || !setAside.isEmpty());
    // The style in force follows the open notebook; none on the library.
    MindReadingStyleStore::shared().setScopeNotebookId(m_model->selectedID());
    m_router->refresh();
    if (m_model->selectedNotebook() && m_model->notebookUnlocked())
        refreshChat();
    presentAddSources();
    presentSourceDiff();
}

MindSourceDiffView *MindView::sourceDiffSheet() const
{
    return m_diff;
}

void MindView::presentSourceDiff()
{
    if (m_diff || !m_model->showSourceDiff())
        return;
    const std::optional<MindSourceSnapshot> before = m_model->diffOld();
    const std::optional<MindSourceSnapshot> after = m_model->diffNew();
    // Without both texts there is nothing to show.
    if (!before || !after) {
        m_model->setShowSourceDiff(false);
        return;
    }
    m_diff = new MindSourceDiffView(*before, *after, this);
    QPointer<MindWindowModel> model(m_model);
    connect(m_diff, &QDialog::finished, this, [this, model] {
        if (m_diff)
            m_diff->deleteLater();
        m_diff = nullptr;
        if (model)
            model->setShowSourceDiff(false);
    });
    m_diff->open();
}

void MindView::refreshChat()
{
    chatColumn();
    m_chat->setNotebookID(m_model->selectedID().value_or(QString()));
    const QList<MindClient::ChatMessage> chat = m_model->chatMessages();
    // A streamed piece leaves the list as it was: only the streaming answer is drawn again.
    if (!sameList(chat, m_shownChat) || m_chat->messageCount() != chat.size()) {
        m_shownChat = chat;
        m_chat->setMessages(viewMessages(chat));
    }
    m_chat->setStreamingText(m_model->streamingContent());
    MindChatInput *composer = m_chat->composer();
    int ready = 0;
    for (const MindClient::Source &source : m_model->sources())
        ready += source.status == u"ready" ? 1 : 0;
    composer->setReadySourceCount(ready);
    composer->sourceFilter()->setSources(m_model->sources());
    composer->sourceFilter()->setScope(m_model->chatSourceScope());
    composer->sourceFilter()->setBusy(m_model->busy() || m_model->chatSendInFlight());
    composer->setBusy(m_model->busy());
    composer->setAnswering(m_model->chatSendInFlight());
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

#include "moc_MindView.cpp"
