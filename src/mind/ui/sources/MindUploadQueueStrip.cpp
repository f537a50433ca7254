/*
 * Draws the progress of an upload batch and builds its rows anew whenever the item list changes. A
 * new list is stored and handed to the rebuild, which replaces the bars and rows instead of
 * altering them. To keep motion smooth across that, the last percentages are remembered, per item
 * id and for the whole batch, and each new bar slides on from there. The cancel button depends on
 * the caller's permission and on the items, so it is settled again on each rebuild.
 */
#include "mind/ui/sources/MindUploadQueueStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "mind/ui/MindPanePieces.h"
#include "mind/ui/sources/MindSheetStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

using Status = MindUploadQueueItem::Status;

QColor strongText()
{
    return MindSheetStyle::readableWhite(0.92, 4.5);
}

QColor mutedText()
{
    return MindSheetStyle::readableWhite(0.55, 3.0);
}

QColor tinted(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// A rounded track with a leading fill of `percent`, never thinner than `minimumFill` pixels; a
// change of percentage slides the fill from where it was.
class QueueBar final : public QWidget
{
public:
    // The drawn value starts equal to the target, so a bar that is never told to slide stands at
    // its final percentage from the first paint.
    QueueBar(int height, QColor track, QColor fill, int percent, int minimumFill, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_track(track)
        , m_fill(fill)
        , m_percent(percent)
        , m_shown(percent)
        , m_minimumFill(minimumFill)
    {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The share is cut to whole pixels and then raised to the minimum: at a width of 200, 37 %
    // gives 74 pixels, while 1 % gives 2 and is drawn as 4 when the minimum is 4. A minimum of 0
    // lets the bar be empty.
    int fillWidth() const { return std::max(int(width() * m_shown / 100), m_minimumFill); }
    // Sets the bar back to an earlier percentage and runs it up or down to its target. When both
    // are equal there is no animation and the bar stays where it is.
    void slideFrom(int from, int milliseconds, QEasingCurve curve)
    {
        if (from == m_percent)
            return;
        // The bar owns the animation, so a rebuild that deletes the bar in mid-slide ends the
        // animation with it; one that runs to its end deletes itself.
        auto *slide = new QVariantAnimation(this);
        // Doubles make the animation interpolate between whole percentages, so a wide bar moves
        // smoothly.
        slide->setStartValue(double(from));
        slide->setEndValue(double(m_percent));
        slide->setDuration(milliseconds);
        slide->setEasingCurve(curve);
        connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_shown = value.toDouble();
            update();
        });
        // Set before the start so that the first paint shows the old value and not a flash of the
        // new one.
        m_shown = from;
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal radius = height() / 2.0;
        painter.setBrush(m_track);
        painter.drawRoundedRect(rect(), radius, radius);
        // A curve that overshoots can carry the drawn value past 100, so the fill is cut to the
        // width of the track.
        const int fill = std::min(fillWidth(), width());
        if (fill <= 0)
            return;
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRect(0, 0, fill, height()), radius, radius);
    }

private:
    QColor m_track;
    QColor m_fill;
    // The percentage the bar ends at, fixed for the bar's life.
    int m_percent;
    // The percentage drawn at this moment. During a slide it can be a fraction, and with an
    // overshooting curve it can briefly pass the target.
    double m_shown;
    int m_minimumFill;
};

// There is no default branch, which lets a compiler that checks enum switches point out a new
// status. The error status leaves the switch and gets the red at the end.
QColor barColor(Status status)
{
    switch (status) {
    case Status::pending:
    case Status::cancelled:
        return tinted(mutedText(), 0.35);
    case Status::uploading:
        return MindSheetStyle::accent();
    case Status::retrying:
        return tinted(MindSheetStyle::accent(), 0.7);
    case Status::processing:
        return MindSheetStyle::cta();
    case Status::done:
        return QColor(0x30, 0xd1, 0x58);
    case Status::error:
        break;
    }
    return QColor(0xff, 0x45, 0x3a);
}

