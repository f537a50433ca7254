/*
 * Builds and paints one source as a row: type tile, title, status badge, type line, optional
 * marks, error and retry, and a menu that the actions button and the context menu share. The
 * constructor makes the parts once from its copy of the source; after that these methods change
 * only selection and colours. Colours are set in callbacks given to mindFollowTheme, and the paint
 * methods read what those left. A left press and the analysis item go out as signals, while retry,
 * refresh, diff and snapshot pass through run to the host's callbacks as detached tasks.
 */
#include "mind/ui/workspace/MindSourceRow.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/InstantMenuButton.h"
#include "mind/ui/MindListPages.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/workspace/MindSourceActionsButtons.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

// The colour comes by value, so the caller's own keeps its alpha; `alpha` runs from 0 to 1.
QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// `scale` applies to the label's own point size, so the text follows the application font: 10
// points at 0.8 give 8.
QLabel *smallLabel(const QString &text, const QString &objectName, double scale = 0.85)
{
    auto *label = plainLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

// `label`'s text in `ink`: a palette, not a style sheet, so that a row stays a plain widget.
void setInk(QLabel *label, const QColor &ink)
{
    QPalette colours = label->palette();
    // A matching colour is not enough to return early: without WA_SetPalette it may just be
    // inherited and would change with the parent. The return spares a palette change, and the
    // events it causes, when nothing differs.
    if (colours.color(QPalette::WindowText) == ink && label->testAttribute(Qt::WA_SetPalette))
        return;
    colours.setColor(QPalette::WindowText, ink);
    label->setPalette(colours);
}

// A type's icon at the tile's size, looked up once per icon theme: rows are made often.
QPixmap typePixmap(const QString &iconName)
{
    // The cache lasts for the whole run and belongs to the GUI thread, like the pixmaps in it. The
    // theme's name is part of the key, so a theme switch adds entries and keeps the old ones for a
    // switch back.
    static QHash<QString, QPixmap> made;
    const QString key = QIcon::themeName() + u'/' + iconName;
    auto found = made.constFind(key);
    if (found == made.constEnd())
        found = made.insert(key, mindIcon(iconName, QStyle::SP_FileIcon).pixmap(16, 16));
    return *found;
}

// Keeps a single icon, for the current theme. A null result is looked up again on each call, and
// callers have to cope with it. The reference is to the static icon, which a call after a theme
// switch replaces.
const QIcon &menuGlyph()
{
    static QString theme;
    static QIcon glyph;
    if (theme != QIcon::themeName() || glyph.isNull()) {
        theme = QIcon::themeName();
        glyph = themedIcon(QStringLiteral("view-more-symbolic"));
    }
    return glyph;
}

// The source type's tile: its icon on a tint of the type's colour.
class TypeTile final : public QLabel
{
public:
    // Set by the row's theme callback; assigning it does not by itself cause a repaint.
    QColor tint;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The tint goes first so that it lies under the icon. The block ends this painter
            // before QLabel opens its own, as a widget takes one active painter at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(rect(), 7, 7);
        }
        QLabel::paintEvent(event);
    }
};

// The actions button draws its glyph without the arrow of a button with a menu.
class GlyphButton final : public InstantMenuButton
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Only the paint option changes: the menu stays set on the button and still opens.
        option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

} // namespace

QString MindSourceStatusBadge::label(const QString &status)
{
    switch (mindSourceHealth(status)) {
    case MindSourceHealth::Ready:
        return mindText(u"mind.statusReady");
    case MindSourceHealth::Processing:
        return mindText(u"mind.statusProcessing");
    case MindSourceHealth::Failed:
        return mindText(u"mind.statusFailed");
    case MindSourceHealth::Pending:
        return mindText(u"mind.statusPending");
    case MindSourceHealth::Other:
        break;
    }
    // A status outside the four known healths is shown as it came, untranslated.
    return status;
}

