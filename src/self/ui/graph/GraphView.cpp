/*
 * Builds the graph window in code and keeps its widgets in step with the stored draft and the
 * graph service. Input goes one way round: a widget's signal calls editDraft(), which stores the
 * draft and calls refresh(), and refresh() writes the draft back into the widgets with m_syncing
 * set so that this does not count as new input. The service calls are coroutines that set
 * m_loading or m_busy, await a session and then the request, put the outcome in m_graph or
 * m_error, and call refresh() again. The view can be destroyed during a wait, so each of them
 * looks at its QPointer before touching a member again.
 */
#include "self/ui/graph/GraphView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "self/graph/GraphDraftController.h"
#include "self/errors/SelfApiErrors.h"

namespace murmela {

namespace {

QString windowText(const char16_t *key)
{
    return AppLanguageStore::shared().t(key);
}

// A kind without a label key is shown as its raw text, so a kind this program does not know still
// gets a name.
QString kindLabel(const QString &kind)
{
    const auto key = SelfGraph::kindLabelKey(kind);
    return key ? AppLanguageStore::shared().t(*key) : kind;
}

// One point smaller than the default but at least 6: 9 becomes 8, 6.5 becomes 6. A font sized in
// pixels reports a point size of -1 and ends at 6 as well.
QLabel *secondaryLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(std::max<qreal>(6, font.pointSizeF() - 1));
    label->setFont(font);
    return label;
}

} // namespace

