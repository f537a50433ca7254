/*
 * Builds the add-sources dialog and keeps it in step with its model. The widgets hold almost no
 * state: user actions call the model or start its tasks through run, and the model's changed
 * signal leads to refresh, which redraws every part from the model. Because of this, rebuild can
 * throw the whole content away and make it again when the UI language changes. buildContent must
 * have run before refresh, which uses the widgets it creates. Only the hosted integrations section
 * and drive pane outlive a rebuild.
 */
#include "mind/ui/sources/MindAddSourcesSheet.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/appearance/ReadableInk.h"
#include "foundation/ui/PaletteHandOff.h"
#include "foundation/ui/TextContrast.h"
#include "mind/ingest/MindIngestFormats.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/sources/DedupOptionsView.h"
#include "mind/ui/sources/MindSheetStyle.h"
#include "mind/ui/sources/MindUploadQueueStrip.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

// Opens the chooser without blocking: open returns at once, and done runs later from the event
// loop with the chosen paths, or with an empty list after a cancel. Callers therefore must not
// expect a result when this returns.
void MindAddSourcesSheet::systemFileChooser(QWidget *parent, std::function<void(QStringList)> done)
{
    auto *dialog = new QFileDialog(parent);
    mindSheetLook(dialog);
    // Opened from under the sheet's style sheet, its lists would take the desktop's palette.
    PaletteHandOff::follow(dialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(MindFileImportPolicy::nameFilters());
    // The last filter is the one preselected, so the order of nameFilters matters, and the list
    // must not be empty, since constLast needs an element.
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

namespace {

QLabel *sheetBanner(const QString &objectName, const QColor &color)
{
    auto *label = plainLabel();
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // The fill is the tone at 12 percent opacity. The text lies on that tint over the page, not on
    // the plain tone, so the contrast is worked out against the blended colour.
    QColor fill = color;
    fill.setAlphaF(0.12f);
    // The tone kept, lightened just enough to read on its own tint over the sheet (the plain red
    // stood a hair under the minimum).
    const QColor ink
        = ReadableInk::nearest({TextContrast::over(fill, MindSheetStyle::page())}, color, TextContrast::kMinimum + 0.1);
    // The fill must be written with its alpha, as HexArgb does; a plain name() would drop it and
    // paint the banner in the full tone.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 8px 10px; }")
                             .arg(ink.name(), fill.name(QColor::HexArgb)));
    label->hide();
    return label;
}

// Whether an effect is installed serves as the state, so repeated refreshes with the same value
// change nothing. The widget must therefore have no other graphics effect, as that would count as
// dimmed.
void setSheetDimmed(QWidget *widget, bool dimmed)
{
    if (dimmed == bool(widget->graphicsEffect()))
        return;
    if (!dimmed) {
        // Setting null also deletes the installed effect, because the widget owns it.
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.55);
    widget->setGraphicsEffect(effect);
}

} // namespace

// The model is created without a parent, so Qt does not delete it along with the dialog; the
// destructor lets it go through release. The file chooser starts as the system one, but it is kept
// in a member and called through that.
MindAddSourcesSheet::MindAddSourcesSheet(MindAddSourcesSetup setup, MindAddSourcesBindings bindings, QWidget *parent)
    : QDialog(parent)
    , m_model(new MindAddSourcesSheetModel(std::move(setup), std::move(bindings)))
    , m_chooseFiles(systemFileChooser)
{
    setObjectName(QStringLiteral("mind-add-sources"));
    setWindowTitle(mindText(u"mind.addSources.title"));
    MindSheetStyle::applyDarkAppearance(this);
    setMinimumSize(560, 520);
    resize(600, 760);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll);
    m_scroll->setWidget(buildContent());
    // A new UI language draws the sheet again; everything it shows lives in the model.
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &MindAddSourcesSheet::rebuild);

    connect(m_model, &MindAddSourcesSheetModel::changed, this, &MindAddSourcesSheet::refresh);
    // The model has not signalled yet, so the first drawing is asked for by hand.
    refresh();
}

