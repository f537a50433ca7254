/*
 * Draws the studio's artifacts: a card for a job in progress, a grid of artifact cards and a
 * dialog that previews one artifact. The gallery's show() rebuilds the list m_placed and place()
 * lays it out; a resize calls place() again with the same widgets when the column count changes.
 * What the user chooses leaves through std::function callbacks, from the gallery with the
 * artifact's id, and an empty callback is skipped. The cards are snapshots, so changed artifacts
 * or a new selection need another show().
 */
#include "mind/ui/studio/MindStudioGallery.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/ui/OwnedModal.h"
#include "mind/studio/MindStudioKinds.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/TextContrast.h"
#include "mind/ui/MindPanePieces.h"
#include "foundation/ui/PlainLabel.h"

using namespace Qt::StringLiterals;

namespace murmela {

namespace {

// `lines` is 0 for free wrapping, 1 for a single unwrapped line, and above 1 for wrapping under a
// height limit.
QLabel *textLabel(const QString &text, qreal scale, QFont::Weight weight, int lines = 0)
{
    auto *label = plainLabel(text);
    // Titles and excerpts are data: markup in them must show as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(lines != 1);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    label->setFont(font);
    // The limit cuts text off without an ellipsis. Three lines at a line spacing of 16 give 3 * 16
    // + 2 = 50 pixels.
    if (lines > 1)
        label->setMaximumHeight(QFontMetrics(font).lineSpacing() * lines + 2);
    return label;
}

// A card that reports clicks and context-menu requests.
class ArtifactCard final : public QFrame
{
public:
    // Plain functions, as the class has no Q_OBJECT and so no signals of its own. Either may stay
    // unset.
    std::function<void()> clicked;
    std::function<void(const QPoint &)> menu;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the card drops the click. The handler may refresh the gallery, and the
        // base call below still needs this object, which is why show() deletes cards with
        // deleteLater().
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
            clicked();
        QFrame::mouseReleaseEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (menu)
            menu(event->globalPos());
    }
};

} // namespace

MindStudioGeneratingCardView::MindStudioGeneratingCardView(std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
    , m_label(textLabel(QString(), 1.0, QFont::Medium, 2))
    , m_bar(new QProgressBar)
    , m_percent(textLabel(QString(), 0.9, QFont::DemiBold, 1))
    , m_cancel(new QPushButton(mindText(u"mind.studio.jobCancel")))
{
    setObjectName(u"mind-studio-generating-card"_s);
    setMinimumHeight(72);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *spinner = new QProgressBar;
    // An empty range makes the bar a running busy indicator without a value.
    spinner->setRange(0, 0);
    spinner->setFixedSize(16, 16);
    spinner->setTextVisible(false);
    row->addWidget(spinner);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(4);
    stack->addWidget(m_label);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(6);
    stack->addWidget(m_bar);
    row->addLayout(stack, 1);
    QFont mono = m_percent->font();
    mono.setStyleHint(QFont::Monospace);
    m_percent->setFont(mono);
    row->addWidget(m_percent);
    column->addLayout(row);
    m_cancel->setObjectName(u"mind-studio-generating-cancel"_s);
    m_cancel->setFlat(true);
    connect(m_cancel, &QPushButton::clicked, this, [onCancel] {
        if (onCancel)
            onCancel();
    });
    column->addWidget(m_cancel, 0, Qt::AlignLeft);
}

// progressPct has to lie in 0 to 100: the bar ignores a value outside its range, while the text
// would still print it.
void MindStudioGeneratingCardView::setJob(const QString &label, int progressPct)
{
    m_label->setText(label);
    m_bar->setValue(progressPct);
    m_percent->setText(QString::number(progressPct) + u'%');
}

void MindStudioGeneratingCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = mindPalette(this).color(QPalette::Highlight);
    QColor fill = accent;
    fill.setAlphaF(0.18f);
    QPainterPath shape;
    // The half-pixel inset puts the one-pixel outline inside the widget; on the bare rectangle its
    // outer half would be clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, fill);
    QColor edge = accent;
    edge.setAlphaF(0.35f);
    QPen pen(edge, 1);
    // Dashes are measured in pen widths, here 6 pixels drawn and 4 left out.
    pen.setDashPattern({6, 4});
    painter.setPen(pen);
    painter.drawPath(shape);
}