// The widgets are made first and the draft is read last, because refresh() uses nearly all of the
// widget pointers without a check.
GraphView::GraphView(GraphDraftController &draft, Environment environment, QWidget *parent)
    : QWidget(parent)
    , m_draft(draft)
    , m_env(std::move(environment))
{
    setObjectName(QStringLiteral("graph-view"));
    setMinimumSize(900, 580);
    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(split);

    auto *canvasColumn = new QWidget(split);
    canvasColumn->setMinimumWidth(480);
    auto *column = new QVBoxLayout(canvasColumn);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new QLabel(windowText(u"graph.title"), canvasColumn);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    titles->addWidget(title);
    auto *subtitle = secondaryLabel(canvasColumn);
    subtitle->setText(windowText(u"graph.subtitle"));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_refresh = new QPushButton(windowText(u"main.refresh"), canvasColumn);
    connect(m_refresh, &QPushButton::clicked, this, [this] { detach(reload(), QStringLiteral("graph reload")); });
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    column->addLayout(header);
    m_errorLabel = new QLabel(canvasColumn);
    m_errorLabel->setObjectName(QStringLiteral("graph-error"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #d70015;"));
    column->addWidget(m_errorLabel);

    // Made without a parent; it gets one when addLayout() puts it into the column below. refresh()
    // picks the page to show by pointer, so the order of the pages carries no meaning.
    m_content = new QStackedLayout;
    m_signedOut = secondaryLabel(canvasColumn);
    // m_signedOut is declared as a plain QWidget but comes from secondaryLabel(), which is what
    // makes the casts to QLabel valid.
    static_cast<QLabel *>(m_signedOut)->setText(windowText(u"graph.signInRequired"));
    static_cast<QLabel *>(m_signedOut)->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_signedOut->setObjectName(QStringLiteral("graph-signed-out"));
    auto *spinner = new QProgressBar(canvasColumn);
    // A range of 0 to 0 turns the bar into a busy indicator without a value.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    m_spinner = new QWidget(canvasColumn);
    auto *spinnerLayout = new QVBoxLayout(m_spinner);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(spinner);
    spinnerLayout->addStretch(1);
    m_graphPage = new QWidget(canvasColumn);
    // showGraph() casts this page's layout to QVBoxLayout and inserts the graph at index 0, above
    // the two labels. Another kind of layout here would break that cast.
    auto *graphColumn = new QVBoxLayout(m_graphPage);
    graphColumn->setContentsMargins(0, 0, 0, 0);
    m_empty = secondaryLabel(m_graphPage);
    m_empty->setText(windowText(u"graph.empty"));
    m_stats = secondaryLabel(m_graphPage);
    m_stats->setObjectName(QStringLiteral("graph-stats"));
    graphColumn->addWidget(m_empty);
    graphColumn->addWidget(m_stats);
    m_blank = new QWidget(canvasColumn);
    for (QWidget *page : {m_signedOut, m_spinner, m_graphPage, m_blank})
        m_content->addWidget(page);
    column->addLayout(m_content, 1);

    auto *sidebar = new QWidget(split);
    sidebar->setMinimumWidth(260);
    auto *form = new QVBoxLayout(sidebar);
    m_selection = new QGroupBox(sidebar);
    auto *selection = new QVBoxLayout(m_selection);
    m_selectedName = new QLabel(m_selection);
    QFont headline = m_selectedName->font();
    headline.setBold(true);
    m_selectedName->setFont(headline);
    m_selectedKind = secondaryLabel(m_selection);
    m_selectedDescription = secondaryLabel(m_selection);
    m_delete = new QPushButton(windowText(u"graph.deleteEntity"), m_selection);
    m_delete->setObjectName(QStringLiteral("graph-delete"));
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // The selection is read from the draft at the moment of the click, and the id is copied
        // into the coroutine.
        if (const auto id = m_draft.draft().selectedEntity)
            detach(removeEntity(*id), QStringLiteral("graph delete"));
    });
    for (QWidget *widget :
        std::initializer_list<QWidget *> {m_selectedName, m_selectedKind, m_selectedDescription, m_delete})
        selection->addWidget(widget);
    form->addWidget(m_selection);

    auto *addBox = new QGroupBox(windowText(u"graph.addEntity"), sidebar);
    auto *addForm = new QFormLayout(addBox);
    m_kind = new QComboBox(addBox);
    // The visible text is translated and the item data holds the raw kind, which refresh() looks
    // up with findData(). The box is filled before its signal is connected: the first item added
    // moves the current index to 0, and that would otherwise overwrite the draft's kind.
    for (const QString &kind : GraphClient::entityKinds())
        m_kind->addItem(kindLabel(kind), kind);
    m_name = new QLineEdit(addBox);
    m_name->setObjectName(QStringLiteral("graph-name"));
    m_name->setPlaceholderText(windowText(u"graph.entityName"));
    m_add = new QPushButton(windowText(u"common.add"), addBox);
    m_add->setObjectName(QStringLiteral("graph-add"));
    addForm->addRow(windowText(u"graph.kindTitle"), m_kind);
    addForm->addRow(m_name);
    addForm->addRow(m_add);
    form->addWidget(addBox);
    // An index of -1 means that no item is current and leaves the draft as it is. This handler
    // does not look at m_syncing; refresh() blocks the box's signals when it sets the index.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            editDraft([&](GraphDraft &d) { d.newEntityKind = m_kind->itemData(index).toString(); });
    });
    // Every change, typed or set through accessibility.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &name) {
        if (!m_syncing)
            editDraft([&](GraphDraft &d) { d.newEntityName = name; });
    });
    connect(m_add, &QPushButton::clicked, this, [this] { detach(addEntity(), QStringLiteral("graph add")); });

    auto *extractBox = new QGroupBox(windowText(u"graph.extract"), sidebar);
    auto *extractForm = new QVBoxLayout(extractBox);
    m_extractText = new QPlainTextEdit(extractBox);
    m_extractText->setPlaceholderText(windowText(u"graph.extractPlaceholder"));
    const int line = m_extractText->fontMetrics().lineSpacing();
    // Room for four to eight lines plus 12 pixels: a line spacing of 17 gives a height from 80 to
    // 148.
    m_extractText->setMinimumHeight(4 * line + 12);
    m_extractText->setMaximumHeight(8 * line + 12);
    m_extract = new QPushButton(windowText(u"graph.extractRun"), extractBox);
    m_extract->setObjectName(QStringLiteral("graph-extract"));
    extractForm->addWidget(m_extractText);
    extractForm->addWidget(m_extract);
    form->addWidget(extractBox);
    connect(m_extractText, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing)
            editDraft([&](GraphDraft &d) { d.extractText = m_extractText->toPlainText(); });
    });
    connect(m_extract, &QPushButton::clicked, this, [this] { detach(runExtract(), QStringLiteral("graph extract")); });

    m_busyBar = new QProgressBar(sidebar);
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    form->addWidget(m_busyBar);
    form->addStretch(1);
    // Extra width goes to the canvas and the sidebar at two to one; the sizes below are only the
    // starting widths.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 1);
    split->setSizes({640, 300});

    // A shown view starts from the stored draft, clean.
    m_draft.restoreAsBaseline();
    // m_loading is true from the start, so a signed-in user sees the spinner here and not the
    // blank page.
    refresh();
    detach(reload(), QStringLiteral("graph reload"));
}

// The edit works on a copy that is stored as a whole. The refresh that follows sets enabled states
// and the selection from the stored draft, so callers need not update widgets themselves.
void GraphView::editDraft(const std::function<void(GraphDraft &)> &edit)
{
    GraphDraft draft = m_draft.draft();
    edit(draft);
    m_draft.setDraft(draft);
    refresh();
}

