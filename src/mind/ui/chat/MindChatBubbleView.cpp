/*
 * Draws one chat message as a card: its text, then attachments, cited sources and, for a non-empty
 * answer, a row of actions. The constructor builds all of it from the stored message; afterwards
 * setText changes only the text, and the source list folds and unfolds. A long text is laid out in
 * part, while copying, saving and the whole-text button work from the full stored message. Saving
 * runs as a coroutine that may outlive the bubble, and its progress is kept in three flags from
 * which one method sets the button and the error line.
 */
#include "mind/ui/chat/MindChatBubbleView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/chat/MindChatHighlights.h"
#include "mind/ui/chat/MindChatClipboard.h"
#include "mind/ui/chat/MindChatRichContentView.h"
#include "mind/ui/chat/MindChatStyle.h"
#include "foundation/ui/LongText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// What of a message is laid out in the bubble: all of it, or its beginning in bounded pieces.
QString shownPart(const QString &text)
{
    // The cut comes before the split into pieces, so the work of laying out is bounded by the
    // shown length and not by the length of the message.
    return LongText::isCut(text) ? LongText::inPieces(QStringView(text).first(LongText::shownLength(text))) : text;
}

// One function shared by all bubbles, created empty on first use. Empty means that saveInsight
// falls back to mindSaveInsight.
MindChatBubbleView::InsightSaver &insightSaver()
{
    static MindChatBubbleView::InsightSaver saver;
    return saver;
}

QColor alpha(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// One cited source under an answer: its number and title, then its snippet in three lines at most.
// A button, so that the keyboard (Space) and a screen reader's press open it as a click does.
class CitationChip final : public QAbstractButton
{
public:
    CitationChip(const MindChatCitation &citation, const MindChatColors &colors, std::function<void()> activated)
    {
        setObjectName(QStringLiteral("mind-citation-chip-") + QString::number(citation.index));
        setCursor(Qt::PointingHandCursor);
        // Laid out as the plain box it was: a button's own policy would fix its height.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The title is filled in last, so a "%1" inside it stays as it is: index 3 gives "[3] %2"
        // first, and only then is the title put in.
        const QString heading = QStringLiteral("[%1] %2").arg(citation.index).arg(citation.sourceTitle);
        // The visible text sits in child labels and the button's own text is empty, so a screen
        // reader needs the name set here.
        setAccessibleName(heading);
        connect(this, &QAbstractButton::clicked, this, std::move(activated));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(2);
        auto *title = plainLabel(heading);
        title->setTextFormat(Qt::PlainText);
        title->setFont(MindChatStyle::font(10, QFont::DemiBold));
        MindChatStyle::tint(title, colors.text);
        auto *snippet = plainLabel();
        snippet->setTextFormat(Qt::PlainText);
        snippet->setWordWrap(true);
        snippet->setFont(MindChatStyle::font(10));
        MindChatStyle::tint(snippet, colors.secondary);
        const QFontMetrics metrics(snippet->font());
        // The height cap does the limiting, not the text: with a line spacing of 13 pixels the
        // label gets at most 3 * 13 + 2 = 41 pixels, however long the snippet is.
        snippet->setMaximumHeight(metrics.lineSpacing() * 3 + 2);
        snippet->setText(citation.snippet);
        layout->addWidget(title);
        layout->addWidget(snippet);
    }

protected:
    // The labels draw the chip; the keyboard's focus shows as the style's focus frame.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QStyleOptionFocusRect option;
        option.initFrom(this);
        QStylePainter painter(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
};

// An attached image cut to a rounded 72 × 72 tile; nothing for bytes that do not decode.
QLabel *imageTile(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes))
        return nullptr;
    const int side = 72;
    // Expanding makes the shorter side 72 and lets the longer one run over. A 200 × 100 image
    // becomes 144 × 72 and is drawn at x = (72 - 144) / 2 = -36, so its middle shows and both
    // sides are cut equally.
    const QImage filled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap tile(side, side);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 8, 8);
    painter.setClipPath(clip);
    painter.drawImage(QPointF((side - filled.width()) / 2.0, (side - filled.height()) / 2.0), filled);
    // Painting must be finished before the pixmap is handed to the label, since a pixmap should
    // not be copied while a painter is active on it.
    painter.end();
    auto *label = plainLabel();
    label->setObjectName(QStringLiteral("mindChatImageTile"));
    label->setFixedSize(side, side);
    label->setPixmap(tile);
    return label;
}

} // namespace

