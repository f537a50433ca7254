/*
 * Builds the card that brings a folder into a notebook and keeps its widgets in step with the
 * folder picker it owns. What the user does (provider, folder, duplicate policy, upload) goes into
 * the picker; the picker's change signal comes back, and one refresh method reads the whole state
 * again and sets the widgets from it. Busy and error states are passed on to bindings shared with
 * the host, whose own change signal runs the same refresh. The picker is started when the card is
 * first shown, not when it is built.
 */
#include "mind/ui/sources/MindSourcePickerView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/ui/PickedButton.h"
#include "mind/MindHost.h"
#include "foundation/L10n/UiCountText.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/sources/FolderImportPreviewView.h"
#include "mind/ui/sources/MindFolderIngestPieces.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// One segment of the provider row. The label is a text key, and the icon is a name that mindIcon()
// gets together with the style's pixmap to fall back on.
struct ProviderEntry
{
    CloudProvider provider;
    const char16_t *label;
    const char *icon;
    QStyle::StandardPixmap fallback;
};

// The order here is the order of the segments on screen. update() looks a button up by its
// provider and uses it without a null check, so a provider the picker can report needs an entry
// here.
const ProviderEntry kProviders[] = {
    {CloudProvider::dropbox, u"mind.cloud.dropbox", "folder-remote", QStyle::SP_DriveNetIcon},
    {CloudProvider::googleDrive, u"mind.cloud.googleDrive", "x-office-document", QStyle::SP_FileIcon},
    {CloudProvider::oneDrive, u"mind.cloud.oneDrive", "folder-cloud", QStyle::SP_DriveNetIcon},
    {CloudProvider::local, u"mind.cloud.local", "folder", QStyle::SP_DirIcon},
};

} // namespace

