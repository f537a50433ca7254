/*
 * Lays out the insights page as one scrolling column of cards and builds that column afresh
 * whenever the model reports a new summary or new mind data, the language changes or a share
 * action is set. Showing the page or a database notification asks the model to reload; its signals
 * then lead to rebuild(), whose section builders read the model at that moment. The goals card
 * alone is kept from one rebuild to the next. The animated speed goes around this path and updates
 * the number and the gauge in place. A rebuild deletes widgets at once, so the period and page
 * buttons queue their calls to the model.
 */
#include "insights/ui/InsightsDashboardView.h"

#include <cmath>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/ReadableInk.h"
#include "foundation/ui/PickedButton.h"
#include "foundation/ui/ScreenStyle.h"
#include "insights/InsightsCategoryMapper.h"
#include "insights/InsightsTexts.h"
#include "insights/analytics/InsightsSummaryAnalytics.h"
#include "insights/model/InsightsViewModel.h"
#include "insights/ui/InsightsCards.h"
#include "insights/ui/InsightsGoalsView.h"
#include "insights/ui/InsightsSymbols.h"
#include "storage/LocalDatabase.h"

namespace murmela {

using InsightsTexts::t;
using ScreenStyle::TextRole;
using ScreenStyle::Tone;

namespace {

// The large figure of a card: 44 points, bold, rounded.
QLabel *bigNumber(QWidget *parent, const QString &value)
{
    QLabel *label = insightsText(parent, value, TextRole::Body);
    // The font is changed in a copy and set again, so it keeps the family and other traits the
    // text role gave it.
    QFont font = label->font();
    font.setPixelSize(44);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Makes a widget with a horizontal layout and no margins of its own, so rows nested in a card line
// up with the card's other content. Children go in through rowLayout().
QWidget *row(QWidget *parent, int spacing, Qt::Alignment alignment = {})
{
    auto *host = new QWidget(parent);
    auto *layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(alignment);
    return host;
}

QHBoxLayout *rowLayout(QWidget *host)
{
    // The cast is unchecked: the host must come from row(). A widget with a vertical layout, such
    // as the stacks built below, must not be passed.
    return static_cast<QHBoxLayout *>(host->layout());
}

QLabel *symbolLabel(QWidget *parent, const QString &symbol, const QColor &ink, int side = 14)
{
    auto *label = new QLabel(parent);
    // The ink is drawn into the pixmap, so a symbol takes another colour only when its label is
    // made again.
    label->setPixmap(insightsSymbol(symbol, ink).pixmap(side, side));
    return label;
}

QColor secondaryInk(const QWidget *widget)
{
    return ScreenStyle::toneColor(widget, Tone::Secondary);
}

} // namespace

InsightsDashboardView::InsightsDashboardView(InsightsViewModel *model, const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_accent(accent.isValid() ? accent : insightsAccent())
{
    // The view takes ownership: the model is deleted with it and must not have another owner. It
    // is used without a null check from here on.
    m_model->setParent(this);
    setObjectName(QStringLiteral("insights-dashboard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // A bar that is always there keeps the cards' width the same whether a rebuild makes the
    // column longer or shorter than the view.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    m_content = new QWidget(m_scroll);
    m_content->setObjectName(QStringLiteral("insights-content"));
    m_content->setAutoFillBackground(true);
    m_content->setBackgroundRole(QPalette::Window);
    m_sections = new QVBoxLayout(m_content);
    m_sections->setContentsMargins(24, 24, 24, 24);
    m_sections->setSpacing(20);
    m_sections->setAlignment(Qt::AlignTop);
    // The content goes in after its layout is set, the order QScrollArea needs to size the widget
    // by that layout.
    m_scroll->setWidget(m_content);

    // Made before the first rebuild(), which hides or places this card without testing for null.
    m_goals = new InsightsGoalsView(m_model, m_content);
    connect(m_model, &InsightsViewModel::summaryChanged, this, &InsightsDashboardView::rebuild);
    connect(m_model, &InsightsViewModel::mindChanged, this, &InsightsDashboardView::rebuild);
    connect(m_model, &InsightsViewModel::animatedWPMChanged, this, &InsightsDashboardView::onAnimatedWpm);
    // Only the model is told. The page itself changes when the model's signals arrive, so a
    // notification and a showing of the page take the same path.
    NotificationCenter::shared().observe(
        QLatin1String(LocalDatabase::kInsightsDidChange), this, [this](const QVariantMap &) { m_model->reload(); });
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, [this] {
        // The goals card holds its texts: made again in the new language.
        delete m_goals;
        // The member must point to the new card before rebuild() runs: clearSections() compares
        // with it to decide what to keep, and the rebuild shows or hides it.
        m_goals = new InsightsGoalsView(m_model, m_content);
        rebuild();
    });
    // Fills the page from what the model holds already, so there is content before the first show
    // event asks for a reload.
    rebuild();
}

InsightsDashboardView::~InsightsDashboardView() = default;

void InsightsDashboardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asked for at each showing, so that the page does not stay on figures read when it was last
    // open.
    m_model->reload();
}

// Empties the column from the front until takeAt() returns null. Widgets are deleted immediately
// rather than later, so this must not run while one of them is still handling its own click. The
// goals card loses only its layout item and stays a child of the content widget, ready to be
// placed again.
void InsightsDashboardView::clearSections()
{
    while (QLayoutItem *item = m_sections->takeAt(0)) {
        if (QWidget *widget = item->widget(); widget && widget != m_goals)
            delete widget;
        // The item was taken out of the layout and belongs to this loop. Deleting it does not
        // delete its widget, which is why the two are deleted separately.
        delete item;
    }
}

void InsightsDashboardView::rebuild()
{
    // Painting is held back while the column is empty or half built, which would otherwise
    // flicker. Each path through this method must reach the call that turns it on again, so an
    // early return between the two would freeze the page.
    setUpdatesEnabled(false);
    clearSections();
    m_sections->addWidget(header());
    if (m_model->summary().totalWords == 0) {
        // The card is out of the layout now but still a child of the content widget. Left visible,
        // it would lie over the empty state at its old place.
        m_goals->hide();
        m_sections->addWidget(emptyState());
    } else {
        m_sections->addWidget(periodPicker());
        m_sections->addWidget(topMetrics());
        m_sections->addWidget(m_goals);
        // An explicit hide() from an earlier empty state outlasts being put in a layout, so the
        // card has to be shown again here.
        m_goals->show();
        m_sections->addWidget(periodStats());
        m_sections->addWidget(usageBreakdown());
        // Null means there is nothing to tell, and the column then closes up without a gap.
        if (QWidget *mind = mindSection())
            m_sections->addWidget(mind);
        m_sections->addWidget(streakSection());
    }
    setUpdatesEnabled(true);
}

void InsightsDashboardView::setShareAction(ShareAction action)
{
    m_share = std::move(action);
    // header() makes the share button only when an action is set, so the header has to be built
    // again for the button to appear, or to go when an empty action is given.
    rebuild();
}

QWidget *InsightsDashboardView::header() const
{
    auto *host = new QWidget(m_content);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel *title = insightsText(host, t(u"insights.title"), TextRole::Title2, Tone::Primary, true);
    QFont font = title->font();
    // Scaled from the application's default font, not from the role's size: a default of 13 points
    // gives 24.7.
    font.setPointSizeF(QFont().pointSizeF() * 1.9);
    title->setFont(font);
    auto *titleRow = new QHBoxLayout;
    // The title takes all the spare width, which pushes the share button to the right edge.
    titleRow->addWidget(title, 1);
    if (m_share) {
        auto *share = new QPushButton(
            insightsSymbol(QStringLiteral("square.and.arrow.up"), ScreenStyle::toneColor(this, Tone::Primary)),
            t(u"insights.share.button"), host);
        share->setObjectName(QStringLiteral("insights-share"));
        // The summary is read at the click, not when the button is made, so what is shared is what
        // the model holds then. The top-level window goes along with it.
        connect(share, &QPushButton::clicked, this, [this] {
            if (m_share)
                m_share(window(), m_model->summary());
        });
        titleRow->addWidget(share, 0, Qt::AlignVCenter);
    }
    column->addLayout(titleRow);
    column->addWidget(insightsText(host, t(u"insights.tab.usage"), TextRole::Body, Tone::Secondary));
    return host;
}

QWidget *InsightsDashboardView::emptyState() const
{
    auto *host = new QWidget(m_content);
    host->setObjectName(QStringLiteral("insights-empty"));
    // The column is aligned to the top and would give this widget only the height of its content.
    // The minimum leaves room for centring the symbol and texts.
    host->setMinimumHeight(320);
    auto *column = new QVBoxLayout(host);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(
        symbolLabel(host, QStringLiteral("chart.bar.doc.horizontal"), secondaryInk(this), 48), 0, Qt::AlignHCenter);
    column->addWidget(
        insightsText(host, t(u"insights.empty.title"), TextRole::Title3, Tone::Primary, true), 0, Qt::AlignHCenter);
    QLabel *body = insightsText(host, t(u"insights.empty.body"), TextRole::Body, Tone::Secondary);
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    column->addWidget(body);
    return host;
}

// Builds one button for each period and ties them in a group that reports the picked one by its
// id. The buttons carry no state beyond the check mark: after a pick the model holds the period,
// and the next rebuild checks the button that matches it.
QWidget *InsightsDashboardView::periodPicker()
{
    QWidget *host = row(m_content, 0, Qt::AlignLeft);
    host->setAccessibleName(t(u"insights.period.label"));
    // The chosen segment in the accent, readable in both schemes.
    host->setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: white; border: 1px solid %1;"
                                       " border-radius: 4px; padding: 4px 12px; }")
                            .arg(m_accent.name()));
    auto *group = new QButtonGroup(host);
    const std::pair<InsightsPeriod, const char16_t *> periods[] {{InsightsPeriod::Day, u"insights.period.day"},
        {InsightsPeriod::Week, u"insights.period.week"}, {InsightsPeriod::Month, u"insights.period.month"},
        {InsightsPeriod::Year, u"insights.period.year"}};
    for (const auto &[period, key] : periods) {
        auto *button = new QPushButton(t(key), host);
        button->setObjectName(QStringLiteral("insights-period-") + toRaw(period));
        button->setCheckable(true);
        // One period is shown: a screen reader hears radio buttons, not check boxes.
        button->setAutoExclusive(true);
        // Checked before the pick handler is attached below, so that showing the present period is
        // not taken for a choice by the user.
        button->setChecked(period == m_model->period());
        // The id is the enumerator's own number, which the handler turns back into the period. No
        // separate table has to be kept in step.
        group->addButton(button, int(period));
        rowLayout(host)->addWidget(button);
    }
    // The queued call is bound to the model and captures nothing of the picker, so it can still
    // run after the buttons are gone.
    onPicked(group, this, [this](int id) {
        // Queued: the picker is built again by the reload this starts.
        QMetaObject::invokeMethod(
            m_model, [model = m_model, period = InsightsPeriod(id)] { model->setPeriod(period); },
            Qt::QueuedConnection);
    });
    return host;
}

QWidget *InsightsDashboardView::topMetrics()
{
    QWidget *host = row(m_content, 16);
    // Equal stretch gives the three cards a third of the width each. Aligned to the top, a card
    // with fewer lines keeps its own height beside taller ones.
    rowLayout(host)->addWidget(wpmCard(), 1, Qt::AlignTop);
    rowLayout(host)->addWidget(fixesCard(), 1, Qt::AlignTop);
    rowLayout(host)->addWidget(totalWordsCard(), 1, Qt::AlignTop);
    return host;
}

// Not const, unlike most builders here: it records the number label and the gauge it makes, so
// that onAnimatedWpm() can reach them until the next rebuild replaces them.
QWidget *InsightsDashboardView::wpmCard()
{
    const InsightsSummary &summary = m_model->summary();
    auto *card = new InsightsCard(InsightsCard::Size::Large, 8, m_content);
    QVBoxLayout *column = card->column();
    column->addWidget(insightsText(card, t(u"insights.wpm.title"), TextRole::Caption, Tone::Secondary, true));
    QWidget *figure = row(card, 4, Qt::AlignLeft | Qt::AlignBottom);
    // The figure starts from the animated value, not the summary's final one. A rebuild in the
    // middle of the count therefore goes on from the number on screen.
    m_wpmNumber = bigNumber(figure, QString::number(std::lround(m_model->animatedWPM())));
    m_wpmNumber->setObjectName(QStringLiteral("insights-wpm-number"));
    rowLayout(figure)->addWidget(m_wpmNumber, 0, Qt::AlignBaseline);
    rowLayout(figure)->addWidget(
        insightsText(figure, t(u"insights.wpm.unit"), TextRole::Caption, Tone::Secondary), 0, Qt::AlignBaseline);
    column->addWidget(figure);
    if (!summary.wpmPercentile.isEmpty()) {
        QLabel *percentile = insightsText(card, summary.wpmPercentile, TextRole::Caption, Tone::Primary, true);
        percentile->setObjectName(QStringLiteral("insights-wpm-percentile"));
        QPalette palette = percentile->palette();
        // The percentile is tinted after the accent, but the ink is worked out against the card's
        // own fill. Only the text colour changes in this copy of the label's palette.
        palette.setColor(QPalette::WindowText, ReadableInk::nearest({card->fill()}, m_accent, 4.5));
        percentile->setPalette(palette);
        column->addWidget(percentile);
    }
    // A comparison that is absent gives no badge, while a change of 0 does and reads +0%. The
    // other cards treat their comparisons alike.
    if (const auto delta = summary.periodStats.comparison.wpmPercent)
        column->addWidget(new InsightsBadge(*delta, card));
    m_gauge = new InsightsWpmGauge(m_accent, card);
    m_gauge->setWpm(m_model->animatedWPM());
    column->addWidget(m_gauge);
    return card;
}

QWidget *InsightsDashboardView::fixesCard() const
{
    const InsightsSummary &summary = m_model->summary();
    auto *card = new InsightsCard(InsightsCard::Size::Large, 8, m_content);
    QVBoxLayout *column = card->column();
    column->addWidget(insightsText(card, t(u"insights.fixes.title"), TextRole::Caption, Tone::Secondary, true));
    QLabel *total = bigNumber(card, QString::number(summary.fixes.total()));
    total->setObjectName(QStringLiteral("insights-fixes-total"));
    column->addWidget(total);
    if (const auto delta = summary.periodStats.comparison.fixesPercent)
        column->addWidget(new InsightsBadge(*delta, card));
    QWidget *lines = row(card, 16, Qt::AlignLeft | Qt::AlignVCenter);
    // Puts a count above its caption in a narrow stack and appends it to the row, so the order of
    // the calls below is the order on screen.
    const auto fixLine = [&](QStringView key, int count) {
        auto *box = new QWidget(lines);
        auto *stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        stack->addWidget(insightsText(box, QString::number(count), TextRole::Caption, Tone::Primary, true));
        stack->addWidget(insightsText(box, t(key), TextRole::Caption, Tone::Secondary));
        rowLayout(lines)->addWidget(box);
    };
    fixLine(u"insights.fixes.words", summary.fixes.wordsCorrected);
    fixLine(u"insights.fixes.dictionary", summary.fixes.dictionaryFixes);
    column->addWidget(lines);
    return card;
}

QWidget *InsightsDashboardView::totalWordsCard() const
{
    const InsightsSummary &summary = m_model->summary();
    auto *card = new InsightsCard(InsightsCard::Size::Large, 8, m_content);
    QVBoxLayout *column = card->column();
    QWidget *head = row(card, 8);
    rowLayout(head)->addWidget(
        insightsText(head, t(u"insights.totalWords.title"), TextRole::Caption, Tone::Secondary, true));
    rowLayout(head)->addStretch(1);
    // The kind decides what the tool tip explains: a period change gets a general sentence, a
    // month change the two word counts it compares. The object names differ as well, so the two
    // badges can be told apart from outside.
    if (const auto badge = totalWordsBadge(summary)) {
        auto *capsule = new InsightsBadge(badge->percent, head);
        if (badge->kind == TotalWordsBadge::Kind::PeriodDelta) {
            capsule->setObjectName(QStringLiteral("insights-words-badge"));
            capsule->setToolTip(t(u"insights.period.deltaTooltip"));
        } else {
            capsule->setObjectName(QStringLiteral("insights-month-badge"));
            capsule->setToolTip(InsightsTexts::filled(u"insights.monthTooltip",
                {InsightsTexts::formatNumber(summary.thisMonthWords),
                    InsightsTexts::formatNumber(summary.lastMonthWords)}));
        }
        rowLayout(head)->addWidget(capsule);
    }
    column->addWidget(head);
    QLabel *total = bigNumber(card, InsightsTexts::formatNumber(summary.totalWords));
    total->setObjectName(QStringLiteral("insights-total-words"));
    column->addWidget(total);
    QWidget *desktop = row(card, 4, Qt::AlignLeft | Qt::AlignVCenter);
    rowLayout(desktop)->addWidget(symbolLabel(desktop, QStringLiteral("desktopcomputer"), secondaryInk(this)));
    rowLayout(desktop)->addWidget(insightsText(desktop,
        InsightsTexts::filled(u"insights.totalWords.desktop", {InsightsTexts::formatNumber(summary.desktopWords)}),
        TextRole::Caption, Tone::Secondary));
    column->addWidget(desktop);
    return card;
}

QWidget *InsightsDashboardView::periodStats() const
{
    const InsightsPeriodStats &stats = m_model->summary().periodStats;
    QWidget *host = row(m_content, 16, Qt::AlignVCenter);
    // Makes one small card and adds it to the row with equal stretch, so two calls share the width
    // in halves. A missing delta leaves the figure without a badge.
    const auto statCard = [&](QStringView title, const QString &value, std::optional<int> delta) {
        auto *card = new InsightsCard(InsightsCard::Size::Small, 6, host);
        card->column()->addWidget(insightsText(card, t(title), TextRole::Caption, Tone::Secondary, true));
        QWidget *figure = row(card, 8, Qt::AlignLeft | Qt::AlignBaseline);
        rowLayout(figure)->addWidget(insightsText(figure, value, TextRole::Title3, Tone::Primary, true));
        if (delta)
            rowLayout(figure)->addWidget(new InsightsBadge(*delta, figure));
        card->column()->addWidget(figure);
        rowLayout(host)->addWidget(card, 1);
    };
    statCard(u"insights.period.sessions", QString::number(stats.sessions), stats.comparison.sessionsPercent);
    // The stored milliseconds are turned into a readable duration here; the sessions card shows
    // its count as plain digits.
    statCard(u"insights.period.dictationTime", InsightsTexts::formatDuration(stats.dictationMS),
        stats.comparison.dictationTimePercent);
    return host;
}

QWidget *InsightsDashboardView::usageBreakdown() const
{
    const InsightsSummary &summary = m_model->summary();
    auto *card = new InsightsCard(InsightsCard::Size::Large, 12, m_content);
    QVBoxLayout *column = card->column();
    QWidget *head = row(card, 8);
    rowLayout(head)->addWidget(insightsText(head, t(u"insights.usage.title"), TextRole::Headline));
    rowLayout(head)->addStretch(1);
    rowLayout(head)->addWidget(
        insightsText(head, InsightsTexts::filled(u"insights.usage.appsUsed", {InsightsTexts::number(summary.appsUsed)}),
            TextRole::Caption, Tone::Secondary));
    column->addWidget(head);
    const QColor ink = ScreenStyle::toneColor(card, Tone::Primary);
    // Shows at most six categories, in the order the summary lists them; nothing is sorted here.
    // The index doubles as the rank that sets the bar's strength: 1.0 for the first, 0.65 for the
    // next two and 0.35 for the last three.
    for (int rank = 0; rank < std::min<int>(6, int(summary.categoryBreakdown.size())); ++rank) {
        const InsightsCategorySlice &slice = summary.categoryBreakdown.at(rank);
        auto *entry = new QWidget(card);
        auto *stack = new QVBoxLayout(entry);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        QWidget *label = row(entry, 6, Qt::AlignVCenter);
        rowLayout(label)->addWidget(symbolLabel(label, InsightsCategoryMapper::icon(slice.category), ink));
        rowLayout(label)->addWidget(insightsText(
            label, InsightsCategoryMapper::displayName(slice.category), TextRole::Caption, Tone::Primary, false));
        rowLayout(label)->addStretch(1);
        // A share of 41.6 with 12 sessions reads "42% · 12". Each share is rounded by itself, so
        // three of 33.3 show as 33 and add up to 99.
        rowLayout(label)->addWidget(insightsText(label,
            QString::number(std::lround(slice.percent)) + QStringLiteral("% \u00B7 ") + QString::number(slice.sessions),
            TextRole::Caption2, Tone::Secondary));
        stack->addWidget(label);
        // The bar gets the unrounded share, so its length can differ slightly from the percentage
        // written above it.
        auto *bar = new InsightsCategoryBar(slice.percent, rank, m_accent, entry);
        bar->setObjectName(QStringLiteral("insights-category-bar"));
        // The line above counts sessions; the tip adds the words, with a label that sets them
        // against the words of the whole summary.
        bar->setToolTip(InsightsAnalytics::usageIntensityLabel(slice.words, summary.totalWords)
            + QStringLiteral(" \u00B7 ") + InsightsTexts::formatNumber(slice.words) + QLatin1Char(' ')
            + t(u"insights.wordsLabel"));
        stack->addWidget(bar);
        column->addWidget(entry);
    }
    return card;
}

// Returns null when the model has no mind data or when notebooks, sources and team notebooks are
// all zero or less. The month's chats do not count in this test: with chats alone the section
// stays away.
QWidget *InsightsDashboardView::mindSection() const
{
    const std::optional<CloudInsightsMind> &mind = m_model->mind();
    if (!mind || (mind->notebooks <= 0 && mind->sources <= 0 && mind->teamNotebooks <= 0))
        return nullptr;
    auto *card = new InsightsCard(InsightsCard::Size::Large, 8, m_content);
    // Marked by a property, not by an object name, because the card's style sheet finds it by the
    // name InsightsCard gave it.
    card->setProperty("insightsMind", true);
    QVBoxLayout *column = card->column();
    column->addWidget(insightsText(card, t(u"insights.mind.title"), TextRole::Headline));
    QWidget *counters = row(card, 24, Qt::AlignLeft);
    const auto stat = [&](QStringView key, qint64 value) {
        QLabel *label
            = insightsText(counters, InsightsTexts::filled(key, {InsightsTexts::number(value)}), TextRole::Body);
        label->setObjectName(QStringLiteral("insights-mind-stat"));
        rowLayout(counters)->addWidget(label);
    };
    // Team notebooks are part of this figure: 3 own and 2 team notebooks show as 5, and the line
    // further down says that 2 of them are the team's.
    stat(u"insights.mind.notebooks", mind->notebooks + mind->teamNotebooks);
    stat(u"insights.mind.sources", mind->sources);
    stat(u"insights.mind.chatMonth", mind->chatThisMonth);
    column->addWidget(counters);
    if (mind->teamNotebooks >= 1) {
        QLabel *team = insightsText(card,
            InsightsTexts::filled(u"insights.mind.teamNotebooks", {InsightsTexts::number(mind->teamNotebooks)}),
            TextRole::Caption, Tone::Secondary);
        team->setObjectName(QStringLiteral("insights-mind-team"));
        column->addWidget(team);
    }
    return card;
}

// Builds the streak lines, the page buttons, the heatmap and its legend in one card. All of them
// come from the same summary and page, so turning a page replaces the whole card along with the
// rest of the column.
QWidget *InsightsDashboardView::streakSection()
{
    const InsightsSummary &summary = m_model->summary();
    auto *card = new InsightsCard(InsightsCard::Size::Large, 12, m_content);
    QVBoxLayout *column = card->column();
    QWidget *head = row(card, 8);
    auto *streaks = new QWidget(head);
    auto *stack = new QVBoxLayout(streaks);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(insightsText(
        streaks, InsightsTexts::count(u"insights.streak.current", summary.currentStreak), TextRole::Headline));
    stack->addWidget(insightsText(streaks, InsightsTexts::count(u"insights.streak.longest", summary.longestStreak),
        TextRole::Caption, Tone::Secondary));
    rowLayout(head)->addWidget(streaks);
    rowLayout(head)->addStretch(1);
    const QColor ink = ScreenStyle::toneColor(card, Tone::Primary);
    // These buttons show only an icon, so the help text serves both as the tool tip and as the
    // name a screen reader speaks.
    const auto pager = [&](const char *name, const QString &symbol, QStringView help) {
        auto *button = new QToolButton(head);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setIcon(insightsSymbol(symbol, ink));
        button->setToolTip(t(help));
        button->setAccessibleName(t(help));
        rowLayout(head)->addWidget(button);
        return button;
    };
    QToolButton *back = pager("insights-page-back", QStringLiteral("chevron.left"), u"insights.heatmap.back");
    QToolButton *forward = pager("insights-page-forward", QStringLiteral("chevron.right"), u"insights.heatmap.forward");
    // Page 0 is as far forward as the heatmap goes, so this button works from page 1 on. It is set
    // once, as a page turn brings a new button.
    forward->setEnabled(m_model->heatmapPage() > 0);
    // Queued: the buttons are built again by the reload a page starts.
    connect(back, &QToolButton::clicked, this,
        [model = m_model] { QMetaObject::invokeMethod(model, &InsightsViewModel::pageBack, Qt::QueuedConnection); });
    // The lambda captures the model rather than the button, so the queued call does not depend on
    // a widget the rebuild deletes.
    connect(forward, &QToolButton::clicked, this,
        [model = m_model] { QMetaObject::invokeMethod(model, &InsightsViewModel::pageForward, Qt::QueuedConnection); });
    column->addWidget(head);

    auto *grid = new InsightsHeatmapGrid(summary.heatmap, m_accent, card);
    grid->setObjectName(QStringLiteral("insights-heatmap"));
    column->addWidget(grid);

    QWidget *legend = row(card, 6, Qt::AlignLeft | Qt::AlignVCenter);
    rowLayout(legend)->addWidget(
        insightsText(legend, t(u"insights.heatmap.less"), TextRole::Caption2, Tone::Secondary));
    auto *gradient = new QLabel(legend);
    gradient->setFixedSize(80, 8);
    QColor from = m_accent;
    // The same 0.15 the grid gives a day without words. The other end is the full accent, which
    // the busiest day reaches with 0.15 + 0.85 = 1, so the strip covers the range of the cells.
    from.setAlphaF(0.15f);
    // The start colour is written with its alpha in front. The default form of name() leaves the
    // alpha out, and the strip would then be one solid colour.
    gradient->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2);"
                                           " border-radius: 2px;")
                                .arg(from.name(QColor::HexArgb), m_accent.name()));
    rowLayout(legend)->addWidget(gradient);
    rowLayout(legend)->addWidget(
        insightsText(legend, t(u"insights.heatmap.more"), TextRole::Caption2, Tone::Secondary));
    column->addWidget(legend);
    return card;
}

// Runs for each step of the count and changes only the number and the gauge, as a rebuild at every
// step would replace the whole page. The number is rounded, so 87.5 reads 88, while the gauge
// takes the exact value and moves smoothly between whole numbers.
void InsightsDashboardView::onAnimatedWpm(double wpm)
{
    if (m_wpmNumber)
        m_wpmNumber->setText(QString::number(std::lround(wpm)));
    if (m_gauge)
        m_gauge->setWpm(wpm);
}

} // namespace murmela
