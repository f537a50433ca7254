// The websites, paste and research panes of the add-sources sheet.
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/ui/HelpArticleButton.h"
#include "mind/MindHost.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/sources/MindAddSourcesSheet.h"
#include "mind/ui/sources/MindSheetStyle.h"
#include "mind/ui/sources/MindSourceChecklist.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// Makes an empty pane and hands back two things: the pane as the result, and its layout through
// column, whose earlier value is overwritten. The layout belongs to the pane, so callers must not
// delete it. The pane has no parent yet; it gets one when buildContent adds it to the sheet's
// column. That column already keeps a 20 pixel edge, which is why the margins here are zero.
QWidget *channelPaneColumn(const QString &objectName, QVBoxLayout *&column)
{
    auto *pane = new QWidget;
    pane->setObjectName(objectName);
    column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    return pane;
}

// The button has no parent until a layout of the pane takes it, so each result has to be added to
// one.
QPushButton *channelButton(const QString &text, const QString &objectName)
{
    auto *made = new QPushButton(text);
    made->setObjectName(objectName);
    return made;
}

// The hub's discovery panel for the notebook, with the query when there is one; none without a host.
std::optional<QUrl> hubDiscoverLink(const QString &notebookID, const QString &query)
{
    // The host is looked up on each call instead of being kept, so the link follows whichever host
    // is installed at that moment.
    const MindHost *host = MindHost::installed();
    if (!host)
        return std::nullopt;
    // A query of blanks alone counts as no query: three spaces give a link without one, while "
    // solar cells " is passed on as "solar cells".
    const QString trimmed = query.trimmed();
    return MindCloudImport::hubDiscoverURL(
        host->hubURL(), host->apiBaseURL(), notebookID, trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
}

} // namespace

// Builds and wires the pane; refreshWebsites later fills in the address, the enabled states and
// the page rows. The buttons start tasks on the model and wait for nothing: what a task changes is
// drawn when the model signals changed.
QWidget *MindAddSourcesSheet::websitesPane()
{
    QVBoxLayout *column = nullptr;
    QWidget *pane = channelPaneColumn(QStringLiteral("mind-add-sources-websites"), column);
    auto *hint = plainLabel(mindText(u"mind.addSources.siteAnalyzeHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(MindSheetStyle::mutedStyle(12));
    column->addWidget(hint);
    auto *help = new HelpArticleButton(QStringLiteral("mind"), QStringLiteral("site-analyze"));
    help->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0;"
                                       " color: %1; font-size: 10px; font-weight: 600; }")
                            .arg(MindSheetStyle::accent().name()));
    column->addWidget(help, 0, Qt::AlignLeft);
    m_websiteURL = new QLineEdit;
    m_websiteURL->setObjectName(QStringLiteral("mind-add-sources-website-url"));
    m_websiteURL->setPlaceholderText(mindText(u"mind.addSources.websitePlaceholder"));
    // Every change of the text, typed or set through accessibility.
    connect(m_websiteURL, &QLineEdit::textChanged, m_model, [this](const QString &url) {
        // refreshWebsites writes the model's URL into this field, which fires textChanged again.
        // The comparison ends that round: once both hold "a.org", nothing is set a second time.
        if (url != m_model->websiteURL())
            m_model->setWebsiteURL(url);
    });
    column->addWidget(m_websiteURL);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_siteAnalyze = channelButton(
        mindText(u"mind.addSources.siteAnalyzeButton"), QStringLiteral("mind-add-sources-site-analyze"));
    MindSheetStyle::makeProminent(m_siteAnalyze, MindSheetStyle::accent(), Qt::white);
    connect(m_siteAnalyze, &QPushButton::clicked, this,
        [this] { run(m_model->analyzeWebsite(), "Mind add sources site analysis"); });
    actions->addWidget(m_siteAnalyze);
    m_websiteAdd
        = channelButton(mindText(u"mind.addSources.websiteAdd"), QStringLiteral("mind-add-sources-website-add"));
    connect(
        m_websiteAdd, &QPushButton::clicked, this, [this] { run(m_model->addWebsite(), "Mind add sources website"); });
    actions->addWidget(m_websiteAdd);
    actions->addStretch(1);
    column->addLayout(actions);

    // Caption, list and ingest button share one container, so refreshWebsites shows or hides the
    // whole result of an analysis with a single call.
    m_sitePages = new QWidget;
    auto *pages = new QVBoxLayout(m_sitePages);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(8);
    m_sitePagesCaption = plainLabel();
    m_sitePagesCaption->setObjectName(QStringLiteral("mind-add-sources-site-pages"));
    m_sitePagesCaption->setStyleSheet(MindSheetStyle::mutedStyle(12));
    pages->addWidget(m_sitePagesCaption);
    m_siteList = new MindSourceChecklist(140);
    m_siteList->setObjectName(QStringLiteral("mind-add-sources-site-list"));
    // A tick goes straight to the model, which holds the selection; the list gets it back through
    // setEntries at a refresh.
    connect(m_siteList, &MindSourceChecklist::toggled, m_model, &MindAddSourcesSheetModel::setSitePageSelected);
    pages->addWidget(m_siteList);
    m_siteIngest
        = channelButton(mindText(u"mind.addSources.siteAnalyzeIngest"), QStringLiteral("mind-add-sources-site-ingest"));
    MindSheetStyle::makeProminent(m_siteIngest, QColor(0x30, 0xb0, 0x50), Qt::white);
    connect(m_siteIngest, &QPushButton::clicked, this,
        [this] { run(m_model->ingestSelectedSitePages(), "Mind add sources site ingest"); });
    pages->addWidget(m_siteIngest, 0, Qt::AlignLeft);
    // Hidden explicitly, so that showing the pane does not bring up an empty result.
    // refreshWebsites lifts this once an analysis has pages.
    m_sitePages->hide();
    column->addWidget(m_sitePages);
    return pane;
}