// Members are initialised in the order the header declares them: m_notebookID copies the id before
// m_picker takes it by move, and m_picker exists before the preview is built from its items.
// Changing the declaration order would break either.
MindSourcePickerView::MindSourcePickerView(QString notebookID, MindIntegrationBindings &bindings, QWidget *parent)
    : MindIntegrationCard(parent, 8)
    , m_notebookID(notebookID)
    , m_bindings(bindings)
    , m_picker(std::move(notebookID))
    , m_providers(new QButtonGroup(this))
    , m_connectHint(integrationCaption(integrationText(u"mind.cloud.connectHint")))
    , m_hubLink(plainLabel())
    , m_chooseButton(new QPushButton(integrationText(u"mind.cloud.chooseFolder")))
    , m_folderPath(integrationCaption())
    , m_scanning(new QWidget)
    , m_scanText(integrationCaption())
    , m_dedup(new FolderDedupOptionsView)
    , m_preview(new FolderImportPreviewView(m_picker.items(), kPreviewHeight))
    , m_progress(new QWidget)
    , m_progressBar(new QProgressBar)
    , m_progressText(integrationCaption())
    , m_toastPlace(new QWidget)
    , m_upload(new QPushButton)
{
    setObjectName(QStringLiteral("mindSourcePickerView"));
    title()->setText(integrationText(u"mind.cloud.sectionTitle"));
    body()->addWidget(integrationCaption(integrationText(u"mind.folderPreview.cloudHint"), true));

    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The provider's enum value serves as the button's id, so the pick handler can cast the id
    // back and update() can find the button again.
    for (const ProviderEntry &entry : kProviders) {
        auto *button
            = new QPushButton(mindIcon(QString::fromLatin1(entry.icon), entry.fallback), integrationText(entry.label));
        button->setObjectName(QStringLiteral("mindCloudProvider_") + toRaw(entry.provider));
        button->setCheckable(true);
        m_providers->addButton(button, int(entry.provider));
        segments->addWidget(button);
    }
    segments->addStretch(1);
    body()->addLayout(segments);
    m_connectHint->setObjectName(QStringLiteral("mindCloudConnectHint"));
    body()->addWidget(m_connectHint);
    m_hubLink->setObjectName(QStringLiteral("mindCloudHubLink"));
    // The label opens the link itself, so no slot is connected for it; the text has to be rich for
    // the anchor set in update() to work.
    m_hubLink->setOpenExternalLinks(true);
    m_hubLink->setTextFormat(Qt::RichText);
    body()->addWidget(m_hubLink);

    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    m_chooseButton->setObjectName(QStringLiteral("mindCloudChooseFolder"));
    m_chooseButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    folderRow->addWidget(m_chooseButton);
    m_folderPath->setObjectName(QStringLiteral("mindCloudFolderPath"));
    // The path stays on one line because update() shortens it to a fixed width.
    m_folderPath->setWordWrap(false);
    folderRow->addWidget(m_folderPath, 1);
    body()->addLayout(folderRow);

    // The row lives in a widget of its own so that one setVisible() call hides the spinner and the
    // count together.
    auto *scanRow = new QHBoxLayout(m_scanning);
    scanRow->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new QProgressBar;
    // A range of 0 to 0 makes the bar a busy indicator without a value.
    spinner->setRange(0, 0);
    spinner->setFixedSize(48, 8);
    spinner->setTextVisible(false);
    scanRow->addWidget(spinner);
    m_scanText->setObjectName(QStringLiteral("mindFolderScanning"));
    scanRow->addWidget(m_scanText, 1);
    body()->addWidget(m_scanning);

    body()->addWidget(m_dedup);
    body()->addWidget(m_preview);

    auto *progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    m_progressBar->setObjectName(QStringLiteral("mindCloudIngestProgress"));
    m_progressBar->setTextVisible(false);
    progress->addWidget(m_progressBar);
    progress->addWidget(m_progressText);
    body()->addWidget(m_progress);
    auto *toast = new QVBoxLayout(m_toastPlace);
    toast->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_toastPlace);
    m_upload->setObjectName(QStringLiteral("mindCloudUpload"));
    body()->addWidget(m_upload, 0, Qt::AlignLeft);

    // The scan reports its count from its own thread; the line reads it while it runs.
    m_scanTicker.setInterval(150);
    // The class's own update() hides QWidget::update(), so this and the connections below run the
    // full refresh, not a mere repaint.
    connect(&m_scanTicker, &QTimer::timeout, this, &MindSourcePickerView::update);
    // Picking the provider already in use is dropped, so the picker is not set to the same
    // provider twice.
    onPicked(m_providers, this, [this](int id) {
        if (CloudProvider(id) != m_picker.provider())
            m_picker.setProvider(CloudProvider(id));
    });
    connect(m_chooseButton, &QPushButton::clicked, this, &MindSourcePickerView::chooseFolder);
    connect(m_dedup, &FolderDedupOptionsView::policyChanged, this,
        [this](MindDedupPolicy policy) { m_picker.setDedupPolicy(policy); });
    connect(m_preview, &FolderImportPreviewView::edited, this, &MindSourcePickerView::update);
    connect(m_upload, &QPushButton::clicked, this,
        [this] { detach(m_picker.ingestSelectedFiles(), QStringLiteral("Mind folder ingest")); });
    connect(&m_picker, &MindFolderSourcePicker::changed, this, [this] {
        // Only a new list is laid out again: progress reports keep the list where the user scrolled.
        const QList<FolderImportItem> &items = m_picker.items();
        // A list counts as new when its storage address or its length differs. The remembered
        // address is compared and never read through, so it does no harm if the list behind it is
        // gone.
        if (items.constData() != m_shownRows || items.size() != m_shownRowCount) {
            m_shownRows = items.constData();
            m_shownRowCount = items.size();
            m_preview->reload();
        }
        // The status goes first: update() reads the shared busy flag to decide whether the upload
        // button is enabled.
        pushStatus();
        update();
    });
    // The guarded pointer is a parameter of the coroutine, not a capture. Parameters are copied
    // into the coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    connect(&m_picker, &MindFolderSourcePicker::completed, this, [this] {
        QPointer<MindIntegrationBindings> bindings(&m_bindings);
        detach(
            [](QPointer<MindIntegrationBindings> host) -> QCoro::Task<void> {
                if (host) {
                    auto pendingComplete = host->complete();
                    co_await std::move(pendingComplete);
                }
            }(bindings),
            QStringLiteral("Mind folder ingest completion"));
    });
    connect(&m_bindings, &MindIntegrationBindings::changed, this, &MindSourcePickerView::update);
    update();
}

// A widget gets a show event each time it reappears; the flag lets the picker start on the first
// one alone.
void MindSourcePickerView::showEvent(QShowEvent *event)
{
    MindIntegrationCard::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_picker.show();
}

// The chooser opens at the picked folder, else at the folder resolved for the provider, else with
// an empty start path. The guard covers a chooser that answers after the card is gone.
void MindSourcePickerView::chooseFolder()
{
    const QString start
        = m_picker.folder().value_or(MindFolderSourcePicker::resolvedFolder(m_picker.provider()).value_or(QString()));
    QPointer guard(this);
    m_choose(this, integrationText(u"mind.cloud.chooseFolder"), start, [guard](const QString &folder) {
        if (guard)
            guard->m_picker.pickFolder(folder);
    });
}

// There is no link without an installed host, since both base addresses come from it, nor for the
// local provider.
std::optional<QUrl> MindSourcePickerView::hubLink() const
{
    MindHost *host = MindHost::installed();
    if (!host || m_picker.provider() == CloudProvider::local)
        return std::nullopt;
    return MindCloudImport::hubCloudPickerURL(host->hubURL(), host->apiBaseURL(), m_notebookID);
}

