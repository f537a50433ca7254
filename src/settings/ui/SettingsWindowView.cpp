/*
 * Puts a sidebar of tabs next to a stack that shows one page. The sidebar's signals, the
 * constructor and outside callers all change the page through select(), which discards the old
 * page, builds the next with makeTab(), replaces the help button and emits tabBuilt. The kTabs
 * table ties the parts together: its order is the order of the sidebar rows, and it supplies the
 * icons and help articles. Palette changes lead to the icons being drawn again in the new colours.
 */
#include "settings/ui/SettingsWindowView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "foundation/L10n/UiText.h"
#include "foundation/appearance/InkedIcon.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/HelpArticleButton.h"
#include "settings/rules/DictionaryView.h"
#include "settings/rules/SnippetsView.h"
#include "settings/ui/SettingsAccountTab.h"
#include "settings/ui/SettingsAdvancedTab.h"
#include "settings/ui/SettingsAppearanceTab.h"
#include "settings/ui/SettingsGeneralTab.h"
#include "settings/ui/SettingsMicrophoneHUDTab.h"
#include "settings/ui/SettingsNotificationsTab.h"
#include "settings/ui/SettingsPrivacyTab.h"
#include "settings/ui/SettingsShortcutsTab.h"
#include "settings/ui/SettingsStyleTab.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

using uitext::t;

namespace {

// One sidebar row with its icons and help article. The strings are read as Latin-1, so they must
// stay within it.
struct TabInfo
{
    SettingsTab tab;
    const char *icon; // the icon theme's name
    const char *fallback; // the bundled symbol for desktops whose theme has none
    const char *helpCategory;
    const char *helpSlug;
};

// The position in this table is the sidebar row: Shortcuts is entry 2 and so row 2. allTabs(), the
// sidebar and inkIcons() all count on that. A new entry also needs a case in makeTab() and a title
// text under its key.
constexpr TabInfo kTabs[] = {
    {SettingsTab::General, "preferences-system", ":/icons/nav/gearshape.svg", "start", "overview"},
    {SettingsTab::Appearance, "preferences-desktop-theme", ":/icons/nav/square.and.pencil.svg", "start", "overview"},
    {SettingsTab::Shortcuts, "preferences-desktop-keyboard-shortcuts", ":/icons/nav/ellipsis.svg", "start",
        "first-dictation"},
    {SettingsTab::Style, "format-text-bold", ":/icons/nav/sparkles.svg", "dictation", "writing-styles"},
    {SettingsTab::Dictionary, "accessories-dictionary", ":/icons/nav/character.book.closed.svg", "hub",
        "dictionary-snippets"},
    {SettingsTab::Snippets, "insert-text", ":/icons/nav/text.quote.svg", "hub", "dictionary-snippets"},
    {SettingsTab::Privacy, "security-high", ":/icons/nav/globe.svg", "dictation", "privacy-mode"},
    {SettingsTab::Notifications, "preferences-desktop-notification", ":/icons/nav/note.text.svg", "start", "overview"},
    {SettingsTab::Account, "avatar-default", ":/icons/nav/person.3.svg", "hub", "account"},
    {SettingsTab::MicrophoneHUD, "audio-input-microphone", ":/icons/nav/waveform.svg", "dictation", "recording-hud"},
    {SettingsTab::Advanced, "preferences-other", ":/icons/nav/bolt.fill.svg", "dictation", "cloud-vs-local"},
};

// A tab without an entry gets the first one, General, so the reference is valid for every
// argument.
const TabInfo &info(SettingsTab tab)
{
    for (const TabInfo &each : kTabs) {
        if (each.tab == tab)
            return each;
    }
    return kTabs[0];
}

} // namespace

// Keeps the table's order, so an index in this list can be used as a sidebar row and the reverse.
QList<SettingsTab> SettingsWindowView::allTabs()
{
    QList<SettingsTab> tabs;
    for (const TabInfo &each : kTabs)
        tabs.append(each.tab);
    return tabs;
}

// The raw value forms the end of the text key, so a renamed raw value needs its text renamed too.
QString SettingsWindowView::titleKey(SettingsTab tab)
{
    return QStringLiteral("settings.tab.") + toRaw(tab);
}

// Gives the plain theme name; inkIcons() adds "-symbolic" itself when it looks up the drawing.
QString SettingsWindowView::iconName(SettingsTab tab)
{
    return QString::fromLatin1(info(tab).icon);
}

// Works as a pair with helpSlug(). Tabs may share an article: General, Appearance and
// Notifications all lead to "start" and "overview".
QString SettingsWindowView::helpCategory(SettingsTab tab)
{
    return QString::fromLatin1(info(tab).helpCategory);
}

