/*
 * Shows one open notebook as a header over a stack of three pages: locked, unavailable, or content
 * with sources, chat and studio side by side. The constructor builds the widgets once. refresh()
 * then stores the notebook, reads the model and pushes its state into them, so a model change
 * shows here at the next refresh. Clicks go the other way, through the window's callbacks or the
 * model's own calls, using the id in m_notebook. Filling an empty sources column and making the
 * studio are put off to later event loop turns by zero-interval timers, and those slices read
 * m_notebook and the model again when they run.
 */
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"

#include <memory>

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/HelpArticleButton.h"
#include "foundation/ui/InstantMenuButton.h"
#include "mind/library/MindNotebookKeychain.h"
#include "mind/ui/workspace/MindChatColumnPane.h"
#include "mind/ui/library/MindNotebookACLView.h"
#include "mind/ui/library/MindNotebookPasswordView.h"
#include "mind/ui/workspace/MindPaneLayoutPreferences.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/ui/style/MindReadingStylePicker.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/workspace/MindSourcesColumnPane.h"
#include "mind/ui/research/MindResearchWizard.h"
#include "mind/ui/workspace/MindOfflineBanner.h"
#include "mind/ui/workspace/MindScriptsLiteBanner.h"
#include "mind/ui/studio/MindStudioView.h"
#include "mind/window/MindWindowModel.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// Returns at once, since open() does not block. `done` runs only when a file is picked; a
// cancelled dialog closes and deletes itself without calling it.
void openImageDialog(QWidget *parent, std::function<void(QString)> done)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Images (*.jpg *.jpeg *.png *.gif *.webp)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done](const QString &file) { done(file); });
    dialog->open();
}

// The frame comes back without a parent, and `content` becomes its child through the layout. The
// caller has to put the frame into a splitter or layout, which then owns both.
QFrame *panel(QWidget *content, const QString &objectName)
{
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return frame;
}

// Hands the label back through `text`, so the caller can change the words later, and returns the
// row that holds it. The label has stretch 1, so buttons a caller adds through row->layout() stand
// at the right at their own width.
QWidget *bannerRow(QLabel *&text, const QString &objectName, const QColor &colour)
{
    auto *row = new QWidget;
    row->setObjectName(objectName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 4);
    text = plainLabel();
    text->setWordWrap(true);
    // The text carries error messages and file names, which are to be shown as written and not
    // read as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    layout->addWidget(text, 1, Qt::AlignTop);
    return row;
}

} // namespace