// With no file selected the button carries the general text; with 3 selected it carries the
// counted text for 3.
QString MindSourcePickerView::uploadButtonTitle() const
{
    const int selected = m_picker.selectedUploadCount();
    if (selected < 1)
        return integrationText(u"mind.cloud.ingestFolder");
    return uiCountText(u"mind.folderPreview.uploadSelected", selected);
}

// Values are passed on when they differ from the last ones pushed, not on each report. An error
// that another user of the bindings has set therefore survives a run of progress reports in which
// the picker's own message stays the same.
void MindSourcePickerView::pushStatus()
{
    // The picker's own flag and message reach the sheet's shared ones when they change.
    if (m_picker.busy() != m_pushedBusy) {
        m_pushedBusy = m_picker.busy();
        m_bindings.setBusy(m_pushedBusy);
    }
    if (m_picker.errorMessage() != m_pushedError) {
        m_pushedError = m_picker.errorMessage();
        m_bindings.setErrorMessage(m_pushedError);
    }
}

// Can be called at any time and repeatedly, as it derives everything from the current state. While
// a scan runs the ticker calls it every 150 ms.
void MindSourcePickerView::update()
{
    m_providers->button(int(m_picker.provider()))->setChecked(true);
    markCheckedSegment(m_providers->buttons());
    const bool cloud = m_picker.provider() != CloudProvider::local;
    m_connectHint->setVisible(cloud);
    const std::optional<QUrl> link = hubLink();
    m_hubLink->setVisible(link.has_value());
    // Both values are filled in by one arg() call. With chained calls, a "%2F" in the encoded
    // address would be taken for the second placeholder. Escaping keeps "&" and quotes in either
    // value from breaking the markup.
    if (link)
        m_hubLink->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(link->toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                   integrationText(u"mind.cloud.openHubPicker").toHtmlEscaped()));
    const std::optional<QString> folder = m_picker.folder();
    // Empty rather than hidden: the row keeps the button at its leading edge.
    m_folderPath->setToolTip(folder.value_or(QString()));
    m_folderPath->setText(m_folderPath->fontMetrics().elidedText(folder.value_or(QString()), Qt::ElideMiddle, 360));
    const bool scanning = m_picker.previewScanning();
    m_scanning->setVisible(scanning);
    m_scanText->setText(uiCountText(u"mind.folderImport.scanning", m_picker.scanFound()));
    // The timer is started only when idle, because start() on a running timer begins its interval
    // anew, and frequent change signals would keep putting off the tick.
    if (scanning && !m_scanTicker.isActive())
        m_scanTicker.start();
    else if (!scanning)
        m_scanTicker.stop();
    const bool rows = !m_picker.items().isEmpty();
    m_dedup->setVisible(rows);
    m_dedup->setPolicy(m_picker.dedupPolicy());
    m_dedup->setIndexedCount(m_picker.indexedCount());
    m_preview->setVisible(rows);
    const std::optional<CloudIngestProgress> progress = m_picker.ingestProgress();
    m_progress->setVisible(progress.has_value());
    if (progress) {
        // A total of 0 would give the range 0 to 0 and turn the bar into a busy indicator, so the
        // maximum is at least 1. Skipped files move the bar but not the text: with 6 uploaded and
        // 2 skipped of 10, the bar stands at 8 while the text gets 6 and 10.
        m_progressBar->setRange(0, std::max(progress->total, 1));
        m_progressBar->setValue(std::min(progress->uploaded + progress->skipped, std::max(progress->total, 1)));
        m_progressText->setText(integrationText(
            u"mind.cloud.ingestProgress", {integrationNumber(progress->uploaded), integrationNumber(progress->total)}));
    }
    const std::optional<CloudIngestResult> summary = m_picker.ingestSummary();
    // The toast is replaced when a summary appears, goes away or reads differently. Without this
    // test each refresh would build it again.
    const bool sameToast
        = summary.has_value() == m_toastOf.has_value() && (!summary || summary->summary() == m_toastOf->summary());
    if (!sameToast) {
        delete m_toast;
        m_toast = nullptr;
        m_toastOf = summary;
        if (summary) {
            m_toast = new IngestSummaryToast(summary->summary());
            m_toastPlace->layout()->addWidget(m_toast);
        }
    }
    m_toastPlace->setVisible(m_toast != nullptr);
    m_upload->setText(uploadButtonTitle());
    // Uploading needs a folder, at least one selected file, no scan under way and a host that is
    // not busy; the busy flag is the shared one, so other work on the sheet blocks it too.
    m_upload->setEnabled(!m_bindings.busy() && folder.has_value() && m_picker.selectedUploadCount() > 0 && !scanning);
}

} // namespace murmela

#include "moc_MindSourcePickerView.cpp"