// m_grid is built on m_cells, so the class must declare m_cells first: members are initialised in
// order of declaration.
MindStudioArtifactGalleryView::MindStudioArtifactGalleryView(Callbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
    , m_cells(new QWidget)
    , m_grid(new QGridLayout(m_cells))
{
    setObjectName(u"mind-studio-artifact-gallery"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The cells stand in the studio column, which scrolls: a scroll of their own inside it shrank
    // to a strip showing one card.
    m_grid->setContentsMargins(0, 0, 0, 0);
    // The same gap that columnsFor() reckons with; the two must agree or the cards would not fit
    // as computed.
    m_grid->setSpacing(kSpacing);
    layout->addWidget(m_cells);
}

// n cards need n widths and n - 1 gaps, so one gap is added to the width before dividing. With
// cards of 150 and gaps of 10, a width of 470 gives 480 / 160 = 3. The minimum of 1 also keeps
// place() from dividing by zero.
int MindStudioArtifactGalleryView::columnsFor(int width)
{
    return std::max(1, (width + kSpacing) / (kMinCardWidth + kSpacing));
}

void MindStudioArtifactGalleryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width known before the gallery stood in its pane was a guess: the grid follows the real one.
    if (const int columns = columnsFor(width()); columns != m_columns)
        place(columns);
}

void MindStudioArtifactGalleryView::place(int columns)
{
    // Deletes the layout items only; the widgets stay children of m_cells and are added again
    // below.
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item;
    // A grid layout never shrinks its counts and keeps old stretches. Going from three columns to
    // two would otherwise leave an empty third column taking its share of the width.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    for (int r = 0; r < m_grid->rowCount(); ++r)
        m_grid->setRowStretch(r, 0);
    m_columns = columns;
    int at = 0;
    for (const QPointer<QWidget> &cell : std::as_const(m_placed)) {
        // A widget deleted since show() has become null. `at` does not advance for it, so no hole
        // appears in the grid.
        if (!cell)
            continue;
        m_grid->addWidget(cell, at / columns, at % columns, Qt::AlignTop);
        ++at;
    }
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
    // The first row below the cards takes the spare height, so the cards stay at the top. Five
    // cards in three columns fill rows 0 and 1, and (5 + 2) / 3 = 2.
    m_grid->setRowStretch((at + columns - 1) / columns, 1);
}

// `card` is an optional widget put before the artifacts. The gallery does not delete it: when a
// later call passes another or none, it is only detached, without a parent, and its owner must see
// to it.
void MindStudioArtifactGalleryView::show(
    const QList<MindClient::Artifact> &artifacts, const std::optional<QString> &selectedID, QWidget *card)
{
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        if (QWidget *widget = item->widget(); widget && widget != card) {
            // The property tells the gallery's own cards, which it deletes, from a widget passed
            // in as `card`.
            if (widget->property("artifactID").isValid()) {
                // A card waiting for deleteLater() is still a child of m_cells. The mark keeps
                // cardFor() from returning it instead of the new card with the same id.
                widget->setProperty("gone", true);
                widget->deleteLater();
            } else
                widget->setParent(nullptr);
        }
        delete item;
    }
    m_placed.clear();
    if (card)
        m_placed.append(card);
    for (const MindClient::Artifact &artifact : artifacts)
        m_placed.append(artifactCard(artifact, selectedID && *selectedID == artifact.id));
    place(columnsFor(width()));
}

// Returns null when no live card has the id. Only direct children are searched, which the cards
// become once place() has added them.
QWidget *MindStudioArtifactGalleryView::cardFor(const QString &id) const
{
    for (QWidget *child : m_cells->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->property("artifactID").toString() == id && !child->property("gone").toBool())
            return child;
    return nullptr;
}

