// The library's toolbar row, its actions menu and clear confirmation, the row menu and the
// statistics footer.
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "clipboard/ClipboardExportFile.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ui/ClipboardLibraryView.h"
#include "clipboard/ui/ClipboardTexts.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/HelpArticleButton.h"
#include "foundation/ui/InstantMenuButton.h"
#include "notes/records/NotesDayGrouper.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using ClipboardTexts::t;

namespace {

// Asks with a desktop save panel that does not block the event loop.
void chooseWithPanel(QWidget *parent, const QString &proposedName, std::function<void(const QString &)> done)
{
    // The panel deletes itself when it closes. Cancelling emits no fileSelected, so `done` is then
    // not called at all.
    auto *panel = new QFileDialog(parent);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setNameFilter(QStringLiteral("JSON (*.json)"));
    // Added when the typed name has no ending: "history" is saved as "history.json".
    panel->setDefaultSuffix(QStringLiteral("json"));
    panel->selectFile(proposedName);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [done](const QString &path) { done(path); });
    panel->open();
}

} // namespace

// Creates the controls and connects them to the store. The current sort order, the delete button's
// title and visibility and the state of the copy action are left to refreshToolbar, which has to
// run before the row is right.
QWidget *ClipboardLibraryView::buildToolbar()
{
    auto *bar = new QWidget(this);
    m_toolbar = bar;
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    auto *glass = plainLabel(bar);
    const QIcon find = ClipboardTexts::symbol(QStringLiteral("magnifyingglass"));
    // Without the symbol the label is hidden, so it leaves no gap before the field.
    if (find.isNull())
        glass->hide();
    else
        glass->setPixmap(find.pixmap(16));
    layout->addWidget(glass);

    m_search = new QLineEdit(bar);
    m_search->setPlaceholderText(t(u"clipboard.search"));
    AccessibleChoice::enableClearButton(m_search);
    // The field gives way first: every other control keeps its whole width.
    m_search->setMinimumWidth(80);
    m_search->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Set before the connection below, so building the toolbar starts no reload.
    m_search->setText(m_store.searchQuery());
    // Every change of the text, typed or set through accessibility.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // refreshToolbar writes the store's text into the field, which emits this signal as well.
        // The texts are equal then, and returning here keeps that from starting another reload.
        if (text == m_store.searchQuery())
            return;
        m_store.setSearchQuery(text);
        m_store.reloadListing();
    });
    layout->addWidget(m_search, 1);

    m_sort = new QComboBox(bar);
    m_sort->setMaximumWidth(160);
    m_sort->setToolTip(t(u"clipboard.sort.label"));
    m_sort->setAccessibleName(t(u"clipboard.sort.label"));
    // The raw value travels as item data, so refreshToolbar finds an order by its value and not by
    // its position.
    for (ClipboardSortOrder order : ClipboardSortOrderRawValues.all())
        m_sort->addItem(displayName(order), toRaw(order));
    // activated comes only from a choice by the user. The setCurrentIndex in refreshToolbar does
    // not emit it and so causes no reload.
    connect(m_sort, &QComboBox::activated, this, [this](int index) {
        const auto order = fromRaw<ClipboardSortOrder>(m_sort->itemData(index).toString());
        if (!order)
            return;
        m_store.setSortOrder(*order);
        m_store.reloadInBackground();
    });
    layout->addWidget(m_sort);

    m_deleteSelected = new QPushButton(bar);
    ScreenStyle::applyTone(m_deleteSelected, ScreenStyle::Tone::Danger);
    connect(m_deleteSelected, &QPushButton::clicked, this, &ClipboardLibraryView::deleteSelected);
    layout->addWidget(m_deleteSelected);

    m_actions = new InstantMenuButton(bar);
    m_actions->setAutoRaise(true);
    // The button has no action of its own: a press opens the menu at once.
    m_actions->setPopupMode(QToolButton::InstantPopup);
    const QIcon more = ClipboardTexts::symbol(QStringLiteral("ellipsis.circle"));
    if (more.isNull())
        m_actions->setText(QStringLiteral("…"));
    else
        m_actions->setIcon(more);
    m_actionsMenu = new QMenu(m_actions);
    m_actionsMenu->addAction(t(u"clipboard.export"), this, &ClipboardLibraryView::exportJSON);
    m_copySelectedAction
        = m_actionsMenu->addAction(t(u"clipboard.copySelected"), this, [this] { m_store.copySelectedJoined(); });
    m_actionsMenu->addSeparator();
    // Goes straight to the store, without the question that askToClear puts first.
    m_actionsMenu->addAction(t(u"clipboard.clearOlder7"), this, [this] { m_store.clearOlderThan(7); });
    m_actionsMenu->addAction(t(u"clipboard.clearAllExceptPinned"), this, &ClipboardLibraryView::askToClear);
    m_actions->setMenu(m_actionsMenu);
    layout->addWidget(m_actions);

    layout->addWidget(new HelpArticleButton(QStringLiteral("clipboard"), QStringLiteral("basics"), bar));
    return bar;
}