void MindAddSourcesSheet::refreshWebsites()
{
    // Running work and offline read-only mode block the buttons, but the address field itself
    // stays editable.
    const bool blocked = m_model->busy() || m_model->setup().readOnlyOffline;
    // QLineEdit::setText moves the cursor to the end. Without the comparison, a letter typed in
    // the middle of the address would throw the cursor to its end at the next refresh.
    if (m_websiteURL->text() != m_model->websiteURL())
        m_websiteURL->setText(m_model->websiteURL());
    const bool typed = !m_model->websiteURL().trimmed().isEmpty();
    m_siteAnalyze->setEnabled(!blocked && typed);
    m_websiteAdd->setEnabled(!blocked && typed);
    const auto analysis = m_model->siteAnalysis();
    // No analysis and an analysis without pages look the same: the result area is hidden. Rows
    // from before may stay in the hidden list, because the function returns ahead of setEntries;
    // the call that shows the area again also replaces them.
    const bool pages = analysis && !analysis->pages.isEmpty();
    m_sitePages->setVisible(pages);
    if (!pages)
        return;
    // The caption shows the analysis's own discovered count, which is a separate number from the
    // rows listed below it.
    m_sitePagesCaption->setText(
        MindSheetStyle::formatCounts(u"mind.addSources.siteAnalyzePages", {analysis->discovered}));
    QList<MindSourceChecklist::Entry> entries;
    for (const MindClient::SiteAnalyzePage &page : analysis->pages)
        entries.append({page.url, page.title});
    // Rows and ticks are handed over together, both read from the model, so replacing the rows
    // does not lose the selection.
    m_siteList->setEntries(entries, m_model->siteSelected());
    m_siteIngest->setEnabled(!blocked && !m_model->siteSelected().isEmpty());
}

QWidget *MindAddSourcesSheet::pastePane()
{
    QVBoxLayout *column = nullptr;
    QWidget *pane = channelPaneColumn(QStringLiteral("mind-add-sources-paste"), column);
    m_pasteText = new QPlainTextEdit;
    m_pasteText->setObjectName(QStringLiteral("mind-add-sources-paste-text"));
    m_pasteText->setMinimumHeight(140);
    m_pasteText->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid rgba(255, 255, 255, 26);"
                       " border-radius: 12px; padding: 6px; }")
            .arg(MindSheetStyle::panel().name()));
    // QPlainTextEdit's textChanged carries no text, unlike the line edit's signal, so the text is
    // read back from the widget. The comparison stops the echo when refreshPaste has just put the
    // model's text here.
    connect(m_pasteText, &QPlainTextEdit::textChanged, this, [this] {
        if (m_pasteText->toPlainText() != m_model->pasteText())
            m_model->setPasteText(m_pasteText->toPlainText());
    });
    column->addWidget(m_pasteText);
    m_pasteAdd = channelButton(mindText(u"mind.addSources.pasteAdd"), QStringLiteral("mind-add-sources-paste-add"));
    MindSheetStyle::makeProminent(m_pasteAdd, MindSheetStyle::accent(), Qt::white);
    connect(m_pasteAdd, &QPushButton::clicked, this, [this] { run(m_model->addPaste(), "Mind add sources paste"); });
    column->addWidget(m_pasteAdd, 0, Qt::AlignLeft);
    return pane;
}

void MindAddSourcesSheet::refreshPaste()
{
    // setPlainText clears the undo history and resets the cursor, so it must run only when the
    // model holds something other than what is shown. While the user types, both are already equal
    // and the editor is left alone.
    if (m_pasteText->toPlainText() != m_model->pasteText())
        m_pasteText->setPlainText(m_model->pasteText());
    // The text is trimmed only for this test: a paste of blank lines keeps the button off, but the
    // model's text is not changed by it.
    m_pasteAdd->setEnabled(
        !m_model->busy() && !m_model->setup().readOnlyOffline && !m_model->pasteText().trimmed().isEmpty());
}

