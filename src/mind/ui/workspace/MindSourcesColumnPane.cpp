#include "mind/ui/workspace/MindSourcesColumnPane.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "mind/MindHost.h"
#include "mind/ui/MindListPages.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/workspace/MindSourceRow.h"
#include "mind/ui/article/MindArticleAnalysisPanel.h"
#include "mind/ui/graph/MindGraphPane.h"
#include "mind/ui/highlights/MindHighlightsSection.h"
#include "mind/ui/workspace/MindRelatedSourcesStrip.h"
#include "mind/window/MindWindowModel.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

constexpr int kRowsPerPage = 20;
// The main-thread time a turn of the event loop spends making rows ahead of the view, and how
// many screens below the view it makes them.
constexpr int kAheadSliceMs = 2;
constexpr int kAheadScreens = 4;

// The height `row` takes at the list's `width`, once the list has one.
int heightAt(const QWidget *row, int width)
{
    return width > 1 && row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
}

QToolButton *squareButton(const QString &iconName, int fallback, const QString &objectName)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(mindIcon(iconName, fallback));
    button->setAutoRaise(true);
    button->setFixedSize(28, 28);
    return button;
}

QString ctaStyle(int radius)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                          " padding: 5px 10px; font-weight: 600; }"
                          " QPushButton:disabled { background: %4; }")
        .arg(MindPaneColors::cta().name(), MindPaneColors::ctaForeground().name(), QString::number(radius),
            MindPaneColors::cta().darker(130).name());
}

} // namespace

