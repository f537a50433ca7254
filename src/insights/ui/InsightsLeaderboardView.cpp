/*
 * Shows the leaderboard as a lasting heading over a body that is thrown away and built again
 * whenever the model reports a change. The range and sort pickers only call the model's setters;
 * the view keeps no copy of either choice, and rebuild() reads range, sort, entries, loading state
 * and error from the model each time. The pointers to the controls, podium, table and messages
 * belong to the current body and are null where it has no such part. Showing the view asks the
 * model to load again.
 */
#include "insights/ui/InsightsLeaderboardView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PickedButton.h"
#include "foundation/ui/ScreenStyle.h"
#include "insights/InsightsTexts.h"
#include "insights/model/InsightsLeaderboardModel.h"
#include "insights/ui/InsightsCards.h"

namespace murmela {

using InsightsTexts::t;
using ScreenStyle::TextRole;
using ScreenStyle::Tone;

namespace {

// A table row: the rank, the name and the figures, on the own row's tint.
class LeaderboardRow final : public QWidget
{
public:
    // An entry that does not say whether it is the user's counts as someone else's.
    LeaderboardRow(const InsightsLeaderboardEntry &entry, QWidget *parent)
        : QWidget(parent)
        , m_own(entry.isYou.value_or(false))
    {
        // Makes the flag readable from outside, where this file-local class cannot be named.
        setProperty("own", m_own);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 8, 4, 8);
        QLabel *rank = insightsText(this, QString::number(entry.rank), TextRole::Body);
        // A fixed width lets the names start at the same place in each row, whether the rank is 1
        // or 100.
        rank->setFixedWidth(28);
        layout->addWidget(rank);
        auto *name = new InsightsNameLabel(
            InsightsLeaderboardModel::shortName(entry), TextRole::Body, Tone::Primary, m_own, this);
        name->setObjectName(QStringLiteral("name"));
        // The tint that marks the user's own row is no word for a screen reader: the name says it.
        if (m_own)
            name->setAccessibleName(AppLanguageStore::fillPlaceholders(
                t(u"insights.leaderboard.ownRow"), {InsightsLeaderboardModel::shortName(entry)}));
        // The name takes what the figures leave, however long it is.
        layout->addWidget(name, 1);
        // Plain digits without grouping: 1250 words at 92 reads "1250 · 92 wpm".
        layout->addWidget(insightsText(this,
            QString::number(entry.totalWords) + QStringLiteral(" \u00b7 ") + QString::number(entry.wpm)
                + QStringLiteral(" wpm"),
            TextRole::Caption, Tone::Secondary));
    }

protected:
    // The tint goes down first and the separator over it, in the bottom pixel row. The separator
    // takes the palette's text colour at low strength, so it follows light and dark palettes.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_own)
            painter.fillRect(rect(), InsightsLeaderboardView::ownRowTint());
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.12);
        painter.fillRect(QRect(0, height() - 1, width(), 1), line);
    }

private:
    bool m_own;
};

} // namespace

// Takes ownership of the model, which must not be null: it is used at once and deleted with the
// view. The first rebuild() needs the layout and a body in place, so it comes last.
InsightsLeaderboardView::InsightsLeaderboardView(InsightsLeaderboardModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    m_model->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the page from changing width when a rebuild makes it longer
    // or shorter.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(24, 24, 24, 24);
    m_sections->setSpacing(20);
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    QLabel *title = insightsText(content, t(u"insights.tab.leaderboard"), TextRole::Title2, Tone::Primary, true);
    QFont font = title->font();
    font.setPointSizeF(QFont().pointSizeF() * 1.9);
    title->setFont(font);
    header->addWidget(title);
    header->addWidget(insightsText(content, t(u"insights.leaderboard.subtitle"), TextRole::Body, Tone::Secondary));
    m_sections->addLayout(header);
    m_body = new QWidget(content);
    m_sections->addWidget(m_body);
    // Takes up the spare height, so a short body stays under the heading.
    m_sections->addStretch(1);
    connect(m_model, &InsightsLeaderboardModel::changed, this, &InsightsLeaderboardView::rebuild);
    rebuild();
}