// The row's glyph: a ring waiting, a turning mark while active, a check, a cross or a dash.
QLabel *statusGlyph(Status status)
{
    auto *glyph = plainLabel();
    glyph->setObjectName(QStringLiteral("mind-upload-queue-glyph"));
    // A fixed width keeps the file names aligned whatever glyph a row has.
    glyph->setFixedWidth(14);
    QString text;
    // Waiting and cancelled rows keep this colour; the other cases replace it.
    QColor colour = mutedText();
    switch (status) {
    case Status::pending:
        text = QStringLiteral("○");
        break;
    case Status::uploading:
    case Status::retrying:
    case Status::processing:
        text = QStringLiteral("◌");
        colour = strongText();
        break;
    case Status::done:
        text = QStringLiteral("✓");
        colour = QColor(0x30, 0xd1, 0x58);
        break;
    case Status::error:
        text = QStringLiteral("✕");
        colour = QColor(0xff, 0x6b, 0x6b);
        break;
    case Status::cancelled:
        text = QStringLiteral("⊖");
        break;
    }
    glyph->setText(text);
    glyph->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colour.name()));
    return glyph;
}

QLabel *smallText(const QString &text, const QColor &colour, int pixelSize, const char *name, bool semibold = false)
{
    auto *label = plainLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    // File names and error messages pass through here, so characters such as "<" must show as they
    // are and not be read as markup.
    label->setTextFormat(Qt::PlainText);
    // The colour is written with its alpha, so translucent ink stays translucent in the style
    // sheet.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;%3")
                             .arg(colour.name(QColor::HexArgb), QString::number(pixelSize),
                                 semibold ? QStringLiteral(" font-weight: 600;") : QString()));
    return label;
}

} // namespace

MindUploadQueueStrip::MindUploadQueueStrip(QWidget *parent)
    : QWidget(parent)
    , m_summary(smallText(QString(), mutedText(), 12, "mind-upload-queue-summary"))
    , m_cancel(new QPushButton(mindText(u"mind.uploadQueue.cancel")))
    , m_overallFill(nullptr)
    , m_overallTrack(new QWidget)
    , m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("mind-upload-queue-strip"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        smallText(mindText(u"mind.uploadQueue.label"), strongText(), 12, "mind-upload-queue-label", true));
    header->addWidget(m_summary);
    header->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("mind-upload-queue-cancel"));
    m_cancel->setFlat(true);
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: 12px; font-weight: 600; border: none; }")
            .arg(strongText().name()));
    connect(m_cancel, &QPushButton::clicked, this, &MindUploadQueueStrip::cancelRequested);
    header->addWidget(m_cancel);
    layout->addLayout(header);
    m_overallTrack->setObjectName(QStringLiteral("mind-upload-queue-overall"));
    // The layout is not kept in a member; rebuild() reaches it through the track widget when it
    // puts in a new bar.
    auto *overall = new QVBoxLayout(m_overallTrack);
    overall->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_overallTrack);
    m_rows->setSpacing(4);
    layout->addLayout(m_rows);
    // A QWidget subclass does not paint a style sheet's background without this attribute. The
    // rule below selects by object name, so the border does not spread to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#mind-upload-queue-strip { background: %1; border: 1px solid rgba(255, 255, 255, 26);"
                                 " border-radius: 10px; }")
                      .arg(tinted(MindSheetStyle::insetChrome(), 0.85).name(QColor::HexArgb)));
    // Runs last because it fills the layouts made above; with no items yet it sets the summary and
    // an overall bar but adds no row.
    rebuild();
}

// An empty result tells rebuild() to leave the line out. A retrying item on attempt 2 is formatted
// with the counts 2 and 3.
QString MindUploadQueueStrip::statusLine(const MindUploadQueueItem &item)
{
    switch (item.status) {
    case Status::retrying:
        return MindSheetStyle::formatCounts(u"mind.uploadQueue.retrying", {item.attempt, 3});
    case Status::processing:
        return mindText(u"mind.uploadQueue.transcribing");
    case Status::cancelled:
        return mindText(u"mind.uploadQueue.cancelled");
    default:
        return {};
    }
}

QString MindUploadQueueStrip::statusText(MindUploadQueueItem::Status status)
{
    switch (status) {
    case Status::pending:
        return mindText(u"mind.uploadQueue.statusPending");
    case Status::uploading:
        return mindText(u"mind.uploadQueue.statusUploading");
    case Status::retrying:
        return mindText(u"mind.uploadQueue.statusRetrying");
    case Status::processing:
        return mindText(u"mind.uploadQueue.statusProcessing");
    case Status::done:
        return mindText(u"mind.uploadQueue.statusDone");
    case Status::error:
        return mindText(u"mind.uploadQueue.statusError");
    case Status::cancelled:
        return mindText(u"mind.uploadQueue.statusCancelled");
    }
    return {};
}

