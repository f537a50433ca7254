/*
 * Builds a collapsible group of panes for the notebook selected in the window model, and replaces
 * them with new ones when that selection or the UI language changes. The busy flag and the error
 * text are read from and written to the model through hooks, so the sheet's own channels and these
 * panes see the same state. The model's changed signal may lead to rebuild and is then passed on
 * through the bindings, whose own signal runs update here. rebuild decides which panes exist;
 * update only sets visibility, enabled state and texts from the current state, so it can be
 * repeated freely.
 */
#include "mind/ui/sources/MindIntegrationsSection.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "mind/ui/library/MindNotebookACLView.h"
#include "mind/ui/export/MindObsidianExportView.h"
#include "mind/ui/sources/MindAppleNotesImportView.h"
#include "mind/ui/sources/MindNotionImportView.h"
#include "mind/ui/sources/MindObsidianImportView.h"
#include "mind/ui/sources/MindPodcastSubscribeView.h"
#include "mind/ui/sources/MindRSSSubscribeView.h"
#include "mind/ui/sources/MindSourcePickerView.h"
#include "mind/ui/sources/MindWatchFolderView.h"
#include "mind/ui/sources/MindYouTubeTranscriptView.h"
#include "mind/window/MindWindowModel.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

// The hooks hold the model by reference, so it has to outlive this section. The completion
// captures this before the later members are initialised, which works because it reads them only
// when it is called.
MindIntegrationsSection::MindIntegrationsSection(MindWindowModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_bindings(MindIntegrationBindings::Hooks {[&model] { return model.busy(); },
          [&model](bool busy) { model.setBusy(busy); },
          [this]() -> QCoro::Task<void> {
              // As after the sheet's own channels: the open notebook, then the list.
              QPointer<MindWindowModel> target(&m_model);
              // Copied into the coroutine's own frame, like the guard above: the selection may
              // change, or the section go, while the load is awaited. Past that wait no member of
              // the section is read.
              const std::optional<QString> id = m_notebookID;
              if (!id)
                  co_return;
              auto pendingLoadDetail = target->loadDetail(*id);
              co_await std::move(pendingLoadDetail);
              // The model may have been destroyed during the load; the list is then left alone.
              if (target) {
                  auto pendingReload = target->reload();
                  co_await std::move(pendingReload);
              }
          },
          // The window's error line, which the add-sources sheet shows too.
          [&model] { return model.errorMessage(); },
          [&model](std::optional<QString> message) { model.setErrorMessage(message); }})
    , m_header(new QToolButton)
    , m_content(new QWidget)
    , m_error(plainLabel())
    , m_panes(new QVBoxLayout)
{
    setObjectName(QStringLiteral("mindIntegrationsSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_header->setObjectName(QStringLiteral("mindIntegrationsHeader"));
    m_header->setCheckable(true);
    m_header->setAutoRaise(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setText(integrationText(u"mind.addSources.integrations"));
    QFont bold = m_header->font();
    bold.setWeight(QFont::DemiBold);
    m_header->setFont(bold);
    layout->addWidget(m_header, 0, Qt::AlignLeft);

    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    m_error->setObjectName(QStringLiteral("mindIntegrationsError"));
    m_error->setWordWrap(true);
    ScreenStyle::applyTone(m_error, ScreenStyle::Tone::Danger);
    content->addWidget(m_error);
    m_panes->setContentsMargins(0, 0, 0, 0);
    m_panes->setSpacing(12);
    content->addLayout(m_panes);
    layout->addWidget(m_content);
    // Takes the spare height, so the header stays at the top when the content is hidden.
    layout->addStretch(1);

    connect(m_header, &QToolButton::toggled, this, &MindIntegrationsSection::update);
    // Another language: the panes are made again with its texts.
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, [this] {
        m_header->setText(integrationText(u"mind.addSources.integrations"));
        rebuild();
    });
    connect(&m_bindings, &MindIntegrationBindings::changed, this, &MindIntegrationsSection::update);
    // A rebuild happens only when the selected notebook differs from the one the panes were made
    // for. Other changes of the model, such as a busy flag, keep the panes and what was typed in
    // them.
    connect(&m_model, &MindWindowModel::changed, this, [this] {
        if (m_model.selectedID() != m_notebookID)
            rebuild();
        // The flag may have been set by the sheet's channels: the panes look again.
        m_bindings.notifyChanged();
    });
    // Comes last because the panes get m_content as their parent through m_panes, which must
    // already sit in the content's layout.
    rebuild();
}

MindIntegrationsSection::~MindIntegrationsSection() = default;

bool MindIntegrationsSection::expanded() const
{
    // The header's tick, not what is on screen: an embedded section shows its panes with the tick
    // off, and an offline one hides them with it on.
    return m_header->isChecked();
}

void MindIntegrationsSection::setExpanded(bool expanded)
{
    m_header->setChecked(expanded);
}

// Null before a notebook was first opened and once a discarded pane is really deleted. The panes
// are replaced by rebuild, so ask again after a change of notebook or language instead of keeping
// the pointer; the same holds for the getters below.
MindSourcePickerView *MindIntegrationsSection::folderPane() const
{
    return m_folder;
}

MindNotionImportView *MindIntegrationsSection::notionPane() const
{
    return m_notion;
}

MindObsidianImportView *MindIntegrationsSection::vaultPane() const
{
    return m_vault;
}

MindObsidianExportView *MindIntegrationsSection::exportPane() const
{
    return m_export;
}

MindAppleNotesImportView *MindIntegrationsSection::notesPane() const
{
    return m_notes;
}

MindPodcastSubscribeView *MindIntegrationsSection::podcastPane() const
{
    return m_podcasts;
}

MindNotebookACLView *MindIntegrationsSection::accessPane() const
{
    return m_access;
}

MindWatchFolderView *MindIntegrationsSection::watchedFoldersPane() const
{
    return m_watches;
}

MindRSSSubscribeView *MindIntegrationsSection::rssPane() const
{
    return m_rss;
}

MindYouTubeTranscriptView *MindIntegrationsSection::youTubePane() const
{
    return m_youTube;
}

void MindIntegrationsSection::setVaultFolderChooser(std::function<std::optional<QString>(QWidget *parent)> chooser)
{
    // Kept as well as handed on, because the next rebuild makes a new export pane that needs it
    // again.
    m_vaultChooser = std::move(chooser);
    if (m_export && m_vaultChooser)
        m_export->setFolderChooser(m_vaultChooser);
}

void MindIntegrationsSection::setEmbedded(bool embedded)
{
    m_embedded = embedded;
    update();
}

// Discards the present panes and, if a notebook is selected, makes a new set for it. Whatever the
// old panes held, such as a typed token or a chosen vault, is not carried over.
void MindIntegrationsSection::rebuild()
{
    // Deletion waits for the event loop, since a rebuild can be reached from a signal while code
    // of one of these panes is still on the call stack.
    while (QLayoutItem *item = m_panes->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // takeAt hands over the layout item, which does not own its widget; the two are deleted
        // separately.
        delete item;
    }
    // Set before the error line is cleared. That call goes to the model, and should it emit
    // changed at once, the handler finds both ids equal and does not start a second rebuild.
    m_notebookID = m_model.selectedID();
    m_bindings.setErrorMessage(std::nullopt);
    if (m_notebookID) {
        // The id can be set while the notebook's record is not there; the panes are then made with
        // an empty title and no role.
        const std::optional<MindClient::Notebook> notebook = m_model.selectedNotebook();
        const QString title = notebook ? notebook->title : QString();
        const std::optional<QString> role = notebook ? notebook->my_role : std::nullopt;
        m_folder = new MindSourcePickerView(*m_notebookID, m_bindings);
        m_notion = new MindNotionImportView(*m_notebookID, m_bindings);
        m_vault = new MindObsidianImportView(*m_notebookID, title, m_bindings);
        m_export = new MindObsidianExportView(*m_notebookID);
        if (m_vaultChooser)
            m_export->setFolderChooser(m_vaultChooser);
        // The export keeps its own state; the sheet's flag and error line show it like the others.
        connect(m_export, &MindObsidianExportView::busyChanged, this, [this](bool busy) { m_bindings.setBusy(busy); });
        connect(m_export, &MindObsidianExportView::errorMessageChanged, this,
            [this](const std::optional<QString> &message) { m_bindings.setErrorMessage(message); });
        m_notes = new MindAppleNotesImportView(*m_notebookID, m_bindings);
        m_podcasts = new MindPodcastSubscribeView(*m_notebookID, m_bindings);
        m_watches = new MindWatchFolderView(*m_notebookID, m_bindings);
        m_rss = new MindRSSSubscribeView(*m_notebookID, m_bindings);
        m_youTube = new MindYouTubeTranscriptView(*m_notebookID, m_bindings);
        m_access = new MindNotebookACLView(*m_notebookID, role);
        for (QWidget *pane : std::initializer_list<QWidget *> {
                 m_folder, m_watches, m_notion, m_vault, m_export, m_notes, m_rss, m_podcasts, m_youTube, m_access})
            m_panes->addWidget(pane);
    }
    // Only after the panes were added: setVisible(true) on a widget without a parent would open it
    // as a window of its own.
    update();
}

// Brings the widgets in line with the model, the bindings and the header's tick. It changes none
// of these, so it can answer their signals without setting off another round.
void MindIntegrationsSection::update()
{
    const bool offline = m_model.showingOffline();
    m_header->setVisible(!m_embedded);
    // In the sheet the folder picker is the drive channel's pane, not one of the integrations.
    if (m_folder)
        m_folder->setVisible(!m_embedded);
    m_header->setEnabled(!offline);
    // Offline wins over both other conditions. Embedded, online and unticked gives open; ticked
    // but offline gives shut. The tick itself is left as it was, so a group the user had opened
    // opens again once the notebook is online.
    const bool open = (m_embedded || m_header->isChecked()) && !offline;
    m_header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(open);
    const std::optional<QString> error = m_bindings.errorMessage();
    // An embedded section keeps its own line hidden even when there is an error, or the sheet
    // would show the same text twice.
    m_error->setVisible(error.has_value() && !m_embedded);
    m_error->setText(error.value_or(QString()));
    // The access list keeps its own flag; every other pane waits while anything of the sheet runs.
    const bool busy = m_bindings.busy();
    for (QWidget *pane : std::initializer_list<QWidget *> {
             m_watches, m_notion, m_vault, m_export, m_notes, m_rss, m_podcasts, m_youTube}) {
        // The pointers are null until a notebook is first opened, and again after it is closed and
        // its panes are deleted.
        if (pane)
            pane->setEnabled(!busy);
    }
}

} // namespace murmela

#include "moc_MindIntegrationsSection.cpp"