QString SettingsWindowView::helpSlug(SettingsTab tab)
{
    return QString::fromLatin1(info(tab).helpSlug);
}

// The page comes back without a parent, so the caller owns it until it is put into a layout or
// stack, as select() does.
QWidget *SettingsWindowView::makeTab(SettingsTab tab, const SettingsContext &context)
{
    switch (tab) {
    case SettingsTab::General:
        return new SettingsGeneralTab(context);
    case SettingsTab::Appearance:
        return new SettingsAppearanceTab(context);
    case SettingsTab::Shortcuts:
        return new SettingsShortcutsTab(context);
    case SettingsTab::Style:
        return new SettingsStyleTab(context);
    case SettingsTab::Dictionary: {
        // Each showing syncs, then reads the rows anew.
        auto *view = new DictionaryView(DictionaryView::Presentation::Settings, context.actions.onSyncNow);
        // Lets the view grow into the height the stack has to spare.
        view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        return view;
    }
    case SettingsTab::Snippets: {
        auto *view = new SnippetsView(SnippetsView::Presentation::Settings, context.actions.onSyncNow);
        view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        return view;
    }
    case SettingsTab::Privacy:
        return new SettingsPrivacyTab(context);
    case SettingsTab::Notifications:
        return new SettingsNotificationsTab(context);
    case SettingsTab::Account:
        return new SettingsAccountTab(context);
    case SettingsTab::MicrophoneHUD:
        return new SettingsMicrophoneHUDTab(context);
    case SettingsTab::Advanced:
        return new SettingsAdvancedTab(context);
    }
    // A value that matches no case yields an empty page, so select() can use the result without a
    // null check.
    return new QWidget;
}

// The order matters: the rows are added before their icons are drawn, and the signals are
// connected after that, so filling the sidebar switches no page. m_selection already holds the
// initial tab here while m_current is still null.
SettingsWindowView::SettingsWindowView(SettingsContext context, SettingsTab initialTab, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_selection(initialTab)
    , m_sidebar(new QListWidget(this))
    , m_stack(new QStackedWidget(this))
    , m_helpRow(new QWidget(this))
{
    // Its pages scroll: low enough for a window on a 1024 x 600 screen.
    setMinimumSize(720, 400);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    m_sidebar->setAccessibleName(t(u"window.settings"));
    m_sidebar->setMinimumWidth(180);
    m_sidebar->setMaximumWidth(240);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setSpacing(Grid::small / 2);
    // inkIcons() takes its pixmap size from this value, so it has to be set before the icons are
    // drawn.
    m_sidebar->setIconSize(QSize(16, 16));
    m_sidebar->setStyleSheet(QStringLiteral("QListWidget { padding: %1px; }"
                                            "QListWidget::item { padding: %2px %3px; border-radius: 6px; }"
                                            "QListWidget::item:selected { background: palette(highlight);"
                                            " color: palette(highlighted-text); }")
                                 .arg(Grid::spacing)
                                 .arg(Grid::small)
                                 .arg(Grid::spacing));
    for (const TabInfo &each : kTabs) {
        auto *item = new QListWidgetItem(t(titleKey(each.tab)), m_sidebar);
        // The raw value identifies the row independently of its translated title.
        item->setData(Qt::UserRole, toRaw(each.tab));
    }
    // Needs the rows in place, since it sets an icon on existing items only.
    inkIcons();
    m_sidebar->setFixedWidth(200);
    layout->addWidget(m_sidebar);

    auto *detail = new QVBoxLayout;
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(0);
    auto *helpLayout = new QHBoxLayout(m_helpRow);
    helpLayout->setContentsMargins(Grid::page, Grid::small, Grid::page, 0);
    // The stretch comes first, so the help button that select() adds later sits at the far end of
    // the row.
    helpLayout->addStretch(1);
    detail->addWidget(m_helpRow);
    detail->addWidget(m_stack, 1);
    layout->addLayout(detail, 1);

    // Escape and Ctrl+W close the window, as they close a dialog; a shortcut recorder that is
    // recording takes them first.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto *close = new QShortcut(key, this);
        // Works wherever the focus is within the window, not just in this widget.
        close->setContext(Qt::WindowShortcut);
        connect(close, &QShortcut::activated, this, [this] { window()->close(); });
    }

    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item; that leaves the page as it is.
        if (row >= 0 && row < allTabs().size())
            select(allTabs().at(row));
    });
    // A screen reader's select action selects the row without making it current: it switches
    // the page all the same.
    connect(m_sidebar->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList selected = m_sidebar->selectionModel()->selectedRows();
        // An empty selection is ignored, so clearing it keeps the page. When one click raises both
        // signals, the later call finds the tab already chosen and ends at select()'s first check.
        if (selected.size() == 1 && selected.first().row() < allTabs().size())
            select(allTabs().at(selected.first().row()));
    });
    select(initialTab);
}

