/*
 * Builds the quick menu from the model and keeps its widgets in step with it. A model change sets
 * a flag or posts one refresh; the refresh picks the face, then fills either the idle bar or the
 * panel. Orbs and tiles are replaced only when a text signature of what they show differs from the
 * last one, so the frequent refreshes leave existing widgets alone. Search text takes a shorter
 * path that rebuilds just the sections. The focused tile is remembered by its id, which outlives
 * the tile widgets.
 */
#include "dictation/hud/ui/RecordingHUDHoverMenu.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictation/hud/HUDTexts.h"
#include "dictation/hud/RecordingHUDModel.h"
#include "foundation/ui/InstantMenuButton.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

using DisplayMode = RecordingHUDModel::DisplayMode;
using Phase = RecordingHUDModel::Phase;

QFont menuFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Labels draw with WindowText and line edits with Text, so both roles are set; the rest of the
// palette stays as it was.
void setTextColor(QWidget &widget, const QColor &color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

// Sums up what a row of actions shows, so that two rows can be compared as text. An action with id
// `a`, symbol `s`, label `L`, an opaque red tint and its state on gives `a|s|L|#ffff00001;`. The
// callback is not part of it: widgets keep the one they were built with for as long as the
// signature holds.
QString signatureOf(const QList<HUDQuickAction> &actions)
{
    QString signature;
    for (const HUDQuickAction &action : actions)
        signature += action.id + u'|' + action.symbol + u'|' + action.label + u'|' + action.tint.name(QColor::HexArgb)
            + (action.isOn ? u'1' : u'0') + u';';
    return signature;
}

} // namespace

// Builds the widgets of both faces once; later refreshes show, hide and refill them. The closing
// refresh touches nearly all of them, so it has to come after the last one is made.
RecordingHUDHoverMenu::RecordingHUDHoverMenu(RecordingHUDModel &model, IdleStyle idleStyle, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_idleStyle(idleStyle)
    , m_collapseGeneration(model.hoverCollapseGeneration)
    , m_showWand(model.showWand)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(hudText(QStringLiteral("hud.a11y.menu")));
    setAccessibleDescription(hudText(QStringLiteral("hud.a11y.menu.hint")));

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    m_idleBar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_idleBar);
    bar->setContentsMargins(16, 12, 16, 12);
    bar->setSpacing(6);
    m_root->addWidget(m_idleBar, 0, Qt::AlignCenter);

    m_panel = new QWidget(this);
    auto *panel = new QVBoxLayout(m_panel);
    const int vertical = m_idleStyle == IdleStyle::Tiles ? 8 : 4;
    panel->setContentsMargins(6, vertical, 6, vertical);
    panel->setSpacing(10);
    m_pill = new StatusPill(m_panel);
    panel->addWidget(m_pill);

    m_meta = new QWidget(m_panel);
    auto *meta = new QHBoxLayout(m_meta);
    meta->setContentsMargins(0, 0, 0, 0);
    meta->setSpacing(6);
    m_microphone = plainLabel(m_meta);
    m_microphone->setFont(menuFont(8, QFont::Medium));
    meta->addWidget(m_microphone);
    meta->addStretch(1);
    m_languages = new InstantMenuButton(m_meta);
    m_languages->setAutoRaise(true);
    m_languages->setPopupMode(QToolButton::InstantPopup);
    m_languages->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_languages->setIconSize(QSize(11, 11));
    m_languages->setMenu(new QMenu(m_languages));
    // The entries are made each time the menu opens, so the check marks match the preferences of
    // that moment.
    connect(m_languages->menu(), &QMenu::aboutToShow, this, &RecordingHUDHoverMenu::fillLanguageMenu);
    meta->addWidget(m_languages);
    panel->addWidget(m_meta);

    m_search = new QLineEdit(m_panel);
    m_search->setFont(menuFont(10));
    m_search->setClearButtonEnabled(false);
    // Runs for typed text and for text set by code alike. The sections come first, because seeding
    // the focus reads the list of visible actions they leave behind.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        rebuildSections();
        seedFocus();
    });
    panel->addWidget(m_search);

    m_preview = plainLabel(m_panel);
    m_preview->setFont(menuFont(9));
    m_preview->setWordWrap(true);
    // Room for two lines of text plus 12 pixels: with a line spacing of 11 the preview stops at 34
    // pixels, however long the text is.
    m_preview->setMaximumHeight(QFontMetrics(m_preview->font()).lineSpacing() * 2 + 12);
    panel->addWidget(m_preview);

    m_sectionsHost = new QWidget(m_panel);
    auto *host = new QVBoxLayout(m_sectionsHost);
    host->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(m_sectionsHost);

    m_hint = plainLabel(m_panel);
    m_hint->setFont(menuFont(9));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    panel->addWidget(m_hint);
    // The panel fills the menu's width, the one its height was measured for.
    m_root->addWidget(m_panel, 0, Qt::AlignTop);

    connect(&m_model, &RecordingHUDModel::changed, this, &RecordingHUDHoverMenu::onModelChanged);
    refresh();
}

