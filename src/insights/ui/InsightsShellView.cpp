/*
 * Lays out the Insights window and switches its screens. The constructor makes the toolbar once,
 * while build() makes the splitter with the sidebar and an empty holder, then showDetail() fills
 * the holder from the factory of the current tab. A click goes through selectTab(), which changes
 * the tab, replaces the screen and stores the choice; a language change runs build() again for the
 * same tab. The lists of buttons and check marks follow the order of InsightsTabs::all, and
 * lookups by tab rely on it. The first show restores the stored tab.
 */
#include "insights/ui/InsightsShellView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "insights/InsightsDraftController.h"
#include "foundation/ui/HelpArticleButton.h"
#include "foundation/ui/ScreenStyle.h"
#include "insights/InsightsTexts.h"
#include "insights/ui/InsightsSymbols.h"

namespace murmela {

using InsightsTexts::t;
using ScreenStyle::TextRole;
using ScreenStyle::Tone;

namespace InsightsTabs {

QString raw(InsightsTab tab)
{
    return toRaw(tab);
}

std::optional<InsightsTab> fromRaw(const QString &value)
{
    // Qualified because the unqualified name would find this function instead of the template in
    // the outer namespace.
    return murmela::fromRaw<InsightsTab>(QStringView(value));
}

// Usage and the leaderboard share one article; only the voice tab has its own.
QString helpSlug(InsightsTab tab)
{
    return tab == InsightsTab::Voice ? QStringLiteral("voice-profile") : QStringLiteral("basics");
}

} // namespace InsightsTabs

namespace {

// The user-defaults key the draft controller stores the tab under.
const QString kStoredTabKey = QStringLiteral("insights.draft.tab");

// The title is a text key, translated when the row is built, and the icon is a name for
// insightsSymbol().
struct TabRow
{
    const char16_t *title;
    const char *icon;
};

TabRow tabRow(InsightsTab tab)
{
    switch (tab) {
    case InsightsTab::Usage:
        return {u"insights.tab.usage", "chart.bar"};
    case InsightsTab::Voice:
        return {u"insights.tab.voice", "waveform.circle"};
    case InsightsTab::Leaderboard:
        return {u"insights.tab.leaderboard", "trophy"};
    }
    // Reached only by a value outside the enum; such a row would have neither title nor icon.
    return {u"", ""};
}

// A plain row: the icon, then the title, left-aligned.
QPushButton *sidebarButton(QWidget *parent, const QString &title, const QString &icon)
{
    auto *button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(insightsSymbol(icon, ScreenStyle::toneColor(parent, Tone::Primary)));
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 6px; }"));
    return button;
}

QLabel *sectionHeader(QWidget *parent, const QString &value)
{
    QLabel *label = ScreenStyle::label(parent, TextRole::Caption, Tone::Secondary, true);
    label->setText(value);
    label->setContentsMargins(6, 10, 0, 2);
    return label;
}

} // namespace

InsightsShellView::InsightsShellView(Screens screens, Tools tools, InsightsTab tab, QWidget *parent)
    : QWidget(parent)
    , m_screens(std::move(screens))
    , m_actions(std::move(tools))
    , m_tab(tab)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new QHBoxLayout;
    m_toolbar->setContentsMargins(12, 6, 12, 6);
    // The stretch comes first, so the help button added later sits at the right edge.
    m_toolbar->addStretch(1);
    column->addLayout(m_toolbar);
    setMinimumSize(920, 640);
    build();
    // A new UI language builds the sidebar and the screen anew; the tab stays.
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, [this] { build(); });
}

InsightsShellView::~InsightsShellView() = default;

// Also runs for the first build, when the splitter is still null and deleting it does nothing.
void InsightsShellView::build()
{
    // Takes the sidebar, the holder and the current screen with it. The lists below hold plain
    // pointers to those widgets and must be emptied too, while the QPointer to the screen clears
    // itself.
    delete m_split;
    m_tabButtons.clear();
    m_checks.clear();
    m_tools.clear();
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setChildrenCollapsible(false);
    // The sidebar has to be added before the holder, since showDetail() looks for the holder at
    // splitter index 1.
    QWidget *side = sidebar();
    side->setMinimumWidth(180);
    side->setMaximumWidth(260);
    m_split->addWidget(side);
    auto *holder = new QWidget(m_split);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_split->addWidget(holder);
    // Only the screen's side has a stretch factor, so extra window width goes there.
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({220, 700});
    // The cast holds because the constructor installs a QVBoxLayout on this widget. The splitter
    // lands below the toolbar and takes the remaining height.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_split, 1);
    // Has to come last: it needs the holder with its layout and the check marks.
    showDetail();
}