// Creates every widget that refresh touches and stores it in the members, overwriting those of an
// earlier content. It neither deletes the old content nor fills in the state: the caller puts the
// result into the scroll area, which deletes its former widget, and calls refresh afterwards.
QWidget *MindAddSourcesSheet::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("mind-add-sources-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    column->addWidget(buildHeader());
    m_offline = sheetBanner(QStringLiteral("mind-add-sources-offline"), QColor(0xff, 0x9f, 0x0a));
    column->addWidget(m_offline);
    m_error = sheetBanner(QStringLiteral("mind-add-sources-error"), QColor(0xff, 0x45, 0x3a));
    column->addWidget(m_error);

    m_busyRow = new QWidget;
    m_busyRow->setObjectName(QStringLiteral("mind-add-sources-busy"));
    auto *busy = new QHBoxLayout(m_busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new QProgressBar;
    // An equal minimum and maximum of zero turn the bar into a busy indicator without a
    // percentage.
    spinner->setRange(0, 0);
    spinner->setFixedSize(60, 6);
    spinner->setTextVisible(false);
    busy->addWidget(spinner);
    m_busyText = plainLabel(mindText(u"mind.uploadSources"));
    m_busyText->setObjectName(QStringLiteral("mind-add-sources-busy-text"));
    busy->addWidget(m_busyText);
    busy->addStretch(1);
    m_busyRow->hide();
    column->addWidget(m_busyRow);

    m_strip = new MindUploadQueueStrip;
    m_strip->hide();
    connect(m_strip, &MindUploadQueueStrip::cancelRequested, m_model, &MindAddSourcesSheetModel::cancelUpload);
    column->addWidget(m_strip);

    column->addWidget(buildDiscoverField());

    m_drivePlace = new QWidget;
    m_drivePlace->setObjectName(QStringLiteral("mind-add-sources-drive"));
    auto *drive = new QVBoxLayout(m_drivePlace);
    drive->setContentsMargins(0, 0, 0, 0);
    // Until the folder picker is put here, its place shows its name, as the window's other places do.
    auto *driveName = plainLabel(mindText(u"mind.addSources.drive"));
    driveName->setObjectName(QStringLiteral("mind-add-sources-drive-placeholder"));
    driveName->setAlignment(Qt::AlignCenter);
    driveName->setMinimumHeight(80);
    driveName->setStyleSheet(MindSheetStyle::mutedStyle(12));
    drive->addWidget(driveName);
    // The order is a contract with refresh, which picks the pane by index: files 0, websites 1,
    // drive 2, paste 3, discover 4. A pane moved here must move there too.
    m_panes = {filesPane(), websitesPane(), m_drivePlace, pastePane(), researchSection()};
    for (QWidget *pane : std::as_const(m_panes)) {
        // All panes start hidden explicitly, or the content would show five at once; refresh then
        // reveals the one for the current channel.
        pane->hide();
        column->addWidget(pane);
    }

    column->addWidget(buildGrid());
    column->addWidget(buildIntegrations());
    column->addStretch(1);

    return content;
}

// Replaces the content while keeping what the model does not hold: the two hosted widgets and
// whether the integrations are open. The order matters. The open state is read and the hosted
// widgets are taken out first, because setWidget deletes the old content with all its children.
void MindAddSourcesSheet::rebuild()
{
    setWindowTitle(mindText(u"mind.addSources.title"));
    const bool open = m_integrationsToggle->isChecked();
    // The hosted panes keep their own state: they move into the new content.
    for (QWidget *kept : {m_integrationsSection.data(), m_drivePane.data()}) {
        if (kept)
            kept->setParent(nullptr);
    }
    // These describe the old content. Without clearing the shown lists, refreshFiles would find
    // them equal to the model's files and return early, leaving the new list empty although files
    // are staged.
    m_tiles.clear();
    m_shownStaged.clear();
    m_shownIndexed.clear();
    m_scroll->setWidget(buildContent());
    if (m_integrationsSection)
        m_integrationsPlace->addWidget(m_integrationsSection);
    if (m_drivePane)
        setDrivePane(m_drivePane);
    // Restored before refresh, so that refresh can still close the section if the sheet is
    // read-only.
    m_integrationsToggle->setChecked(open);
    refresh();
}

// The sheet cuts the model's signals to itself first, so nothing the model emits from then on can
// call refresh on a dialog that is being destroyed. Only then does it give up the model.
MindAddSourcesSheet::~MindAddSourcesSheet()
{
    m_model->disconnect(this);
    m_model->release();
}

// Show events also arrive when the window system restores a minimized window, so appear can be
// called more than once for the same sheet.
void MindAddSourcesSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_model->appear();
}