// An equal list is dropped, since a rebuild would delete the bars and cut off slides still
// running.
void MindUploadQueueStrip::setItems(const QList<MindUploadQueueItem> &items)
{
    if (items == m_items)
        return;
    m_items = items;
    rebuild();
}

// Remembers the permission even when the button stays hidden, so that rebuild() can apply it to a
// later list.
void MindUploadQueueStrip::setCanCancel(bool canCancel)
{
    m_canCancel = canCancel;
    m_cancel->setVisible(m_canCancel && MindUploadQueue::activeCount(m_items) > 0);
}

void MindUploadQueueStrip::rebuild()
{
    const int overall = MindUploadQueue::overallPercent(m_items);
    m_summary->setText(MindSheetStyle::formatCounts(
        u"mind.uploadQueue.summary", {MindUploadQueue::doneCount(m_items), qint64(m_items.size()), overall}));
    // The permission is unchanged, but the number of active files may not be, so the button's
    // visibility is worked out again.
    setCanCancel(m_canCancel);
    // Deleting the widget also takes it out of its layout, so the track holds one bar at a time.
    // On the first run the pointer is null and the delete does nothing.
    delete m_overallFill;
    auto *bar = new QueueBar(6, MindSheetStyle::insetChrome().lighter(140), MindSheetStyle::cta(), overall, 4);
    // The slide must read the old overall value before it is overwritten. Going from 40 to 55, the
    // new bar is built for 55, slides up from 40, and 55 is stored for next time.
    bar->slideFrom(m_lastOverall, 350, QEasingCurve::InOutQuad);
    m_lastOverall = overall;
    bar->setObjectName(QStringLiteral("mind-upload-queue-overall-bar"));
    bar->setAccessibleName(mindText(u"mind.uploadQueue.label"));
    bar->setAccessibleDescription(MindSheetStyle::formatCounts(u"mind.uploadPercent", {overall}));
    m_overallFill = bar;
    m_overallTrack->layout()->addWidget(bar);

    // takeAt() hands the layout item over but does not delete the widget in it, so both are
    // deleted here; the row takes its labels and bar with it.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Collected afresh on each run, so ids that have left the list do not linger.
    QHash<QString, int> shown;
    for (const MindUploadQueueItem &item : std::as_const(m_items)) {
        const int percent = item.shownPercent();
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("mind-upload-queue-row"));
        row->setProperty("shownPercent", percent);
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(4);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(statusGlyph(item.status));
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(smallText(item.filename, strongText(), 12, "mind-upload-queue-name"));
        const QString status = statusLine(item);
        if (!status.isEmpty())
            names->addWidget(smallText(status, mutedText(), 11, "mind-upload-queue-status"));
        line->addLayout(names, 1);
        line->addWidget(smallText(MindSheetStyle::formatCounts(u"mind.uploadPercent", {percent}), mutedText(), 11,
            "mind-upload-queue-percent"));
        column->addLayout(line);
        // Rows that are not under way may show an empty track; any other row shows at least 4
        // pixels of fill, even at 0 %.
        const bool unstarted = item.status == Status::pending || item.status == Status::cancelled;
        auto *rowBar = new QueueBar(4, tinted(strongText(), 0.08), barColor(item.status), percent, unstarted ? 0 : 4);
        rowBar->setObjectName(QStringLiteral("mind-upload-queue-bar"));
        // A spring-like settle from the row's last percentage.
        if (const auto last = m_lastPercents.constFind(item.id); last != m_lastPercents.constEnd())
            rowBar->slideFrom(*last, 450, QEasingCurve::OutBack);
        // An id seen for the first time has no earlier value, so its bar stands still now and
        // slides from this one on the next rebuild.
        shown.insert(item.id, percent);
        column->addWidget(rowBar);
        if (item.error && !item.error->isEmpty()) {
            auto *error = smallText(*item.error, QColor(0xff, 0x6b, 0x6b), 11, "mind-upload-queue-error");
            error->setWordWrap(true);
            // Room for two lines and a small margin: with a line spacing of 14 pixels the limit is
            // 30. Longer messages are cut off there.
            error->setMaximumHeight(error->fontMetrics().lineSpacing() * 2 + 2);
            column->addWidget(error);
        }
        m_rows->addWidget(row);
    }
    // Replaced after the loop, because the rows above still read the previous values from it.
    m_lastPercents = shown;
}

} // namespace murmela

#include "moc_MindUploadQueueStrip.cpp"
