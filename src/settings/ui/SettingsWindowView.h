#pragma once

#include <QWidget>

#include "settings/ui/SettingsContext.h"

class QListWidget;
class QStackedWidget;

namespace murmela {

class HelpArticleButton;

// The settings window's content: the eleven tabs in a sidebar, the chosen one built anew beside
// it each time it is chosen, and the help article of that tab. It stores nothing itself.
class SettingsWindowView final : public QWidget
{
    Q_OBJECT

public:
    SettingsWindowView(SettingsContext context, SettingsTab initialTab, QWidget *parent = nullptr);

    SettingsTab selection() const { return m_selection; }
    void select(SettingsTab tab);
    QWidget *currentTab() const { return m_current; }
    QListWidget *sidebar() const { return m_sidebar; }
    HelpArticleButton *helpButton() const { return m_help; }

    static QList<SettingsTab> allTabs();
    static QString titleKey(SettingsTab tab);
    static QString iconName(SettingsTab tab);
    static QString helpCategory(SettingsTab tab);
    static QString helpSlug(SettingsTab tab);
    // The tab's view, built from `context`.
    static QWidget *makeTab(SettingsTab tab, const SettingsContext &context);

Q_SIGNALS:
    void tabBuilt(murmela::SettingsTab tab);

protected:
    void changeEvent(QEvent *event) override;
    // Return presses the focused button, as Space does; a field keeps its own Return.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void inkIcons();

    SettingsContext m_context;
    SettingsTab m_selection;
    QListWidget *m_sidebar;
    QStackedWidget *m_stack;
    QWidget *m_current = nullptr;
    QWidget *m_helpRow;
    HelpArticleButton *m_help = nullptr;
};

} // namespace murmela