// SelfGraphView only asks for a selection. The id goes into the draft, and refresh() hands it back
// down through setSelectedID().
void GraphView::select(const QString &id)
{
    editDraft([&](GraphDraft &d) { d.selectedEntity = id; });
}

// The graph view is made when the first graph arrives and then kept, so a later load replaces its
// data while its zoom, pan and search text stay.
void GraphView::showGraph()
{
    if (!m_graph)
        return;
    if (!m_graphView) {
        SelfGraphView::Options options;
        options.reduceMotion = m_env.reduceMotion;
        options.askSaveLocation = m_env.askSaveLocation;
        m_graphView = new SelfGraphView(*m_graph, m_draft.draft().selectedEntity, options, m_graphPage);
        // Index 0 puts the graph above the empty and statistics labels, and the stretch of 1 gives
        // it the spare height.
        static_cast<QVBoxLayout *>(m_graphPage->layout())->insertWidget(0, m_graphView, 1);
        connect(m_graphView, &SelfGraphView::selectionRequested, this, &GraphView::select);
    } else {
        m_graphView->setGraph(*m_graph);
    }
}

// Derives the widgets' state from the members and the draft and can be run at any time. Call it
// after a change to m_loading, m_busy, m_error, m_graph or the draft, since nothing else carries
// these to the screen.
void GraphView::refresh()
{
    // Without an isLoggedIn function the user counts as signed out.
    const bool signedIn = m_env.isLoggedIn && m_env.isLoggedIn();
    const GraphDraft draft = m_draft.draft();
    m_refresh->setEnabled(!m_loading && !m_busy && signedIn);
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    // The order decides: signed out wins over loading, and loading over a graph that is already
    // there. The blank page is left for a first load that ended without a graph, with its error,
    // if there is one, in the label above.
    if (!signedIn)
        m_content->setCurrentWidget(m_signedOut);
    else if (m_loading)
        m_content->setCurrentWidget(m_spinner);
    else if (m_graph)
        m_content->setCurrentWidget(m_graphPage);
    else
        m_content->setCurrentWidget(m_blank);
    if (m_graph) {
        m_empty->setVisible(m_graph->entities.isEmpty());
        m_stats->setText(AppLanguageStore::fillPlaceholders(windowText(u"graph.stats"),
            {QString::number(m_graph->entities.size()), QString::number(m_graph->edges.size())}));
    }
    // This runs on every keystroke too; setSelectedID() returns at once when the id is the same.
    if (m_graphView)
        m_graphView->setSelectedID(draft.selectedEntity);

    // Points into m_graph and is used only within this call. A selected id that the loaded graph
    // does not hold hides the box but stays in the draft.
    const GraphClient::Entity *selected = nullptr;
    if (m_graph && draft.selectedEntity) {
        for (const GraphClient::Entity &entity : m_graph->entities) {
            if (entity.id == *draft.selectedEntity) {
                selected = &entity;
                break;
            }
        }
    }
    m_selection->setVisible(selected != nullptr);
    if (selected) {
        m_selectedName->setText(selected->name);
        m_selectedKind->setText(kindLabel(selected->kind));
        m_selectedDescription->setText(selected->description.value_or(QString()));
        m_selectedDescription->setVisible(selected->description && !selected->description->isEmpty());
    }
    m_delete->setEnabled(!m_busy);

    // setText() and setPlainText() emit their change signals before they return. Without this flag
    // the handlers would call editDraft() and so enter refresh() again from within.
    m_syncing = true;
    int kindIndex = m_kind->findData(draft.newEntityKind);
    if (kindIndex < 0) { // a kind of a later service version, shown as its text
        m_kind->addItem(draft.newEntityKind, draft.newEntityKind);
        kindIndex = m_kind->count() - 1;
    }
    // The blocker lasts to the end of the function, so choosing the draft's kind here is not
    // stored as a user's choice.
    const QSignalBlocker blockKind(m_kind);
    m_kind->setCurrentIndex(kindIndex);
    // Written only when different: setting the text of a field moves its cursor and drops its undo
    // history, which would disturb typing, as each typed character comes through here.
    if (m_name->text() != draft.newEntityName)
        m_name->setText(draft.newEntityName);
    if (m_extractText->toPlainText() != draft.extractText)
        m_extractText->setPlainText(draft.extractText);
    m_syncing = false;
    // Trimmed as in addEntity(), so a name of spaces keeps the button off and is not sent either.
    m_add->setEnabled(!m_busy && signedIn && !draft.newEntityName.trimmed().isEmpty());
    m_extract->setEnabled(!m_busy && signedIn && !draft.extractText.trimmed().isEmpty());
    m_busyBar->setVisible(m_busy);
}