RecordingHUDHoverMenu::Face RecordingHUDHoverMenu::faceFor(const RecordingHUDModel &model)
{
    // The transcribing anchor is idle in its look only: the menu over it tells of the transcription.
    if (model.displayMode == DisplayMode::Idle)
        return model.phase == Phase::Transcribing ? Face::Transcribing : Face::IdleBar;
    // Hidden wins over any phase. Of the display modes left, only Listening gives the recording
    // face, so Preview shares the transcribing one.
    if (model.displayMode == DisplayMode::Hidden)
        return Face::EmptyShell;
    return model.phase == Phase::Listening ? Face::Recording : Face::Transcribing;
}

QString RecordingHUDHoverMenu::searchQuery() const
{
    return m_search->text();
}

// A text equal to the current one emits no signal and so rebuilds nothing.
void RecordingHUDHoverMenu::setSearchQuery(const QString &query)
{
    m_search->setText(query);
}

// A dark or light surface theme in the model overrides the current scheme; with any other value
// the current scheme stands.
HUDMenuTheme RecordingHUDHoverMenu::theme() const
{
    HudColorScheme scheme = currentHudColorScheme();
    if (m_model.surfaceTheme == HudSurfaceTheme::Dark)
        scheme = HudColorScheme::Dark;
    else if (m_model.surfaceTheme == HudSurfaceTheme::Light)
        scheme = HudColorScheme::Light;
    return {scheme, reduceTransparency};
}

// The model's own status text replaces the standard wording while listening or transcribing. In
// the preview phase it is ignored.
QString RecordingHUDHoverMenu::statusLine() const
{
    switch (m_model.phase.get()) {
    case Phase::Listening:
        return m_model.statusText->isEmpty() ? hudText(QStringLiteral("hud.listening")) : m_model.statusText.get();
    case Phase::Transcribing:
        return m_model.statusText->isEmpty() ? hudText(QStringLiteral("hud.transcribing")) : m_model.statusText.get();
    case Phase::Preview:
        return hudText(QStringLiteral("hud.hover.preview"));
    }
    return QString();
}

QColor RecordingHUDHoverMenu::phaseColor() const
{
    switch (m_model.phase.get()) {
    case Phase::Listening:
        return DesignTokens::recordingActive();
    case Phase::Transcribing:
        return DesignTokens::transcribingAccent();
    case Phase::Preview:
        return QColor::fromRgbF(1, 1, 1, 0.7f);
    }
    return DesignTokens::recordingActive();
}

void RecordingHUDHoverMenu::onModelChanged()
{
    // A hidden menu is rebuilt when it shows, not at every tick of the level meter meanwhile.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    // One rebuild after the writes of one change, not one per field.
    if (m_posted)
        return;
    // Stays set until the refresh runs, so further changes before then post nothing. The queued
    // call is tied to this object and is dropped if the menu is destroyed first.
    m_posted = true;
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void RecordingHUDHoverMenu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
}