MindSourceStatusBadge::MindSourceStatusBadge(const QString &status, QWidget *parent)
    : QLabel(label(status), parent)
{
    setObjectName(QStringLiteral("mind-source-status"));
    setTextFormat(Qt::PlainText);
    const MindSourceHealth health = mindSourceHealth(status);
    setProperty("health", int(health));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    small.setWeight(QFont::DemiBold);
    setFont(small);
    // The capsule's border and padding, and the indent a framed label gives its text: the badge
    // paints its own capsule, as a row is made often and a style sheet of its own would cost
    // each one a style of its own.
    setContentsMargins(7, 2, 7, 2);
    // Measured after setFont, so it is half an x of the reduced font; an x 7 pixels wide gives 3.
    setIndent(fontMetrics().horizontalAdvance(u'x') / 2);
    // `health` is captured by value, as the constructor's local is gone when a later theme change
    // runs this.
    mindFollowTheme(this, [this, health] {
        const QPalette colours = mindPalette(this);
        switch (health) {
        case MindSourceHealth::Ready:
            m_fill = withAlpha(QColor::fromRgbF(0.2f, 0.45f, 0.28f), 0.35f);
            break;
        case MindSourceHealth::Processing:
            m_fill = withAlpha(MindPaneColors::cta(), 0.18f);
            break;
        case MindSourceHealth::Failed:
            m_fill = withAlpha(QColor(Qt::red), 0.22f);
            break;
        default:
            m_fill = MindPaneColors::inset(colours);
        }
        // The fill has to be set before this, since readableOn picks an ink for that ground. The
        // update is needed because Qt does not notice a change of m_fill.
        setInk(this, MindPaneColors::readableOn(MindPaneColors::healthForeground(health, colours), colours, m_fill));
        update();
    });
}

QColor MindSourceStatusBadge::ink() const
{
    // The palette is the one place the ink is kept, so the border drawn from it follows setInk.
    return palette().color(QPalette::WindowText);
}

void MindSourceStatusBadge::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(ink(), 0.25f), 1));
        painter.setBrush(m_fill);
        // Half a pixel in on each side puts the 1-pixel line on pixel centres, sharp and not cut
        // off: a badge 60 wide is outlined from 0.5 to 59.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }
    QLabel::paintEvent(event);
}

