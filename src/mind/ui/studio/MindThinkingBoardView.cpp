/*
 * Loads a notebook's thinking board from the service and shows its objects twice: as cards on a
 * surface that can be dragged, and as a short text list below it. reload() gets a session, fetches
 * the board and only changes the stored state, while render() turns that state into widgets and
 * hands the objects to the canvas. The canvas keeps its own pan and selection, so new objects do
 * not reset them. The view can be destroyed while a request is out, so reload() checks that it
 * still exists after each wait. The free functions at the top supply the hub address, the API base
 * and the muted label style, which the tutor section uses too.
 */
#include "mind/ui/studio/MindThinkingBoardView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/AppConfig.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/studio/MindStudioLinks.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/studio/MindStudioDesktop.h"
#include "foundation/ui/PlainLabel.h"
#include "mind/window/MindFailureText.h"

using namespace Qt::StringLiterals;

namespace murmela {

// Without an installed host the result is empty, and the hub buttons then pass that empty value on
// to the link builder.
std::optional<QString> mindConfiguredHub()
{
    const MindHost *host = MindHost::installed();
    return host ? host->hubURL() : std::nullopt;
}

QString mindConfiguredApiBase()
{
    const MindHost *host = MindHost::installed();
    // Falls back to the API base of a default AppConfig, so callers get a string even before a
    // host is installed.
    return host ? host->apiBaseURL() : AppConfig().apiBaseURL;
}

QLabel *mindStudioMutedLine(const QString &text, const QPalette &palette, qreal scale)
{
    auto *label = plainLabel(text);
    // Plain text keeps markup in a received string from being interpreted: "<b>x</b>" appears
    // literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    // The scale applies to the size in points, so 10 pt at 0.8 gives 8 pt. QFont reports -1 for a
    // font sized in pixels, so the label's font has to have a point size here.
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    label->setStyleSheet(u"color: %1;"_s.arg(MindPaneColors::muted(palette).name()));
    return label;
}

MindThinkingBoardCanvas::MindThinkingBoardCanvas(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"mind-thinking-board-mac-canvas"_s);
    setMinimumHeight(180);
    setCursor(Qt::OpenHandCursor);
}

void MindThinkingBoardCanvas::setObjects(const QList<MindClient::BoardObject> &objects)
{
    // Pan and selection stay as they are. The selection is an id, not an index, so it still marks
    // the right card when the new list has another order, and marks nothing when the id is gone.
    m_objects = objects;
    update();
}

QSizeF MindThinkingBoardCanvas::cardSize(const MindClient::BoardLayout &layout)
{
    // A layout of 200 by 100 gives a card of 110 by 55. One of 100 by 60 would give 55 by 33 and
    // is raised to 80 by 48.
    return {std::max(layout.w * 0.55, 80.0), std::max(layout.h * 0.55, 48.0)};
}

QRectF MindThinkingBoardCanvas::cardRect(const MindClient::BoardObject &object) const
{
    // Only the size is scaled, the position is not. Painting and hit testing both use this
    // rectangle, so a card is pressed exactly where it is drawn.
    return {QPointF(object.layout.x, object.layout.y) + m_pan.pan, cardSize(object.layout)};
}

void MindThinkingBoardCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps the straight
    // edges sharp.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(frame, mindPalette(this).color(QPalette::Base));
    // From here on, cards dragged over the border are cut off along the rounded frame.
    painter.setClipPath(frame);
    const QColor text = mindPalette(this).color(QPalette::Text);
    const QColor muted = MindPaneColors::muted(mindPalette(this));
    QColor outline = text;
    outline.setAlphaF(0.15f);
    // Later objects lie above earlier ones.
    for (const MindClient::BoardObject &object : m_objects) {
        const QRectF card = cardRect(object);
        if (!card.intersects(rect()))
            continue;
        QPainterPath shape;
        shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        // An unset selection equals no id, so without one each card gets the yellow fill.
        QColor fill = m_selected == object.id ? mindPalette(this).color(QPalette::Highlight) : QColor(255, 204, 0);
        fill.setAlphaF(m_selected == object.id ? 0.2f : 0.35f);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(outline, 1));
        painter.drawPath(shape);
        const QRectF inner = card.adjusted(6, 6, -6, -6);
        QFont kind = font();
        kind.setPixelSize(9);
        kind.setWeight(QFont::DemiBold);
        painter.setFont(kind);
        painter.setPen(muted);
        const int kindHeight = QFontMetrics(kind).height();
        // The bottom edge is raised until the box is exactly one text line high. With an inner
        // height of 36 and a line of 11, it rises by 25 and leaves 11.
        painter.drawText(
            inner.adjusted(0, 0, 0, -(inner.height() - kindHeight)), Qt::AlignLeft | Qt::AlignTop, object.object_type);
        QFont title = font();
        title.setPixelSize(10);
        painter.setFont(title);
        painter.setPen(text);
        const QRectF titleBox = inner.adjusted(0, kindHeight + 2, 0, 0);
        // Counts the whole title lines that fit, from one to three. A box 23 high with a line
        // spacing of 12 gives one line, a box 60 high would give five and is held to three. The
        // box below is then cut to that height, so no line shows only in part.
        const int lines = std::max(1, std::min(3, int(titleBox.height() / QFontMetrics(title).lineSpacing())));
        painter.drawText(titleBox.adjusted(0, 0, 0, -(titleBox.height() - lines * QFontMetrics(title).lineSpacing())),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, MindThinkingBoardView::cardTitle(object));
    }
    // The frame is stroked last and without the clip, which would otherwise cut away the outer
    // half of the line. This also puts it above the cards.
    painter.setClipping(false);
    QColor edge = muted;
    edge.setAlphaF(0.25f);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(frame);
}

void MindThinkingBoardCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    // The topmost card under the pointer takes the press: a tap selects, a drag does not pan.
    for (auto it = m_objects.crbegin(); it != m_objects.crend(); ++it) {
        if (cardRect(*it).contains(at)) {
            m_selected = it->id;
            // With no press point, mouseMoveEvent() ignores the moves that follow, which is what
            // keeps a drag begun on a card from panning.
            m_press.reset();
            update();
            return;
        }
    }
    // A press on the background leaves the selection alone and only marks where a drag may start.
    m_press = at;
    m_dragging = false;
}

void MindThinkingBoardCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_press)
        return;
    const QPointF translation = event->position() - *m_press;
    // The threshold counts only until the drag has begun. A move of 6 across and 8 down has length
    // 10 and starts it; after that even a shift back to near the press point is followed.
    if (!m_dragging && std::hypot(translation.x(), translation.y()) < kDragThreshold)
        return;
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
    // The translation is measured from the press point, not from the last event, and MindBoardPan
    // adds it to the pan at the start of the drag. Starting from 20, a pointer 15 to the right
    // gives 35, however many events came between.
    m_pan.move(translation);
    update();
}