// Brings the whole menu up to date in one pass. It may also be called directly while a queued
// refresh is waiting; the queued one then runs as well and finds the signatures unchanged unless
// the model has moved on.
void RecordingHUDHoverMenu::refresh()
{
    m_posted = false;
    m_stale = false;
    // A new generation number means the menu has collapsed since the last refresh, so the old
    // search text is dropped. Clearing a non-empty field rebuilds the sections at once, still
    // under the previous face; the sync below then does it for the new one.
    if (m_model.hoverCollapseGeneration != m_collapseGeneration) {
        m_collapseGeneration = m_model.hoverCollapseGeneration;
        m_search->clear();
    }
    m_face = faceFor(m_model);
    const bool idle = m_face == Face::IdleBar;
    m_idleBar->setVisible(idle);
    m_panel->setVisible(!idle);
    if (idle)
        rebuildIdleBar();
    else
        syncPanel();
    // The wand changes which tiles exist, so the focus is seeded again. This has to follow the
    // panel's sync, which refills the visible actions that seeding reads. Other refreshes leave
    // the focused id alone.
    if (m_model.showWand != m_showWand) {
        m_showWand = m_model.showWand;
        seedFocus();
    }
    updateGeometry();
    adjustSize();
    update();
}

void RecordingHUDHoverMenu::rebuildIdleBar()
{
    const HUDMenuTheme menuTheme = theme();
    const QList<HUDQuickAction> actions = HUDQuickActions::idleQuickActions(m_model, menuTheme.isDark());
    // The orbs take the theme when they are built, so a switch between dark and light must replace
    // them even if the actions are the same.
    const QString signature = signatureOf(actions) + (menuTheme.isDark() ? u'd' : u'l');
    if (signature == m_idleSignature)
        return;
    m_idleSignature = signature;
    QLayout *bar = m_idleBar->layout();
    // Taking an item out of a layout hands over the item only; its widget belongs to the bar and
    // has to be deleted separately.
    while (QLayoutItem *item = bar->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const HUDQuickAction &action : actions)
        bar->addWidget(
            new HoverActionOrb(action.symbol, action.label, action.tint, menuTheme, action.action, m_idleBar));
    m_idleBar->adjustSize();
}

// Serves the three faces other than the idle bar. The empty shell hides every part, while the
// microphone row, the search field and the tiles appear for a recording alone.
void RecordingHUDHoverMenu::syncPanel()
{
    const HUDMenuTheme menuTheme = theme();
    const QColor primary = menuTheme.isDark() ? QColor(Qt::white) : QColor(Qt::black);
    const QColor secondary = withOpacity(primary, 0.6);
    const QColor tertiary = withOpacity(primary, 0.42);
    // The contrast flag is a plain field that triggers nothing when set; the pill picks it up
    // here, at the next refresh.
    m_pill->setContent(statusLine(), m_model.engineLabel, phaseColor(), menuTheme, increasedContrast);
    const bool recording = m_face == Face::Recording;
    const bool shell = m_face == Face::EmptyShell;
    m_pill->setVisible(!shell);

    m_meta->setVisible(recording);
    const QString device = m_model.microphoneDeviceName;
    m_microphone->setVisible(!device.isEmpty());
    m_microphone->setText(device);
    setTextColor(*m_microphone, secondary);
    // The pixmap is sized in device pixels and then told its ratio, so drawing keeps to 22 by 22
    // units: at a ratio of 2 it holds 44 by 44 pixels and stays sharp.
    QPixmap globe(QSize(22, 22) * devicePixelRatioF());
    globe.setDevicePixelRatio(devicePixelRatioF());
    globe.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon.
        QPainter painter(&globe);
        paintHudSymbol(painter, QStringLiteral("globe"), QRectF(0, 0, 22, 22), 11, secondary);
    }
    m_languages->setIcon(QIcon(globe));
    m_languages->setToolTip(hudText(QStringLiteral("hud.menu.languageSwitcher")));

    m_search->setVisible(recording);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: "
                       "6px; padding: 2px 6px; }")
            .arg(withOpacity(primary, 0.08).name(QColor::HexArgb), primary.name(QColor::HexArgb),
                withOpacity(primary, 0.18).name(QColor::HexArgb)));
    m_search->setPlaceholderText(hudText(QStringLiteral("hud.menu.searchActions")));
    m_search->setAccessibleName(hudText(QStringLiteral("hud.a11y.searchField")));
    m_search->setAccessibleDescription(hudText(QStringLiteral("hud.a11y.searchField.hint")));

    m_preview->setVisible(!shell && !m_model.previewText->isEmpty());
    m_preview->setText(m_model.previewText);
    setTextColor(*m_preview, secondary);
    m_preview->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 8px; }")
            .arg((menuTheme.isDark() ? QColor::fromRgbF(1, 1, 1, 0.06f) : QColor::fromRgbF(0, 0, 0, 0.04f))
                     .name(QColor::HexArgb)));

    m_sectionsHost->setVisible(recording);
    setTextColor(*m_hint, tertiary);
    if (recording) {
        rebuildSections();
    } else {
        // No action can be reached outside a recording, so the list that focus and callers read is
        // emptied. The tile widgets and their signature stay, ready for reuse if the same sections
        // come back.
        m_visible.clear();
        m_hint->setVisible(!shell);
        m_hint->setText(hudText(QStringLiteral("hud.hover.transcribingHint")));
    }
    m_panel->adjustSize();
}