MindChatBubbleView::MindChatBubbleView(MindChatMessage message, QString notebookID, QWidget *parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_notebookID(std::move(notebookID))
    , m_card(new MindChatCard)
{
    setObjectName(QStringLiteral("mindChatBubble"));
    const MindChatColors colors = MindChatColors::current();
    const bool user = m_message.role == MindChatMessage::Role::User;
    m_card->setObjectName(user ? QStringLiteral("mindChatBubbleUser") : QStringLiteral("mindChatBubbleAnswer"));
    m_card->setColors(user ? alpha(colors.ctaFill, 0.14) : alpha(colors.inset, 0.95),
        user ? alpha(colors.ctaFill, 0.35) : colors.hairline);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The gap goes on the left of a user's message and on the right of an answer, which pushes the
    // two kinds to opposite sides.
    if (user)
        row->addSpacing(48);
    row->addWidget(m_card, 1, Qt::AlignTop);
    if (!user)
        row->addSpacing(24);

    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    // Only one of the two text widgets is made: the rich view for an answer, the selectable plain
    // label for any other role. setText relies on this to find the widget to update.
    if (m_message.role == MindChatMessage::Role::Assistant) {
        m_rich = new MindChatRichContentView;
        MindChatStyle::tint(m_rich, colors.text);
        m_rich->setText(shownPart(m_message.text));
        layout->addWidget(m_rich);
        // Shown with the card, not here: a parentless widget that is shown becomes a window, and
        // a show before the card's lays the text out at a width it will not have.
        if (m_message.text.isEmpty())
            m_rich->hide();
    } else {
        m_plain = MindChatStyle::selectableText(shownPart(m_message.text));
        m_plain->setObjectName(QStringLiteral("mindChatPlainText"));
        MindChatStyle::tint(m_plain, colors.text);
        layout->addWidget(m_plain);
        if (m_message.text.isEmpty())
            m_plain->hide();
    }
    // Under a text shown in part: opens it whole.
    m_whole = new QPushButton(LongText::moreLine(), m_card);
    m_whole->setObjectName(QStringLiteral("mindChatWholeText"));
    m_whole->setFlat(true);
    m_whole->setVisible(LongText::isCut(m_message.text));
    // The text is read from the stored message at the click, so a text set later by setText is the
    // one opened.
    connect(m_whole, &QPushButton::clicked, this, [this] { LongText::showWhole(this, {}, m_message.text); });
    layout->addWidget(m_whole);
    // The order of these three calls is the order on the card from top to bottom. Each adds
    // nothing when the message has nothing for it.
    addAttachments(layout);
    addSources(layout);
    addActions(layout);
}

// Replaces the stored text as well as the shown one, so that copying, saving and opening the whole
// text follow it. Attachments, sources and the action row are left alone, as they are built once
// in the constructor.
void MindChatBubbleView::setText(const QString &text)
{
    m_message.text = text;
    if (m_rich) {
        m_rich->setText(shownPart(text));
        m_rich->setVisible(!text.isEmpty());
    } else if (m_plain) {
        m_plain->setText(shownPart(text));
        m_plain->setVisible(!text.isEmpty());
    }
    m_whole->setVisible(LongText::isCut(text));
}

// Applies to the next save of every bubble, not to one already running, which holds its own copy.
// Passing an empty function brings back the default.
void MindChatBubbleView::setInsightSaver(InsightSaver saver)
{
    insightSaver() = std::move(saver);
}

void MindChatBubbleView::addAttachments(QLayout *layout)
{
    const MindChatColors colors = MindChatColors::current();
    QList<QLabel *> tiles;
    for (const QByteArray &bytes : m_message.images) {
        // Images that do not decode give a null tile and are left out of the strip.
        if (QLabel *tile = imageTile(bytes))
            tiles.append(tile);
    }
    if (!m_message.images.isEmpty()) {
        auto *strip = new QWidget;
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        for (QLabel *tile : tiles)
            row->addWidget(tile);
        row->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("mindChatImages"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(76);
        scroll->setWidget(strip);
        // Both fills are switched off after setWidget, because that call turns on the background
        // fill of the widget it takes; done earlier, the strip would still paint over the card's
        // colour.
        scroll->viewport()->setAutoFillBackground(false);
        strip->setAutoFillBackground(false);
        layout->addWidget(scroll);
    }
    for (const MindChatPDFAttachment &pdf : m_message.pdfs) {
        auto *line = plainLabel(QStringLiteral("▤ ") + pdf.filename);
        line->setObjectName(QStringLiteral("mindChatPdf"));
        line->setTextFormat(Qt::PlainText);
        line->setFont(MindChatStyle::font(11));
        MindChatStyle::tint(line, colors.secondary);
        layout->addWidget(line);
    }
}

void MindChatBubbleView::addSources(QLayout *layout)
{
    if (m_message.citations.isEmpty())
        return;
    const MindChatColors colors = MindChatColors::current();
    m_sourcesToggle = new QToolButton;
    m_sourcesToggle->setObjectName(QStringLiteral("mindChatSourcesToggle"));
    m_sourcesToggle->setCheckable(true);
    m_sourcesToggle->setAutoRaise(true);
    m_sourcesToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sourcesToggle->setArrowType(Qt::RightArrow);
    m_sourcesToggle->setText(MindChatStyle::t(u"mind.chat.showSources"));
    m_sourcesToggle->setFont(MindChatStyle::font(11, QFont::DemiBold));
    MindChatStyle::tint(m_sourcesToggle, colors.secondary);
    m_sources = new QWidget;
    m_sources->setObjectName(QStringLiteral("mindChatSources"));
    auto *list = new QVBoxLayout(m_sources);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(4);
    // The citation is captured by value, so the chip keeps its own copy for the signal and does
    // not depend on the loop's reference.
    for (const MindChatCitation &citation : m_message.citations)
        list->addWidget(new CitationChip(citation, colors, [this, citation] { Q_EMIT citationActivated(citation); }));
    // Starts folded, in step with the unchecked toggle and its right arrow. From then on the
    // toggled handler changes list and arrow together.
    m_sources->hide();
    connect(m_sourcesToggle, &QToolButton::toggled, this, [this](bool open) {
        m_sources->setVisible(open);
        m_sourcesToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    layout->addWidget(m_sourcesToggle);
    layout->addWidget(m_sources);
}

void MindChatBubbleView::addActions(QLayout *layout)
{
    // Decided once, at construction: a user's message or an answer that is still empty gets no
    // action row.
    if (m_message.role != MindChatMessage::Role::Assistant || m_message.text.isEmpty())
        return;
    const MindChatColors colors = MindChatColors::current();
    const QColor ink = alpha(colors.secondary, 0.7);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_copy = MindChatStyle::iconButton(
        QStringLiteral("edit-copy"), QStringLiteral("⧉"), MindChatStyle::t(u"mind.chat.copy"));
    m_copy->setObjectName(QStringLiteral("mindChatCopy"));
    connect(m_copy, &QToolButton::clicked, this, &MindChatBubbleView::copy);
    row->addWidget(m_copy);
    // Feedback is shown and sends nothing.
    for (const QString &glyph : {QStringLiteral("▲"), QStringLiteral("▼")}) {
        auto *feedback = plainLabel(glyph);
        feedback->setFont(MindChatStyle::font(10));
        MindChatStyle::tint(feedback, ink);
        row->addWidget(feedback);
    }
    // Saving needs a notebook to save into. Without one a plain star takes the button's place, and
    // no save button is made, which is why the methods below test m_save.
    if (!m_notebookID.isEmpty()) {
        m_save = new QToolButton;
        m_save->setObjectName(QStringLiteral("mind-save-insight"));
        m_save->setAutoRaise(true);
        m_save->setFont(MindChatStyle::font(11, QFont::DemiBold));
        m_save->setToolTip(MindChatStyle::t(u"mind.saveInsight.hint"));
        m_save->setAccessibleName(MindChatStyle::t(u"mind.saveInsight"));
        connect(m_save, &QToolButton::clicked, this, &MindChatBubbleView::saveInsight);
        row->addWidget(m_save);
    } else {
        auto *bookmark = plainLabel(QStringLiteral("☆"));
        bookmark->setObjectName(QStringLiteral("mindChatBookmark"));
        row->addWidget(bookmark);
    }
    row->addStretch(1);
    // Gives the whole row one faded colour. The stretch at the end is a layout item without a
    // widget, hence the null test.
    for (int i = 0; i < row->count(); ++i) {
        if (QWidget *widget = row->itemAt(i)->widget())
            MindChatStyle::tint(widget, ink);
    }
    // QLayout has no addLayout, so the cast is needed. It holds because the constructor passes its
    // QVBoxLayout; a caller with another kind of layout would break it.
    static_cast<QVBoxLayout *>(layout)->addLayout(row);
    m_insightError = plainLabel(MindChatStyle::t(u"mind.saveInsight.error"));
    m_insightError->setObjectName(QStringLiteral("mind-save-insight-error"));
    m_insightError->setFont(MindChatStyle::font(10));
    MindChatStyle::tint(m_insightError, QColor(0xf0, 0x8a, 0x24));
    layout->addWidget(m_insightError);
    // Gives the save button its first text and sets whether the error line is visible, so it must
    // come after both have been created.
    showInsightState();
}

void MindChatBubbleView::copy()
{
    // Takes the full stored text, even when the card shows only the beginning.
    MindChatClipboard::writeText(m_message.text);
}

void MindChatBubbleView::saveInsight()
{
    // Refuses a second click while a save is running and any click after one has succeeded. A
    // failed save leaves both flags false, so it can be tried again.
    if (m_insightBusy || m_insightSaved || !m_save)
        return;
    m_insightBusy = true;
    m_insightFailed = false;
    // Shown before the save starts: the button is disabled at once and an error left from an
    // earlier try disappears.
    showInsightState();
    const InsightSaver saver = insightSaver() ? insightSaver() : InsightSaver(&mindSaveInsight);
    QPointer<MindChatBubbleView> self(this);
    // The lambda captures nothing and takes all it needs as parameters by value. Parameters are
    // kept in the coroutine's frame, whereas captures would live in this local lambda object,
    // which is gone once saveInsight returns while the save may still be waiting.
    auto run = [](QPointer<MindChatBubbleView> bubble, InsightSaver save, QString notebook,
                   MindChatMessage message) -> QCoro::Task<void> {
        auto pendingSave = save(notebook, message);
        const bool saved = co_await std::move(pendingSave);
        // The bubble may have been destroyed during the wait. The guarded pointer is then null,
        // and the result is dropped without touching any member.
        if (!bubble)
            co_return;
        bubble->m_insightBusy = false;
        bubble->m_insightSaved = saved;
        bubble->m_insightFailed = !saved;
        bubble->showInsightState();
    };
    detach(run(self, saver, m_notebookID, m_message), QStringLiteral("Mind save insight"));
}

// Sets the widgets from the flags alone, so it can be called after any change. Idle shows the save
// text enabled, busy the same text disabled, saved the done text disabled, and failed the save
// text enabled again with the error line below.
void MindChatBubbleView::showInsightState()
{
    if (m_save) {
        m_save->setText(MindChatStyle::t(m_insightSaved ? u"mind.saveInsight.done" : u"mind.saveInsight"));
        m_save->setEnabled(!m_insightBusy && !m_insightSaved);
    }
    if (m_insightError)
        m_insightError->setVisible(m_insightFailed);
}

} // namespace murmela

#include "moc_MindChatBubbleView.cpp"