// Loads the graph anew. A failure leaves the graph that was there and sets m_error; request errors
// are caught here, so a caller that awaits this sees a normal return and has to read m_error.
QCoro::Task<void> GraphView::reload()
{
    // Turns null when the view is destroyed. The coroutine's frame outlives the view in that case,
    // so the check belongs after each co_await and before the next use of a member.
    QPointer<GraphView> self(this);
    m_loading = true;
    refresh();
    auto asking = m_env.session();
    const std::optional<Session> session = co_await asking;
    if (!self)
        co_return;
    // No session is not an error: the loading state ends and an earlier message stays as it was.
    if (!session) {
        m_loading = false;
        refresh();
        co_return;
    }
    try {
        auto fetching = GraphClient::fetchGraph(session->baseURL, session->token);
        GraphClient::Snapshot snapshot = co_await fetching;
        if (!self)
            co_return;
        m_graph = std::move(snapshot);
        // The old error is dropped only on success, so it stays in sight while a new attempt runs.
        m_error.reset();
        showGraph();
    } catch (const std::exception &error) {
        // The request can fail after the view is gone, so the handler needs the check as well.
        if (!self)
            co_return;
        m_error = SelfApiErrors::failureText(error);
    }
    m_loading = false;
    refresh();
}

QCoro::Task<void> GraphView::addEntity()
{
    QPointer<GraphView> self(this);
    auto asking = m_env.session();
    const std::optional<Session> session = co_await asking;
    if (!self || !session)
        co_return;
    // Read after the wait for the session, so the request takes the draft as it is by then and not
    // as it was at the click.
    const QString name = m_draft.draft().newEntityName.trimmed();
    if (name.isEmpty())
        co_return;
    m_busy = true;
    refresh();
    try {
        auto creating = GraphClient::createEntity(
            session->baseURL, session->token, {m_draft.draft().newEntityKind, name, std::nullopt});
        co_await creating;
        if (!self)
            co_return;
        // Reached only when createEntity() did not throw, so after a failed add the input is still
        // in the draft for another try.
        m_draft.clearNewEntityFields();
        auto reloading = reload();
        // m_busy stays set through the reload, which keeps the buttons off until the new graph is
        // there. The reload also returns normally when the view died in it, hence the check after
        // the handler.
        co_await reloading;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = SelfApiErrors::failureText(error);
    }
    if (!self)
        co_return;
    m_busy = false;
    refresh();
}

// The id is taken by value because the click handler's own copy is gone once this coroutine first
// waits.
QCoro::Task<void> GraphView::removeEntity(QString id)
{
    QPointer<GraphView> self(this);
    auto asking = m_env.session();
    const std::optional<Session> session = co_await asking;
    if (!self || !session)
        co_return;
    m_busy = true;
    refresh();
    try {
        auto deleting = GraphClient::deleteEntity(session->baseURL, session->token, id);
        co_await deleting;
        if (!self)
            co_return;
        // The selection is cleared before the reload, so the deleted entity does not remain
        // selected in the draft.
        editDraft([](GraphDraft &d) { d.selectedEntity.reset(); });
        auto reloading = reload();
        co_await reloading;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = SelfApiErrors::failureText(error);
    }
    if (!self)
        co_return;
    m_busy = false;
    refresh();
}

// The service answers with a whole graph, which replaces m_graph directly; unlike adding and
// deleting, this needs no reload.
QCoro::Task<void> GraphView::runExtract()
{
    QPointer<GraphView> self(this);
    auto asking = m_env.session();
    const std::optional<Session> session = co_await asking;
    if (!self || !session)
        co_return;
    const QString content = m_draft.draft().extractText.trimmed();
    if (content.isEmpty())
        co_return;
    m_busy = true;
    refresh();
    try {
        auto extracting = GraphClient::extract(session->baseURL, session->token,
            {content, m_env.localeCode ? m_env.localeCode() : QStringLiteral("en"), false});
        GraphClient::ExtractResult result = co_await extracting;
        if (!self)
            co_return;
        m_graph = std::move(result.graph);
        showGraph();
        m_draft.clearExtract();
        m_error.reset();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = SelfApiErrors::failureText(error);
    }
    // No check of self here: nothing is awaited after the last one.
    m_busy = false;
    refresh();
}

} // namespace murmela

#include "moc_GraphView.cpp"