// Filters the sections by the search text, then updates the visible actions and the hint, and only
// after that decides whether the tiles need replacing. The hint depends on the query and the
// cancel key, which can change while the tiles stay the same.
void RecordingHUDHoverMenu::rebuildSections()
{
    if (m_face != Face::Recording)
        return;
    const HUDMenuTheme menuTheme = theme();
    const QString query = m_search->text();
    const QList<HUDQuickSection> sections
        = HUDQuickActions::structuredSections(m_model, m_model.showWand, true, query, menuTheme.isDark());
    m_visible = HUDQuickActions::visibleActions(sections);
    // Without a key that cancels (the desktop's doing), its own Cancel is named.
    const QString hintText = m_model.phase != Phase::Listening ? hudText(QStringLiteral("hud.hover.transcribingHint"))
        : m_model.cancelKeyName.get().isEmpty()
        ? hudText(QStringLiteral("hud.hover.cancelButtonHint"))
        : formattedText(QStringLiteral("hud.hover.cancelHint"), {m_model.cancelKeyName.get()});
    const std::optional<QString> hint = HUDQuickActions::trailingHint(query, m_visible.isEmpty(), hintText);
    m_hint->setVisible(hint.has_value());
    m_hint->setText(hint.value_or(QString()));

    // With the dark theme and one section titled `k` the text starts `dk:`, followed by that
    // section's actions. Title keys are included so that the same tiles under another heading
    // still count as a change.
    QString signature = (menuTheme.isDark() ? QStringLiteral("d") : QStringLiteral("l"));
    for (const HUDQuickSection &section : sections)
        signature += section.titleKey + u':' + signatureOf(section.actions);
    if (signature == m_sectionsSignature)
        return;
    m_sectionsSignature = signature;
    // Deleting the old container also takes it out of the host's layout, and on the first run the
    // pointer is null, which delete accepts. A focused tile goes with it, hence the focus is
    // applied again below.
    delete m_sections;
    m_sections = makeSections(sections);
    m_sectionsHost->layout()->addWidget(m_sections);
    applyFocus();
}

QWidget *RecordingHUDHoverMenu::makeSections(const QList<HUDQuickSection> &sections)
{
    const HUDMenuTheme menuTheme = theme();
    auto *all = new QWidget(m_sectionsHost);
    auto *stack = new QVBoxLayout(all);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    for (const HUDQuickSection &section : sections) {
        auto *row = new QWidget;
        auto *tiles = new QHBoxLayout(row);
        tiles->setContentsMargins(0, 0, 0, 0);
        tiles->setSpacing(0);
        for (const HUDQuickAction &action : section.actions) {
            auto *tile
                = new ActionTile(action.symbol, action.label, action.tint, menuTheme, action.isOn, action.action, row);
            // The focus code finds a tile by this name, so it must be the action's id.
            tile->setObjectName(action.id);
            tile->increasedContrast = increasedContrast;
            tiles->addWidget(tile);
        }
        // Takes up the spare width, so a short row stays at the leading edge instead of spreading
        // out.
        tiles->addStretch(1);
        auto *header = new SectionHeader(hudText(section.titleKey), row, all);
        setTextColor(*header, menuTheme.isDark() ? QColor(Qt::white) : QColor(Qt::black));
        stack->addWidget(header);
    }
    return all;
}

// Offers the current id along with the ids now visible and stores the answer, which may be none.
void RecordingHUDHoverMenu::seedFocus()
{
    m_focusedActionID = HUDQuickActions::seedFocus(HUDQuickActions::ids(m_visible), m_focusedActionID);
    applyFocus();
}

