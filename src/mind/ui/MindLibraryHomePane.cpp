/*
 * Builds the library home once in the constructor as a column of toolbar, search hits, message
 * banner and notebook list, then redraws its changing parts from the model and the shared pane
 * state in refresh(). Typing in the field and picking a hit both pass through setSearchQuery(),
 * which stores the query, hands it to the search and refreshes. Opening a notebook goes to the
 * model as an id. The constructor does not call refresh(), so the list stays empty until the owner
 * calls it.
 */
#include "mind/ui/MindLibraryHomePane.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/ui/HelpArticleButton.h"
#include "mind/ui/MindGlobalSearch.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

// The child widgets are made without a parent; the layouts and the scroll area adopt them below.
// `model` and `state` are kept as bare pointers and used by later clicks and refreshes, so both
// must outlive the pane.
MindLibraryHomePane::MindLibraryHomePane(
    MindWindowModel *model, MindDetailPaneCallbacks callbacks, MindPaneState *state, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_callbacks(std::move(callbacks))
    , m_state(state)
    , m_searchField(new QLineEdit)
    , m_newNotebook(new QPushButton)
    , m_results(new QScrollArea)
    , m_search(new MindGlobalSearch(false))
    , m_banner(new QWidget)
    , m_bannerText(new QLabel)
    , m_signInButton(new QPushButton)
    , m_library(new QListWidget)
    , m_empty(new QLabel)
{
    setObjectName(QStringLiteral("mind-library-home"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("mind-library-toolbar"));
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(16, 12, 16, 12);
    bar->setSpacing(10);
    bar->addWidget(
        mindPaneTitle(mindText(u"mind.pane.library"), QStringLiteral("accessories-dictionary"), QStyle::SP_DirIcon));
    bar->addStretch(1);
    m_searchField->setObjectName(QStringLiteral("mind-library-search"));
    m_searchField->setPlaceholderText(mindText(u"mind.search.placeholder"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(
        mindIcon(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    m_searchField->setMinimumWidth(260);
    // textEdited reports only the user's typing, so the setText() in setSearchQuery() does not
    // call back into it.
    connect(m_searchField, &QLineEdit::textEdited, this, &MindLibraryHomePane::setSearchQuery);
    bar->addWidget(m_searchField);
    m_newNotebook->setObjectName(QStringLiteral("mind-library-new-notebook"));
    m_newNotebook->setText(mindText(u"mind.newNotebook"));
    m_newNotebook->setIcon(mindIcon(QStringLiteral("document-new"), QStyle::SP_FileDialogNewFolder));
    connect(m_newNotebook, &QPushButton::clicked, this, [this] {
        if (m_callbacks.createNotebook)
            detach(m_callbacks.createNotebook(), QStringLiteral("Mind new notebook"));
    });
    bar->addWidget(m_newNotebook);
    layout->addWidget(toolbar);

    auto *resultsBox = new QWidget;
    auto *resultsLayout = new QVBoxLayout(resultsBox);
    resultsLayout->setContentsMargins(12, 12, 12, 12);
    resultsLayout->addWidget(m_search);
    m_results->setObjectName(QStringLiteral("mind-library-search-results"));
    // The box already has its layout here, as QScrollArea needs to size its widget properly; the
    // scroll area owns the box from now on.
    m_results->setWidget(resultsBox);
    m_results->setWidgetResizable(true);
    m_results->setMaximumHeight(260);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setBackgroundRole(QPalette::Base);
    m_results->hide();
    layout->addWidget(m_results);
    // The box takes the height of its hits, up to its limit, then scrolls.
    connect(m_search, &MindGlobalSearch::resultsChanged, this,
        [this, resultsBox] { m_results->setFixedHeight(std::min(260, resultsBox->sizeHint().height() + 4)); });
    m_search->setOnSelect([this](const MindClient::GlobalSearchResult &hit) {
        // Opening first: the cleared query then rebuilds the home for a notebook already chosen.
        m_model->selectNotebook(hit.notebook_id);
        // An empty query also empties the field and hides the hits, through refresh().
        setSearchQuery(QString());
    });

    m_banner->setObjectName(QStringLiteral("mind-library-banner"));
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(16, 8, 16, 8);
    banner->setSpacing(8);
    m_bannerText->setWordWrap(true);
    // Messages are shown literally, even when they contain something that looks like markup.
    m_bannerText->setTextFormat(Qt::PlainText);
    // The red is adjusted to read over this palette's window, field and inset colours. It is
    // worked out once, here; refresh() changes only the text.
    m_bannerText->setStyleSheet(
        QStringLiteral("color: %1;").arg(MindPaneColors::readable(QColor(255, 69, 58), palette()).name()));
    banner->addWidget(m_bannerText, 1, Qt::AlignTop);
    m_signInButton->setObjectName(QStringLiteral("mind-library-sign-in"));
    m_signInButton->setText(mindText(u"menu.signIn"));
    connect(m_signInButton, &QPushButton::clicked, this, [this] {
        // Looked up at the click, so a handler set after construction works, and without one the
        // button does nothing.
        if (m_signIn)
            m_signIn();
    });
    banner->addWidget(m_signInButton, 0, Qt::AlignTop);
    banner->addWidget(new HelpArticleButton(QStringLiteral("mind"), QStringLiteral("first-notebook")), 0, Qt::AlignTop);
    QColor wash(Qt::red);
    wash.setAlphaF(0.06f);
    // HexArgb keeps the alpha: 0.06 of 255 is 15, giving #0fff0000, where a plain name() would
    // paint solid red. The id selector keeps the wash off the label and buttons inside.
    m_banner->setStyleSheet(QStringLiteral("#mind-library-banner { background: %1; }").arg(wash.name(QColor::HexArgb)));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_banner->hide();
    layout->addWidget(m_banner);

    // The notebook grid's place: a list of the notebooks until the grid arrives.
    m_library->setObjectName(QStringLiteral("mindLibraryList"));
    m_library->setFrameShape(QFrame::NoFrame);
    m_library->setSpacing(2);
    m_library->setStyleSheet(QStringLiteral("QListWidget { padding: 6px 12px; }"));
    // One click opens a notebook, as a card of the grid does; the keyboard's Enter too. On the
    // next turn: the redraw that follows rebuilds the list whose signal is still being sent.
    const auto open = [this](QListWidgetItem *item) {
        // The id is copied out now because the item may be deleted before the queued call runs.
        // With the pane as its context, the call is dropped if the pane is destroyed first.
        const QString id = item->data(Qt::UserRole).toString();
        QMetaObject::invokeMethod(
            this, [this, id] { m_model->selectNotebook(id); }, Qt::QueuedConnection);
    };
    connect(m_library, &QListWidget::itemClicked, this, open);
    connect(m_library, &QListWidget::itemActivated, this, open);
    layout->addWidget(m_library, 1);
    m_empty->setObjectName(QStringLiteral("mind-library-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setText(mindText(u"mind.emptyNotebooks"));
    m_empty->hide();
    layout->addWidget(m_empty, 1);
}

// The state is written first because refresh() reads the query from there. The field is set only
// when its text differs, so typing does not reset its cursor.
void MindLibraryHomePane::setSearchQuery(const QString &query)
{
    m_state->mindSearchQuery = query;
    if (m_searchField->text() != query)
        m_searchField->setText(query);
    m_search->setQuery(query);
    refresh();
}

void MindLibraryHomePane::refresh()
{
    // A query of spaces alone counts as none here, though the state and the search receive it
    // untrimmed.
    m_results->setVisible(!m_state->mindSearchQuery.trimmed().isEmpty());
    m_newNotebook->setEnabled(!m_model->busy());

    const auto error = m_model->errorMessage();
    m_banner->setVisible(error.has_value());
    m_bannerText->setText(error.value_or(QString()));
    // Sign-in is recognised by the message itself: the model's error must equal this translated
    // text exactly, or the banner shows without the button.
    m_signInButton->setVisible(error && *error == mindText(u"mind.signInRequired"));

    const QList<MindClient::Notebook> notebooks = m_model->notebooks();
    // Read before clear(), which deletes the items. The selection is then restored by id, so it
    // survives reordering and renaming; if that notebook is gone, no row is current.
    const QString current
        = m_library->currentItem() ? m_library->currentItem()->data(Qt::UserRole).toString() : QString();
    m_library->clear();
    for (const MindClient::Notebook &notebook : notebooks) {
        // A title of blanks only gets the untitled text; any other keeps its own spaces. An icon
        // is put before it as text, so "A" and "Notes" give "A  Notes".
        const QString title = notebook.title.trimmed().isEmpty() ? mindText(u"mind.library.untitled") : notebook.title;
        const QString icon = notebook.icon.value_or(QString());
        auto *item = new QListWidgetItem(icon.isEmpty() ? title : icon + QStringLiteral("  ") + title, m_library);
        item->setData(Qt::UserRole, notebook.id);
        item->setSizeHint(QSize(0, 36));
        if (notebook.id == current)
            m_library->setCurrentItem(item);
    }
    // While the model is still loading, an empty list stays up instead of the no-notebooks
    // message. One of the two is shown at a time, and either fills the space left.
    const bool empty = notebooks.isEmpty() && !m_model->loading();
    m_library->setVisible(!empty);
    m_empty->setVisible(empty);
}

} // namespace murmela