MindSourcesColumnPane::MindSourcesColumnPane(
    MindWindowModel *model, MindDetailPaneCallbacks callbacks, MindPaneState *state, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_callbacks(std::move(callbacks))
    , m_state(state)
    , m_content(new QStackedWidget)
    , m_ahead(new QTimer(this))
{
    // The rows of the next few screens below the view are made on idle turns of the event loop,
    // a few at a time, so that a scroll step seldom has to make one.
    m_ahead->setSingleShot(true);
    m_ahead->setInterval(0);
    connect(m_ahead, &QTimer::timeout, this, &MindSourcesColumnPane::makeRowsAhead);
    setObjectName(QStringLiteral("mind-sources-column"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(buildHeader());

    // The graph pane lives while the column is in graph mode: each visit loads the edges afresh.
    m_graph = new QWidget;
    m_graph->setObjectName(QStringLiteral("mind-sources-graph"));
    auto *graphLayout = new QVBoxLayout(m_graph);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    m_empty = buildEmpty();
    m_filled = buildFilled();
    m_content->addWidget(m_graph);
    m_content->addWidget(m_empty);
    m_content->addWidget(m_filled);
    layout->addWidget(m_content, 1);
    mindFollowTheme(this, [this] { restyle(); });
}

void MindSourcesColumnPane::restyle()
{
    const QPalette colours = mindPalette(this);
    const QString muted = MindPaneColors::muted(colours).name(QColor::HexArgb);
    for (QFrame *bar : findChildren<QFrame *>(QStringLiteral("mind-sources-find-bar")))
        bar->setStyleSheet(
            QStringLiteral("#mind-sources-find-bar { background: %1; border: 1px solid %2;"
                           " border-radius: 12px; }")
                .arg(MindPaneColors::inset(colours).name(), MindPaneColors::border(colours).name(QColor::HexArgb)));
    if (auto *body = findChild<QLabel *>(QStringLiteral("mind-sources-empty-body")))
        body->setStyleSheet(QStringLiteral("color: %1;").arg(muted));
    if (auto *all = findChild<QLabel *>(QStringLiteral("mind-sources-all")))
        all->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(muted));
    m_count->setStyleSheet(mindCapsuleStyle(
        colours.color(QPalette::WindowText), MindPaneColors::inset(colours), MindPaneColors::border(colours)));
}

QWidget *MindSourcesColumnPane::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(
        mindPaneTitle(mindText(u"mind.sources"), QStringLiteral("accessories-dictionary"), QStyle::SP_DirIcon));
    row->addStretch(1);
    m_headerActions = new QWidget;
    auto *actions = new QHBoxLayout(m_headerActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_researchButton = new QPushButton;
    m_researchButton->setObjectName(QStringLiteral("mind-sources-research-wizard"));
    m_researchButton->setIcon(mindIcon(QStringLiteral("applications-internet"), QStyle::SP_DriveNetIcon));
    m_researchButton->setToolTip(mindText(u"mind.researchWizard.title"));
    m_researchButton->setAccessibleName(mindText(u"mind.researchWizard.title"));
    m_researchButton->setFlat(true);
    m_researchButton->setFixedSize(28, 28);
    connect(m_researchButton, &QPushButton::clicked, this, &MindSourcesColumnPane::researchWizardRequested);
    actions->addWidget(m_researchButton);
    m_addCompact = new QPushButton(mindText(u"mind.addSources.compact"));
    m_addCompact->setObjectName(QStringLiteral("mind-sources-add-cta"));
    m_addCompact->setStyleSheet(ctaStyle(11));
    connect(m_addCompact, &QPushButton::clicked, this, &MindSourcesColumnPane::openAddSources);
    actions->addWidget(m_addCompact);
    m_modeButton = squareButton(
        QStringLiteral("view-list-tree"), QStyle::SP_FileDialogListView, QStringLiteral("mind-sources-column-mode"));
    connect(m_modeButton, &QToolButton::clicked, this, [this] {
        m_state->sourcesColumnMode = m_state->sourcesColumnMode == MindSourcesColumnMode::List
            ? MindSourcesColumnMode::Graph
            : MindSourcesColumnMode::List;
        refresh(m_notebookID);
        Q_EMIT stateChanged();
    });
    actions->addWidget(m_modeButton);
    row->addWidget(m_headerActions);
    return header;
}

QWidget *MindSourcesColumnPane::findBar(QLineEdit *&field, const QString &placeholder, bool chevron)
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("mind-sources-find-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    auto *glass = plainLabel();
    glass->setPixmap(mindIcon(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView).pixmap(14, 14));
    row->addWidget(glass);
    field = new QLineEdit;
    field->setObjectName(QStringLiteral("mind-sources-find"));
    field->setPlaceholderText(placeholder);
    // A screen reader names the field by what it asks for; the placeholder alone is not its name.
    field->setAccessibleName(placeholder);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(field, 1);
    // Every change of the text, typed or set through accessibility.
    connect(field, &QLineEdit::textChanged, this, [this](const QString &query) {
        if (query != m_findQuery)
            setFindQuery(query);
    });
    if (chevron) {
        m_chevron
            = squareButton(QStringLiteral("go-down"), QStyle::SP_ArrowDown, QStringLiteral("mind-sources-discover"));
        connect(m_chevron, &QToolButton::clicked, this, &MindSourcesColumnPane::openFindDiscover);
        connect(field, &QLineEdit::returnPressed, this, &MindSourcesColumnPane::openFindDiscover);
        row->addWidget(m_chevron);
    }
    return bar;
}

QWidget *MindSourcesColumnPane::buildEmpty()
{
    auto *empty = new QWidget;
    auto *layout = new QVBoxLayout(empty);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_emptyAdd = new QPushButton(
        mindIcon(QStringLiteral("list-add"), QStyle::SP_FileDialogNewFolder), mindText(u"mind.addSources.button"));
    m_emptyAdd->setObjectName(QStringLiteral("mind-sources-add-cta"));
    m_emptyAdd->setStyleSheet(ctaStyle(14) + QStringLiteral(" QPushButton { padding: 11px; }"));
    connect(m_emptyAdd, &QPushButton::clicked, this, &MindSourcesColumnPane::openAddSources);
    layout->addWidget(m_emptyAdd);
    layout->addWidget(findBar(m_emptyFind, mindText(u"mind.sources.findPlaceholder"), true));

    auto *guide = new QWidget;
    guide->setObjectName(QStringLiteral("mind-sources-empty"));
    auto *guideLayout = new QVBoxLayout(guide);
    guideLayout->setSpacing(12);
    guideLayout->addSpacing(24);
    auto *icon = plainLabel();
    icon->setPixmap(mindIcon(QStringLiteral("text-x-generic"), QStyle::SP_FileIcon).pixmap(44, 44));
    icon->setAlignment(Qt::AlignCenter);
    guideLayout->addWidget(icon);
    auto *title = plainLabel(mindText(u"mind.sources.emptyGuideTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    guideLayout->addWidget(title);
    auto *body = plainLabel(mindText(u"mind.sources.emptyGuideBody"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setObjectName(QStringLiteral("mind-sources-empty-body"));
    guideLayout->addWidget(body);
    guideLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(guide);
    layout->addWidget(scroll, 1);
    return empty;
}

QWidget *MindSourcesColumnPane::buildFilled()
{
    auto *filled = new QWidget;
    auto *layout = new QVBoxLayout(filled);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(findBar(m_listFind, mindText(u"mind.sources.searchPlaceholder"), false));

    auto *disclosure = new QToolButton;
    disclosure->setObjectName(QStringLiteral("mind-sources-quick-add"));
    disclosure->setText(mindText(u"mind.sources.quickAdd"));
    disclosure->setCheckable(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(Qt::RightArrow);
    disclosure->setAutoRaise(true);
    layout->addWidget(disclosure);
    auto *quick = new QWidget;
    auto *quickLayout = new QVBoxLayout(quick);
    quickLayout->setContentsMargins(0, 0, 0, 0);
    m_sourceText = new QPlainTextEdit;
    m_sourceText->setObjectName(QStringLiteral("mind-sources-quick-text"));
    m_sourceText->setFixedHeight(64);
    connect(m_sourceText, &QPlainTextEdit::textChanged, this, [this] {
        if (m_sourceText->toPlainText() != m_model->sourceText())
            m_model->setSourceText(m_sourceText->toPlainText());
    });
    quickLayout->addWidget(m_sourceText);
    // One above the other: side by side their captions were cut in the column's width.
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    m_addText = new QPushButton(mindText(u"mind.addTextSource"));
    m_addText->setObjectName(QStringLiteral("mind-sources-add-text"));
    connect(m_addText, &QPushButton::clicked, this, [this] {
        if (m_callbacks.addSource)
            detach(m_callbacks.addSource(m_notebookID), QStringLiteral("Mind add source"));
    });
    buttons->addWidget(m_addText);
    m_upload = new QPushButton(mindText(u"mind.uploadSources"));
    m_upload->setObjectName(QStringLiteral("mindUploadFiles"));
    connect(m_upload, &QPushButton::clicked, this, [this] { m_model->setShowFileImporter(true); });
    buttons->addWidget(m_upload);
    m_watch = new QPushButton(
        mindIcon(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload), mindText(u"mind.watchFolder.button"));
    m_watch->setObjectName(QStringLiteral("mind-sources-watch-folder"));
    // Watched folders live in the add-sources sheet's integrations group.
    connect(m_watch, &QPushButton::clicked, this, &MindSourcesColumnPane::openAddSources);
    buttons->addWidget(m_watch);
    quickLayout->addLayout(buttons);
    quick->hide();
    layout->addWidget(quick);
    connect(disclosure, &QToolButton::toggled, this, [quick, disclosure](bool open) {
        quick->setVisible(open);
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });

    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(4);
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("mind-sources-all-header"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(2, 0, 2, 0);
    auto *all = plainLabel(mindText(u"mind.sources.allSources"));
    all->setObjectName(QStringLiteral("mind-sources-all"));
    headerRow->addWidget(all);
    headerRow->addStretch(1);
    m_count = mindCapsule(QString(), Qt::black, Qt::transparent, Qt::transparent);
    m_count->setObjectName(QStringLiteral("mind-sources-count"));
    headerRow->addWidget(m_count);
    listLayout->addWidget(header);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    listLayout->addLayout(m_rows);
    // Holds the place of the rows not made yet: a row made takes its room from it, so the rows
    // above keep their places (else each row made squeezed every row of the list, then let them
    // out again, until the scroll area had grown).
    m_unmade = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    listLayout->addItem(m_unmade);
    m_listLayout = listLayout;
    m_highlightsSlot = new QVBoxLayout;
    listLayout->addLayout(m_highlightsSlot);
    listLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    m_listScroll = scroll;
    scroll->setObjectName(QStringLiteral("mind-sources-list"));
    scroll->setWidgetResizable(true);
    // The rows wrap their texts to the column's width; only a row that cannot get as narrow
    // (a word of wide letters in the narrowest column) lets the list scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    mindOpaqueScrollBar(scroll);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    // Rows are made as the list scrolls towards them, or grows.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MindSourcesColumnPane::fillRows);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &MindSourcesColumnPane::fillRows);
    scroll->viewport()->installEventFilter(this);
    // Clicking a related source selects it in the list.
    m_related = new MindRelatedSourcesStrip([this](const QString &id) {
        m_state->selectedSourceID = id;
        refresh(m_notebookID);
        Q_EMIT stateChanged();
    });
    m_related->hide();
    layout->addWidget(m_related);
    return filled;
}

QList<MindClient::Source> MindSourcesColumnPane::filterSources(
    const QList<MindClient::Source> &sources, const QString &query)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        return sources;
    QList<MindClient::Source> found;
    for (const MindClient::Source &source : sources) {
        if (source.title.contains(q, Qt::CaseInsensitive) || source.type.contains(q, Qt::CaseInsensitive))
            found.append(source);
    }
    return found;
}

QList<MindSourceRow *> MindSourcesColumnPane::rows() const
{
    QList<MindSourceRow *> rows;
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget *page = m_rows->itemAt(i)->widget();
        for (int j = 0; page && j < page->layout()->count(); ++j) {
            if (auto *row = qobject_cast<MindSourceRow *>(page->layout()->itemAt(j)->widget()))
                rows.append(row);
        }
    }
    return rows;
}

void MindSourcesColumnPane::setFindQuery(const QString &query)
{
    m_findQuery = query;
    refresh(m_notebookID);
}

void MindSourcesColumnPane::openAddSources()
{
    m_model->setShowAddSourcesSheet(true);
}

void MindSourcesColumnPane::openFindDiscover()
{
    if (m_model->showingOffline())
        return;
    const QString q = m_findQuery.trimmed();
    if (q.isEmpty())
        return;
    m_state->addSourcesInitialResearchQuery = q;
    m_model->setAddSourcesInitialChannel(MindAddSourcesChannel::Discover);
    m_model->setShowAddSourcesSheet(true);
}

void MindSourcesColumnPane::refresh(const QString &notebookID)
{
    if (m_seenNotebook && notebookID != m_notebookID) {
        m_state->selectedSourceID.reset();
        m_relatedFor.clear();
        m_state->sourcesColumnMode = MindSourcesColumnMode::List;
        m_findQuery.clear();
    }
    m_seenNotebook = true;
    m_notebookID = notebookID;
    const QList<MindClient::Source> sources = m_model->sources();
    const bool busy = m_model->busy();
    const bool offline = m_model->showingOffline();
    const bool graph = m_state->sourcesColumnMode == MindSourcesColumnMode::Graph;

    m_headerActions->setVisible(!sources.isEmpty());
    m_researchButton->setEnabled(!busy && !offline);
    m_addCompact->setEnabled(!busy && !offline);
    m_modeButton->setIcon(graph ? mindIcon(QStringLiteral("view-list-details"), QStyle::SP_FileDialogDetailedView)
                                : mindIcon(QStringLiteral("view-list-tree"), QStyle::SP_FileDialogListView));
    // Named by the view it switches to: the symbol alone says nothing to a screen reader.
    m_modeButton->setAccessibleName(mindText(graph ? u"mind.pane.sources" : u"mind.graph.title"));
    m_modeButton->setToolTip(m_modeButton->accessibleName());
    for (QLineEdit *field : {m_emptyFind, m_listFind}) {
        if (field->text() != m_findQuery)
            field->setText(m_findQuery);
    }
    refreshHighlights();
    if (graph) {
        showGraph(sources);
        return;
    }
    if (m_graphPane) {
        m_graphPane->hide();
        m_graphPane->deleteLater();
        m_graphPane = nullptr;
    }
    if (sources.isEmpty()) {
        m_emptyAdd->setEnabled(!busy && !offline);
        m_chevron->setEnabled(!busy && !offline && !m_findQuery.trimmed().isEmpty());
        m_content->setCurrentWidget(m_empty);
        return;
    }
    if (m_sourceText->toPlainText() != m_model->sourceText())
        m_sourceText->setPlainText(m_model->sourceText());
    m_addText->setEnabled(!busy && !offline && !m_model->sourceText().trimmed().isEmpty());
    m_upload->setEnabled(!busy && !offline);
    m_watch->setEnabled(!busy && !offline);
    m_content->setCurrentWidget(m_filled);
    rebuildRows();
    showRelated();
}

void MindSourcesColumnPane::showRelated()
{
    const QString selected = m_state->selectedSourceID.value_or(QString());
    m_related->setVisible(!selected.isEmpty() && !m_model->showingOffline());
    // A load dropped when the strip went away is asked again for the same source.
    const bool current = selected == m_relatedFor && (m_relatedAsking || m_related->sourceID() == selected);
    if (selected.isEmpty() || current || m_model->showingOffline())
        return;
    m_relatedFor = selected;
    m_relatedAsking = true;
    QPointer<MindSourcesColumnPane> self(this);
    auto load = [](QPointer<MindSourcesColumnPane> column, QString sourceID) -> QCoro::Task<void> {
        QCoro::Task<std::optional<MindHostSession>> asking = mindHostSession();
        const std::optional<MindHostSession> session = co_await std::move(asking);
        if (!column)
            co_return;
        column->m_relatedAsking = false;
        // The selection may have moved on meanwhile.
        if (!session || column->m_relatedFor != sourceID)
            co_return;
        column->m_related->setSource(session->baseURL, session->token, sourceID);
    };
    detach(load(self, selected), QStringLiteral("Mind related sources"));
}

void MindSourcesColumnPane::rebuildRows()
{
    const QList<MindClient::Source> sources = m_model->sources();
    // The model hands out its own list until it replaces it: the same list makes the same rows.
    const bool same = m_rowsMade && sources.constData() == m_rowsFrom.constData() && sources.size() == m_rowsFrom.size()
        && m_findQuery == m_rowsQuery && m_notebookID == m_rowsNotebook;
    if (same) {
        for (MindSourceRow *row : rows())
            row->setSelected(m_state->selectedSourceID == row->source().id);
        refreshHighlights();
        return;
    }
    m_rowsMade = true;
    m_rowsFrom = sources;
    m_rowsQuery = m_findQuery;
    m_rowsNotebook = m_notebookID;
    m_listed = filterSources(sources, m_findQuery);
    m_count->setText(QString::number(m_listed.size()));
    // A row may be the sender of the click that led here: it goes once the event is done.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_made = 0;
    m_madeHeight = 0;
    m_reserved = 0;
    holdUnmadePlace();
    fillRows();
    refreshHighlights();
}

MindSourceRow *MindSourcesColumnPane::makeRow(const MindClient::Source &source)
{
    auto *row = new MindSourceRow(source, m_notebookID, m_callbacks, m_state->selectedSourceID == source.id);
    connect(row, &MindSourceRow::clicked, this, [this](const QString &id) {
        m_state->selectedSourceID = id;
        refresh(m_notebookID);
        Q_EMIT stateChanged();
    });
    connect(row, &MindSourceRow::analysisRequested, this, &MindSourcesColumnPane::openArticleAnalysis);
    mindAppendToListPage(m_rows, row, kRowsPerPage);
    m_madeHeight += heightAt(row, m_listScroll->viewport()->width()) + m_rows->spacing();
    ++m_made;
    return row;
}

void MindSourcesColumnPane::fillRows()
{
    if (m_made >= m_listed.size()) {
        holdUnmadePlace();
        return;
    }
    const QScrollBar *bar = m_listScroll->verticalScrollBar();
    // Before the column is laid out its height is not known: a tall window's worth then.
    const int screen = m_listScroll->viewport()->height() > 1 ? m_listScroll->viewport()->height() : 1000;
    int wanted = bar->value() + screen + screen / 2;
    // At the end of what is made there is always a screen more, whatever the hints said.
    if (bar->maximum() > bar->minimum() && bar->value() >= bar->maximum() - 8)
        wanted = std::max(wanted, m_madeHeight + screen);
    makeRows([&] { return m_madeHeight < wanted; });
    if (m_made < m_listed.size() && m_madeHeight < bar->value() + kAheadScreens * screen && !m_ahead->isActive())
        m_ahead->start();
}

void MindSourcesColumnPane::makeRows(const std::function<bool()> &more)
{
    QList<MindSourceRow *> made;
    while (m_made < m_listed.size() && more())
        made.append(makeRow(m_listed.at(m_made)));
    // The room below gives up what the new rows take before they show, so that the list never
    // has more to hold than its height: else every page of it is squeezed until it grows.
    holdUnmadePlace();
    for (MindSourceRow *row : made)
        row->show();
}

void MindSourcesColumnPane::makeRowsAhead()
{
    // Out of sight the rows wait: the next fill starts again.
    if (!m_listScroll->isVisible())
        return;
    const int screen = std::max(m_listScroll->viewport()->height(), 1);
    const int ahead = m_listScroll->verticalScrollBar()->value() + kAheadScreens * screen;
    QElapsedTimer slice;
    slice.start();
    // A few milliseconds a turn: the new rows' layout, polish and first paint come after it in
    // the same turn, and the whole must stay well within a frame.
    makeRows([&] { return m_madeHeight < ahead && slice.elapsed() < kAheadSliceMs; });
    if (m_made < m_listed.size() && m_madeHeight < ahead)
        m_ahead->start();
}

void MindSourcesColumnPane::measureMadeRows()
{
    const int width = m_listScroll->viewport()->width();
    if (width <= 1)
        return;
    m_madeHeight = 0;
    for (MindSourceRow *row : rows())
        m_madeHeight += heightAt(row, width) + m_rows->spacing();
    // The room for the rows to come is worked out again from these.
    m_reserved = 0;
    holdUnmadePlace();
}

void MindSourcesColumnPane::holdUnmadePlace()
{
    const qsizetype unmade = m_listed.size() - m_made;
    int height = 0;
    if (unmade > 0) {
        // The room shrinks by what each row made takes, so the list keeps its height and no row
        // moves; it is measured again, the rows to come as tall as the ones made and a screen
        // more, only when it runs short.
        if (m_reserved <= m_madeHeight || m_made == 0) {
            const int average = m_made > 0 ? m_madeHeight / int(m_made) : 0;
            m_reserved = m_madeHeight + average * int(unmade) + std::max(m_listScroll->viewport()->height(), 400);
        }
        height = m_reserved - m_madeHeight;
    }
    if (m_unmade->sizeHint().height() == height)
        return;
    m_unmade->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_listLayout->invalidate();
}

bool MindSourcesColumnPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_listScroll->viewport() && event->type() == QEvent::Resize) {
        const auto *resize = static_cast<const QResizeEvent *>(event);
        if (resize->size().width() != resize->oldSize().width())
            measureMadeRows();
        fillRows();
    }
    return QWidget::eventFilter(watched, event);
}

MindHighlightsSection *MindSourcesColumnPane::highlightsSection() const
{
    return m_highlights;
}

void MindSourcesColumnPane::refreshHighlights()
{
    std::optional<MindClient::Source> selected;
    for (const MindClient::Source &source : m_model->sources()) {
        if (m_state->selectedSourceID == source.id)
            selected = source;
    }
    const QString key = selected ? m_notebookID + u'-' + selected->id : QString();
    if (m_highlights && key == m_highlightsKey)
        return;
    if (m_highlights) {
        m_highlights->hide();
        m_highlights->deleteLater();
    }
    m_highlightsKey = key;
    if (!selected)
        return;
    // A new section loads the list of the notebook and source it is made for.
    m_highlights = new MindHighlightsSection(
        m_notebookID, selected->id, selected->title.isEmpty() ? std::nullopt : std::optional<QString>(selected->title));
    m_highlightsSlot->addWidget(m_highlights);
}

void MindSourcesColumnPane::showGraph(const QList<MindClient::Source> &sources)
{
    if (!m_graphPane) {
        m_graphPane = new MindGraphPane(m_notebookID, sources, m_state->selectedSourceID);
        connect(m_graphPane, &MindGraphPane::sourceSelected, this, [this](const QString &id) {
            m_state->selectedSourceID = id;
            Q_EMIT stateChanged();
        });
        m_graph->layout()->addWidget(m_graphPane);
    } else {
        m_graphPane->setNotebookID(m_notebookID);
        m_graphPane->setSources(sources);
        m_graphPane->setSelectedSourceID(m_state->selectedSourceID);
    }
    m_content->setCurrentWidget(m_graph);
}

void MindSourcesColumnPane::openArticleAnalysis(const MindClient::Source &source)
{
    if (m_analysisSheet)
        return;
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("mindArticleAnalysisSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(mindText(u"mind.articleAnalysis.title"));
    // The sheet of the Mind window wears its chrome: the panel draws in the chat's dark inks.
    sheet->setPalette(mindPalette(this));
    sheet->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QPointer<QDialog> guard(sheet);
    layout->addWidget(new MindArticleAnalysisPanel(source, [guard] {
        if (guard)
            guard->reject();
    }));
    m_analysisSheet = sheet;
    sheet->open();
}

MindArticleAnalysisPanel *MindSourcesColumnPane::articleAnalysisPanel() const
{
    return m_analysisSheet ? m_analysisSheet->findChild<MindArticleAnalysisPanel *>() : nullptr;
}

} // namespace murmela

#include "moc_MindSourcesColumnPane.cpp"