// The card is returned without a parent; place() hands it to m_cells through the grid.
QWidget *MindStudioArtifactGalleryView::artifactCard(const MindClient::Artifact &artifact, bool selected)
{
    auto *card = new ArtifactCard;
    card->setObjectName(u"mind-studio-artifact-card"_s);
    card->setProperty("artifactID", artifact.id);
    card->setProperty("selected", selected);
    card->setMinimumHeight(96);
    card->setCursor(Qt::PointingHandCursor);
    const QColor border
        = selected ? QColor::fromRgbF(0.95f, 0.78f, 0.18f, 0.7f) : MindPaneColors::border(mindPalette(this));
    // The selector names the card, so the border and background do not spread to the labels
    // inside. HexArgb keeps the alpha, which the plain colour name would drop.
    card->setStyleSheet(u"#mind-studio-artifact-card { background: %1; border: %2px solid %3; border-radius: 12px; }"_s
                            .arg(MindPaneColors::inset(mindPalette(this)).name(QColor::HexArgb))
                            .arg(selected ? 2 : 1)
                            .arg(border.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *icon = plainLabel();
    icon->setPixmap(mindIcon(MindStudioKinds::icon(artifact.type), QStyle::SP_FileIcon).pixmap(16, 16));
    header->addWidget(icon);
    QLabel *kind = textLabel(MindStudioKinds::label(artifact.type), 0.8, QFont::DemiBold, 1);
    kind->setStyleSheet(u"color: %1;"_s.arg(MindPaneColors::muted(mindPalette(this)).name()));
    header->addWidget(kind, 1);
    column->addLayout(header);
    // The card's style sheet freezes the palette it had when made, the desktop's: its title takes
    // the window's ink itself, as the lines below it do.
    QLabel *title = textLabel(artifact.title, 1.0, QFont::DemiBold, 3);
    title->setObjectName(u"mind-studio-artifact-title"_s);
    title->setStyleSheet(u"color: %1;"_s.arg(
        MindPaneColors::readable(mindPalette(this).color(QPalette::WindowText), mindPalette(this)).name()));
    column->addWidget(title);
    const QString excerpt = artifact.body_text.value_or(QString()).trimmed();
    // The unreadable notice wins over an excerpt. A note shows no excerpt, nor does a body that is
    // missing or only white space.
    if (artifact.unreadable) {
        QLabel *text = textLabel(mindText(u"mind.studio.unreadable"), 0.8, QFont::Normal, 3);
        text->setObjectName(u"mind-studio-artifact-unreadable"_s);
        text->setStyleSheet(u"color: %1;"_s.arg(MindPaneColors::muted(mindPalette(this)).name()));
        column->addWidget(text);
    } else if (!excerpt.isEmpty() && artifact.type != u"note") {
        // Cut to 400 characters first, so a long body is not laid out in full for a label of three
        // lines.
        QLabel *text = textLabel(excerpt.left(400), 0.8, QFont::Normal, 3);
        text->setObjectName(u"mind-studio-artifact-excerpt"_s);
        text->setStyleSheet(u"color: %1;"_s.arg(MindPaneColors::muted(mindPalette(this)).name()));
        column->addWidget(text);
    }
    if (artifact.note_id) {
        QLabel *saved = textLabel(mindText(u"mind.studioSavedAsNote"), 0.8, QFont::Normal, 1);
        saved->setObjectName(u"mind-studio-artifact-saved"_s);
        saved->setStyleSheet(
            u"color: %1;"_s.arg(MindPaneColors::readable(MindPaneColors::cta(), mindPalette(this)).name()));
        column->addWidget(saved);
    }
    column->addStretch(1);
    // The handlers outlive this call, so they copy the id and do not hold the artifact reference.
    const QString id = artifact.id;
    card->clicked = [this, id] {
        if (m_callbacks.onSelect)
            m_callbacks.onSelect(id);
    };
    card->menu = [this, id, card](const QPoint &at) {
        // A refresh of the gallery deletes the card, and its menu, while the menu is open.
        OwnedModal<QMenu> menu(card);
        const auto add = [&](QStringView key, const WithID &action) {
            QAction *item = menu->addAction(mindText(key));
            item->setObjectName(key.toString());
            // The action and id are copied and the gallery is the context object, so the choice
            // still works if the card goes away while the menu is open.
            connect(item, &QAction::triggered, this, [action, id] {
                if (action)
                    action(id);
            });
        };
        add(u"mind.studioShare", m_callbacks.onShare);
        add(u"mind.studioSaveAsNote", m_callbacks.onSaveAsNote);
        menu->addSeparator();
        add(u"mind.studioDelete", m_callbacks.onDelete);
        // exec() runs a nested event loop in which the card may be deleted, so nothing of the card
        // may be used after it.
        menu->exec(at);
    };
    return card;
}

// A given preview becomes a child of the sheet's body through the layout and is destroyed with it;
// null leaves just the header. Of the artifact only the id is kept.
MindStudioPreviewSheet::MindStudioPreviewSheet(
    const MindClient::Artifact &artifact, QWidget *preview, Actions actions, QWidget *parent)
    : QDialog(parent)
    , m_artifactID(artifact.id)
    , m_body(new QWidget)
    , m_toolbar(new QWidget)
{
    setObjectName(u"mind-studio-preview-sheet"_s);
    // Before anything takes its colours from the sheet.
    mindSheetLook(this);
    setWindowTitle(mindText(u"mind.studioPreviewTitle"));
    setMinimumSize(520, 420);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    auto *close = new QPushButton(mindText(u"mind.studioClosePreview"));
    close->setObjectName(u"mind-studio-preview-close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    bar->addStretch(1);
    const auto button = [&](QStringView key, const QString &name, std::function<void()> action) {
        auto *b = new QPushButton(mindText(key));
        b->setObjectName(name);
        // Captured by value, because the click comes long after the constructor's `actions` is
        // gone.
        connect(b, &QPushButton::clicked, this, [action] {
            if (action)
                action();
        });
        bar->addWidget(b);
        return b;
    };
    // Export buttons need both this type and a callback. The two MP4 buttons differ only in the
    // flag they pass.
    if (artifact.type == u"video_overview" && actions.onExportSlides) {
        const auto exportAs = actions.onExportSlides;
        button(u"mind.studioExportPptx", u"mind-slide-export-pptx"_s, [exportAs] { exportAs(u"pptx"_s, false); });
        button(u"mind.studioExportPdf", u"mind-slide-export-pdf"_s, [exportAs] { exportAs(u"pdf"_s, false); });
        button(u"mind.studioExportMp4", u"mind-slide-export-mp4"_s, [exportAs] { exportAs(u"mp4"_s, false); });
        button(
            u"mind.studioExportMp4Music", u"mind-slide-export-mp4-music"_s, [exportAs] { exportAs(u"mp4"_s, true); });
    }
    button(u"mind.studioShare", u"mind-studio-preview-share"_s, actions.onShare);
    button(u"mind.studioSaveAsNote", u"mind-studio-preview-save-note"_s, actions.onSaveAsNote);
    QPushButton *remove = button(u"mind.studioDelete", u"mind-studio-preview-delete"_s, actions.onDelete);
    // Its red on its own face, in the ink only: a style sheet of its own would give the button
    // the style's light face whatever the window's look.
    QPalette red = palette();
    // The face decides which red to start from: lightness below 0.5 takes the pale one, anything
    // else the dark one.
    const QColor face = red.color(QPalette::Button);
    red.setColor(QPalette::ButtonText,
        MindColorContrast::readable(
            {face}, face.lightnessF() < 0.5 ? QColor(255, 120, 110) : QColor(200, 30, 20), TextContrast::kMinimum));
    remove->setPalette(red);
    root->addWidget(m_toolbar);

    auto *scroll = new QScrollArea;
    // Lets m_body follow the viewport's size; without it the stretch below would have no spare
    // height to give out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QVBoxLayout(m_body);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = plainLabel();
    icon->setPixmap(mindIcon(MindStudioKinds::icon(artifact.type), QStyle::SP_FileIcon).pixmap(20, 20));
    header->addWidget(icon);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *title = textLabel(artifact.title, 1.15, QFont::DemiBold);
    title->setObjectName(u"mind-studio-preview-title"_s);
    names->addWidget(title);
    QLabel *kind = textLabel(MindStudioKinds::label(artifact.type), 0.9, QFont::Normal);
    kind->setStyleSheet(u"color: %1;"_s.arg(MindPaneColors::muted(mindPalette(this)).name()));
    names->addWidget(kind);
    header->addLayout(names, 1);
    column->addLayout(header);
    // A preview that grows (the mind map) takes the height an enlarged sheet has to spare.
    const bool grows = preview && (preview->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag);
    if (preview)
        column->addWidget(preview, grows ? 1 : 0);
    // A preview of fixed height is kept at the top by this stretch. Beside a growing preview it
    // would claim part of the height.
    if (!grows)
        column->addStretch(1);
    scroll->setWidget(m_body);
    root->addWidget(scroll, 1);
}

// QDialog sends Escape and the window's close button here alike, so both are held while the
// toolbar is disabled.
void MindStudioPreviewSheet::reject()
{
    // While the pane works nothing in the sheet reacts, Escape included.
    if (m_toolbar->isEnabled())
        QDialog::reject();
}

// The toolbar's enabled state doubles as the busy flag that reject() reads; disabling it for
// another reason would also block closing.
void MindStudioPreviewSheet::setBusy(bool busy)
{
    m_body->setEnabled(!busy);
    m_toolbar->setEnabled(!busy);
}

} // namespace murmela

#include "moc_MindStudioGallery.cpp"