// The arguments are moved into the members, so the body reads m_source; `source` has been moved
// from by then. The menu is a child of the row and is filled near the end, by fillMenu.
MindSourceRow::MindSourceRow(
    MindClient::Source source, QString notebookID, MindDetailPaneCallbacks callbacks, bool selected, QWidget *parent)
    : QFrame(parent)
    , m_source(std::move(source))
    , m_notebookID(std::move(notebookID))
    , m_callbacks(std::move(callbacks))
    , m_selected(selected)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("mind-source-row"));
    // Room for the selected row's edge, which the row paints itself.
    setContentsMargins(1, 1, 1, 1);
    // The row's height for a width is measured once: its wrapped title costs a text layout.
    auto *row = new MindHeightKeepingBox(QBoxLayout::LeftToRight, this);
    // Tight enough that a row of a common title fits the column at its narrowest.
    row->setContentsMargins(6, 8, 6, 8);
    row->setSpacing(8);

    auto *tile = new TypeTile;
    tile->setObjectName(QStringLiteral("mind-source-tile"));
    tile->setProperty("iconName", sourceTypeIcon(m_source.type));
    tile->setFixedSize(28, 28);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(typePixmap(sourceTypeIcon(m_source.type)));
    row->addWidget(tile, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    // A link or a file name as the title wraps too: the row stays as wide as the column.
    auto *title = plainLabel(mindBreakableText(m_source.title));
    // The drawn title has been through mindBreakableText; the accessible name keeps the source's
    // own text.
    title->setAccessibleName(m_source.title);
    title->setObjectName(QStringLiteral("mind-source-title"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    // The stretch gives the title all the width that the badge leaves.
    titleLine->addWidget(title, 1);
    titleLine->addWidget(new MindSourceStatusBadge(m_source.status), 0, Qt::AlignTop);
    text->addLayout(titleLine);

    auto *type = smallLabel(sourceTypeLabel(m_source), QStringLiteral("mind-source-type"), 0.8);
    text->addWidget(type);
    // Each of these stays null when the source has no such part; the theme callback at the end
    // tests them before styling.
    QLabel *quality = nullptr;
    QLabel *duplicate = nullptr;
    QLabel *message = nullptr;
    QPushButton *retry = nullptr;

    const MindSourceMetaBadges badges = sourceMetaBadges(m_source);
    if (badges.any()) {
        auto *marks = new QHBoxLayout;
        marks->setSpacing(6);
        if (badges.quality) {
            // The black and transparent colours last only until the theme callback sets the
            // capsule's style.
            quality = mindCapsule(
                AppLanguageStore::fillPlaceholders(mindText(u"mind.sourceQuality"), {QString::number(*badges.quality)}),
                Qt::black, Qt::transparent, Qt::transparent);
            quality->setObjectName(QStringLiteral("mind-source-quality"));
            marks->addWidget(quality);
        }
        if (badges.duplicate) {
            duplicate = mindCapsule(mindText(u"mind.sourceDuplicate"), Qt::black, Qt::transparent, Qt::transparent);
            duplicate->setObjectName(QStringLiteral("mind-source-duplicate"));
            marks->addWidget(duplicate);
        }
        // Keeps the marks together at the left instead of spread over the line.
        marks->addStretch(1);
        text->addLayout(marks);
    }

    if (mindSourceHealth(m_source.status) == MindSourceHealth::Failed) {
        // A missing message and one of blanks both come out empty, and the row then shows the
        // retry button alone.
        const QString error = m_source.error_message.value_or(QString()).trimmed();
        if (!error.isEmpty()) {
            message = smallLabel(error, QStringLiteral("mind-source-error"), 0.8);
            message->setWordWrap(true);
            text->addWidget(message);
        }
        retry = new QPushButton(mindText(u"mind.source.retryTranscription"));
        retry->setObjectName(QStringLiteral("mind-source-retry"));
        retry->setFlat(true);
        retry->setCursor(Qt::PointingHandCursor);
        connect(retry, &QPushButton::clicked, this, [this] { run(m_callbacks.retrySource, "Mind source retry"); });
        text->addWidget(retry, 0, Qt::AlignLeft);
    }
    row->addLayout(text, 1);

    auto *menuButton = new GlyphButton;
    menuButton->setObjectName(QStringLiteral("mind-source-actions-menu"));
    const QIcon &glyph = menuGlyph();
    // A theme without the icon gives a null one; three dots as text then keep the button from
    // being blank.
    if (glyph.isNull())
        menuButton->setText(QStringLiteral("\u22ef"));
    else
        menuButton->setIcon(glyph);
    menuButton->setAutoRaise(true);
    menuButton->setFixedSize(22, 22);
    menuButton->setMenu(m_menu);
    row->addWidget(menuButton, 0, Qt::AlignTop);
    fillMenu();

    setAutoFillBackground(false);
    // Inks go in palettes: the row and its usual parts carry no style sheet, so making one does
    // not make a style of its own for each part, nor does following the theme. Only the rare
    // parts (quality, duplicate, failure) keep theirs.
    mindFollowTheme(this, [=, this] {
        // The captured pointers are copies: the constructor's locals are gone when a later theme
        // change runs this, while the widgets live on as the row's children.
        const QPalette colours = mindPalette(this);
        const QColor ink = colours.color(QPalette::WindowText);
        const QColor muted = MindPaneColors::muted(colours);
        // A type without a colour of its own takes the muted ink. The tint is then made from the
        // adjusted colour, not from the raw one.
        const QColor tileColour = MindPaneColors::readable(sourceTypeColor(m_source.type).value_or(muted), colours);
        tile->setProperty("tileColor", tileColour);
        // The tile needs no update of its own: the one in styleFrame covers the whole row, and the
        // children in that area are drawn again with it.
        tile->tint = withAlpha(tileColour, 0.18f);
        setInk(title, ink);
        setInk(type, muted);
        if (quality)
            quality->setStyleSheet(
                mindCapsuleStyle(ink, withAlpha(colours.color(QPalette::Mid), 0.3f), Qt::transparent));
        if (duplicate) {
            // The same tone is the capsule's fill and the ground its text is made readable on, so
            // the two must change together.
            const QColor tone = withAlpha(QColor(255, 149, 0), 0.18f);
            duplicate->setStyleSheet(mindCapsuleStyle(
                MindPaneColors::readableOn(QColor(255, 149, 0), colours, tone), tone, Qt::transparent));
        }
        if (message)
            message->setStyleSheet(
                QStringLiteral("color: %1;")
                    .arg(MindPaneColors::readable(QColor::fromRgbF(0.95f, 0.3f, 0.3f), colours).name()));
        if (retry)
            retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; text-align: left;"
                                                " padding: 0; border: none; }")
                                     .arg(MindPaneColors::readable(MindPaneColors::cta(), colours).name()));
        styleFrame();
    });
}

