/*
 * Builds a one-row bar of scope chips, three text fields, a menu and buttons, and turns what the
 * user does there into signals. Text from the host passes through write(), which raises m_writing
 * so that the textChanged handlers stay silent. Text typed into one of the two searches empties
 * the other, and both changes are signalled. The scope and the busy state meet in
 * refreshEnabled(), which settles whether a notebook can be made. Colours are worked out from the
 * palette and applied as one style sheet, again after each palette change.
 */
#include "mind/ui/library/MindLibraryToolbar.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>

#include "base/TurnPacer.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/ui/HelpArticleButton.h"
#include "foundation/ui/InstantMenuButton.h"
#include "foundation/ui/PickedButton.h"
#include "mind/ui/MindPanePieces.h"

namespace murmela {

namespace {

// The three fields share one width; below it they give way before any control is cut.
constexpr int kFieldWidth = 140;
constexpr int kFieldLeast = 84;

// Returns a field without a parent; adding it to the row's layout makes the toolbar its owner.
// `placeholder` is a text key, and its text also serves as the name that a screen reader speaks.
QLineEdit *charcoalField(const QString &name, QStringView placeholder)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(mindText(placeholder));
    field->setAccessibleName(mindText(placeholder));
    AccessibleChoice::enableClearButton(field);
    // The symbol is a button to a screen reader: named as the field, it puts the caret there.
    QAction *find = field->addAction(
        mindIcon(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    find->setText(mindText(placeholder));
    QObject::connect(find, &QAction::triggered, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    // With the equal stretch given in the row, each field lies between 84 and 200 (140 + 60)
    // pixels wide.
    field->setMinimumWidth(kFieldLeast);
    field->setMaximumWidth(kFieldWidth + 60);
    field->setFixedHeight(26);
    field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return field;
}

} // namespace

// The controls are made without a parent and get their owner when they join m_row or the track's
// layout. The object names set below are what the selectors in applyColors() match, so a renamed
// control loses its look unless the sheet is changed with it.
MindLibraryToolbar::MindLibraryToolbar(QWidget *parent)
    : QWidget(parent)
    , m_personal(new QPushButton(mindText(u"mind.scopePersonal")))
    , m_team(new QPushButton(mindText(u"mind.scopeTeam")))
    , m_scopeTrack(new QWidget)
    , m_libraryFilter(charcoalField(QStringLiteral("mind-library-filter"), u"mind.library.search"))
    , m_mindSearch(charcoalField(QStringLiteral("mind-library-search"), u"mind.search.placeholder"))
    , m_memorySearch(charcoalField(QStringLiteral("mind-library-memory-search"), u"memory.searchPlaceholder"))
    , m_filterMenu(new InstantMenuButton)
    , m_smart(new MindElidingButton(QIcon(), mindText(u"mind.smartCollection.edit")))
    , m_newNotebook(new MindElidingButton(
          mindIcon(QStringLiteral("document-new"), QStyle::SP_FileDialogNewFolder), mindText(u"mind.newNotebook")))
    , m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("mind-library-toolbar"));
    // A plain QWidget subclass draws no style sheet background or border without this attribute;
    // the line under the bar depends on it.
    setAttribute(Qt::WA_StyledBackground);
    m_row->setContentsMargins(12, 6, 12, 6);
    m_row->setSpacing(8);

    m_scopeTrack->setObjectName(QStringLiteral("mindScopeTrack"));
    m_scopeTrack->setAttribute(Qt::WA_StyledBackground);
    auto *track = new QHBoxLayout(m_scopeTrack);
    track->setContentsMargins(2, 2, 2, 2);
    track->setSpacing(2);
    for (auto [chip, scope, name] : {std::tuple {m_personal, Scope::Personal, "mind-scope-personal"},
             std::tuple {m_team, Scope::Team, "mind-scope-team"}}) {
        chip->setObjectName(QString::fromLatin1(name));
        chip->setCheckable(true);
        // One of two choices to a screen reader (a radio button), not a check box.
        AccessibleChoice::markExclusive(chip);
        chip->setCursor(Qt::PointingHandCursor);
        // The first function tells whether this chip stands for the current scope, the second
        // answers a pick. With Personal set, a pick of Team puts the chips back to Personal and
        // then signals Team; the chips move once the host calls setNotebookScope(Scope::Team).
        onCheckedByUser(
            chip, this, [this, scope = scope] { return scope == m_scope; },
            [this, scope = scope](bool) {
                // The chip shows the host's scope, which the signal may or may not change.
                setNotebookScope(m_scope);
                Q_EMIT notebookScopeChosen(scope);
            });
        track->addWidget(chip);
    }
    m_row->addWidget(m_scopeTrack);

