#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "base/RawValues.h"
#include "foundation/navigation/NavigationSection.h"
#include "foundation/ui/HelpArticleButton.h"

class QAbstractButton;
class QHBoxLayout;
class QSplitter;

namespace murmela {

// The tabs of the insights window, kept by their raw text in the section's draft.
enum class InsightsTab { Usage, Voice, Leaderboard };
MURMELA_RAW_VALUES(InsightsTab, {InsightsTab::Usage, "usage"}, {InsightsTab::Voice, "voice"},
    {InsightsTab::Leaderboard, "leaderboard"})

// The Insights window's tabs (InsightsTab), stored by their raw values ("usage", "voice",
// "leaderboard").
namespace InsightsTabs {
inline constexpr InsightsTab all[] = {InsightsTab::Usage, InsightsTab::Voice, InsightsTab::Leaderboard};
QString raw(InsightsTab tab);
// Exactly one of the raw values; anything else (other capitals, blanks) is none.
std::optional<InsightsTab> fromRaw(const QString &raw);
// The help article of the tab, in the category "insights".
QString helpSlug(InsightsTab tab);
} // namespace InsightsTabs

// The Insights window's content: a sidebar with the tabs and the tool rows beside the screen of
// the selected tab, built anew at each switch (its model lives only while it is shown), and the
// help button of the tab above. The tab is remembered through the insights draft controller.
// Main thread.
class InsightsShellView final : public QWidget
{
    Q_OBJECT

public:
    // The screens of the tabs; each call makes a new one.
    struct Screens
    {
        std::function<QWidget *()> usage;
        std::function<QWidget *()> voice;
        std::function<QWidget *()> leaderboard;
    };
    // The tool rows' actions; an empty one does nothing.
    struct Tools
    {
        std::function<void()> showDictionary;
        std::function<void()> showSnippets;
        std::function<void(NavigationSection)> navigate;
        std::function<void()> showHistory;
        std::function<void()> openHub;
        // Stores a newly selected tab's raw value; empty: the insights draft controller's updateTab.
        std::function<void(const QString &)> rememberTab;
    };

    InsightsShellView(Screens screens, Tools tools, InsightsTab tab = InsightsTab::Usage, QWidget *parent = nullptr);
    ~InsightsShellView() override;

    InsightsTab tab() const { return m_tab; }
    // Shows the tab and stores it; the tab on show changes nothing.
    void selectTab(InsightsTab tab);

    QWidget *detail() const { return m_detail; }
    HelpArticleButton *helpButton() const { return m_help; }
    QAbstractButton *tabButton(InsightsTab tab) const;
    // The six tool rows in their order, then the hub row.
    const QList<QAbstractButton *> &toolButtons() const { return m_tools; }
    // Whether the tab's row carries the check mark.
    bool isChecked(InsightsTab tab) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    QWidget *sidebar();
    void showDetail();
    void restoreStoredTab();

    Screens m_screens;
    Tools m_actions;
    InsightsTab m_tab;
    bool m_restored = false;
    QSplitter *m_split = nullptr;
    QHBoxLayout *m_toolbar = nullptr;
    QPointer<HelpArticleButton> m_help;
    QPointer<QWidget> m_detail;
    QList<QAbstractButton *> m_tabButtons;
    QList<QWidget *> m_checks;
    QList<QAbstractButton *> m_tools;
};

} // namespace murmela