// Keeps `model`, `state` and `layout` as plain pointers and takes ownership of none of them.
// refresh() dereferences all three without a check, so they must be non-null and outlive the pane.
MindNotebookWorkspacePane::MindNotebookWorkspacePane(MindWindowModel *model, MindDetailPaneCallbacks callbacks,
    MindPaneState *state, MindPaneLayoutPreferences *layout, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_callbacks(callbacks)
    , m_state(state)
    , m_layout(layout)
    , m_gate(new QStackedWidget)
    , m_upload(new QProgressBar)
    , m_split(new QSplitter(Qt::Horizontal))
    , m_sources(new MindSourcesColumnPane(model, callbacks, state))
    , m_chat(new MindChatColumnPane(model, callbacks))
    , m_chooseImage(openImageDialog)
    , m_keychain(&MindNotebookKeychain::shared())
    , m_scriptsLite(new MindScriptsLiteBanner)
{
    setObjectName(QStringLiteral("mind-workspace"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(14, 14, 14, 14);
    root->setSpacing(8);
    m_chrome = buildChrome();
    root->addWidget(m_chrome);

    auto *lockedText = plainLabel(mindText(u"mind.window.locked"));
    m_lockedText = lockedText;
    lockedText->setObjectName(QStringLiteral("mind-workspace-locked-text"));
    lockedText->setAlignment(Qt::AlignCenter);
    lockedText->setWordWrap(true);
    // The password view comes in below the text, built for each notebook that shows locked.
    m_locked = new QWidget;
    m_locked->setObjectName(QStringLiteral("mind-workspace-locked"));
    auto *lockedLayout = new QVBoxLayout(m_locked);
    // Stretches of 1 above and 2 below put the text about a third of the way down.
    // showPasswordView() counts on the lower stretch being the last item of this layout.
    lockedLayout->addStretch(1);
    lockedLayout->addWidget(lockedText);
    lockedLayout->addStretch(2);
    m_gate->addWidget(m_locked);

    // Without its detail and without an offline copy the notebook has nothing to show: the page
    // says so rather than an empty notebook.
    m_unavailable = new QWidget;
    m_unavailableText = plainLabel();
    m_unavailable->setObjectName(QStringLiteral("mind-workspace-unavailable"));
    auto *unavailableLayout = new QVBoxLayout(m_unavailable);
    unavailableLayout->addStretch(1);
    m_unavailableText->setObjectName(QStringLiteral("mind-workspace-unavailable-text"));
    m_unavailableText->setAlignment(Qt::AlignCenter);
    m_unavailableText->setWordWrap(true);
    unavailableLayout->addWidget(m_unavailableText);
    auto *again = new QPushButton(mindText(u"mind.offlineRetry"));
    m_unavailableRetry = again;
    again->setObjectName(QStringLiteral("mind-workspace-unavailable-retry"));
    // The notebook id is read at the click and not when the button is made, so this one button
    // serves whichever notebook the last refresh() stored.
    connect(again, &QPushButton::clicked, this, [this] {
        // A lock never answered is asked first; its answer opens the notebook.
        if (!m_model->notebookUnlocked())
            detach(m_model->checkNotebookLock(m_notebook.id), QStringLiteral("Mind notebook retry"));
        else if (m_callbacks.loadDetail)
            detach(m_callbacks.loadDetail(m_notebook.id), QStringLiteral("Mind notebook retry"));
    });
    unavailableLayout->addWidget(again, 0, Qt::AlignHCenter);
    unavailableLayout->addStretch(2);
    m_gate->addWidget(m_unavailable);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(8);
    m_offline = new MindOfflineBanner(mindPalette(this).color(QPalette::WindowText), [this] {
        if (m_callbacks.loadDetail)
            detach(m_callbacks.loadDetail(m_notebook.id), QStringLiteral("Mind offline retry"));
    });
    contentLayout->addWidget(m_offline);
    m_errorRow = bannerRow(m_errorText, QStringLiteral("mind-workspace-error"),
        MindPaneColors::readable(QColor(255, 69, 58), mindPalette(this)));
    // bannerRow() gives the row a horizontal layout, so the help button lands to the right of the
    // error text.
    m_errorRow->layout()->addWidget(new HelpArticleButton(QStringLiteral("mind"), QStringLiteral("source-ingest")));
    contentLayout->addWidget(m_errorRow);
    m_upload->setObjectName(QStringLiteral("mindUploadProgress"));
    m_upload->setTextVisible(true);
    contentLayout->addWidget(m_upload);
    // The files of a batch that did not arrive, until they are sent again or dismissed.
    m_uploadFailures = bannerRow(m_uploadFailuresText, QStringLiteral("mindUploadFailures"),
        MindPaneColors::readable(QColor(255, 69, 58), mindPalette(this)));
    auto *retryUploads = new QPushButton(mindText(u"mind.uploadFailedRetry"));
    retryUploads->setObjectName(QStringLiteral("mindUploadFailuresRetry"));
    connect(retryUploads, &QPushButton::clicked, this,
        [this] { detach(m_model->retryFailedUploads(m_notebook.id), QStringLiteral("Mind upload retry")); });
    auto *dismissUploads = new QPushButton(mindText(u"common.dismiss"));
    dismissUploads->setObjectName(QStringLiteral("mindUploadFailuresDismiss"));
    connect(dismissUploads, &QPushButton::clicked, this, [this] { m_model->dismissUploadFailures(m_notebook.id); });
    m_uploadFailures->layout()->addWidget(retryUploads);
    m_uploadFailures->layout()->addWidget(dismissUploads);
    contentLayout->addWidget(m_uploadFailures);

    m_split->setObjectName(QStringLiteral("mind-workspace-split"));
    // Without this a drag could shrink a column to nothing, past the minimum widths set below.
    m_split->setChildrenCollapsible(false);
    QFrame *sources = panel(m_sources, QStringLiteral("mind-workspace-sources"));
    sources->setMinimumWidth(int(MindPaneLayoutPreferences::kSourcesMin));
    sources->setMaximumWidth(int(MindPaneLayoutPreferences::kSourcesMax));
    QFrame *chat = panel(m_chat, QStringLiteral("mind-workspace-chat"));
    chat->setMinimumWidth(320);
    // The studio of the open notebook is made anew for each notebook, in this scroll area.
    m_studioScroll = new QScrollArea;
    m_studioScroll->setWidgetResizable(true);
    m_studioScroll->setFrameShape(QFrame::NoFrame);
    m_studioScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mindOpaqueScrollBar(m_studioScroll);
    m_studio = panel(m_studioScroll, QStringLiteral("mind-workspace-studio"));
    m_studio->setMinimumWidth(int(MindPaneLayoutPreferences::kStudioMin));
    m_studio->setMaximumWidth(int(MindPaneLayoutPreferences::kStudioMax));
    // The order of these three calls fixes the indexes used elsewhere: 0 is sources, 1 is chat, 2
    // is studio. refresh() and recordWidths() address the columns by those numbers.
    m_split->addWidget(sources);
    m_split->addWidget(chat);
    m_split->addWidget(m_studio);
    // Only the chat has a stretch factor, so a wider window gives its extra room to the chat and
    // leaves the side columns at their widths.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setStretchFactor(2, 0);
    connect(m_split, &QSplitter::splitterMoved, this, &MindNotebookWorkspacePane::recordWidths);
    contentLayout->addWidget(m_split, 1);
    // The last automatic recipe run, as an inset along the bottom of the content.
    contentLayout->addWidget(m_scriptsLite);
    m_gate->addWidget(content);
    m_content = content;
    root->addWidget(m_gate, 1);

    // The sources column starts from its find query, the chat from the question being typed.
    connect(m_sources, &MindSourcesColumnPane::researchWizardRequested, this,
        [this] { openResearchWizard(m_sources->findQuery()); });
    connect(m_chat, &MindChatColumnPane::researchWizardRequested, this,
        [this] { openResearchWizard(m_model->chatInput()); });

    // Only sets the timer up. refresh() starts it while the cover is pending and stops it once it
    // is not; hideEvent() stops it too.
    m_coverPoll.setInterval(kCoverPollMs);
    m_coverPoll.setTimerType(Qt::PreciseTimer);
    connect(&m_coverPoll, &QTimer::timeout, this, &MindNotebookWorkspacePane::pollCover);
    // A zero interval fires once control is back in the event loop. Starting the timer again
    // before it fires only restarts it, so several refreshes in one turn lead to one run.
    m_studioLater.setSingleShot(true);
    m_studioLater.setInterval(0);
    connect(&m_studioLater, &QTimer::timeout, this, &MindNotebookWorkspacePane::makeStudioLater);
    m_sourcesLater.setSingleShot(true);
    m_sourcesLater.setInterval(0);
    connect(&m_sourcesLater, &QTimer::timeout, this, [this] {
        // The notebook may have changed since the timer was started, so the id is taken now. With
        // no notebook stored there is nothing to fill.
        if (!m_notebook.id.isEmpty())
            m_sources->refresh(m_notebook.id);
    });
}

// Once setWidget() has put the studio in the scroll area, Qt's parent chain deletes it. Between
// the two turns of makeStudioLater() nobody else owns it.
MindNotebookWorkspacePane::~MindNotebookWorkspacePane()
{
    // A studio made but not yet in its column has no parent.
    if (m_studioView && !m_studioView->parent())
        delete m_studioView;
}

// Splits the header in two: the back button stands directly in the row, while title, cover menu,
// style pickers, password and access sit in m_chromeDetails. refresh() can then hide the details
// as one and still leave the way back to the library.
QWidget *MindNotebookWorkspacePane::buildChrome()
{
    auto *chrome = new QWidget;
    chrome->setObjectName(QStringLiteral("mind-workspace-chrome"));
    auto *row = new QHBoxLayout(chrome);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("mindBackToLibrary"));
    back->setIcon(mindIcon(QStringLiteral("go-previous"), QStyle::SP_ArrowBack));
    back->setToolTip(mindText(u"mind.library.homeHint"));
    back->setAccessibleName(mindText(u"mind.library.home"));
    back->setFixedSize(28, 28);
    connect(back, &QToolButton::clicked, this, [this] { m_model->selectNotebook(std::nullopt); });
    row->addWidget(back);

    m_chromeDetails = new QWidget;
    auto *details = new QHBoxLayout(m_chromeDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(10);
    // A long title gives way to the header's controls.
    m_title = new MindElidingLabel;
    m_title->setObjectName(QStringLiteral("mind-workspace-title"));
    QFont titleFont = m_title->font();
    // Scales the style's own font and sets no fixed size, so the title follows the user's font
    // setting: 10 pt becomes 13 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    details->addWidget(m_title);
    m_coverMenu = new InstantMenuButton;
    m_coverMenu->setObjectName(QStringLiteral("mind-cover-menu"));
    setMenuGlyph(m_coverMenu);
    m_coverMenu->setToolTip(mindText(u"mind.cover.menuHint"));
    m_coverMenu->setAutoRaise(true);
    auto *menu = new QMenu(m_coverMenu);
    QAction *photo = menu->addAction(
        mindIcon(QStringLiteral("image-x-generic"), QStyle::SP_FileIcon), mindText(u"mind.cover.uploadPhoto"));
    photo->setObjectName(QStringLiteral("mind-cover-upload-photo"));
    connect(photo, &QAction::triggered, this, [this] {
        // The chooser answers later, when the pane may be gone or show another notebook. The guard
        // covers the first case, and the id copied here the second: the picture goes to the
        // notebook whose menu was opened.
        QPointer<MindNotebookWorkspacePane> self(this);
        const QString id = m_notebook.id;
        m_chooseImage(this, [self, id](const QString &file) {
            if (self && !file.isEmpty() && self->m_callbacks.uploadNotebookCover)
                detach(self->m_callbacks.uploadNotebookCover(id, file), QStringLiteral("Mind cover upload"));
        });
    });
    QAction *regenerate = menu->addAction(
        mindIcon(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload), mindText(u"mind.cover.regenerate"));
    regenerate->setObjectName(QStringLiteral("mind-cover-regenerate"));
    connect(regenerate, &QAction::triggered, this, [this] {
        if (m_callbacks.regenerateNotebookCover)
            detach(m_callbacks.regenerateNotebookCover(m_notebook.id), QStringLiteral("Mind cover regenerate"));
    });
    QAction *reset = menu->addAction(
        mindIcon(QStringLiteral("face-smile"), QStyle::SP_DialogResetButton), mindText(u"mind.cover.resetEmoji"));
    reset->setObjectName(QStringLiteral("mind-cover-reset-emoji"));
    connect(reset, &QAction::triggered, this, [this] {
        if (m_callbacks.resetNotebookCover)
            detach(m_callbacks.resetNotebookCover(m_notebook.id), QStringLiteral("Mind cover reset"));
    });
    m_coverMenu->setMenu(menu);
    details->addWidget(m_coverMenu);
    details->addStretch(1);
    details->addWidget(new MindStyleInlinePickers(MindReadingStyleStore::shared()));
    m_password = new QPushButton;
    m_password->setObjectName(QStringLiteral("mind-workspace-password"));
    m_password->setFlat(true);
    m_password->setToolTip(mindText(u"mind.password.button"));
    connect(m_password, &QPushButton::clicked, this, &MindNotebookWorkspacePane::openPasswordSheet);
    details->addWidget(m_password);
    m_access = new QPushButton(mindText(u"mind.pane.access"));
    m_access->setObjectName(QStringLiteral("mind-workspace-access"));
    m_access->setFlat(true);
    connect(m_access, &QPushButton::clicked, this, &MindNotebookWorkspacePane::openAccessList);
    details->addWidget(m_access);
    row->addWidget(m_chromeDetails, 1);
    // When m_chromeDetails is hidden this spacer takes the free width, keeping the back button at
    // the left edge and the added buttons at the right.
    row->addStretch(0);
    return chrome;
}

// Adds the button at the right end of the row, outside m_chromeDetails, so it stays on screen when
// the details are hidden and goes only with the whole header. The cast relies on buildChrome()
// giving the header a QHBoxLayout.
void MindNotebookWorkspacePane::addChromeButton(QWidget *button)
{
    static_cast<QHBoxLayout *>(m_chrome->layout())->addWidget(button);
}

// Presentation wins when both flags are set; focus counts only without it.
MindNotebookWorkspacePane::LayoutMode MindNotebookWorkspacePane::layoutMode(const MindPaneState &state)
{
    if (state.presentationMode)
        return LayoutMode::Presentation;
    return state.focusMode ? LayoutMode::Focus : LayoutMode::Grid;
}

// The name goes into the splitter's "mode" property in refresh(). Presentation leaves the switch
// and shares the final return, so the function returns a name on each path.
QString MindNotebookWorkspacePane::splitIdentifier(LayoutMode mode)
{
    switch (mode) {
    case LayoutMode::Grid:
        return QStringLiteral("mind-workspace-grid");
    case LayoutMode::Focus:
        return QStringLiteral("mind-workspace-focus");
    case LayoutMode::Presentation:
        break;
    }
    return QStringLiteral("mind-workspace-presentation");
}

MindNotebookPasswordView *MindNotebookWorkspacePane::passwordView() const
{
    return m_passwordView;
}

// Called by each refresh() that finds the notebook locked. The view carries its notebook's id as a
// property, and a view for the same id is kept, so a refresh does not wipe a password being typed.
// Another id replaces the view, and with it whatever was typed for the previous notebook.
void MindNotebookWorkspacePane::showPasswordView(const MindClient::Notebook &notebook)
{
    if (m_passwordView && m_passwordView->property("notebookID").toString() == notebook.id)
        return;
    delete m_passwordView;
    // The callback lives in the view and may run after the model is gone, so it holds a guarded
    // pointer.
    QPointer<MindWindowModel> model(m_model);
    m_passwordView = new MindNotebookPasswordView(
        notebook.id, notebook.title,
        [model, id = notebook.id] {
            // The token is in the keychain now: the lock gate opens on the next look.
            if (model)
                detach(model->checkNotebookLock(id), QStringLiteral("Mind lock check"));
        },
        m_keychain);
    m_passwordView->setProperty("notebookID", notebook.id);
    auto *layout = static_cast<QVBoxLayout *>(m_locked->layout());
    // Inserts before the last item, the lower stretch. With stretch, text and stretch the count is
    // 3, so the view goes in at index 2, right under the text. A deleted view leaves the layout by
    // itself, which brings the count back to 3 for the next one.
    layout->insertWidget(layout->count() - 1, m_passwordView, 0, Qt::AlignHCenter);
}

// The sheet belongs to the pane, deletes itself on closing and does not block here. The id and the
// user's role are handed over at opening, so a later refresh() does not change what an open sheet
// works on.
void MindNotebookWorkspacePane::openAccessList()
{
    if (m_notebook.id.isEmpty())
        return;
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("mindAccessSheet"));
    mindSheetLook(sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(mindText(u"mind.pane.access"));
    sheet->setMinimumWidth(420);
    auto *layout = new QVBoxLayout(sheet);
    layout->addWidget(new MindNotebookACLView(m_notebook.id, m_notebook.my_role));
    auto *close = new QPushButton(mindText(u"mind.library.close"));
    connect(close, &QPushButton::clicked, sheet, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    sheet->open();
}

void MindNotebookWorkspacePane::openPasswordSheet()
{
    if (m_notebook.id.isEmpty())
        return;
    // Gives the notebook its first password, or changes or removes it after a verify here.
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("mindPasswordSheet"));
    mindSheetLook(sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(mindText(u"mind.pane.password"));
    auto *layout = new QVBoxLayout(sheet);
    QPointer<MindWindowModel> model(m_model);
    const QString id = m_notebook.id;
    // Goes both to the password view and to the dialog's finished signal, so the lock is also
    // asked again when the sheet is closed by the button or by Escape. It holds the id from
    // opening time, not the one current at closing.
    auto lookAgain = [model, id] {
        if (model)
            detach(model->checkNotebookLock(id), QStringLiteral("Mind lock check"));
    };
    layout->addWidget(new MindNotebookPasswordView(id, m_notebook.title, lookAgain, m_keychain));
    auto *close = new QPushButton(mindText(u"mind.library.close"));
    close->setObjectName(QStringLiteral("mindPasswordSheetClose"));
    connect(close, &QPushButton::clicked, sheet, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    // A password set or removed here changes whether the window shows the notebook locked.
    connect(sheet, &QDialog::finished, this, lookAgain);
    sheet->open();
}

// Serves both the sources and the chat column, which differ only in the goal they pass. A request
// while a wizard is still open is dropped, so the goal of the open one stays. The check counts on
// m_researchSheet going null when the closed dialog deletes itself.
void MindNotebookWorkspacePane::openResearchWizard(const QString &goal)
{
    if (m_notebook.id.isEmpty() || m_researchSheet)
        return;
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("mindResearchWizardSheet"));
    mindSheetLook(sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(mindText(u"mind.researchWizard.title"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QDialog> guard(sheet);
    QPointer<MindNotebookWorkspacePane> self(this);
    const QString notebookID = m_notebook.id;
    MindResearchWizardModel::Host host;
    host.notebookID = notebookID;
    host.initialGoal = goal.trimmed();
    // The reload is for the notebook the wizard was opened on, even if the pane shows another by
    // the time the sources arrive. The sources handed in are not used; the detail is loaded again
    // instead.
    host.onIngested = [self, notebookID](const QList<MindClient::Source> &) {
        if (self && self->m_callbacks.loadDetail)
            detach(self->m_callbacks.loadDetail(notebookID), QStringLiteral("Mind reload after research"));
    };
    // The guard lets the wizard ask to close after the dialog has already gone, when there is
    // nothing left to accept.
    host.onClose = [guard] {
        if (guard)
            guard->accept();
    };
    layout->addWidget(new MindResearchWizard(std::move(host)));
    m_researchSheet = sheet;
    sheet->open();
}

// Null when no wizard sheet is open. The wizard is not stored but looked up among the sheet's
// children.
MindResearchWizard *MindNotebookWorkspacePane::researchWizard() const
{
    return m_researchSheet ? m_researchSheet->findChild<MindResearchWizard *>() : nullptr;
}

// Brings every part of the pane in line with the model and can be called as often as needed. The
// notebook is stored first because the button handlers, the timers and the failure list below read
// m_notebook. Widgets on pages that are not showing are updated too, so switching pages needs no
// further work.
void MindNotebookWorkspacePane::refresh(const MindClient::Notebook &notebook)
{
    m_notebook = notebook;
    const LayoutMode mode = layoutMode(*m_state);
    const bool hasSources = !m_model->sources().isEmpty();
    m_chrome->setVisible(mode != LayoutMode::Presentation);
    m_chromeDetails->setVisible(hasSources);
    m_title->setWholeText(notebook.title);
    m_coverMenu->setVisible(canEditNotebookCover(notebook));
    const bool unlocked = m_model->notebookUnlocked();
    const QIcon lock = mindIcon(unlocked ? QStringLiteral("changes-allow") : QStringLiteral("changes-prevent"), -1);
    m_password->setIcon(lock);
    // Without the theme's lock icons the button names itself.
    m_password->setText(lock.isNull() ? mindText(u"mind.password.button") : QString());
    m_password->setProperty("locked", !unlocked);
    // Until the lock's answer comes the shut page stands empty, neither gate nor content.
    if (!unlocked && m_model->notebookLockKnown())
        showPasswordView(notebook);
    // A view left from an earlier lock stays in the locked page and is hidden while the answer is
    // still open, so no password is asked for before it is known to be needed.
    if (m_passwordView)
        m_passwordView->setVisible(m_model->notebookLockKnown());
    // Nor does it say locked before the service has said so.
    m_lockedText->setVisible(m_model->notebookLockKnown());
    const bool unavailable = m_model->notebookUnavailable();
    // Unavailable is tested before locked. A notebook with unlocked false and unavailable true
    // therefore shows the unavailable page, whose retry button asks for the lock first.
    m_gate->setCurrentWidget(unavailable ? m_unavailable : !unlocked ? m_locked : m_content);
    // An id that can never be sent is said so, with nothing to try again.
    m_unavailableText->setText(m_model->notebookUnusable() ? mindText(u"mind.window.notebookUnusable")
                                                           : m_model->errorMessage().value_or(QString())
                + QStringLiteral("\n\n") + mindText(u"mind.window.notebookUnavailable"));
    m_unavailableRetry->setVisible(!m_model->notebookUnusable());
    // The unavailable page stands without title and notebook controls, even when sources from the
    // model would otherwise bring them up.
    m_chromeDetails->setVisible(hasSources && !unavailable);

    m_offline->setVisible(m_model->showingOffline());
    m_offline->setCachedAt(m_model->offlineCachedAt());
    const auto error = m_model->errorMessage();
    // The unavailable page already carries the error in its own text, so the row is kept for the
    // content page.
    m_errorRow->setVisible(error.has_value() && !unavailable);
    m_errorText->setText(error.value_or(QString()));
    const int total = m_model->uploadTotal();
    m_upload->setVisible(total >= 1);
    // A range of 0 to 0 would turn the bar into a busy indicator, hence at least 1. QProgressBar
    // ignores a value outside its range, so the next line caps it: 5 done of 3 shows as 3. The
    // format text still gives the model's own numbers.
    m_upload->setRange(0, std::max(total, 1));
    m_upload->setValue(std::min(m_model->uploadDone(), std::max(total, 1)));
    m_upload->setFormat(AppLanguageStore::fillPlaceholders(
        mindText(u"mind.uploadProgress"), {QString::number(m_model->uploadDone()), QString::number(total)}));
    const QList<MindUploadFailure> failures = m_model->uploadFailures(m_notebook.id);
    QStringList failed;
    for (const MindUploadFailure &failure : failures)
        failed.append(
            AppLanguageStore::fillPlaceholders(mindText(u"mind.uploadFailedFile"), {failure.name, failure.reason}));
    m_uploadFailures->setVisible(!failures.isEmpty());
    // One title line, then one line for each failed file. With no failures the text is emptied, so
    // a hidden row keeps no old names.
    m_uploadFailuresText->setText(
        failed.isEmpty() ? QString() : mindText(u"mind.uploadFailedTitle") + u'\n' + failed.join(u'\n'));
    // Retry and dismiss are the only buttons in this row, and both wait while the model is busy.
    for (QPushButton *button : m_uploadFailures->findChildren<QPushButton *>())
        button->setEnabled(!m_model->busy());

    m_split->setProperty("mode", splitIdentifier(mode));
    // Grid shows all three columns, focus drops the sources, and presentation leaves only the
    // chat.
    m_split->widget(0)->setVisible(mode == LayoutMode::Grid);
    m_split->widget(2)->setVisible(mode != LayoutMode::Presentation);
    // The stored widths are applied once, at the first refresh where the pane has a width; later
    // refreshes leave alone what the user has dragged. The "sized" property remembers that. The
    // chat's 480 or 720 is a share and not a fixed width, since QSplitter spreads the sizes over
    // the room it has.
    if (!m_split->property("sized").toBool() && width() > 0) {
        // Keeps recordWidths() from storing these widths as if the user had dragged them.
        m_applyingWidths = true;
        m_split->setSizes({int(m_layout->sourcesWidth()), mode == LayoutMode::Presentation ? 720 : 480,
            int(m_layout->studioWidth())});
        m_applyingWidths = false;
        m_split->setProperty("sized", true);
    }
    // A shown notebook's first sources fill the column on a turn of their own, after the chat's
    // first page; a slice waiting reads the model when it runs.
    if (!m_sourcesLater.isActive()) {
        // Only the first fill of a visible pane waits: 20 sources in the model and no rows yet
        // starts the timer, while the same 20 with rows already there refresh at once. A hidden
        // pane is filled directly, as there is no first view to hold up.
        if (isVisible() && !m_model->sources().isEmpty() && m_sources->rows().isEmpty())
            m_sourcesLater.start();
        else
            m_sources->refresh(notebook.id);
    }
    m_chat->refresh(notebook.id, notebook.title, notebook.created_at);
    m_scriptsLite->setSources(m_model->sources());
    refreshStudio(notebook.id);

    const bool pending = notebook.cover_status && notebook.cover_status->toLower() == u"pending";
    // The timer is started only when idle. start() on a running timer begins its interval anew, so
    // refreshes coming faster than the interval would keep the poll from ever firing.
    if (pending && !m_coverPoll.isActive())
        m_coverPoll.start();
    else if (!pending)
        m_coverPoll.stop();
}

MindStudioView *MindNotebookWorkspacePane::studio() const
{
    return m_studioView;
}

// Drops a studio of another notebook, then either asks for the next step of making one or, once it
// stands in its column, passes on the host state. Both refresh() and makeStudioLater() call it.
void MindNotebookWorkspacePane::refreshStudio(const QString &notebookID)
{
    // The test below counts on m_studioView reading null after the delete.
    if (m_studioView && m_studioView->notebookID() != notebookID) {
        // A run of the previous notebook's studio writes nothing into this one.
        delete m_studioView;
    }
    // The studio is made on one later turn and put in its column on the next, so that a click
    // shows the workspace first; each slice then reads the model as it is.
    if (!m_studioView || m_studioScroll->widget() != m_studioView) {
        m_studioLater.start();
        return;
    }
    // Counts only sources whose status is exactly "ready": of three sources with two ready, the
    // studio is told 2.
    int ready = 0;
    for (const MindClient::Source &source : m_model->sources())
        ready += source.status == u"ready" ? 1 : 0;
    m_studioView->setHostState(ready, m_model->showingOffline());
}

// Runs in two turns. The first finds no studio, makes one and starts the timer again; the second
// finds it, puts it in the scroll area and passes on the state. If the notebook changes in
// between, the old studio is deleted here and the first step is done for the new one.
void MindNotebookWorkspacePane::makeStudioLater()
{
    const QString notebookID = m_notebook.id;
    if (notebookID.isEmpty())
        return;
    if (m_studioView && m_studioView->notebookID() != notebookID)
        delete m_studioView;
    if (!m_studioView) {
        QPointer<MindWindowModel> model(m_model);
        MindStudioBindings bindings;
        // The bindings hold the model through a guarded pointer. Once it is gone, the studio reads
        // not busy and no error, and its writes do nothing.
        bindings.busy = [model] { return model && model->busy(); };
        bindings.setBusy = [model](bool busy) {
            if (model)
                model->setBusy(busy);
        };
        bindings.error = [model] { return model ? model->errorMessage() : std::nullopt; };
        // The window's error line is shared: a studio writes it only while its notebook is open and
        // clears only what it said itself, so that a late answer hides no other part's error.
        auto said = std::make_shared<std::optional<QString>>();
        // Say the studio reported A and another part then reported B. When the studio clears, the
        // shown B differs from its own A, so B stays. Had A still been showing, it would be
        // cleared. A new message is written in either case. `said` is shared so that it lasts from
        // one call to the next.
        bindings.setError = [model, notebookID, said](const std::optional<QString> &message) {
            if (!model || model->selectedID() != notebookID)
                return;
            const std::optional<QString> shown = model->errorMessage();
            const bool ours = shown && shown == *said;
            *said = message;
            if (message || ours)
                model->setErrorMessage(message);
        };
        // Copies the callback and the id instead of capturing the pane, so the studio's reload
        // does not reach back into this object.
        const auto loadDetail = m_callbacks.loadDetail;
        auto converted = [loadDetail, notebookID]() -> QCoro::Task<void> {
            if (loadDetail) {
                auto pendingLoadDetail = loadDetail(notebookID);
                co_await std::move(pendingLoadDetail);
            }
        };
        m_studioView = new MindStudioView(notebookID, std::move(bindings), std::move(converted));
        m_studioLater.start();
        return;
    }
    // From here on the scroll area owns the studio, and the destructor no longer has to delete it.
    m_studioScroll->setWidget(m_studioView);
    // The studio is now in its column, so this call gets past the check that starts the timer and
    // gives the studio its first host state.
    refreshStudio(notebookID);
}

// Stays true across both studio turns, because the first one starts the timer again before it
// returns. False means that no delayed slice is waiting.
bool MindNotebookWorkspacePane::refreshPending() const
{
    return m_studioLater.isActive() || m_sourcesLater.isActive();
}

// A hidden pane asks for no cover. A later refresh() with the cover still pending starts the timer
// again.
void MindNotebookWorkspacePane::hideEvent(QHideEvent *event)
{
    m_coverPoll.stop();
    QWidget::hideEvent(event);
}

void MindNotebookWorkspacePane::pollCover()
{
    // Looks at the stored notebook again at each tick, so a tick without a pending cover sends
    // nothing. The status is optional and compared without regard to case.
    const bool pending = m_notebook.cover_status && m_notebook.cover_status->toLower() == u"pending";
    if (pending && m_callbacks.pollNotebookCover)
        detach(m_callbacks.pollNotebookCover(m_notebook.id), QStringLiteral("Mind cover poll"));
}

// Runs on each move of a splitter handle. A hidden side column is skipped, so a drag in focus mode
// leaves the stored sources width as it was. The chat's width is not stored, since it takes what
// the other two leave.
void MindNotebookWorkspacePane::recordWidths()
{
    if (m_applyingWidths)
        return;
    const QList<int> sizes = m_split->sizes();
    if (m_split->widget(0)->isVisible())
        m_layout->recordSourcesWidth(sizes.value(0));
    if (m_split->widget(2)->isVisible())
        m_layout->recordStudioWidth(sizes.value(2));
}

} // namespace murmela

#include "moc_MindNotebookWorkspacePane.cpp"