// Builds the pane for the Discover channel. Its query field and the discover field at the top of
// the sheet are two views of the model's one research query, so typing in either reaches the other
// at the next refresh.
QWidget *MindAddSourcesSheet::researchSection()
{
    QVBoxLayout *column = nullptr;
    QWidget *pane = channelPaneColumn(QStringLiteral("mind-add-sources-research"), column);
    auto *heading = plainLabel(mindText(u"mind.addSources.researchHeading"));
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    column->addWidget(heading);
    auto *row = new QHBoxLayout;
    m_researchQuery = new QLineEdit;
    m_researchQuery->setObjectName(QStringLiteral("mind-add-sources-research-query"));
    m_researchQuery->setPlaceholderText(mindText(u"mind.addSources.researchPlaceholder"));
    // The same echo stop as for the address: a query written here by refreshResearch equals the
    // model's and goes no further.
    connect(m_researchQuery, &QLineEdit::textChanged, m_model, [this](const QString &query) {
        if (query != m_model->researchQuery())
            m_model->setResearchQuery(query);
    });
    row->addWidget(m_researchQuery, 1);
    m_researchSearch = channelButton(
        mindText(u"mind.addSources.researchSearch"), QStringLiteral("mind-add-sources-research-search"));
    connect(m_researchSearch, &QPushButton::clicked, this,
        [this] { run(m_model->runResearch(), "Mind add sources research"); });
    row->addWidget(m_researchSearch);
    column->addLayout(row);
    m_hubLink = new QPushButton(mindIcon(QStringLiteral("applications-internet"), QStyle::SP_DriveNetIcon),
        mindText(u"mind.cloud.openHubPicker"));
    m_hubLink->setObjectName(QStringLiteral("mind-add-sources-hub-link"));
    m_hubLink->setFlat(true);
    m_hubLink->setCursor(Qt::PointingHandCursor);
    m_hubLink->setStyleSheet(QStringLiteral(
        "QPushButton { color: %1; font-size: 11px; text-align: left; border: none; background: transparent; }")
                                 .arg(MindSheetStyle::accent().name()));
    // The link is made again at the click, from the query of that moment. If the host has gone
    // since the last refresh there is no link, and the click does nothing.
    connect(m_hubLink, &QPushButton::clicked, this, [this] {
        if (const auto link = hubDiscoverLink(m_model->setup().notebookID, m_model->researchQuery()))
            QDesktopServices::openUrl(*link);
    });
    column->addWidget(m_hubLink, 0, Qt::AlignLeft);

    // List and ingest button are shown and hidden together, by whether the model has hits.
    m_researchHits = new QWidget;
    auto *hits = new QVBoxLayout(m_researchHits);
    hits->setContentsMargins(0, 0, 0, 0);
    hits->setSpacing(8);
    m_researchList = new MindSourceChecklist(120);
    m_researchList->setObjectName(QStringLiteral("mind-add-sources-research-list"));
    connect(m_researchList, &MindSourceChecklist::toggled, m_model, &MindAddSourcesSheetModel::setResearchHitSelected);
    hits->addWidget(m_researchList);
    m_researchIngest
        = channelButton(mindText(u"mind.chat.researchIngest"), QStringLiteral("mind-add-sources-research-ingest"));
    MindSheetStyle::makeProminent(m_researchIngest, QColor(0x30, 0xb0, 0x50), Qt::white);
    connect(m_researchIngest, &QPushButton::clicked, this,
        [this] { run(m_model->ingestResearch(), "Mind add sources research ingest"); });
    hits->addWidget(m_researchIngest, 0, Qt::AlignLeft);
    m_researchHits->hide();
    column->addWidget(m_researchHits);
    return pane;
}

void MindAddSourcesSheet::refreshResearch()
{
    const bool blocked = m_model->busy() || m_model->setup().readOnlyOffline;
    if (m_researchQuery->text() != m_model->researchQuery())
        m_researchQuery->setText(m_model->researchQuery());
    m_researchSearch->setEnabled(!blocked && !m_model->researchQuery().trimmed().isEmpty());
    // Without a link the button disappears instead of being disabled. With one, its address serves
    // as the tooltip, so the user can see where the click leads, including the query typed so far.
    const auto link = hubDiscoverLink(m_model->setup().notebookID, m_model->researchQuery());
    m_hubLink->setVisible(link.has_value());
    m_hubLink->setEnabled(!blocked);
    m_hubLink->setToolTip(link ? link->toString() : QString());
    // Unlike the site pages, the rows are set even when there are no hits, so an empty result also
    // empties the list.
    const QList<MindClient::ResearchHit> found = m_model->researchHits();
    m_researchHits->setVisible(!found.isEmpty());
    QList<MindSourceChecklist::Entry> entries;
    for (const MindClient::ResearchHit &hit : found)
        entries.append({hit.url, hit.title});
    m_researchList->setEntries(entries, m_model->researchSelected());
    // Depends on the ticked hits, not on the hits found: five hits with none ticked leave the
    // button off.
    m_researchIngest->setEnabled(!blocked && !m_model->researchSelected().isEmpty());
}

} // namespace murmela
