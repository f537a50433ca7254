/*
 * Builds one notebook's studio column and runs what its buttons start: generating artifacts,
 * cancelling, previewing, exporting, and creating or deleting notes. render() redraws the widgets
 * from a small shared state (the artifacts, the selected id, the active job and its label, the
 * host's busy flag), so code that changes that state ends in a call to it. Service calls are
 * coroutines that hold a QPointer to the view and test it after a wait, because the view may be
 * destroyed meanwhile. Short operations go through action(), which raises the busy flag and
 * reports failures. Generation reports through a sink tied to a serial number, so a replaced or
 * cancelled run can no longer write here.
 */
#include "mind/ui/renderers/MindInfographicView.h"
#include "base/AtomicFile.h"
#include "mind/ui/renderers/MindTimelineView.h"
#include "mind/ui/studio/MindStudioView.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/stores/MindUnsavedNotes.h"
#include "mind/studio/MindStudioLinks.h"
#include "mind/studio/MindStudioPreview.h"
#include "mind/studio/MindStudioRun.h"
#include "mind/chat/MindArtifactParse.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/artifacts/MindAudioOverviewPlayer.h"
#include "mind/ui/artifacts/MindChartView.h"
#include "mind/ui/artifacts/MindDataTableView.h"
#include "mind/ui/artifacts/MindMapCanvasView.h"
#include "mind/ui/artifacts/MindPagedTextView.h"
#include "mind/ui/artifacts/MindSlideCarouselView.h"
#include "mind/ui/studio/MindStudioDesktop.h"
#include "mind/ui/studio/MindStudioGallery.h"
#include "mind/ui/studio/MindStudioNoteSheet.h"
#include "mind/ui/studio/MindStudioTileGrid.h"
#include "mind/ui/studio/MindThinkingBoardView.h"
#include "mind/ui/studio/MindTutorView.h"
#include "foundation/ui/PlainLabel.h"
#include "mind/window/MindFailureText.h"

using namespace Qt::StringLiterals;