// Moves the keyboard focus to the remembered tile. It leaves the search field alone while that has
// the focus: each typed letter can rebuild the tiles, and taking the focus would cut the typing
// short. An id without a tile, such as one filtered out, changes nothing.
void RecordingHUDHoverMenu::applyFocus()
{
    if (!m_sections || !m_focusedActionID || m_search->hasFocus())
        return;
    if (auto *tile = m_sections->findChild<ActionTile *>(*m_focusedActionID))
        tile->setFocus(Qt::OtherFocusReason);
}

// Handles Escape and the arrows during a recording; other keys and other faces go to the base
// class. Only the id is moved here, and the real focus follows from it.
void RecordingHUDHoverMenu::keyPressEvent(QKeyEvent *event)
{
    if (m_face != Face::Recording) {
        QWidget::keyPressEvent(event);
        return;
    }
    HUDFocusMove move = HUDFocusMove::Other;
    switch (event->key()) {
    case Qt::Key_Escape:
        HUDQuickActions::dismiss(m_model);
        return;
    case Qt::Key_Up:
        move = HUDFocusMove::Up;
        break;
    case Qt::Key_Down:
        move = HUDFocusMove::Down;
        break;
    case Qt::Key_Left:
        move = HUDFocusMove::Left;
        break;
    case Qt::Key_Right:
        move = HUDFocusMove::Right;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // The layout direction is passed along so that left and right can follow the order seen on
    // screen.
    m_focusedActionID = HUDQuickActions::moveFocus(
        move, HUDQuickActions::ids(m_visible), m_focusedActionID, layoutDirection() == Qt::RightToLeft);
    applyFocus();
}

// Clearing the menu deletes its old actions and their connections with them, so reopening does not
// stack up handlers. The raw code serves both as the end of the text key (`de` would give
// `dictation.lang.de`) and as the value looked up among the chosen languages.
void RecordingHUDHoverMenu::fillLanguageMenu()
{
    QMenu *menu = m_languages->menu();
    menu->clear();
    const QStringList chosen = m_model.dictationLanguagePrefs->languages;
    for (const DictationLanguage language : DictationLanguageRawValues.all()) {
        const QString code = toRaw(language);
        QAction *item = menu->addAction(hudText(QStringLiteral("dictation.lang.") + code));
        if (chosen.contains(code))
            item->setIcon(hudMenuIcon(QStringLiteral("checkmark")));
        connect(item, &QAction::triggered, this, [this, language] {
            // Checked at the moment of the choice, so a handler set after the menu was filled
            // still works; without one the choice does nothing.
            if (m_model.onDictationLanguageSelect)
                m_model.onDictationLanguageSelect(language);
        });
    }
}

// The hidden panel or bar is left out of the measure. A panel that asks for 180 gets 240 and one
// that asks for 300 keeps it; the empty shell may shrink to 12.
QSize RecordingHUDHoverMenu::sizeHint() const
{
    if (m_face == Face::IdleBar)
        return m_idleBar->sizeHint();
    const int width = std::max(m_panel->sizeHint().width(), m_face == Face::EmptyShell ? 12 : 240);
    // The wrapped texts (the preview, the hints) take the lines they need at that width.
    const int height = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width) : m_panel->sizeHint().height();
    return {width, height};
}

void RecordingHUDHoverMenu::paintEvent(QPaintEvent *)
{
    // The idle bar has no background of its own: only its orbs are drawn.
    if (m_face == Face::IdleBar)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HUDMenuTheme menuTheme = theme();
    const double border = increasedContrast ? 1.0 : 0.55;
    // A stroke is centred on its path, so the path moves in by half the border. At a width of 1
    // that is 0.5 on each side, which keeps the whole line inside the panel instead of cutting off
    // its outer half.
    const QRectF body = QRectF(m_panel->geometry()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath shape;
    shape.addRoundedRect(body, 12, 12);
    painter.fillPath(shape, menuTheme.surface());
    painter.setPen(
        QPen(menuTheme.isDark() ? QColor::fromRgbF(1, 1, 1, 0.12f) : QColor::fromRgbF(0, 0, 0, 0.08f), border));
    painter.drawPath(shape);
}

} // namespace murmela

#include "moc_RecordingHUDHoverMenu.cpp"