    // Every change of the text, typed or set through accessibility; the toolbar's own writes are
    // not edits.
    connect(m_libraryFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_writing)
            Q_EMIT libraryQueryEdited(text);
    });
    // Typing into one search empties the other: one search's hits show at a time. Clearing one
    // leaves the other alone.
    connect(m_mindSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_writing)
            return;
        // The new query is signalled before the other search is emptied. With "plan" in the memory
        // search, typing "a" here gives mindSearchQueryEdited("a") and then
        // memorySearchQueryEdited("").
        Q_EMIT mindSearchQueryEdited(text);
        if (!text.isEmpty() && !m_memorySearch->text().isEmpty()) {
            // write() mutes the memory field's own handler, so the emptying has to be signalled by
            // hand.
            write(m_memorySearch, QString());
            Q_EMIT memorySearchQueryEdited(QString());
        }
    });
    connect(m_memorySearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_writing)
            return;
        Q_EMIT memorySearchQueryEdited(text);
        // The same exchange the other way round. Checking the other field's text spares listeners
        // an empty query when there was nothing to clear.
        if (!text.isEmpty() && !m_mindSearch->text().isEmpty()) {
            write(m_mindSearch, QString());
            Q_EMIT mindSearchQueryEdited(QString());
        }
    });
    // The fields alone have a stretch factor, so they share spare width equally until they reach
    // their maximum; the spacer after the menu takes the rest and keeps the later buttons at the
    // right.
    for (QLineEdit *field : {m_libraryFilter, m_mindSearch, m_memorySearch})
        m_row->addWidget(field, 1);

    m_filterMenu->setObjectName(QStringLiteral("mind-library-filter-menu"));
    m_filterMenu->setText(mindText(u"mind.library.title"));
    // Most themes have no filter symbol, and neither the style's stand-in: looking both up probes
    // every folder of the themes for a dozen milliseconds. Set on a turn of its own in the line the
    // window's opening takes, before its first frame, so that neither the window's making nor
    // another of its steps holds a key press that long as well.
    TurnPacer::shared().post(m_filterMenu, [menu = m_filterMenu] {
        menu->setIcon(mindIcon(QStringLiteral("view-filter"), QStyle::SP_FileDialogListView));
    });
    m_filterMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_filterMenu->setPopupMode(QToolButton::InstantPopup);
    m_filterMenu->setAutoRaise(false);
    // Parented to the button, because QToolButton::setMenu() does not take ownership of the menu.
    auto *menu = new QMenu(m_filterMenu);
    const std::pair<QStringView, MindLibraryTab> tabs[] = {{u"mind.library.tabAll", MindLibraryTab::All},
        {u"mind.library.tabMine", MindLibraryTab::Mine}, {u"mind.library.tabArchived", MindLibraryTab::Archived},
        {u"mind.library.tabRecommended", MindLibraryTab::Recommended}};
    // Each action holds its own copy of the tab, since the array is gone once the constructor
    // returns.
    for (const auto &[key, tab] : tabs)
        menu->addAction(mindText(key), this, [this, tab = tab] { Q_EMIT libraryTabChosen(tab); });
    menu->addSeparator();
    menu->addAction(
        mindText(u"mind.library.sortRecent"), this, [this] { Q_EMIT librarySortChosen(MindLibrarySort::Recent); });
    menu->addAction(
        mindText(u"mind.library.sortTitle"), this, [this] { Q_EMIT librarySortChosen(MindLibrarySort::Title); });
    m_filterMenu->setMenu(menu);
    m_row->addWidget(m_filterMenu);
    m_row->addStretch(0);
    m_row->addSpacing(4);

    auto *help = new HelpArticleButton(QStringLiteral("mind"), QStringLiteral("source-ingest"));
    help->setObjectName(QStringLiteral("mind-library-help"));
    m_row->addWidget(help);
    m_smart->setObjectName(QStringLiteral("mindSmartCollectionButton"));
    connect(m_smart, &QPushButton::clicked, this, &MindLibraryToolbar::smartCollectionRequested);
    m_row->addWidget(m_smart, 0);
    m_newNotebook->setObjectName(QStringLiteral("mind-library-new-notebook"));
    connect(m_newNotebook, &QPushButton::clicked, this, &MindLibraryToolbar::newNotebookRequested);
    m_row->addWidget(m_newNotebook, 0);

    applyColors();
    // m_scope already says Personal, but neither chip is checked and the new-notebook button is
    // not settled until this runs.
    setNotebookScope(Scope::Personal);
}