namespace murmela {

namespace {

// The label used for the job badge, the generating line and the pending rows. The caller sets the
// text and places the label in a layout, which then gives it a parent.
QLabel *chip(const QPalette &palette)
{
    auto *label = plainLabel();
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The text colour is fitted to the tint it stands on, not to the bare pane. Alpha 31 of 255 is
    // about 0.12, the same tint as the style sheet's background, so the two numbers must change
    // together.
    const QColor teal = MindPaneColors::readableOn(QColor(48, 176, 199), palette, QColor(48, 176, 199, 31));
    label->setStyleSheet(u"color: %1; background: rgba(48,176,199,0.12); border-radius: 8px; padding: 6px 10px;"
                         " font-weight: 500;"_s.arg(teal.name()));
    return label;
}

// The board's and the tutor's loads run each time the studio shows: they share the host's error
// text but not its busy flag, which would hold the chat's send back while they load.
MindStudioBindings sectionBindings(MindStudioBindings bindings)
{
    // The bindings came in by value, so emptying the callback here leaves the view's own
    // m_bindings able to set the flag.
    bindings.setBusy = {};
    return bindings;
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here.
// m_pending must therefore be declared before m_pendingRows, and m_notebookID and m_bindings
// before the board and the tutor, which read the members because the parameters have already been
// moved from.
MindStudioView::MindStudioView(QString notebookID, MindStudioBindings bindings,
    std::function<QCoro::Task<void>()> onNoteConverted, QWidget *parent)
    : QWidget(parent)
    , m_notebookID(std::move(notebookID))
    , m_bindings(std::move(bindings))
    , m_onNoteConverted(std::move(onNoteConverted))
    , m_clock(&MindStudioClock::system())
    , m_desktop(&MindStudioDesktop::shared())
    , m_badge(new QWidget)
    , m_badgeText(chip(mindPalette(this)))
    , m_generatingChip(chip(mindPalette(this)))
    , m_pending(new QWidget)
    , m_pendingRows(new QVBoxLayout(m_pending))
    , m_hint(plainLabel(mindText(u"mind.studio.tilesDisabledHint")))
    , m_tiles(new MindStudioTileGridView(
          [this](const QString &type, const MindStudioGenerateOpts &opts) { generate(type, opts); }))
    , m_board(new MindThinkingBoardView(m_notebookID, sectionBindings(m_bindings)))
    , m_tutor(new MindTutorView(m_notebookID, sectionBindings(m_bindings)))
    , m_results(new QStackedWidget)
    , m_card(new MindStudioGeneratingCardView([this] { detach(cancelStudioJob(), u"Mind studio cancel"_s); }))
    , m_addNote(new QPushButton(mindIcon(u"text-x-generic"_s, QStyle::SP_FileIcon), mindText(u"mind.studio.addNote")))
{
    setObjectName(u"mind-studio"_s);
    setProperty("notebookID", m_notebookID);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->addWidget(mindPaneTitle(mindText(u"mind.studioTitle"), u"starred"_s, QStyle::SP_FileDialogInfoView));

    m_badge->setObjectName(u"mind-studio-job-badge"_s);
    auto *badge = new QHBoxLayout(m_badge);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(10);
    auto *spinner = new QProgressBar;
    // A range of 0 to 0 turns the bar into an endless busy indicator, since this bar has no
    // progress figure to show.
    spinner->setRange(0, 0);
    spinner->setFixedSize(16, 16);
    spinner->setTextVisible(false);
    badge->addWidget(spinner);
    badge->addWidget(m_badgeText, 1);
    auto *cancel = new QPushButton(mindText(u"mind.studio.jobCancel"));
    cancel->setObjectName(u"mind-studio-job-cancel"_s);
    cancel->setFlat(true);
    cancel->setStyleSheet(
        u"color: %1; font-weight: 600;"_s.arg(MindPaneColors::readable(QColor(255, 69, 58), mindPalette(this)).name()));
    connect(cancel, &QPushButton::clicked, this, [this] { detach(cancelStudioJob(), u"Mind studio cancel"_s); });
    badge->addWidget(cancel);
    column->addWidget(m_badge);
    m_generatingChip->setObjectName(u"mind-studio-generating-label"_s);
    column->addWidget(m_generatingChip);
    m_pending->setObjectName(u"mind-studio-pending-jobs"_s);
    m_pendingRows->setContentsMargins(0, 0, 0, 0);
    m_pendingRows->setSpacing(6);
    column->addWidget(m_pending);

    m_hint->setObjectName(u"mind-studio-tiles-disabled-hint"_s);
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(u"color: %1;"_s.arg(MindPaneColors::readable(QColor(255, 149, 0), mindPalette(this)).name()));
    column->addWidget(m_hint);
    column->addWidget(m_tiles);
    auto *boardHost = new QWidget;
    boardHost->setObjectName(u"mind-thinking-board-mac-host"_s);
    auto *boardLayout = new QVBoxLayout(boardHost);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    boardLayout->addWidget(m_board);
    column->addWidget(boardHost);
    auto *tutorHost = new QWidget;
    tutorHost->setObjectName(u"mind-tutor-mac-host"_s);
    auto *tutorLayout = new QVBoxLayout(tutorHost);
    tutorLayout->setContentsMargins(0, 0, 0, 0);
    tutorLayout->addWidget(m_tutor);
    column->addWidget(tutorHost);

    auto *mcp = new QWidget;
    mcp->setObjectName(u"mind-mcp-mac-strip"_s);
    auto *strip = new QHBoxLayout(mcp);
    strip->setContentsMargins(4, 0, 4, 0);
    strip->setSpacing(8);
    auto *antenna = plainLabel();
    antenna->setPixmap(mindIcon(u"network-wireless"_s, QStyle::SP_DriveNetIcon).pixmap(14, 14));
    strip->addWidget(antenna);
    auto *mcpTitle = plainLabel(mindText(u"mind.mcp.title"));
    mcpTitle->setObjectName(u"mind-mcp-title"_s);
    // A narrow studio breaks the title rather than its two links.
    mcpTitle->setWordWrap(true);
    QFont semibold = mcpTitle->font();
    semibold.setWeight(QFont::DemiBold);
    // Scales the inherited size instead of fixing one, so a 10 pt font gives 9 pt and the title
    // still follows the user's font setting.
    semibold.setPointSizeF(semibold.pointSizeF() * 0.9);
    mcpTitle->setFont(semibold);
    // The title takes what its links leave, down to its longest word: the links are cut only
    // when that is not enough.
    // Its height follows its width, or a wrapped title was cut to one line.
    QSizePolicy takesWhatIsLeft(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label only gets the taller row it needs for wrapped text if its policy says that height
    // depends on width; setWordWrap alone does not survive replacing the policy.
    takesWhatIsLeft.setHeightForWidth(true);
    mcpTitle->setSizePolicy(takesWhatIsLeft);
    // Measured in the semibold font the label really uses; the regular weight is usually narrower
    // and would give a minimum that cuts the longest word.
    int longestWord = 0;
    for (const QString &word : mcpTitle->text().split(u' ', Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, QFontMetrics(semibold).horizontalAdvance(word));
    // The Ignored policy lets the layout squeeze the title below its size hint, so this explicit
    // minimum is what stops the squeeze.
    mcpTitle->setMinimumWidth(longestWord);
    strip->addWidget(mcpTitle, 1);
    // Runs only inside the constructor, so it may capture the locals by reference. The click
    // handler it connects lives longer and therefore copies url and captures this.
    const auto link = [&](QStringView key, const QString &name, std::function<std::optional<QUrl>()> url) {
        auto *button = new MindElidingButton(QIcon(), mindText(key));
        button->setObjectName(name);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(u"color: %1;"_s.arg(mindPalette(this).color(QPalette::Link).name()));
        // The address is worked out at the click, so it follows the configuration of that moment.
        // Without an address, or without an openUrl hook, the click does nothing.
        connect(button, &QPushButton::clicked, this, [this, url] {
            if (const auto address = url(); address && m_desktop->openUrl)
                m_desktop->openUrl(*address);
        });
        strip->addWidget(button);
    };
    link(u"mind.mcp.openHelp", u"mind-mcp-help-link"_s,
        [] { return MindHubLinks::mcpHelp(mindConfiguredHub(), mindConfiguredApiBase()); });
    link(u"mind.mcp.openAgents", u"mind-mcp-agents-link"_s,
        [] { return MindHubLinks::agentsSettings(mindConfiguredHub(), mindConfiguredApiBase()); });
    column->addWidget(mcp);

    auto *empty = new QWidget;
    empty->setObjectName(u"mind-studio-empty"_s);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(10);
    auto *wand = plainLabel();
    wand->setAlignment(Qt::AlignHCenter);
    wand->setPixmap(mindIcon(u"starred"_s, QStyle::SP_FileDialogInfoView).pixmap(28, 28));
    emptyColumn->addWidget(wand);
    auto *emptyText = plainLabel(mindText(u"mind.studio.emptyResultsHint"));
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyText->setWordWrap(true);
    emptyText->setStyleSheet(u"color: %1;"_s.arg(MindPaneColors::muted(mindPalette(this)).name()));
    emptyColumn->addWidget(emptyText);
    // Page 0 of the stack is the empty hint and page 1, added below, the gallery. render()
    // switches by these numbers, so the order of the two addWidget calls matters.
    m_results->addWidget(empty);
    // The callbacks carry an artifact id instead of a reference, because reload() replaces the
    // whole list and would leave a reference dangling.
    m_gallery = new MindStudioArtifactGalleryView({[this](const QString &id) { select(id); },
        [this](const QString &id) { detach(share(id), u"Mind studio share"_s); },
        [this](const QString &id) { detach(saveAsNote(id), u"Mind studio save as note"_s); },
        [this](const QString &id) { detach(deleteArtifact(id), u"Mind studio delete"_s); }});
    m_results->addWidget(m_gallery);
    column->addWidget(m_results);
    column->addStretch(1);

    m_addNote->setObjectName(u"mind-studio-add-note"_s);
    m_addNote->setMinimumHeight(36);
    connect(m_addNote, &QPushButton::clicked, this, [this] { detach(createNote(), u"Mind studio add note"_s); });
    column->addWidget(m_addNote);

    // The pending job store is shared by all notebooks, so a change in another notebook is ignored
    // here.
    connect(&MindStudioPendingJobs::shared(), &MindStudioPendingJobs::changed, this, [this](const QString &id) {
        if (id == m_notebookID)
            render();
    });
    // Has to come last: render() touches nearly all the widgets made above, the gallery included.
    render();
}

MindStudioView::~MindStudioView()
{
    // The run goes on at the service; it writes nothing here any more, and the notebook's next
    // pane shows its job as still generating.
    disconnect(&MindStudioPendingJobs::shared(), nullptr, this, nullptr);
    // Raised before the cancel call. The view's QPointer still points here while this destructor
    // runs, so the changed serial is what keeps a sink callback made during cancel() from reaching
    // a half-destroyed view.
    ++m_runSerial;
    if (m_cancel)
        m_cancel->cancel(MindStudioStopReason::PaneGone);
    // Hands an unfinished job to the shared store. The store's signal was disconnected above, so
    // adding the entry cannot call render() on this dying view.
    if (m_activeJob && MindStudioKinds::isActive(*m_activeJob))
        MindStudioPendingJobs::shared().add({m_notebookID, m_activeJob->artifact_type, {}, *m_activeJob});
}

// The host's way to pass on what it knows about sources and connection. Both values feed
// canGenerate(), the hint and the note button, so all are redrawn together.
void MindStudioView::setHostState(int readySourceCount, bool showingOffline)
{
    m_readySources = readySourceCount;
    m_offline = showingOffline;
    render();
}

// With 3 ready sources, online and no active job this is true; with 0 sources, offline, or with a
// job still active it is false. The busy flag is not part of it: render() passes that to the tiles
// separately.
bool MindStudioView::canGenerate() const
{
    // Shown from the offline copy, nothing can be made: the service is not there to make it.
    return m_readySources > 0 && !m_offline && !(m_activeJob && MindStudioKinds::isActive(*m_activeJob));
}

void MindStudioView::setBusy(bool busy)
{
    // The host may rebuild its panes on the change: this one may be gone afterwards.
    QPointer<MindStudioView> self(this);
    // The view keeps no busy flag of its own. render() reads it back through isBusy(), so the host
    // has to be told before the redraw.
    m_bindings.busyTo(busy);
    if (self)
        render();
}

// The message is kept by the host, not here. Telling it may make the host lay out its panes again,
// so a caller that goes on using the view tests its QPointer afterwards.
void MindStudioView::setError(const std::optional<QString> &message)
{
    m_bindings.errorTo(message);
}

// Starts one list read per showing. Spontaneous events come from the window system, for instance
// when a minimised window is restored, and do not cause a read.
void MindStudioView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the notebook shows again (opened from the library once more), its list is read
    // anew: artifacts made meanwhile elsewhere appear without a restart.
    if (!m_listingOnShow && !event->spontaneous()) {
        // Set before the call is queued, so a second show event arriving before the queue runs
        // does not start another read. It is cleared once reload() has finished.
        m_listingOnShow = true;
        // Queued: the list's outcome writes the host's error, which may lay out the host again.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The view goes in as a parameter, not as a capture: a coroutine copies its
                // parameters into its own frame, while captures stay in this temporary lambda,
                // which is gone after the first suspension. Had the view been destroyed before the
                // queue ran, Qt would have dropped the call.
                detach(
                    [](QPointer<MindStudioView> self) -> QCoro::Task<void> {
                        auto pendingReload = self->reload();
                        co_await std::move(pendingReload);
                        if (self)
                            self->m_listingOnShow = false;
                    }(this),
                    u"Mind studio list"_s);
            },
            Qt::QueuedConnection);
    }
}

// Redraws everything from the current state and can be called at any time and any number of times.
// Code that only changes a member must call it, directly or through setBusy(), for the change to
// show.
void MindStudioView::render()
{
    const bool busy = m_bindings.isBusy();
    const bool jobActive = m_activeJob && MindStudioKinds::isActive(*m_activeJob);
    m_badge->setVisible(jobActive);
    if (jobActive) {
        m_badgeText->setText(MindStudioKinds::jobBadgeText(*m_activeJob));
        m_card->setJob(MindStudioKinds::jobBadgeText(*m_activeJob), mindStudioJobProgress(*m_activeJob));
    }
    // The chip fills the time in which a label is set but no job is active. Once a job is active
    // the badge above takes its place, so the two do not show together.
    m_generatingChip->setVisible(!jobActive && m_generatingLabel.has_value());
    m_generatingChip->setText(m_generatingLabel.value_or(QString()));

    // The rows are rebuilt from nothing on each call. takeAt() only detaches the item, so both the
    // widget and the layout item have to be deleted by hand.
    while (QLayoutItem *item = m_pendingRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto pending = MindStudioPendingJobs::shared().entries(m_notebookID);
    for (const auto &entry : pending) {
        auto *row = new QWidget;
        row->setObjectName(u"mind-studio-pending-job"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel *text = chip(mindPalette(this));
        text->setText(AppLanguageStore::fillPlaceholders(
            mindText(u"mind.studio.jobStillRunning"), {MindStudioKinds::label(entry.type)}));
        line->addWidget(text, 1);
        auto *refresh = new QToolButton;
        refresh->setObjectName(u"mind-studio-pending-refresh"_s);
        refresh->setIcon(mindIcon(u"view-refresh"_s, QStyle::SP_BrowserReload));
        refresh->setToolTip(mindText(u"mind.studio.jobRefresh"));
        refresh->setAccessibleName(mindText(u"mind.studio.jobRefresh"));
        refresh->setAutoRaise(true);
        // Goes through the full reload(), which fetches the artifact list and then asks about each
        // pending job of this notebook, not just the one in this row.
        connect(refresh, &QToolButton::clicked, this, [this] { detach(reload(), u"Mind studio list"_s); });
        line->addWidget(refresh);
        m_pendingRows->addWidget(row);
    }
    m_pending->setVisible(!pending.isEmpty());

    m_hint->setVisible(m_readySources < 1);
    const QString notebook = m_notebookID;
    // The check captures a copy of the notebook id and not the view, so it holds nothing that dies
    // with the view. It asks the store at the moment it is called and so sees jobs added after
    // this render.
    m_tiles->setState(canGenerate(), busy, [notebook](const QString &type, const MindStudioGenerateOpts &opts) {
        return MindStudioPendingJobs::shared().blocks(notebook, type, opts);
    });
    // An active job is enough to show the gallery: with 0 artifacts and one running job, page 1
    // appears with only the progress card in it.
    const bool showGallery = !m_artifacts.isEmpty() || m_activeJob.has_value();
    m_results->setCurrentIndex(showGallery ? 1 : 0);
    m_card->setVisible(jobActive);
    // The card is created once in the constructor and lent to the gallery while a job is active; a
    // null pointer means that there is none to place.
    m_gallery->show(m_artifacts, m_selectedID, jobActive ? m_card : nullptr);
    // A note needs no ready source and no free job slot, so this does not use canGenerate(). It
    // does need the service, hence the offline test.
    m_addNote->setEnabled(!busy && !m_offline);
    // Open sheets hold buttons that depend on the busy flag too, so they are brought up to date
    // with the pane.
    if (m_preview)
        m_preview->setBusy(busy);
    if (m_noteSheet)
        m_noteSheet->refreshEnabled();
}

// Starts a run and returns at once; the results come back through the sink. A run still going is
// cancelled first, so the view follows one run at a time.
void MindStudioView::generate(const QString &type, const MindStudioGenerateOpts &opts)
{
    // A job of the same kind and options still runs on the service: no duplicate of it.
    if (MindStudioPendingJobs::shared().blocks(m_notebookID, type, opts))
        return;
    if (m_cancel)
        m_cancel->cancel();
    // Each run gets its own token. Reusing the old one, already cancelled, would stop the new run
    // as well.
    m_cancel = std::make_shared<MindStudioCancel>();
    // The run remembers the number it got. If this run holds 7 and a later start or cancel moves
    // m_runSerial to 8, current() turns false and late callbacks of run 7 are dropped.
    const quint64 serial = ++m_runSerial;
    QPointer<MindStudioView> self(this);
    const auto current = [self, serial] { return self && self->m_runSerial == serial; };
    MindStudioRunSink sink;
    // setBusy() may make the host destroy this view, so the callback does nothing after it.
    sink.setBusy = [self, current](bool busy) {
        if (current())
            self->setBusy(busy);
    };
    sink.setGeneratingLabel = [self, current](const std::optional<QString> &label) {
        if (!current())
            return;
        self->m_generatingLabel = label;
        self->render();
    };
    sink.setActiveJob = [self, current](const std::optional<MindClient::ArtifactJob> &job) {
        if (!current())
            return;
        self->m_activeJob = job;
        self->render();
    };
    sink.setError = [self, current](const std::optional<QString> &message) {
        if (current())
            self->setError(message);
    };
    sink.artifactArrived = [self, current](const MindClient::Artifact &artifact) {
        if (!current())
            return;
        // The newest artifact goes to the front and becomes the selection, which is what
        // openPreview() below looks up.
        self->m_artifacts.prepend(artifact);
        self->m_selectedID = artifact.id;
        self->setError(std::nullopt);
        if (!self)
            return;
        // Reached only if the view outlived setError(). The gallery is drawn with the new
        // selection before the sheet opens over it.
        self->render();
        self->openPreview();
    };
    detach(MindStudioRun::generate({m_notebookID, type, opts}, std::move(sink), m_cancel, m_clock),
        u"Mind studio generation"_s);
}

// Stops the local run first and then asks the service to cancel its job. It also works with no job
// or no session, in which case only the local state is cleared.
QCoro::Task<void> MindStudioView::cancelStudioJob()
{
    QPointer<MindStudioView> self(this);
    if (m_cancel)
        m_cancel->cancel();
    // From here on the run's sink is mute, so the run can no longer put down the busy flag or
    // clear the job. That is why this method does both itself at the end.
    ++m_runSerial;
    // A copy taken before the first wait, so the request names the job that was active at the
    // click even if m_activeJob changes meanwhile.
    const std::optional<MindClient::ArtifactJob> job = m_activeJob;
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    if (!self)
        co_return;
    if (session && job && MindStudioKinds::isActive(*job)) {
        try {
            auto pendingCancelArtifactJob
                = MindClient::cancelArtifactJob(session->baseURL, session->token, m_notebookID, job->id);
            co_await std::move(pendingCancelArtifactJob);
            if (!self)
                co_return;
            m_generatingLabel.reset();
            setError(std::nullopt);
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            setError(mindFailureText(error, u"Mind studio"_s));
        }
    } else {
        m_generatingLabel.reset();
    }
    if (!self)
        co_return;
    // Reached after a failed request too, so the badge and card go away in both cases and the
    // error text tells of the failure. setBusy() redraws, so no separate render() is needed.
    m_activeJob.reset();
    setBusy(false);
}

// Notes open in the editing sheet, other artifacts in the preview. An id that is not in the list
// still becomes the selection but opens nothing.
void MindStudioView::select(const QString &id)
{
    m_selectedID = id;
    render();
    for (const MindClient::Artifact &artifact : std::as_const(m_artifacts)) {
        if (artifact.id == id) {
            if (artifact.type == u"note")
                openNote(artifact);
            else
                openPreview();
            return;
        }
    }
}

// Shows the selected artifact in a new sheet. An open preview is closed first, even when nothing
// is selected, so there is at most one.
void MindStudioView::openPreview()
{
    const MindClient::Artifact *selected = nullptr;
    for (const MindClient::Artifact &artifact : std::as_const(m_artifacts))
        if (m_selectedID && artifact.id == *m_selectedID) {
            selected = &artifact;
            break;
        }
    if (m_preview)
        m_preview->close();
    if (!selected)
        return;
    // Copied because the sheet's callbacks run long after this method, when the pointer into
    // m_artifacts may no longer be valid.
    const QString id = selected->id;
    MindStudioPreviewSheet::Actions actions;
    actions.onShare = [this, id] { detach(share(id), u"Mind studio share"_s); };
    actions.onSaveAsNote = [this, id] { detach(saveAsNote(id), u"Mind studio save as note"_s); };
    QPointer<MindStudioView> self(this);
    actions.onDelete = [self, id] {
        // The lambda captures nothing and gets the view and the id as parameters, which live in
        // the coroutine's frame. Captures would be lost when onDelete returns at the first
        // suspension.
        auto run = [](QPointer<MindStudioView> self, QString id) -> QCoro::Task<void> {
            auto pendingDeleteArtifact = self->deleteArtifact(id);
            co_await std::move(pendingDeleteArtifact);
            // The sheet closes whether or not the deletion went through.
            if (self && self->m_preview)
                self->m_preview->close();
        };
        if (self)
            detach(run(self, id), u"Mind studio delete"_s);
    };
    // Only video overviews get the export action; for other types the callback stays empty.
    if (selected->type == u"video_overview")
        actions.onExportSlides = [this, id](const QString &format, bool music) {
            detach(exportSlides(id, format, music), u"Mind studio export"_s);
        };
    m_preview = new MindStudioPreviewSheet(*selected, artifactPreview(*selected), std::move(actions), this);
    // The sheet deletes itself when closed, so closing it is all that this class has to do to get
    // rid of it.
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    // render() passes on later changes of the flag; this gives a sheet opened in the middle of an
    // operation its starting value.
    m_preview->setBusy(m_bindings.isBusy());
    m_preview->open();
}

// Picks the widget by the kind that mindStudioPreviewKind() reports. The branches dereference
// parsed values without testing them, so that function may name a kind only when the matching part
// of the body is present and parses; a change there must keep to this.
QWidget *MindStudioView::artifactPreview(const MindClient::Artifact &artifact)
{
    const MindClient::ArtifactBodyJSON body = artifact.body_json.value_or(MindClient::ArtifactBodyJSON());
    switch (mindStudioPreviewKind(artifact)) {
    case MindStudioPreviewKind::Chart:
        return new MindChartView(*MindArtifactParse::chart(artifact.body_json));
    case MindStudioPreviewKind::DataTable:
        return new MindDataTableView(*MindArtifactParse::table(artifact.body_json, artifact.body_text));
    case MindStudioPreviewKind::MindMap: {
        const QList<MindClient::MindMapNode> nodes = *body.nodes;
        // The argument of value_or() is evaluated even when a root is given, so the node list must
        // not be empty in either case.
        return new MindMapCanvasView(nodes, body.root.value_or(nodes.first().id));
    }
    case MindStudioPreviewKind::Slides: {
        auto *holder = new QWidget;
        MindSlideCarouselView::Inputs inputs = MindSlideCarouselView::inputsFrom(body, holder);
        const QString id = artifact.id;
        QPointer<MindStudioView> self(this);
        // One helper behind the four export buttons, each of which takes a copy. The QPointer
        // makes a click harmless once the view is gone.
        const auto exportAs = [self, id](const QString &format, bool music) {
            if (self)
                detach(self->exportSlides(id, format, music), u"Mind studio export"_s);
        };
        inputs.onExportPptx = [exportAs] { exportAs(u"pptx"_s, false); };
        inputs.onExportPdf = [exportAs] { exportAs(u"pdf"_s, false); };
        inputs.onExportMp4 = [exportAs] { exportAs(u"mp4"_s, false); };
        inputs.onExportMp4Music = [exportAs] { exportAs(u"mp4"_s, true); };
        inputs.onRegenAudio = [self, id](int slide) {
            if (self)
                detach(self->regenSlideAudio(id, slide), u"Mind studio narration"_s);
        };
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new MindSlideCarouselView(std::move(inputs)));
        return holder;
    }
    case MindStudioPreviewKind::AudioPlayer:
    case MindStudioPreviewKind::AudioPending:
        return MindAudioOverviewPlayer::forArtifact(artifact);
    case MindStudioPreviewKind::Timeline:
        return new MindTimelineView(*body.events);
    case MindStudioPreviewKind::Infographic:
        return new MindInfographicView(body.title.value_or(artifact.title), *body.sections);
    case MindStudioPreviewKind::Text:
        // Leaves the switch for the general preview below instead of returning a widget of its
        // own.
        break;
    }
    // The text, with the chart and the table above it that the body (or a Markdown table) gives.
    auto *fallback = new QWidget;
    fallback->setObjectName(u"mind-studio-preview-fallback"_s);
    auto *column = new QVBoxLayout(fallback);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Both are optional here and tested, unlike in the branches above: a text with a table and no
    // chart shows the table, then the text.
    if (const auto chart = MindArtifactParse::chart(artifact.body_json))
        column->addWidget(new MindChartView(*chart));
    if (const auto table = MindArtifactParse::table(artifact.body_json, artifact.body_text))
        column->addWidget(new MindDataTableView(*table));
    // An artifact without body text gives an empty page rather than no widget.
    auto *text = new MindPagedTextView(artifact.body_text.value_or(QString()));
    text->browser()->setObjectName(u"mind-studio-preview-text"_s);
    text->browser()->setMaximumHeight(280);
    text->browser()->setFrameShape(QFrame::NoFrame);
    column->addWidget(text);
    return fallback;
}

// Opens the editing sheet for a note and connects it to this view through callbacks that test the
// QPointer, so that they can be called after the view has gone. An open note sheet is closed
// first.
void MindStudioView::openNote(const MindClient::Artifact &note)
{
    if (m_noteSheet)
        m_noteSheet->close();
    QPointer<MindStudioView> self(this);
    MindStudioNoteSheet::Host host;
    // With the view gone this reports not busy.
    host.busy = [self] { return self && self->m_bindings.isBusy(); };
    host.setBusy = [self](bool busy) {
        if (self)
            self->setBusy(busy);
    };
    host.setError = [self](const std::optional<QString> &message) {
        if (self)
            self->setError(message);
    };
    host.noteSaved = [self](const MindClient::Artifact &reply) {
        if (self)
            self->replaceArtifact(reply);
    };
    host.onConverted = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        // The list is read before the host's callback runs, so the studio already shows the result
        // of the conversion when the host starts its own update. The view is tested again in
        // between.
        auto pendingReload = self->reload();
        co_await std::move(pendingReload);
        if (self && self->m_onNoteConverted) {
            auto pendingOnNoteConverted = self->m_onNoteConverted();
            co_await std::move(pendingOnNoteConverted);
        }
    };
    host.onDeleted = [self]() -> QCoro::Task<void> {
        if (self) {
            auto pendingReload = self->reload();
            co_await std::move(pendingReload);
        }
    };
    // Kept in memory and in the private file, which outlives this run; the memory serves when the
    // file could not be written.
    host.keepUnsaved = [self, notebookID = m_notebookID](const QString &id, const QString &title, const QString &body) {
        // Written before the view is tested, with the notebook id captured by value, so the text
        // reaches the file even if the view has already been destroyed.
        MindUnsavedNotes::keep({id, notebookID, title, body});
        if (self)
            self->m_unsavedNotes.insert(id, {title, body});
    };
    host.forgetUnsaved = [self](const QString &id) {
        // Both copies must go. One left behind would be offered again the next time this note
        // opens.
        MindUnsavedNotes::forget(id);
        if (self)
            self->m_unsavedNotes.remove(id);
    };
    m_noteSheet = new MindStudioNoteSheet(m_notebookID, note, m_offline, std::move(host), this);
    m_noteSheet->setAttribute(Qt::WA_DeleteOnClose);
    // From the offline copy no unsaved text is put back into the sheet; it stays kept for a later
    // opening online.
    if (!m_offline) {
        std::optional<QPair<QString, QString>> kept;
        // Memory wins over the file. If memory holds title A and the file title B for the same
        // note, A is restored; the file is read only when memory has no entry, as after a restart.
        if (const auto inMemory = m_unsavedNotes.constFind(note.id); inMemory != m_unsavedNotes.constEnd())
            kept = *inMemory;
        else if (const std::optional<MindUnsavedNote> onDisk = MindUnsavedNotes::find(note.id))
            kept = QPair(onDisk->title, onDisk->body);
        if (kept)
            m_noteSheet->restoreUnsaved(kept->first, kept->second);
    }
    m_noteSheet->open();
}

// Swaps the first entry with the same id in place, so its position in the gallery stays. An
// unknown id changes nothing and is not added.
void MindStudioView::replaceArtifact(const MindClient::Artifact &artifact)
{
    for (MindClient::Artifact &entry : m_artifacts)
        if (entry.id == artifact.id) {
            entry = artifact;
            break;
        }
    render();
}

// Reads the artifact list and then checks the jobs left running at the service. Without a session
// it stops early and leaves the shown list as it was.
QCoro::Task<void> MindStudioView::reload()
{
    QPointer<MindStudioView> self(this);
    // Taken before the first wait, because the host's error may change while the list loads. After
    // a good read it is handed over so that the clearing can be limited to the error that was
    // there at the start.
    const std::optional<QString> errorAtStart = m_bindings.currentError();
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    if (!self || !session)
        co_return;
    try {
        auto pendingListArtifacts = MindClient::listArtifacts(session->baseURL, session->token, m_notebookID);
        QList<MindClient::Artifact> list = co_await std::move(pendingListArtifacts);
        if (!self)
            co_return;
        m_artifacts = std::move(list);
        // Only a missing selection is filled in. With artifacts A and B and nothing selected, A is
        // chosen; if B is already selected, it stays.
        if (!m_selectedID && !m_artifacts.isEmpty())
            m_selectedID = m_artifacts.first().id;
        m_bindings.clearErrorFoundAtStart(errorAtStart);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // A failed list read does not end the method: the pending jobs below are still checked,
        // and the old list stays in place.
        setError(mindFailureText(error, u"Mind studio"_s));
    }
    if (!self)
        co_return;
    // Jobs left running on the service: forgotten once they ended (their artifact is in the list).
    for (const auto &entry : MindStudioPendingJobs::shared().entries(m_notebookID)) {
        // Each job has its own try block, so one that cannot be fetched does not keep the rest
        // from being checked.
        try {
            auto pendingFetchArtifactJob
                = MindClient::fetchArtifactJob(session->baseURL, session->token, m_notebookID, entry.job.id);
            const MindClient::ArtifactJob job = co_await std::move(pendingFetchArtifactJob);
            if (job.isFinal())
                MindStudioPendingJobs::shared().remove(entry.notebookID, entry.job.id);
        } catch (const Error &error) {
            // A 404 means the service no longer knows the job, so waiting for it is pointless.
            // After other failures the entry stays and is asked about again at the next reload.
            if (error.code() == 404)
                MindStudioPendingJobs::shared().remove(entry.notebookID, entry.job.id);
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
    }
    render();
}

// The common frame for single requests: get a session, raise the busy flag, run the body, report a
// failure, lower the flag. With no session the body does not run and the flag is not touched.
QCoro::Task<void> MindStudioView::action(std::function<QCoro::Task<void>(MindHostSession)> body)
{
    QPointer<MindStudioView> self(this);
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    if (!self || !session)
        co_return;
    setBusy(true);
    try {
        // The body is a lambda coroutine that reads its captures after each wait, so its closure
        // must outlive it. It does because body is a by-value parameter and stays in this frame
        // until the await ends.
        auto pendingBody = body(*session);
        co_await std::move(pendingBody);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setError(mindFailureText(error, u"Mind studio"_s));
    }
    // Reached after success and failure alike, so the flag does not stay up. It also redraws,
    // which is why the bodies can change the list without calling render() themselves.
    if (self)
        setBusy(false);
}

// Not a coroutine itself: it builds the body and returns action()'s task, moving the closure into
// that task's frame. The other operations below are built the same way.
QCoro::Task<void> MindStudioView::share(QString id)
{
    QPointer<MindStudioView> self(this);
    std::function<QCoro::Task<void>(MindHostSession)> body = [self, id](MindHostSession session) -> QCoro::Task<void> {
        auto pendingShareArtifact = MindClient::shareArtifact(session.baseURL, session.token, id);
        const MindClient::ShareLink link = co_await std::move(pendingShareArtifact);
        if (!self)
            co_return;
        // The desktop hooks may be unset; the link is then created without being copied.
        if (self->m_desktop->copyText)
            self->m_desktop->copyText(link.url);
        self->setError(std::nullopt);
    };
    return action(std::move(body));
}

QCoro::Task<void> MindStudioView::saveAsNote(QString id)
{
    QPointer<MindStudioView> self(this);
    std::function<QCoro::Task<void>(MindHostSession)> body = [self, id](MindHostSession session) -> QCoro::Task<void> {
        auto pendingSaveArtifactAsNote = MindClient::saveArtifactAsNote(session.baseURL, session.token, id);
        const QString noteID = co_await std::move(pendingSaveArtifactAsNote);
        if (!self)
            co_return;
        for (MindClient::Artifact &artifact : self->m_artifacts)
            if (artifact.id == id) {
                // The list is not read again, so the new note's id is recorded on the entry held
                // here. The redraw follows when action() lowers the busy flag.
                artifact.note_id = noteID;
                break;
            }
        self->setError(std::nullopt);
    };
    return action(std::move(body));
}

// The entry leaves the list only after the service has confirmed. On failure the exception goes to
// action() and the list stays untouched.
QCoro::Task<void> MindStudioView::deleteArtifact(QString id)
{
    QPointer<MindStudioView> self(this);
    std::function<QCoro::Task<void>(MindHostSession)> body = [self, id](MindHostSession session) -> QCoro::Task<void> {
        auto pendingDeleteArtifact = MindClient::deleteArtifact(session.baseURL, session.token, id);
        co_await std::move(pendingDeleteArtifact);
        if (!self)
            co_return;
        self->m_artifacts.removeIf([&](const MindClient::Artifact &artifact) { return artifact.id == id; });
        // Deleting the selected artifact moves the selection to the first one left: with A, B and
        // C and B selected, deleting B selects A. Deleting C instead would leave both the
        // selection and the open preview alone.
        if (self->m_selectedID == id) {
            self->m_selectedID
                = self->m_artifacts.isEmpty() ? std::nullopt : std::optional(self->m_artifacts.first().id);
            if (self->m_preview)
                self->m_preview->close();
        }
    };
    return action(std::move(body));
}

QCoro::Task<void> MindStudioView::createNote()
{
    QPointer<MindStudioView> self(this);
    std::function<QCoro::Task<void>(MindHostSession)> body = [self](MindHostSession session) -> QCoro::Task<void> {
        auto pendingCreateStudioNote = MindClient::createStudioNote(
            session.baseURL, session.token, self->m_notebookID, mindText(u"mind.studio.noteUntitled"), QString());
        const MindClient::Artifact note = co_await std::move(pendingCreateStudioNote);
        if (!self)
            co_return;
        // The service's reply is put into the list directly, so the note can be shown without a
        // reload.
        self->m_artifacts.prepend(note);
        self->m_selectedID = note.id;
        self->setError(std::nullopt);
        // The sheet opens while the busy flag is still up. When action() lowers it, render() calls
        // the sheet's refreshEnabled().
        if (self)
            self->openNote(note);
    };
    return action(std::move(body));
}

// Fetches the finished export from the service, writes it to a file and shows that file in the
// file manager. If the view goes away during the download, nothing is written.
QCoro::Task<void> MindStudioView::exportSlides(QString id, QString format, bool music)
{
    QPointer<MindStudioView> self(this);
    std::function<QCoro::Task<void>(MindHostSession)> body
        = [self, id, format, music](MindHostSession session) -> QCoro::Task<void> {
        auto pendingExportArtifact = MindClient::exportArtifact(session.baseURL, session.token, id, format, music);
        const QByteArray bytes = co_await std::move(pendingExportArtifact);
        if (!self)
            co_return;
        // A private folder, not the shared temporary one: the export holds the user's material.
        const QString folder = MindSlideExport::folder();
        const QString path = QDir(folder).filePath(MindSlideExport::fileName(id, format, music));
        QString error;
        // An empty folder means there is no place to write to; the test comes first, so the path
        // built from it is then not used. Mode 0600 lets only the file's owner read and write it.
        const bool written = !folder.isEmpty() && AtomicFile::replace(path, bytes, 0600, &error);
        if (!written) {
            self->setError(folder.isEmpty() ? mindText(u"mind.studio.exportFailed") : error);
            // Leaves before the setError(std::nullopt) below, which would wipe out the message
            // just set.
            co_return;
        }
        if (self->m_desktop->revealFile)
            self->m_desktop->revealFile(path);
        self->setError(std::nullopt);
    };
    return action(std::move(body));
}

// Has the service narrate one slide anew. The reply is the whole updated artifact, so it replaces
// the entry in the list and no reload is needed.
QCoro::Task<void> MindStudioView::regenSlideAudio(QString id, int slideIndex)
{
    QPointer<MindStudioView> self(this);
    std::function<QCoro::Task<void>(MindHostSession)> body
        = [self, id, slideIndex](MindHostSession session) -> QCoro::Task<void> {
        auto pendingRegenVideoAudio = MindClient::regenVideoAudio(session.baseURL, session.token, id, slideIndex);
        const MindClient::Artifact updated = co_await std::move(pendingRegenVideoAudio);
        if (!self)
            co_return;
        self->replaceArtifact(updated);
        self->setError(std::nullopt);
    };
    return action(std::move(body));
}

} // namespace murmela

#include "moc_MindStudioView.cpp"
