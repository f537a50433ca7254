/*
 * Lists a notebook's tutor sessions with goal and status, and links to the tutor page in the web
 * hub. reload() fetches the sessions and stores either the list or the feature-off state; render()
 * then picks one of four pages and rebuilds the rows from that state. Unlike the thinking board, a
 * failed request is not reported but shown as the feature being off. The view may be destroyed
 * during a wait, so reload() checks for it before touching members again.
 */
#include "mind/ui/studio/MindTutorView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>

#include "base/Coro.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/studio/MindStudioLinks.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/studio/MindStudioDesktop.h"
#include "foundation/ui/PlainLabel.h"

using namespace Qt::StringLiterals;

namespace murmela {

namespace {

QLabel *line(const QString &text, const QString &name, const QPalette &palette, qreal scale)
{
    QLabel *label = mindStudioMutedLine(text, palette, scale);
    label->setObjectName(name);
    return label;
}

} // namespace

// m_rows starts without a parent because the widget that holds it is only created further down.
MindTutorView::MindTutorView(QString notebookID, MindStudioBindings bindings, QWidget *parent)
    : MindStudioSection(std::move(notebookID), std::move(bindings), parent)
    , m_count(line(QString(), u"mind-tutor-mac-count"_s, mindPalette(this), 0.8))
    , m_states(new QStackedWidget)
    , m_rows(new QVBoxLayout)
{
    setObjectName(u"mind-tutor-mac"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = plainLabel(mindText(u"mind.tutor.title"));
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    titles->addWidget(title);
    titles->addWidget(m_count);
    header->addLayout(titles);
    header->addStretch(1);
    auto *reloadButton = new QToolButton;
    reloadButton->setObjectName(u"mind-tutor-mac-reload"_s);
    reloadButton->setIcon(mindIcon(u"view-refresh"_s, QStyle::SP_BrowserReload));
    reloadButton->setAccessibleName(mindText(u"mind.tutor.reload"));
    reloadButton->setAutoRaise(true);
    connect(reloadButton, &QToolButton::clicked, this, [this] { detach(reload(), u"Mind tutor"_s); });
    header->addWidget(reloadButton);
    auto *hub
        = new MindElidingButton(mindIcon(u"web-browser"_s, QStyle::SP_DirLinkIcon), mindText(u"mind.tutor.openHub"));
    hub->setObjectName(u"mind-tutor-hub-link"_s);
    hub->setToolTip(mindText(u"mind.tutor.openHubHint"));
    connect(hub, &QPushButton::clicked, this, [this] {
        // The link is built at the click from the current addresses, and without one nothing
        // opens.
        if (const auto url
            = MindHubLinks::notebookPage(mindConfiguredHub(), mindConfiguredApiBase(), m_notebookID, u"tutor"_s))
            MindStudioDesktop::shared().openUrl(*url);
    });
    header->addWidget(hub);
    column->addLayout(header);

    // Pages are chosen by index in render(), so this order must hold: 0 loading, 1 feature off, 2
    // no sessions, 3 the list.
    m_states->addWidget(line(mindText(u"mind.tutor.loading"), u"mind-tutor-mac-loading"_s, mindPalette(this), 0.85));
    m_states->addWidget(line(mindText(u"mind.tutor.flagOff"), u"mind-tutor-mac-flag-off"_s, mindPalette(this), 0.85));
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(6);
    emptyColumn->addWidget(line(mindText(u"mind.tutor.empty"), u"mind-tutor-mac-empty"_s, mindPalette(this), 0.85));
    emptyColumn->addWidget(
        line(mindText(u"mind.tutor.emptyHint"), u"mind-tutor-mac-empty-hint"_s, mindPalette(this), 0.8));
    emptyColumn->addWidget(
        line(mindText(u"mind.tutor.quotaHint"), u"mind-tutor-mac-quota-hint"_s, mindPalette(this), 0.8));
    m_states->addWidget(empty);
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    auto *rows = new QWidget;
    rows->setObjectName(u"mind-tutor-mac-list"_s);
    // Hands the layout to the widget, which owns it from now on and becomes the parent of the rows
    // added later.
    rows->setLayout(m_rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    listColumn->addWidget(rows);
    listColumn->addWidget(
        line(mindText(u"mind.tutor.openHubHint"), u"mind-tutor-mac-hub-hint"_s, mindPalette(this), 0.8));
    m_states->addWidget(list);
    column->addWidget(m_states);
    // Runs after all pages exist, because it selects one by index.
    render();
}

QString MindTutorView::localizedStatus(const QString &status)
{
    // Case does not matter for the known states, so "ACTIVE" gets the translated text. An unknown
    // one such as "Archived" is returned as received, with its own capitals.
    const QString lower = status.toLower();
    if (lower == u"planning")
        return mindText(u"mind.tutor.statusPlanning");
    if (lower == u"active")
        return mindText(u"mind.tutor.statusActive");
    if (lower == u"paused")
        return mindText(u"mind.tutor.statusPaused");
    if (lower == u"completed")
        return mindText(u"mind.tutor.statusCompleted");
    return status;
}

QString MindTutorView::countLine(const QString &text, qsizetype count)
{
    // QString::replace() changes the string in place, hence the copy. "{count} open" with 3
    // becomes "3 open", and a text without the placeholder comes back unchanged.
    QString filled = text;
    return filled.replace(u"{count}"_s, QString::number(count));
}

QString MindTutorView::countText() const
{
    // Reads the label, so this is what the last render() wrote, even while the label is hidden.
    return m_count->text();
}

QCoro::Task<void> MindTutorView::reload()
{
    QPointer<MindTutorView> self(this);
    // Taken before the first wait, so it is the error that stood when the reload began and not one
    // that arose while the request was out.
    const std::optional<QString> errorAtStart = m_bindings.currentError();
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    // The second check covers a view destroyed during startLoad(). A true result has to mean that
    // a session exists, because it is dereferenced below.
    if (!self || !startLoad(session) || !self)
        co_return;
    try {
        auto pendingListTutorSessions = MindClient::listTutorSessions(session->baseURL, session->token, m_notebookID);
        QList<MindClient::TutorSession> sessions = co_await std::move(pendingListTutorSessions);
        if (!self)
            co_return;
        m_sessions = std::move(sessions);
        m_flagOff = false;
        // Reached only after a successful fetch, so a failed one leaves the shown error alone.
        m_bindings.clearErrorFoundAtStart(errorAtStart);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        // Whatever went wrong, the tutor counts as not offered here.
        m_flagOff = true;
        // Without this, objects from an earlier load would still set the count text and the rows
        // behind the feature-off page.
        m_sessions.clear();
    }
    // The binding called above runs outside code, so the view is checked once more before the load
    // is closed.
    if (self)
        finishLoad();
}

void MindTutorView::render()
{
    // The tests run in order: feature off comes first whatever else holds, then not yet loaded.
    // Loaded with no sessions gives page 2, with one or more page 3.
    m_states->setCurrentIndex(m_flagOff ? 1 : !m_loaded ? 0 : m_sessions.isEmpty() ? 2 : 3);
    m_count->setVisible(m_loaded && !m_flagOff);
    // An empty list shows a hint in place of a count of zero.
    m_count->setText(m_sessions.isEmpty() ? mindText(u"mind.tutor.canaryHint")
                                          : countLine(mindText(u"mind.tutor.sessionCount"), m_sessions.size()));
    // The layout does not delete the widgets of items taken from it, so each old row is deleted
    // along with its item. Otherwise the old rows would stay on screen beside the new ones.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MindClient::TutorSession &session : m_sessions) {
        auto *row = new QWidget;
        row->setObjectName(u"mind-tutor-mac-row"_s);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 2, 0, 2);
        rowColumn->setSpacing(2);
        auto *goal = plainLabel(session.goal);
        // The goal is received text, so any markup in it is shown as typed.
        goal->setTextFormat(Qt::PlainText);
        goal->setWordWrap(true);
        rowColumn->addWidget(goal);
        rowColumn->addWidget(line(localizedStatus(session.status), u"mind-tutor-mac-status"_s, mindPalette(this), 0.8));
        m_rows->addWidget(row);
    }
}

} // namespace murmela

#include "moc_MindTutorView.cpp"