// Starts a task without waiting for it, so a click handler returns while the work goes on. The
// label goes along with the task and must be Latin-1 text.
void MindAddSourcesSheet::run(QCoro::Task<void> task, const char *what)
{
    detach(std::move(task), QString::fromLatin1(what));
}

// The close button, Escape and closing the window all end up here. When the host has bound
// onDismiss, the sheet only reports the wish and does not close itself; without it, it finishes
// directly.
void MindAddSourcesSheet::reject()
{
    if (m_model->bindings().onDismiss)
        m_model->bindings().onDismiss();
    else
        finishPresentation();
}

// Calls QDialog::done and not reject, which would go back to onDismiss. The flag makes later calls
// do nothing, so finished and rejected are not sent twice through this path.
void MindAddSourcesSheet::finishPresentation()
{
    if (m_finished)
        return;
    m_finished = true;
    QDialog::done(QDialog::Rejected);
}

// The sheet owns the section it is given: setting another deletes the one before, and null just
// removes it.
void MindAddSourcesSheet::setIntegrationsSection(QWidget *section)
{
    if (m_integrationsSection)
        delete m_integrationsSection;
    m_integrationsSection = section;
    if (section)
        m_integrationsPlace->addWidget(section);
}

void MindAddSourcesSheet::setDrivePane(QWidget *pane)
{
    m_drivePane = pane;
    // The placeholder exists only until the first pane arrives in this content. A rebuild makes a
    // new one, and its call with the kept pane removes that again; when none is found, nothing is
    // deleted.
    if (auto *placeholder = m_drivePlace->findChild<QLabel *>(QStringLiteral("mind-add-sources-drive-placeholder")))
        delete placeholder;
    m_drivePlace->layout()->addWidget(pane);
}