// Besides returning the widget, it fills the button, check and tool lists, so build() empties them
// beforehand.
QWidget *InsightsShellView::sidebar()
{
    auto *side = new QWidget(m_split);
    side->setAutoFillBackground(true);
    side->setBackgroundRole(QPalette::AlternateBase);
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(8, 12, 8, 12);
    column->setSpacing(2);

    auto *titleRow = new QHBoxLayout;
    auto *titleIcon = new QLabel(side);
    titleIcon->setPixmap(
        insightsSymbol(QStringLiteral("chart.bar.doc.horizontal"), ScreenStyle::toneColor(side, Tone::Primary))
            .pixmap(16, 16));
    titleRow->addWidget(titleIcon);
    QLabel *title = ScreenStyle::label(side, TextRole::Headline, Tone::Primary, true);
    title->setText(t(u"insights.title"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    column->addWidget(sectionHeader(side, t(u"insights.sidebar.tabs")));
    for (const InsightsTab tab : InsightsTabs::all) {
        const TabRow row = tabRow(tab);
        QPushButton *button = sidebarButton(side, t(row.title), QString::fromLatin1(row.icon));
        // The button draws its own icon and title at the left; this layout inside it only pushes
        // the check mark to the right edge.
        auto *rowLayout = new QHBoxLayout(button);
        rowLayout->setContentsMargins(0, 0, 6, 0);
        rowLayout->addStretch(1);
        auto *check = new QLabel(button);
        check->setPixmap(
            insightsSymbol(QStringLiteral("checkmark"), ScreenStyle::toneColor(side, Tone::Secondary)).pixmap(12, 12));
        // With neither a theme icon nor a bundled drawing, a tick character takes the place of the
        // picture.
        if (check->pixmap().isNull())
            check->setText(QStringLiteral("\u2713"));
        check->setVisible(tab == m_tab);
        rowLayout->addWidget(check);
        connect(button, &QPushButton::clicked, this, [this, tab] { selectTab(tab); });
        m_tabButtons.append(button);
        m_checks.append(check);
        column->addWidget(button);
    }

    column->addWidget(sectionHeader(side, t(u"insights.sidebar.tools")));
    // Looks up the navigate function at the time of the click, through `this`.
    const auto navigateTo = [this](NavigationSection section) {
        return [this, section] {
            if (m_actions.navigate)
                m_actions.navigate(section);
        };
    };
    // Copies the action into the slot and tests it at each click, so a row with an empty action
    // can still be clicked and does nothing.
    const auto call = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    const struct
    {
        const char16_t *title;
        const char *icon;
        std::function<void()> action;
    } tools[] = {
        {u"main.dictionary", "character.book.closed", call(m_actions.showDictionary)},
        {u"main.snippets", "text.quote", call(m_actions.showSnippets)},
        {u"notes.openNotes", "note.text", navigateTo(NavigationSection::Notes)},
        {u"mind.openMind", "brain.head.profile", navigateTo(NavigationSection::Mind)},
        {u"self.openSelf", "sparkles", navigateTo(NavigationSection::SelfSection)},
        {u"main.activity", "clock.arrow.circlepath", call(m_actions.showHistory)},
    };
    for (const auto &tool : tools) {
        QPushButton *button = sidebarButton(side, t(tool.title), QString::fromLatin1(tool.icon));
        // The connection keeps its own copy of the action, so the local array may end with this
        // method.
        connect(button, &QPushButton::clicked, this, tool.action);
        m_tools.append(button);
        column->addWidget(button);
    }
    column->addSpacing(12);
    QPushButton *hub = sidebarButton(side, t(u"main.openHub"), QStringLiteral("globe"));
    connect(hub, &QPushButton::clicked, this, call(m_actions.openHub));
    m_tools.append(hub);
    column->addWidget(hub);
    column->addStretch(1);
    return side;
}

// Runs after each build and each tab change, and reads the tab from m_tab. A factory that is set
// has to return a widget, because the result is used unchecked.
void InsightsShellView::showDetail()
{
    // The old screen goes before the new one is made, so two screens never exist side by side.
    // After build() the pointer is already null.
    delete m_detail;
    const std::function<QWidget *()> &make = m_tab == InsightsTab::Usage ? m_screens.usage
        : m_tab == InsightsTab::Voice                                    ? m_screens.voice
                                                                         : m_screens.leaderboard;
    // A tab without a factory shows an empty page.
    QWidget *screen = make ? make() : new QWidget;
    QWidget *holder = m_split->widget(1);
    // The holder becomes the owner here. Reparenting hides a widget, which is why show() follows
    // once it is in the layout.
    screen->setParent(holder);
    holder->layout()->addWidget(screen);
    m_detail = screen;
    screen->show();

    // The article is handed over at construction, so a tab change needs a new button.
    delete m_help;
    m_help = new HelpArticleButton(QStringLiteral("insights"), InsightsTabs::helpSlug(m_tab), this);
    m_toolbar->addWidget(m_help);
    for (qsizetype i = 0; i < m_checks.size(); ++i)
        m_checks.at(i)->setVisible(InsightsTabs::all[i] == m_tab);
}

void InsightsShellView::selectTab(InsightsTab tab)
{
    if (tab == m_tab)
        return;
    // Set before showDetail(), which picks the factory, the article and the check mark from it.
    m_tab = tab;
    showDetail();
    // A given function replaces the draft controller, so the tab is stored in one place and not in
    // both.
    if (m_actions.rememberTab)
        m_actions.rememberTab(InsightsTabs::raw(tab));
    else
        InsightsDraftController::shared().updateTab(InsightsTabs::raw(tab));
}

QAbstractButton *InsightsShellView::tabButton(InsightsTab tab) const
{
    // The enum's number is the list index, Voice being 1. An index out of range gives null.
    return m_tabButtons.value(qsizetype(tab));
}

bool InsightsShellView::isChecked(InsightsTab tab) const
{
    const QWidget *check = m_checks.value(qsizetype(tab));
    // Tests the mark's own hidden flag, so the answer is also right while the window is not on
    // screen.
    return check && !check->isHidden();
}

void InsightsShellView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring happens once per view: hiding and showing the window again keeps the tab the user
    // has chosen since.
    if (!m_restored) {
        m_restored = true;
        restoreStoredTab();
    }
}

// The constructor has already built a screen for its own tab. A different stored tab replaces that
// screen through selectTab(), which also stores the value again.
void InsightsShellView::restoreStoredTab()
{
    InsightsDraftController::shared();
    // Text that is not a tab's raw value leaves the constructor's tab in place.
    if (const auto stored = InsightsTabs::fromRaw(UserDefaults::shared().stringValue(kStoredTabKey)))
        selectTab(*stored);
}

} // namespace murmela