// Choosing the tab already shown does nothing, so its page keeps its state; any other choice
// builds a new page.
void SettingsWindowView::select(SettingsTab tab)
{
    // m_current is tested as well because m_selection equals the initial tab from the start;
    // without that test the constructor's call would build no page.
    if (tab == m_selection && m_current)
        return;
    // Recorded before the sidebar moves, so that a handler calling back in while a page is shown
    // sees this tab as chosen.
    m_selection = tab;
    const int row = int(allTabs().indexOf(tab));
    if (m_sidebar->currentRow() != row) {
        // Moving the row would emit currentRowChanged, whose handler calls select() again. Only
        // the list's own signals are held back, not those of its selection model.
        m_sidebar->blockSignals(true);
        m_sidebar->setCurrentRow(row);
        m_sidebar->blockSignals(false);
    }
    // The tab before it goes with its state; the new one starts from the stores as they are now.
    if (m_current) {
        // removeWidget() takes the page out of the stack without deleting it. deleteLater() then
        // waits for the event loop, so a page whose own handler led here is not destroyed while
        // that handler still runs.
        m_stack->removeWidget(m_current);
        m_current->deleteLater();
    }
    m_current = makeTab(tab, m_context);
    m_current->setObjectName(QStringLiteral("settingsTab-") + toRaw(tab));
    m_stack->addWidget(m_current);
    m_stack->setCurrentWidget(m_current);
    // Null at the first call, where delete does nothing. Later the old button leaves its layout as
    // it is destroyed, so the row holds a single one.
    delete m_help;
    if (m_context.services.openHelpArticle)
        m_help = new HelpArticleButton(helpCategory(tab), helpSlug(tab), m_context.services.openHelpArticle, m_helpRow);
    else
        m_help = new HelpArticleButton(helpCategory(tab), helpSlug(tab), m_helpRow);
    m_helpRow->layout()->addWidget(m_help);
    // Emitted last, so that a listener finds currentTab(), selection() and helpButton() all on the
    // new tab.
    Q_EMIT tabBuilt(tab);
}

// Gives each row an icon in two colours. For General it looks up "preferences-system-symbolic" and
// hands over the bundled gearshape drawing as the fallback. It can be run again at any time, as
// setIcon() replaces the earlier icon.
void SettingsWindowView::inkIcons()
{
    // Line symbols in the text's colour, white on the selection: a theme's full-colour icons are
    // dark drawings that vanish in the dark scheme.
    // The window's palette: the sidebar's own, under its style sheet, lags a live change.
    const QPalette &palette = this->palette();
    const int side = m_sidebar->iconSize().width();
    // Row and table index are the same number, so the loop stops at the shorter of the two.
    for (int row = 0; row < m_sidebar->count() && row < int(std::size(kTabs)); ++row) {
        const TabInfo &each = kTabs[row];
        const QIcon shape = themedIcon(
            QString::fromLatin1(each.icon) + QStringLiteral("-symbolic"), QIcon(QString::fromLatin1(each.fallback)));
        QIcon icon;
        // The list paints the chosen row with the Selected pixmap and the others with the Normal
        // one, so moving the selection needs no new drawing.
        icon.addPixmap(inkedIcon(shape, palette.color(QPalette::Text)).pixmap(side), QIcon::Normal);
        icon.addPixmap(inkedIcon(shape, palette.color(QPalette::HighlightedText)).pixmap(side), QIcon::Selected);
        m_sidebar->item(row)->setIcon(icon);
    }
}

// The queued call runs from the event loop after the current event, and Qt drops it if this view
// is destroyed first.
void SettingsWindowView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Inked once the palette has reached the sidebar too: a live change of the scheme reaches
    // the window before its children.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        QMetaObject::invokeMethod(this, &SettingsWindowView::inkIcons, Qt::QueuedConnection);
}

// A key reaches this point once the focused child has left it unaccepted.
void SettingsWindowView::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Return together with Shift, Ctrl or Alt is left to the base class.
    if (enter && event->modifiers() == Qt::NoModifier) {
        // The cast gives null when nothing has the focus or the focused widget is no button; then,
        // as with a disabled button, the key goes on to the base class.
        if (auto *button = qobject_cast<QAbstractButton *>(focusWidget()); button && button->isEnabled()) {
            // animateClick() shows the button pressed and releases it a moment later, so its click
            // handlers run after this method has returned.
            button->animateClick();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace murmela

#include "moc_SettingsWindowView.cpp"