void MindSourceRow::setSelected(bool selected)
{
    // An unchanged value causes no repaint, so calling this on every row when the selection moves
    // redraws just the rows that change.
    if (selected == m_selected)
        return;
    m_selected = selected;
    styleFrame();
}

void MindSourceRow::styleFrame()
{
    // Taken from the palette in force now, which is why the theme callback calls this as well as
    // setSelected; paintEvent only reads it.
    m_edgeFill = MindPaneColors::inset(mindPalette(this));
    update();
}

void MindSourceRow::paintEvent(QPaintEvent *event)
{
    if (m_selected) {
        // An unselected row skips this block and lets the parent's ground show through. The
        // painter ends with the block, before QFrame paints on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(MindPaneColors::cta(), 0.55f), 1));
        painter.setBrush(m_edgeFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    QFrame::paintEvent(event);
}

void MindSourceRow::fillMenu()
{
    const auto add = [this](QStringView key, const char *name, std::function<void()> action) {
        QAction *item = m_menu->addAction(mindText(key));
        item->setObjectName(QString::fromLatin1(name));
        // The row is the connection's context, so no action reaches it once it is being destroyed.
        connect(item, &QAction::triggered, this, std::move(action));
    };
    // This goes by the mapped health, as the retry button in the row does, so both appear for the
    // same statuses.
    if (mindSourceHealth(m_source.status) == MindSourceHealth::Failed)
        add(u"mind.source.retryTranscription", "mind-source-action-retry",
            [this] { run(m_callbacks.retrySource, "Mind source retry"); });
    add(u"mind.source.refresh", "mind-source-action-refresh",
        [this] { run(m_callbacks.refreshSource, "Mind source refresh"); });
    add(u"mind.source.showDiff", "mind-source-action-diff", [this] { run(m_callbacks.showDiff, "Mind source diff"); });
    // These test the raw texts: "Ready" is drawn ready, yet it offers no analysis.
    if (m_source.status == u"ready") {
        // Goes out as a signal rather than through run, so it needs no callback from the host.
        add(u"mind.articleAnalysis.run", "mind-source-action-analysis", [this] { Q_EMIT analysisRequested(m_source); });
        m_menu->addSeparator();
    }
    if (m_source.type == u"url")
        add(u"mind.source.webSnapshot", "mind-source-action-snapshot",
            [this] { run(m_callbacks.fetchWebSnapshot, "Mind web snapshot"); });
    // last() needs a list that is not empty, which the refresh and diff items ensure. A ready
    // source of another type than url already ends in a separator; a ready url source gets a
    // second one after its snapshot item. The quick actions stand apart either way.
    if (!m_menu->actions().last()->isSeparator())
        m_menu->addSeparator();
    MindSourceActionsButtons::addTo(m_menu, m_notebookID, QStringLiteral("source"), m_source.id);
}

void MindSourceRow::run(const MindDetailPaneCallbacks::WithSource &callback, const char *what)
{
    // A host may leave a callback empty: the item is still listed then, but choosing it does
    // nothing.
    if (callback)
        detach(callback(m_source), QString::fromLatin1(what));
}

void MindSourceRow::mousePressEvent(QMouseEvent *event)
{
    // Sent on the press, not the release, and also for a press on the row's plain labels, which
    // pass it up. A directly connected slot must not delete the row at once, as the event still
    // goes to QFrame below; deleteLater is the way.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked(m_source.id);
    QFrame::mousePressEvent(event);
}

void MindSourceRow::contextMenuEvent(QContextMenuEvent *event)
{
    // popup returns at once, whereas exec would run a nested event loop in which the row could be
    // deleted.
    m_menu->popup(event->globalPos());
}

} // namespace murmela

#include "moc_MindSourceRow.cpp"
