#pragma once

#include <array>

#include <QAbstractButton>
#include <QPointer>

#include "foundation/navigation/DirtyState.h"
#include "foundation/navigation/NavigationSection.h"

class QMenu;
class QPropertyAnimation;
class QScrollArea;

namespace murmela {

class AppLanguageStore;
class DirtyStateRegistry;
class NavRailPreferences;
class SelfCaptureOutboxBadgeStore;

// The mark on a tab: unsaved work or queued captures (orange), or a failed save (the error
// colour), which stays until the draft is saved.
enum class NavDot { None, Pending, SaveFailed };

// One face of the bar: icon, optional title and dot; the bar draws the underline.
class TopNavTab final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TopNavTab(QWidget *parent = nullptr);

    void setFace(const QString &title, const QString &systemImage, bool active, NavDot dot, bool collapsed);
    bool isActive() const { return m_active; }
    NavDot dot() const { return m_dot; }
    bool isCollapsed() const { return m_collapsed; }
    QString title() const { return m_title; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_systemImage;
    bool m_active = false;
    NavDot m_dot = NavDot::None;
    bool m_collapsed = false;
};

// The bar across the top of every section window: seven tabs, the more button with the seven
// other sections, the Mind brand in the Mind window, dots and the sliding underline. A click asks
// the navigation orchestrator to navigate; the bar itself switches nothing. Main thread.
class TopNavBar final : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::array<NavigationSection, 7> tabSections
        = {NavigationSection::Main, NavigationSection::Notes, NavigationSection::Mind, NavigationSection::Meetings,
            NavigationSection::Insights, NavigationSection::Voice, NavigationSection::SelfSection};
    static constexpr std::array<NavigationSection, 7> moreSections
        = {NavigationSection::Dictionary, NavigationSection::Snippets, NavigationSection::Clipboard,
            NavigationSection::Compose, NavigationSection::Graph, NavigationSection::Settings, NavigationSection::Hub};

    TopNavBar(NavigationSection activeSection, DirtyStateRegistry &dirtyRegistry,
        SelfCaptureOutboxBadgeStore &selfOutboxBadge, AppLanguageStore &languageStore, NavRailPreferences &prefs,
        QWidget *parent = nullptr);

    // The tab's dot: a failed save or unsaved work on the active tab; queued captures on Self.
    static NavDot dotFor(
        NavigationSection tab, NavigationSection activeSection, const DirtyState &state, int pendingCaptures);

    NavigationSection activeSection() const { return m_activeSection; }
    // The underline glides to the new tab (it jumps with reduced motion).
    void setActiveSection(NavigationSection section);
    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }

    TopNavTab *tab(NavigationSection section) const;
    TopNavTab *moreButton() const { return m_more; }
    QMenu *moreMenu() const { return m_moreMenu; }
    QWidget *mindBrand() const { return m_brand; }
    // Where the underline is (or is heading), in the tab row's coordinates; empty when hidden.
    QRect underlineTarget() const { return m_underlineTarget; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void applyColours();
    void placeUnderline(bool animated);
    void buildMoreMenu();

    NavigationSection m_activeSection;
    DirtyStateRegistry &m_dirtyRegistry;
    SelfCaptureOutboxBadgeStore &m_selfOutboxBadge;
    AppLanguageStore &m_languageStore;
    NavRailPreferences &m_prefs;
    bool m_reduceMotion = false;
    QWidget *m_brand = nullptr;
    QWidget *m_divider = nullptr;
    QScrollArea *m_scroller = nullptr;
    QWidget *m_row = nullptr;
    std::array<TopNavTab *, 7> m_tabs {};
    TopNavTab *m_more = nullptr;
    QMenu *m_moreMenu = nullptr;
    QWidget *m_underline = nullptr;
    QPropertyAnimation *m_underlineAnimation = nullptr;
    QRect m_underlineTarget;
};

// The icon of a section symbol: the desktop theme's icon where one fits, else the bundled one.
QIcon navigationIcon(const QString &systemImage);

} // namespace murmela