QWidget *MindAddSourcesSheet::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = plainLabel(mindText(u"mind.addSources.title"));
    title->setObjectName(QStringLiteral("mind-add-sources-title"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    texts->addWidget(title);
    auto *subtitle = plainLabel(mindText(u"mind.addSources.subtitle"));
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("font-size: 12px;"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("mind-add-sources-close"));
    close->setIcon(mindIcon(QStringLiteral("window-close"), QStyle::SP_TitleBarCloseButton));
    // A 28 pixel square with a corner radius of 14 is drawn as a circle, so the two numbers belong
    // together.
    close->setFixedSize(28, 28);
    close->setAutoRaise(true);
    close->setToolTip(mindText(u"mind.addSources.close"));
    // The button has only an icon, so a screen reader needs a name set apart.
    close->setAccessibleName(close->toolTip());
    close->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 14px; }")
                             .arg(MindSheetStyle::insetChrome().name()));
    connect(close, &QToolButton::clicked, this, &MindAddSourcesSheet::reject);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget *MindAddSourcesSheet::buildDiscoverField()
{
    m_discover = new QFrame;
    m_discover->setObjectName(QStringLiteral("mind-add-sources-discover-field"));
    // Selected by object name, so the border and background stay on the frame. A plain rule would
    // pass on to the label and the field inside.
    m_discover->setStyleSheet(QStringLiteral("#mind-add-sources-discover-field { background: %1;"
                                             " border: 1px solid rgba(255, 255, 255, 26); border-radius: 12px; }")
                                  .arg(MindSheetStyle::insetChrome().name()));
    auto *row = new QHBoxLayout(m_discover);
    row->setContentsMargins(12, 6, 8, 6);
    auto *globe = plainLabel();
    globe->setPixmap(mindIcon(QStringLiteral("applications-internet"), QStyle::SP_DriveNetIcon).pixmap(16, 16));
    row->addWidget(globe);
    m_discoverField = new QLineEdit;
    m_discoverField->setObjectName(QStringLiteral("mind-add-sources-discover-input"));
    m_discoverField->setPlaceholderText(mindText(u"mind.sources.findPlaceholder"));
    m_discoverField->setAccessibleName(m_discoverField->placeholderText());
    m_discoverField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    row->addWidget(m_discoverField, 1);
    m_discoverSearch = new QPushButton;
    m_discoverSearch->setObjectName(QStringLiteral("mind-add-sources-discover-search"));
    m_discoverSearch->setIcon(mindIcon(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    m_discoverSearch->setFlat(true);
    m_discoverSearch->setToolTip(mindText(u"mind.addSources.researchSearch"));
    row->addWidget(m_discoverSearch);
    // Every change of the text, typed or set through accessibility.
    connect(m_discoverField, &QLineEdit::textChanged, m_model, [this](const QString &query) {
        // Typing "tides" here sets the model's query. The refresh that follows writes "tides" into
        // the research pane's field as well, whose own comparison then finds nothing new, and the
        // round ends.
        if (query != m_model->researchQuery())
            m_model->setResearchQuery(query);
    });
    // Return searches even while busy: the research applies its own checks.
    const auto discover = [this] {
        // The channel is switched first so that the pane with the hits is the visible one, and so
        // that the busy text does not speak of an upload.
        m_model->setChannel(Channel::Discover);
        run(m_model->runResearch(), "Mind add sources research");
    };
    connect(m_discoverField, &QLineEdit::returnPressed, this, discover);
    connect(m_discoverSearch, &QPushButton::clicked, this, discover);
    return m_discover;
}

// Makes one tile and registers it under its channel's number, by which refresh finds the selected
// one. Colours are left to refresh. A new channel also needs an entry in the title table,
// otherwise its tile has no text.
QWidget *MindAddSourcesSheet::channelTile(Channel channel, const QString &icon, int fallback)
{
    static const std::pair<Channel, const char16_t *> titles[] = {{Channel::Files, u"mind.addSources.files"},
        {Channel::Websites, u"mind.addSources.websites"}, {Channel::Drive, u"mind.addSources.drive"},
        {Channel::Paste, u"mind.addSources.paste"}, {Channel::Discover, u"mind.addSources.discover"}};
    QString title;
    for (const auto &[value, key] : titles) {
        if (value == channel)
            title = mindText(key);
    }
    auto *tile = new QPushButton(mindIcon(icon, fallback), title);
    tile->setObjectName(QStringLiteral("mind-add-sources-tile-") + toRaw(channel));
    tile->setFlat(true);
    tile->setIconSize(QSize(20, 20));
    tile->setMinimumHeight(44);
    // The files tile does two things: it shows the files pane and opens the chooser at once. The
    // other tiles only switch the pane.
    connect(tile, &QPushButton::clicked, this, [this, channel] {
        m_model->setChannel(channel);
        if (channel == Channel::Files)
            openFileChooser();
    });
    m_tiles.insert(int(channel), tile);
    return tile;
}

QWidget *MindAddSourcesSheet::buildGrid()
{
    // Four tiles in two equal columns. Discover has none, as it is reached through the search
    // field above, so no tile is marked while that channel is shown.
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("mind-add-sources-channels"));
    auto *grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(channelTile(Channel::Files, QStringLiteral("document-new"), QStyle::SP_FileIcon), 0, 0);
    grid->addWidget(
        channelTile(Channel::Websites, QStringLiteral("applications-internet"), QStyle::SP_DriveNetIcon), 0, 1);
    grid->addWidget(channelTile(Channel::Drive, QStringLiteral("drive-harddisk"), QStyle::SP_DriveHDIcon), 1, 0);
    grid->addWidget(channelTile(Channel::Paste, QStringLiteral("edit-paste"), QStyle::SP_FileDialogDetailedView), 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return m_grid;
}

QWidget *MindAddSourcesSheet::buildIntegrations()
{
    m_integrations = new QWidget;
    m_integrations->setObjectName(QStringLiteral("mind-add-sources-integrations"));
    auto *layout = new QVBoxLayout(m_integrations);
    layout->setContentsMargins(0, 0, 0, 0);
    m_integrationsToggle = new QToolButton;
    m_integrationsToggle->setObjectName(QStringLiteral("mind-add-sources-integrations-toggle"));
    m_integrationsToggle->setText(mindText(u"mind.addSources.integrations"));
    m_integrationsToggle->setCheckable(true);
    m_integrationsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_integrationsToggle->setArrowType(Qt::RightArrow);
    m_integrationsToggle->setAutoRaise(true);
    m_integrationsToggle->setStyleSheet(
        QStringLiteral("QToolButton { font-weight: 600; border: none; background: transparent; }"));
    layout->addWidget(m_integrationsToggle);
    m_integrationsBody = new QWidget;
    // The hosted section is put into this layout, by setIntegrationsSection or again by rebuild.
    m_integrationsPlace = new QVBoxLayout(m_integrationsBody);
    m_integrationsPlace->setContentsMargins(0, 0, 0, 0);
    m_integrationsPlace->setSpacing(12);
    // toggled is sent only on a change, so the hidden body and the right arrow have to match the
    // unchecked start by hand.
    m_integrationsBody->hide();
    layout->addWidget(m_integrationsBody);
    connect(m_integrationsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_integrationsBody->setVisible(open);
        m_integrationsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    return m_integrations;
}

QWidget *MindAddSourcesSheet::filesPane()
{
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("mind-add-sources-files"));
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *hint = plainLabel(mindText(u"mind.addSources.filesHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(MindSheetStyle::mutedStyle(12));
    column->addWidget(hint);

    m_dropZone = new QPushButton;
    m_dropZone->setObjectName(QStringLiteral("mind-add-sources-dropzone"));
    // Its words are labels inside it, which a screen reader does not take for the button's name.
    m_dropZone->setAccessibleName(mindText(u"mind.uploadSources"));
    // A push button takes its size from its own text and icon, not from a layout inside it. With
    // neither set, the height for the three labels has to be given.
    m_dropZone->setMinimumHeight(110);
    m_dropZone->setStyleSheet(QStringLiteral("QPushButton { border: 2px dashed rgba(255, 255, 255, 60);"
                                             " border-radius: 12px; background: transparent; }"
                                             " QPushButton:disabled { border-color: rgba(255, 255, 255, 25); }"));
    auto *drop = new QVBoxLayout(m_dropZone);
    drop->setSpacing(4);
    auto *icon = plainLabel();
    icon->setPixmap(mindIcon(QStringLiteral("document-open"), QStyle::SP_DialogOpenButton).pixmap(28, 28));
    auto *label = plainLabel(mindText(u"mind.uploadSources"));
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto *dropHint = plainLabel(mindText(u"mind.addSources.dropHint"));
    dropHint->setStyleSheet(MindSheetStyle::mutedStyle(11));
    for (QLabel *part : {icon, label, dropHint}) {
        part->setAlignment(Qt::AlignCenter);
        // Lets clicks on the words and the icon through to the button; otherwise the labels would
        // lie over its middle.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        drop->addWidget(part);
    }
    connect(m_dropZone, &QPushButton::clicked, this, &MindAddSourcesSheet::openFileChooser);
    column->addWidget(m_dropZone);

    m_staged = new QWidget;
    auto *staged = new QVBoxLayout(m_staged);
    staged->setContentsMargins(0, 0, 0, 0);
    staged->setSpacing(12);
    m_stagedSummary = plainLabel();
    m_stagedSummary->setObjectName(QStringLiteral("mind-add-sources-staged-summary"));
    staged->addWidget(m_stagedSummary);
    m_dedup = new DedupOptionsView;
    connect(m_dedup, &DedupOptionsView::policyPicked, m_model, &MindAddSourcesSheetModel::setFileDedupPolicy);
    staged->addWidget(m_dedup);
    auto *list = new QScrollArea;
    list->setObjectName(QStringLiteral("mind-add-sources-staged-list"));
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    // Long selections scroll within 120 pixels, so the upload button below stays near.
    list->setMaximumHeight(120);
    m_stagedList = new QWidget;
    m_stagedList->setObjectName(QStringLiteral("mind-sheet-scroll-content"));
    m_stagedRows = new QVBoxLayout(m_stagedList);
    m_stagedRows->setContentsMargins(0, 0, 0, 0);
    m_stagedRows->setSpacing(4);
    list->setWidget(m_stagedList);
    staged->addWidget(list);
    m_uploadStaged = new QPushButton;
    m_uploadStaged->setObjectName(QStringLiteral("mind-add-sources-upload-staged"));
    MindSheetStyle::makeProminent(m_uploadStaged, MindSheetStyle::cta(), MindSheetStyle::ctaForeground());
    connect(m_uploadStaged, &QPushButton::clicked, this,
        [this] { run(m_model->uploadStagedFiles(), "Mind add sources upload"); });
    staged->addWidget(m_uploadStaged, 0, Qt::AlignLeft);
    m_staged->hide();
    column->addWidget(m_staged);
    return pane;
}

// Shared by the files tile and the drop zone. The flag keeps a second chooser from opening and is
// cleared only in the callback, so any function used as chooser has to call back after a cancel
// too.
void MindAddSourcesSheet::openFileChooser()
{
    if (m_chooserOpen || !m_chooseFiles)
        return;
    m_chooserOpen = true;
    // The callback can come after the sheet is gone, so it holds a guarded pointer, which turns
    // null then, and not a plain this.
    QPointer<MindAddSourcesSheet> self(this);
    m_chooseFiles(this, [self](QStringList files) {
        if (!self)
            return;
        self->m_chooserOpen = false;
        self->run(self->m_model->stageFiles({files, std::nullopt}), "Mind add sources staging");
    });
}

// Redraws the sheet from the model, whatever has changed. It may run at any time and often, so
// each step must be repeatable: text fields are written only when they differ, and the staged rows
// are rebuilt only when needed.
void MindAddSourcesSheet::refresh()
{
    const bool busy = m_model->busy();
    const bool readOnly = m_model->setup().readOnlyOffline;
    const std::optional<QString> error = m_model->errorMessage();

    m_offline->setText(mindText(u"mind.offlineReadOnly"));
    m_offline->setVisible(readOnly);
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_busyRow->setVisible(busy);
    // What runs: an upload only on the files channel (a web page or a search is no upload).
    m_busyText->setText(mindText(
        m_model->channel() == MindAddSourcesChannel::Files ? u"mind.uploadSources" : u"mind.addSources.working"));
    const QList<MindUploadQueueItem> items = m_model->uploadQueueItems();
    m_strip->setItems(items);
    m_strip->setVisible(!items.isEmpty());
    // A cancel can be asked for once: after the request the strip's cancel is off even though the
    // upload may still be busy.
    m_strip->setCanCancel(busy && !m_model->uploadCancelRequested());

    if (m_discoverField->text() != m_model->researchQuery())
        m_discoverField->setText(m_model->researchQuery());
    // Read-only mode disables the whole field, while running work turns off only its button, so
    // the next query can be typed meanwhile.
    m_discover->setEnabled(!readOnly);
    m_discoverSearch->setEnabled(!busy && !readOnly && !m_model->researchQuery().trimmed().isEmpty());

    const Channel channel = m_model->channel();
    // Maps the channel to its place in m_panes: Paste gives 3, so the loop shows pane 3 and hides
    // the other four. Whatever is not named falls to 4, the research pane.
    const int page = channel == Channel::Files ? 0
        : channel == Channel::Websites         ? 1
        : channel == Channel::Drive            ? 2
        : channel == Channel::Paste            ? 3
                                               : 4;
    for (int i = 0; i < m_panes.size(); ++i)
        m_panes.at(i)->setVisible(i == page);
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        // The keys are channel numbers, not positions, so the tile is compared with the channel
        // itself and not with page.
        const bool selected = it.key() == int(channel);
        const QColor text = selected ? MindSheetStyle::ctaForeground() : MindSheetStyle::readableWhite(0.92, 4.5);
        it.value()->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: 12px;"
                           " font-weight: 600; text-align: left; padding: 8px 12px; }")
                .arg(selected ? MindSheetStyle::cta().name() : MindSheetStyle::insetChrome().name(), text.name(),
                    selected ? QStringLiteral("none") : QStringLiteral("1px solid rgba(255, 255, 255, 26)")));
        it.value()->setProperty("selected", selected);
    }
    m_grid->setEnabled(!readOnly);
    setSheetDimmed(m_grid, readOnly);
    m_integrations->setEnabled(!readOnly);
    // Disabling the section would leave an open body on view, so it is closed as well. It does not
    // open again by itself when read-only mode ends.
    if (readOnly && m_integrationsToggle->isChecked())
        m_integrationsToggle->setChecked(false);

    refreshFiles();
    refreshWebsites();
    refreshPaste();
    refreshResearch();
}

void MindAddSourcesSheet::refreshFiles()
{
    const bool busy = m_model->busy();
    const bool readOnly = m_model->setup().readOnlyOffline;
    const QStringList staged = m_model->stagedFiles();
    m_dropZone->setEnabled(!busy && !readOnly);
    m_staged->setVisible(!staged.isEmpty());
    // Staged files have no separate selection, so the one count fills both places of the summary:
    // three files pass 3 and 3.
    const qint64 count = staged.size();
    m_stagedSummary->setText(MindSheetStyle::formatCounts(u"mind.folderPreview.summary", {count, count}));
    m_dedup->setPolicy(m_model->fileDedupPolicy());
    m_dedup->setIndexedCount(m_model->stagedFilesIndexedCount());
    m_uploadStaged->setText(uiCountText(u"mind.folderPreview.uploadSelected", count));
    m_uploadStaged->setEnabled(!busy && !readOnly);

    // The badges depend on what the model reports as indexed, which can change while the files
    // stay the same. Both sets are therefore compared before the rows are kept.
    QSet<QString> indexed;
    for (const QString &path : staged) {
        if (m_model->isIndexed(path))
            indexed.insert(path);
    }
    // Most of the sheet's changes have nothing to do with these rows. Returning here spares making
    // them again and keeps the scroll position.
    if (staged == m_shownStaged && indexed == m_shownIndexed)
        return;
    m_shownStaged = staged;
    m_shownIndexed = indexed;
    // takeAt only removes the item from the layout and gives it to the caller. Neither the item
    // nor its widget is deleted by that, so both are, the widget first because it is reached
    // through the item.
    while (QLayoutItem *item = m_stagedRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &path : staged) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("mind-add-sources-staged-row"));
        row->setProperty("path", path);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *name = plainLabel(QFileInfo(path).fileName());
        name->setTextFormat(Qt::PlainText);
        // A label normally asks for the full width of its text. The minimum of 1 lets a long file
        // name be cut off instead of widening the list.
        name->setMinimumWidth(1);
        line->addWidget(name, 1);
        if (indexed.contains(path)) {
            // The counted text is used with 1, as each badge speaks for a single file; the total
            // is shown by the dedup options.
            auto *badge = plainLabel(uiCountText(u"mind.dedup.preflightIndexed", 1));
            badge->setObjectName(QStringLiteral("mind-add-sources-indexed-badge"));
            badge->setStyleSheet(QStringLiteral("color: #ff9f0a; font-size: 11px;"));
            line->addWidget(badge);
        }
        m_stagedRows->addWidget(row);
    }
}

} // namespace murmela

#include "moc_MindAddSourcesSheet.cpp"
