/*
 * Lays out the notebook home as one column: toolbar, search hits, memory hits, error banner, a
 * line for the empty library, and the card grid. The toolbar's signals take separate paths. Scope
 * goes to the window model and the library query, tab and sort go to the grid's model, while the
 * two search queries pass through setters here that store them in the shared pane state. Those
 * setters end in refresh(), which works out what is visible from that state and the window model.
 * Picking a hit in either search selects its notebook and then clears that search.
 */
#include "mind/ui/library/MindLibraryHomePane.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/ui/HelpArticleButton.h"
#include "mind/ui/library/MindGlobalSearch.h"
#include "mind/ui/library/MindLibraryGridView.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/library/MindSmartCollectionEditor.h"
#include "mind/ui/library/MindLibraryToolbar.h"
#include "mind/library/MindLibraryGridModel.h"
#include "mind/window/MindWindowModel.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

// The grid is given m_callbacks, not the parameter, which has been moved from by then; m_callbacks
// must therefore stay declared before m_library.
MindLibraryHomePane::MindLibraryHomePane(
    MindWindowModel *model, MindDetailPaneCallbacks callbacks, MindPaneState *state, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_callbacks(std::move(callbacks))
    , m_state(state)
    , m_toolbar(new MindLibraryToolbar)
    , m_results(new QScrollArea)
    , m_search(new MindGlobalSearch(false))
    , m_banner(new QWidget)
    , m_bannerText(plainLabel())
    , m_signInButton(new QPushButton)
    , m_library(new MindLibraryGridView(model, m_callbacks))
    , m_empty(plainLabel())
{
    setObjectName(QStringLiteral("mind-library-home"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    connect(m_toolbar, &MindLibraryToolbar::notebookScopeChosen, m_model, &MindWindowModel::setNotebookScope);
    connect(
        m_toolbar, &MindLibraryToolbar::libraryQueryEdited, m_library->gridModel(), &MindLibraryGridModel::setQuery);
    connect(m_toolbar, &MindLibraryToolbar::libraryTabChosen, m_library->gridModel(), &MindLibraryGridModel::setTab);
    connect(m_toolbar, &MindLibraryToolbar::librarySortChosen, m_library->gridModel(), &MindLibraryGridModel::setSort);
    connect(m_toolbar, &MindLibraryToolbar::mindSearchQueryEdited, this, &MindLibraryHomePane::setSearchQuery);
    connect(m_toolbar, &MindLibraryToolbar::memorySearchQueryEdited, this, &MindLibraryHomePane::setMemorySearchQuery);
    connect(m_toolbar, &MindLibraryToolbar::smartCollectionRequested, this, [this] {
        auto *editor = new MindSmartCollectionEditor(this);
        // open() returns at once, so the editor lives on the heap and deletes itself when it
        // closes.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->open();
    });
    connect(m_toolbar, &MindLibraryToolbar::newNotebookRequested, this, [this] {
        if (m_callbacks.createNotebook)
            detach(m_callbacks.createNotebook(), QStringLiteral("Mind new notebook"));
    });
    // The grid model's query also flows back, so the toolbar's field follows a change that was not
    // typed there.
    connect(m_library->gridModel(), &MindLibraryGridModel::changed, this,
        [this] { m_toolbar->setLibraryQuery(m_library->gridModel()->query()); });
    layout->addWidget(m_toolbar);

    auto *resultsBox = new QWidget;
    auto *resultsLayout = new QVBoxLayout(resultsBox);
    resultsLayout->setContentsMargins(12, 12, 12, 12);
    resultsLayout->addWidget(m_search);
    m_results->setObjectName(QStringLiteral("mind-library-search-results"));
    m_results->setWidget(resultsBox);
    m_results->setWidgetResizable(true);
    // Limits the box until the first resultsChanged, which then fixes its height: contents 100
    // high give 104, and 256 or more give 260.
    m_results->setMaximumHeight(260);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setBackgroundRole(QPalette::Base);
    m_results->hide();
    layout->addWidget(m_results);
    // Must come after m_results is in the layout, because the panel's place is counted from it;
    // otherwise indexOf() gives -1 and the panel lands at index 0, above the toolbar.
    setMemorySearchFactory(MindMemorySearchStandIn::factory());
    // The box takes the height of its hits, up to its limit, then scrolls.
    connect(m_search, &MindGlobalSearch::resultsChanged, this,
        [this, resultsBox] { m_results->setFixedHeight(std::min(260, resultsBox->sizeHint().height() + 4)); });
    m_search->setOnSelect([this](const MindClient::GlobalSearchResult &hit) {
        // Opening first: the cleared query then rebuilds the home for a notebook already chosen.
        m_model->selectNotebook(hit.notebook_id);
        setSearchQuery(QString());
    });

    m_banner->setObjectName(QStringLiteral("mind-library-banner"));
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(16, 8, 16, 8);
    banner->setSpacing(8);
    m_bannerText->setWordWrap(true);
    // Markup in an error message is shown as typed, not interpreted.
    m_bannerText->setTextFormat(Qt::PlainText);
    m_bannerText->setStyleSheet(
        QStringLiteral("color: %1;").arg(MindPaneColors::readable(QColor(255, 69, 58), mindPalette(this)).name()));
    banner->addWidget(m_bannerText, 1, Qt::AlignTop);
    m_signInButton->setObjectName(QStringLiteral("mind-library-sign-in"));
    m_signInButton->setText(mindText(u"menu.signIn"));
    connect(m_signInButton, &QPushButton::clicked, this, [this] {
        if (m_signIn)
            m_signIn();
    });
    banner->addWidget(m_signInButton, 0, Qt::AlignTop);
    banner->addWidget(new HelpArticleButton(QStringLiteral("mind"), QStringLiteral("first-notebook")), 0, Qt::AlignTop);
    QColor wash(Qt::red);
    wash.setAlphaF(0.06f);
    // The selector names the banner, so its children do not take the wash too. HexArgb keeps the
    // alpha: 0.06 of 255 is 15, giving #0fff0000, where a plain name() would give solid red.
    m_banner->setStyleSheet(QStringLiteral("#mind-library-banner { background: %1; }").arg(wash.name(QColor::HexArgb)));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_banner->hide();
    layout->addWidget(m_banner);

    // Without notebooks the line says so above the grid, whose tabs and new card stay at hand.
    m_empty->setObjectName(QStringLiteral("mind-library-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setText(mindText(u"mind.emptyNotebooks"));
    m_empty->setContentsMargins(0, 12, 0, 0);
    m_empty->hide();
    layout->addWidget(m_empty);
    layout->addWidget(m_library, 1);
}

void MindLibraryHomePane::addToolbarButton(QWidget *button)
{
    m_toolbar->addTrailing(button);
}

// Typing and clearing after a pick both come through here, which keeps field, search and state on
// the same text. The state is written first because refresh() reads the query from there.
void MindLibraryHomePane::setSearchQuery(const QString &query)
{
    m_state->mindSearchQuery = query;
    m_toolbar->setMindSearchQuery(query);
    m_search->setQuery(query);
    refresh();
}

void MindLibraryHomePane::setMemorySearchQuery(const QString &query)
{
    m_state->memorySearchQuery = query;
    m_toolbar->setMemorySearchQuery(query);
    m_memory->setQuery(query);
    refresh();
}

void MindLibraryHomePane::setMemorySearchFactory(const MindMemorySearchFactory &factory)
{
    MindMemorySearchPanel *panel = factory ? factory(this) : nullptr;
    if (!panel)
        panel = new MindMemorySearchStandIn(this);
    panel->setObjectName(QStringLiteral("mind-library-memory-results"));
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    if (m_memory) {
        layout->replaceWidget(m_memory, panel);
        delete m_memory;
    } else {
        layout->insertWidget(layout->indexOf(m_results) + 1, panel);
    }
    m_memory = panel;
    // Connected before the query is handed over, so results reported during setQuery() already
    // count.
    connect(m_memory, &MindMemorySearchPanel::resultsChanged, this, &MindLibraryHomePane::refresh);
    connect(m_memory, &MindMemorySearchPanel::notebookChosen, this, [this](const QString &notebookID) {
        m_model->selectNotebook(notebookID);
        setMemorySearchQuery(QString());
    });
    // A panel swapped in during a search takes up the current query.
    m_memory->setQuery(m_state->memorySearchQuery);
    refresh();
}

// The constructor does not connect this to the window model's changed signal, so a new error or
// busy state shows here only after another call.
void MindLibraryHomePane::refresh()
{
    // A query of spaces alone counts as empty here, though the state keeps it untrimmed.
    m_results->setVisible(!m_state->mindSearchQuery.trimmed().isEmpty());
    m_toolbar->setBusy(m_model->busy());
    m_toolbar->setNotebookScope(m_model->notebookScope());
    // Unlike the search box above, this panel needs hits as well as a query to show.
    if (m_memory)
        m_memory->setVisible(!m_state->memorySearchQuery.trimmed().isEmpty() && m_memory->hasResults());

    const auto error = m_model->errorMessage();
    m_banner->setVisible(error.has_value());
    m_bannerText->setText(error.value_or(QString()));
    // The sign-in case is known only by its text: the model must report exactly this localized
    // string, or the button stays hidden.
    m_signInButton->setVisible(error && *error == mindText(u"mind.signInRequired"));

    m_empty->setText(mindText(
        m_model->notebookScope() == MindWindowModel::Scope::Team ? u"mind.teamEmpty" : u"mind.emptyNotebooks"));
    // Without any list (offline, no readable cache) the banner says why; "none yet" would mislead.
    m_empty->setVisible(m_model->notebooks().isEmpty() && !m_model->loading() && m_model->notebooksKnown());
}

} // namespace murmela

#include "moc_MindLibraryHomePane.cpp"