// One sheet serves the bar and its children. The order of the arguments must follow the numbers:
// %1 the bottom line, %2 the inset surface, %3 muted text, %4 and %5 the accent fill and the text
// on it, %6 normal text, %7 borders.
void MindLibraryToolbar::applyColors()
{
    const QPalette palette = mindPalette(this);
    const QColor inset = MindPaneColors::inset(palette);
    // Both text colours are worked out against the inset, as that is the surface they are drawn
    // on.
    const QColor muted = MindPaneColors::readableOn(MindPaneColors::muted(palette), palette, inset);
    const QColor text = MindPaneColors::readableOn(palette.color(QPalette::Text), palette, inset);
    QColor line = palette.color(QPalette::Text);
    // Eight per cent of the text colour. The alpha survives only because the name is written as
    // HexArgb: black becomes #14000000, where the default format would give a solid #000000.
    line.setAlphaF(0.08f);
    setStyleSheet(
        QStringLiteral("#mind-library-toolbar { border-bottom: 1px solid %1; }"
                       "#mindScopeTrack { background: %2; border-radius: 12px; }"
                       "#mindScopeTrack QPushButton { border: none; border-radius: 10px; padding: 3px 12px;"
                       " color: %3; background: transparent; font-weight: 500; }"
                       "#mindScopeTrack QPushButton:checked { background: %4; color: %5; font-weight: 600; }"
                       "QLineEdit { background: %2; color: %6; border: 1px solid %7; border-radius: 6px;"
                       " padding: 0 4px; }"
                       "#mind-library-filter-menu { color: %6; border: none; border-radius: 6px; background: %2;"
                       " padding: 2px 6px; }"
                       "#mind-library-new-notebook { background: %4; color: %5; font-weight: 600; border: none;"
                       " border-radius: 12px; padding: 4px 12px; }"
                       "#mind-library-new-notebook:disabled { background: %2; color: %3; }"
                       // Polished under this sheet, a plain button would keep the desktop's face.
                       "#mindSmartCollectionButton, #mind-library-look { background: %2; color: %6;"
                       " border: 1px solid %7; border-radius: 6px; padding: 3px 10px; }"
                       "#mindSmartCollectionButton:hover, #mind-library-look:hover { border-color: %6; }")
            .arg(line.name(QColor::HexArgb), inset.name(), muted.name(QColor::HexArgb), MindPaneColors::cta().name(),
                MindPaneColors::ctaForeground().name(), text.name(QColor::HexArgb),
                MindPaneColors::border(palette).name(QColor::HexArgb)));
}

void MindLibraryToolbar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The sheet holds the colours as fixed text, so without a rebuild the bar would keep those of
    // the former palette.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void MindLibraryToolbar::setNotebookScope(Scope scope)
{
    // Stored first, because refreshEnabled() and the function that the chips use to find the
    // current scope both read it. No signal of the bar is emitted here.
    m_scope = scope;
    m_personal->setChecked(scope == Scope::Personal);
    m_team->setChecked(scope == Scope::Team);
    refreshEnabled();
}

void MindLibraryToolbar::setMindSearchQuery(const QString &query)
{
    write(m_mindSearch, query);
}

void MindLibraryToolbar::setMemorySearchQuery(const QString &query)
{
    write(m_memorySearch, query);
}

void MindLibraryToolbar::write(QLineEdit *field, const QString &text)
{
    // Equal text is left alone: setText() would still move the caret to the end and drop the
    // selection and the undo history.
    if (field->text() == text)
        return;
    // setText() emits textChanged before it returns, so the flag needs to stand just for this
    // call. The rollback restores the former value on leaving the function.
    const QScopedValueRollback writing(m_writing, true);
    field->setText(text);
}

void MindLibraryToolbar::setLibraryQuery(const QString &query)
{
    write(m_libraryFilter, query);
}

void MindLibraryToolbar::setBusy(bool busy)
{
    m_busy = busy;
    refreshEnabled();
}

// Both setters come through here, so neither can undo the other's reason: when busy ends while the
// team scope is set, the button stays disabled.
void MindLibraryToolbar::refreshEnabled()
{
    // The team's notebooks are made by the team's owners, not from here.
    m_newNotebook->setEnabled(!m_busy && m_scope != Scope::Team);
}

void MindLibraryToolbar::addTrailing(QWidget *widget)
{
    // Lands after the new-notebook button, and after widgets added earlier in this way.
    m_row->addWidget(widget);
}

QPushButton *MindLibraryToolbar::scopeChip(Scope scope) const
{
    return scope == Scope::Team ? m_team : m_personal;
}

} // namespace murmela

#include "moc_MindLibraryToolbar.cpp"