void MindThinkingBoardCanvas::mouseReleaseEvent(QMouseEvent *)
{
    // Makes the reached pan the start of the next drag. Without it the next drag would jump back
    // to the old start.
    if (m_dragging)
        m_pan.end();
    m_press.reset();
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

// Members are initialised in the order the header declares them, and m_rows needs m_list to exist
// already, so m_list must stay declared before it. The widgets made here have no parent until a
// layout or container takes them over.
MindThinkingBoardView::MindThinkingBoardView(QString notebookID, MindStudioBindings bindings, QWidget *parent)
    : MindStudioSection(std::move(notebookID), std::move(bindings), parent)
    , m_boardTitle(mindStudioMutedLine(QString(), mindPalette(this)))
    , m_count(plainLabel())
    , m_states(new QStackedWidget)
    , m_canvas(new MindThinkingBoardCanvas)
    , m_list(new QWidget)
    , m_rows(new QVBoxLayout(m_list))
    , m_empty(new QWidget)
{
    setObjectName(u"mind-thinking-board-mac"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = plainLabel(mindText(u"mind.thinkingBoard.macTitle"));
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    titles->addWidget(title);
    m_boardTitle->setObjectName(u"mind-thinking-board-mac-boardTitle"_s);
    // Undoes the wrapping set by mindStudioMutedLine(), so the board's title does not wrap within
    // the header.
    m_boardTitle->setWordWrap(false);
    titles->addWidget(m_boardTitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_count->setObjectName(u"mind-thinking-board-mac-count"_s);
    m_count->setStyleSheet(
        u"color: %1; background: rgba(128,128,128,0.12); border-radius: 8px; padding: 2px 6px;"_s.arg(
            MindPaneColors::muted(mindPalette(this)).name()));
    header->addWidget(m_count);
    auto *reloadButton = new QToolButton;
    reloadButton->setObjectName(u"mind-thinking-board-mac-reload"_s);
    reloadButton->setIcon(mindIcon(u"view-refresh"_s, QStyle::SP_BrowserReload));
    reloadButton->setAccessibleName(mindText(u"mind.thinkingBoard.reload"));
    reloadButton->setAutoRaise(true);
    connect(reloadButton, &QToolButton::clicked, this, [this] { detach(reload(), u"Mind thinking board"_s); });
    header->addWidget(reloadButton);
    auto *hub = new MindElidingButton(
        mindIcon(u"web-browser"_s, QStyle::SP_DirLinkIcon), mindText(u"mind.thinkingBoard.openHub"));
    hub->setObjectName(u"mind-thinking-board-hub-link"_s);
    hub->setFlat(true);
    connect(hub, &QPushButton::clicked, this, [this] {
        // The addresses are read at each click, so a host installed after this view was built is
        // still used. When no link can be made, the click does nothing.
        if (const auto url
            = MindHubLinks::notebookPage(mindConfiguredHub(), mindConfiguredApiBase(), m_notebookID, u"board"_s))
            MindStudioDesktop::shared().openUrl(*url);
    });
    header->addWidget(hub);
    column->addLayout(header);

    auto *loading = new QProgressBar;
    // An empty range makes QProgressBar show a busy indicator instead of a percentage.
    loading->setRange(0, 0);
    loading->setMaximumHeight(6);
    loading->setTextVisible(false);
    // The order in which pages are added is their index in render(): 0 loading, 1 feature off, 2
    // content.
    m_states->addWidget(loading);
    QLabel *off = mindStudioMutedLine(mindText(u"mind.thinkingBoard.macFlagOff"), mindPalette(this));
    off->setObjectName(u"mind-thinking-board-mac-flag-off"_s);
    m_states->addWidget(off);
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(8);
    contentColumn->addWidget(mindStudioMutedLine(mindText(u"mind.thinkingBoard.macPanHint"), mindPalette(this), 0.8));
    contentColumn->addWidget(m_canvas);
    auto *listScroll = new QScrollArea;
    listScroll->setObjectName(u"mind-thinking-board-mac-list"_s);
    listScroll->setWidgetResizable(true);
    listScroll->setFrameShape(QFrame::NoFrame);
    listScroll->setMaximumHeight(120);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    // The scroll area puts the list inside its viewport, and render() counts on these two levels
    // of parents to find the scroll area again.
    listScroll->setWidget(m_list);
    contentColumn->addWidget(listScroll);
    m_empty->setObjectName(u"mind-thinking-board-mac-empty"_s);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(4);
    emptyColumn->addWidget(mindStudioMutedLine(mindText(u"mind.thinkingBoard.macEmpty"), mindPalette(this)));
    emptyColumn->addWidget(mindStudioMutedLine(mindText(u"mind.thinkingBoard.macEmptyHint"), mindPalette(this), 0.8));
    contentColumn->addWidget(m_empty);
    m_states->addWidget(content);
    column->addWidget(m_states);
    // Must come last, since render() uses the labels, pages and list set up above.
    render();
}

bool MindThinkingBoardView::isFeatureOff(const std::exception &error)
{
    // The decision rests on the message text alone, ignoring case: "HTTP 404" and "Feature
    // Disabled" both count. Changing the wording of the client's errors can therefore change which
    // page appears.
    const QString text = QString::fromUtf8(error.what()).toLower();
    return text.contains(u"404"_s) || text.contains(u"not found"_s) || text.contains(u"disabled"_s);
}

QString MindThinkingBoardView::cardTitle(const MindClient::BoardObject &object)
{
    // Text of spaces only counts as missing: a title of "  " with a body of " Plan " gives "Plan".
    for (const std::optional<QString> *text : {&object.title, &object.body}) {
        if (*text && !(*text)->trimmed().isEmpty())
            return (*text)->trimmed();
    }
    return object.ref_id.value_or(object.object_type);
}

QCoro::Task<void> MindThinkingBoardView::reload()
{
    QPointer<MindThinkingBoardView> self(this);
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    // The view is checked before startLoad() is called on it and again afterwards, in case it was
    // destroyed during the call. The code below reads the session unchecked, so startLoad() may
    // return true only when there is one.
    if (!self || !startLoad(session) || !self)
        co_return;
    try {
        auto pendingGetThinkingBoard = MindClient::getThinkingBoard(session->baseURL, session->token, m_notebookID);
        MindClient::ThinkingBoard board = co_await std::move(pendingGetThinkingBoard);
        if (!self)
            co_return;
        // The objects are copied out before the board is moved into m_board; the other way round
        // would read a moved-from board. A board without a list counts as empty.
        m_objects = board.objects.value_or(QList<MindClient::BoardObject>());
        m_board = std::move(board);
        m_flagOff = false;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        if (isFeatureOff(error)) {
            m_flagOff = true;
            // The old objects and title go too, so nothing from an earlier load remains behind the
            // feature-off line.
            m_objects.clear();
            m_board.reset();
        } else {
            // Anything else keeps the board on screen and is reported.
            m_bindings.errorTo(mindFailureText(error, u"Mind thinking board"_s));
        }
    }
    // Reached after success and failure alike. The check is repeated because the error callback
    // runs outside code that might destroy the view.
    if (self)
        finishLoad();
}

void MindThinkingBoardView::render()
{
    const bool shown = m_loaded && !m_flagOff;
    // Feature off wins over loaded, and loading shows only when neither holds.
    m_states->setCurrentIndex(m_flagOff ? 1 : m_loaded ? 2 : 0);
    const QString boardTitle = m_board ? m_board->title.trimmed() : QString();
    m_boardTitle->setVisible(shown && !boardTitle.isEmpty());
    m_boardTitle->setText(m_board ? m_board->title : QString());
    m_count->setVisible(shown);
    m_count->setText(QString::number(m_objects.size()));
    m_count->setAccessibleName(AppLanguageStore::fillPlaceholders(
        mindText(u"mind.thinkingBoard.countLabel"), {QString::number(m_objects.size())}));
    m_canvas->setObjects(m_objects);
    m_canvas->setAccessibleName(boardTitle.isEmpty() ? mindText(u"mind.thinkingBoard.macTitle") : boardTitle);
    // Taking an item out of the layout passes its ownership here, and deleting the item does not
    // delete its widget, so both are deleted. The stretch at the end has no widget, and deleting
    // null does nothing.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MindClient::BoardObject &object : m_objects) {
        auto *row = new QWidget;
        row->setObjectName(u"mind-thinking-board-mac-row"_s);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(2);
        rowColumn->addWidget(mindStudioMutedLine(object.object_type.toUpper(), mindPalette(this), 0.75));
        auto *name = plainLabel(cardTitle(object));
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        rowColumn->addWidget(name);
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    // The list's parent is the viewport and the parent of that is the scroll area. Hiding the
    // scroll area itself frees its space for the empty hint.
    m_list->parentWidget()->parentWidget()->setVisible(!m_objects.isEmpty());
    m_empty->setVisible(m_objects.isEmpty());
}

} // namespace murmela

#include "moc_MindThinkingBoardView.cpp"