InsightsLeaderboardView::~InsightsLeaderboardView() = default;

QColor InsightsLeaderboardView::ownRowTint()
{
    QColor teal(48, 176, 199);
    teal.setAlphaF(0.08);
    return teal;
}

void InsightsLeaderboardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each appearance loads again; a window coming back from the desktop's own hiding does not.
    if (!event->spontaneous())
        m_model->reload();
}

// Finds the cards by the "podium" property that rebuild() sets on them. Only direct children are
// searched, so the labels inside the cards are not visited. Empty while no podium is built.
QList<QWidget *> InsightsLeaderboardView::podiumCards() const
{
    QList<QWidget *> cards;
    if (m_podium) {
        for (QWidget *child : m_podium->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->property("podium").toBool())
                cards.append(child);
        }
    }
    return cards;
}

// Relies on the object name "table-row" given in rebuild(); changing one without the other leaves
// this list empty.
QList<QWidget *> InsightsLeaderboardView::tableRows() const
{
    return m_table ? m_table->findChildren<QWidget *>(QStringLiteral("table-row"), Qt::FindDirectChildrenOnly)
                   : QList<QWidget *>();
}

// Replaces the whole body by the model's state. A hidden leaderboard comes first and shows only
// its message, even if entries are there; then entries or a running load give the pickers, podium
// and table; otherwise the empty message is shown. An error is added below whichever of these was
// built.
void InsightsLeaderboardView::rebuild()
{
    QWidget *parent = m_body->parentWidget();
    // Read before the old body leaves the layout. The heading is item 0 and the stretch item 2, so
    // the body goes back in at 1, between them.
    const int index = m_sections->indexOf(m_body);
    // Later: a picker of the old body may be the one whose signal asked for this.
    m_sections->removeWidget(m_body);
    // deleteLater() waits for the event loop, and until then the old body would stay on screen
    // outside the layout.
    m_body->hide();
    m_body->deleteLater();
    // These point into the old body. Clearing them all first means that a branch which does not
    // set one leaves it null, not dangling.
    m_controls = m_podium = m_table = nullptr;
    m_message = m_error = nullptr;
    m_body = new QWidget(parent);
    m_sections->insertWidget(index, m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    const auto &entries = m_model->entries();
    if (m_model->hidden()) {
        m_message = insightsText(m_body, t(u"insights.leaderboard.hidden"), TextRole::Body, Tone::Secondary);
        column->addWidget(m_message);
    } else if (!entries.isEmpty() || m_model->loading()) {
        // Also built while loading without entries, so the pickers stay in reach during a load;
        // podium and table are then empty.
        m_controls = new QWidget(m_body);
        auto *controls = new QHBoxLayout(m_controls);
        controls->setContentsMargins(0, 0, 0, 0);
        auto *segments = new QWidget(m_controls);
        segments->setMaximumWidth(280);
        auto *segmentRow = new QHBoxLayout(segments);
        segmentRow->setContentsMargins(0, 0, 0, 0);
        segmentRow->setSpacing(0);
        auto *group = new QButtonGroup(segments);
        // The button ids are indexes into this table. It is static, so the handler below can use
        // it without capturing it, long after this call has returned.
        static constexpr std::pair<const char16_t *, const char *> ranges[] {
            {u"insights.leaderboard.thisWeek", "week"}, {u"insights.leaderboard.allTime", "all"}};
        for (int id = 0; id < int(std::size(ranges)); ++id) {
            const auto &[key, value] = ranges[id];
            auto *button = new QPushButton(t(key), segments);
            button->setCheckable(true);
            // One range is shown: a screen reader hears radio buttons, not check boxes.
            button->setAutoExclusive(true);
            // Set before the handler is attached, so showing the model's range does not send it
            // back as a new choice.
            button->setChecked(m_model->range() == QLatin1String(value));
            button->setObjectName(QStringLiteral("range-") + QLatin1String(value));
            group->addButton(button, id);
            segmentRow->addWidget(button);
        }
        onPicked(group, this, [this](int id) { m_model->setRange(QString::fromLatin1(ranges[id].second)); });
        controls->addWidget(segments);
        auto *sort = new QComboBox(m_controls);
        sort->setObjectName(QStringLiteral("sort"));
        sort->setFixedWidth(180);
        for (const auto &[key, value] :
            {std::pair {u"insights.leaderboard.sortWords", "words"}, std::pair {u"insights.leaderboard.sortWpm", "wpm"},
                std::pair {u"insights.leaderboard.sortStreak", "streak"}}) {
            // The translated text is for show only; the item's data carries the word that the
            // model takes and returns.
            sort->addItem(t(key), QString::fromLatin1(value));
        }
        // findData() gives -1 for a sort that is not in the list, which leaves the box without a
        // selection.
        sort->setCurrentIndex(sort->findData(m_model->sort()));
        // activated comes only from a choice of the user's, not from setCurrentIndex(), so a
        // rebuild cannot set off another one through this box.
        connect(sort, &QComboBox::activated, this,
            [this, sort](int index) { m_model->setSort(sort->itemData(index).toString()); });
        controls->addWidget(sort);
        controls->addStretch(1);
        column->addWidget(m_controls);

        m_podium = new QWidget(m_body);
        auto *podium = new QHBoxLayout(m_podium);
        podium->setContentsMargins(0, 0, 0, 0);
        podium->setSpacing(12);
        podium->setAlignment(Qt::AlignBottom);
        // At most three cards: two entries give two, none gives none. They are taken in the
        // model's order and nothing is sorted here; the rank shown is the entry's own.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, entries.size()); ++i) {
            const InsightsLeaderboardEntry &entry = entries.at(i);
            auto *card = new InsightsCard(InsightsCard::Size::Small, 6, m_podium);
            // The mark that podiumCards() looks for.
            card->setProperty("podium", true);
            card->column()->setContentsMargins(8, 12, 8, 12);
            card->column()->setAlignment(Qt::AlignHCenter);
            // The list needs one element type, hence the cast of the name label to QLabel. Its
            // order is the order from top to bottom: rank, name, words, caption.
            for (QLabel *label :
                {insightsText(card, QString::number(entry.rank), TextRole::Caption, Tone::Secondary, true),
                    static_cast<QLabel *>(new InsightsNameLabel(
                        InsightsLeaderboardModel::shortName(entry), TextRole::Caption, Tone::Primary, false, card)),
                    insightsText(card, QString::number(entry.totalWords), TextRole::Title3, Tone::Primary, true),
                    insightsText(card, t(u"insights.wordsLabel"), TextRole::Caption2, Tone::Secondary)}) {
                label->setAlignment(Qt::AlignHCenter);
                card->column()->addWidget(label);
            }
            podium->addWidget(card, 1);
        }
        column->addWidget(m_podium);

        m_table = new QWidget(m_body);
        auto *table = new QVBoxLayout(m_table);
        table->setContentsMargins(0, 0, 0, 0);
        table->setSpacing(0);
        // The table runs over all entries, so the first three appear here as well as on the
        // podium.
        for (const InsightsLeaderboardEntry &entry : entries) {
            auto *row = new LeaderboardRow(entry, m_table);
            row->setObjectName(QStringLiteral("table-row"));
            table->addWidget(row);
        }
        column->addWidget(m_table);
    } else {
        // Reached only when no entries are there and no load is running, so the empty text does
        // not flash up during a first load.
        m_message = insightsText(m_body, t(u"insights.leaderboard.empty"), TextRole::Body, Tone::Secondary);
        column->addWidget(m_message);
    }
    // Stands apart from the branches above, so entries that the model still holds stay readable
    // with the error below them.
    if (const auto &error = m_model->errorMessage()) {
        m_error = insightsText(m_body, *error, TextRole::Caption, Tone::Danger);
        column->addWidget(m_error);
    }
}

} // namespace murmela