void ClipboardLibraryView::refreshToolbar()
{
    // Writing the text moves the cursor to the end, which would disturb someone typing in the
    // middle, so an equal text is left alone.
    if (m_search->text() != m_store.searchQuery())
        m_search->setText(m_store.searchQuery());
    // findData gives -1 for an order that is not in the list, and the first item is chosen then.
    m_sort->setCurrentIndex(std::max(0, m_sort->findData(toRaw(m_store.sortOrder()))));
    const int selected = int(m_store.selectedIDs().size());
    m_deleteSelected->setVisible(selected > 0);
    m_deleteSelected->setText(ClipboardTexts::count(u"clipboard.deleteSelected", selected));
    m_copySelectedAction->setEnabled(selected > 0);
    // The column takes what the toolbar needs now (a long delete title, a wide language).
    const int needed = std::max(kContentMinimumWidth, m_toolbar->minimumSizeHint().width());
    m_content->setMinimumWidth(needed);
    // Raised along with the minimum, so that the maximum is never the smaller of the two.
    m_content->setMaximumWidth(std::max(kContentMaximumWidth, needed));
}

void ClipboardLibraryView::askToClear()
{
    // Choosing the action again while the question is open adds no second one.
    if (m_clearConfirm)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, t(u"clipboard.clearConfirm.title"),
        t(u"clipboard.clearConfirm.title"), QMessageBox::NoButton, this);
    box->setInformativeText(t(u"clipboard.clearConfirm.keepPinned"));
    QPushButton *clear = box->addButton(t(u"clipboard.clearAll"), QMessageBox::DestructiveRole);
    // As the only button with the reject role, this one also answers the Escape key.
    box->addButton(t(u"clipboard.cancel"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Tied to the one button and not to the box closing, so cancelling clears nothing.
    connect(clear, &QPushButton::clicked, this, [this] { m_store.clearAll(true); });
    m_clearConfirm = box;
    // Returns at once; the answer arrives through the connection above.
    box->open();
}

void ClipboardLibraryView::exportJSON()
{
    // The shared pointer is captured by `done`, so the export file lives as long as a chooser
    // still holds that function, well after this method has returned.
    std::shared_ptr<ClipboardExportFile> file = m_store.exportSelectedOrAll();
    if (!file)
        return;
    const QString proposed = ClipboardExportFile::proposedName();
    auto done = [file](const QString &destination) {
        // A failed copy leaves no message, as cancelling does.
        if (!destination.isEmpty())
            file->copyTo(destination);
    };
    // A chooser given by the environment takes the place of the panel. It may report a cancel with
    // an empty path, which `done` ignores.
    if (m_environment.chooseExportPath)
        m_environment.chooseExportPath(proposed, done);
    else
        chooseWithPanel(this, proposed, done);
}

// Each action captures its own copy of the entry, so a list refreshed while the menu is open
// cannot leave it with a dangling reference. The menu is a child of the view, and this method
// neither shows nor deletes it.
QMenu *ClipboardLibraryView::rowContextMenu(const ClipboardEntry &entry)
{
    auto *menu = new QMenu(this);
    menu->addAction(t(u"clipboard.insert"), this, [this, entry] { insert(entry); });
    menu->addAction(t(u"clipboard.copy"), this, [this, entry] { copy(entry); });
    menu->addAction(
        t(entry.isPinned ? u"clipboard.unpin" : u"clipboard.pin"), this, [this, entry] { togglePin(entry); });
    menu->addSeparator();
    menu->addAction(t(u"clipboard.delete"), this, [this, entry] { deleteEntry(entry); });
    return menu;
}

QWidget *ClipboardLibraryView::buildStatsFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("clipboardStatsFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("#clipboardStatsFooter { background: rgba(127, 127, 127, 12); }"));
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(12);
    // The order of the labels matters: refreshFooter fills them by index as item count, character
    // count and oldest day.
    for (int i = 0; i < 3; ++i) {
        auto *label = plainLabel(footer);
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 0.84);
        label->setFont(font);
        label->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(label);
        m_footer.append(label);
    }
    layout->addStretch(1);
    return footer;
}

// Needs buildStatsFooter to have run, since it indexes the three labels directly.
void ClipboardLibraryView::refreshFooter()
{
    const ClipboardStats &stats = m_store.stats();
    m_footer[0]->setText(ClipboardTexts::count(u"clipboard.stats.items", stats.totalItems));
    m_footer[1]->setText(ClipboardTexts::count(u"clipboard.stats.chars", stats.totalCharacters));
    // An empty history has no oldest entry, and the label is hidden rather than left with an
    // earlier date.
    m_footer[2]->setVisible(stats.oldestCopiedAt.has_value());
    if (stats.oldestCopiedAt) {
        // Converted before the day is taken: 23:30 UTC on 4 May is already 5 May two hours east.
        const QDate day = stats.oldestCopiedAt->toLocalTime().date();
        // The sentence comes from the app's texts, while the date inside it is written as the
        // system's locale does.
        m_footer[2]->setText(AppLanguageStore::fillPlaceholders(
            t(u"clipboard.stats.oldest"), {NotesDayGrouper::mediumDate(day, QLocale::system())}));
    }
}

QLabel *ClipboardLibraryView::footerLabel(int part) const
{
    // value gives a null pointer for a part out of range, where operator[] would not check.
    return m_footer.value(part);
}

} // namespace murmela
