/*
 * Builds two read-only views from parsed records: key figures as tiles that wrap into columns, and
 * compared options as cards in one row. The tiles sit in a layout of this file's own, which
 * measures and places them with one shared routine, so the height it reports matches the height it
 * uses. Both views make their widgets once, in the constructor, and keep pointers to them for
 * lookup, while the widgets themselves belong to their Qt parents.
 */
#include "mind/ui/artifacts/MindKpiRowView.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "foundation/appearance/MindColorContrast.h"
#include "foundation/appearance/ReadableInk.h"
#include "mind/ui/artifacts/MindArtifactStyle.h"

namespace murmela {

namespace {

using ScreenStyle::TextRole;
using ScreenStyle::Tone;
namespace Style = MindArtifactStyle;

// Tiles in rows of as many equal columns as fit, each column at least `minimum` wide.
class AdaptiveGridLayout final : public QLayout
{
public:
    explicit AdaptiveGridLayout(QWidget *parent)
        : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    // The layout owns its items but not the widgets in them, which the parent widget deletes.
    // takeAt returns null once the list is empty, and that ends the loop.
    ~AdaptiveGridLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    // QLayout::addWidget ends up here, so the tiles keep the order in which they were added.
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // An index out of range gives null, which Qt relies on when it walks a layout.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    // The preferred size is that of a single column at its smallest width, with the tiles stacked.
    QSize sizeHint() const override { return {MindKpiRowView::kMinColumn, heightForWidth(MindKpiRowView::kMinColumn)}; }
    QSize minimumSize() const override { return {MindKpiRowView::kMinColumn, 0}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of place: it measures and moves nothing.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

private:
    // Returns the height used, and sets geometry only when `apply` is true. Three tiles 60 high in
    // a width of 300 make two columns of (300 - 8) / 2 = 146 and two rows, 60 + 8 + 60 = 128 in
    // all.
    int place(const QRect &rect, bool apply) const
    {
        const int columns = MindKpiRowView::columnCount(rect.width());
        const int gap = MindKpiRowView::kSpacing;
        const int width = std::max((rect.width() - gap * (columns - 1)) / columns, 1);
        int y = rect.top();
        for (qsizetype start = 0; start < m_items.size(); start += columns) {
            int rowHeight = 0;
            for (qsizetype i = start; i < std::min(start + columns, m_items.size()); ++i) {
                QLayoutItem *item = m_items.at(i);
                // Wrapped text gets taller as its column narrows, so the height is asked for at
                // the column's real width where the item supports that.
                const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
                rowHeight = std::max(rowHeight, h);
            }
            if (apply) {
                // A second pass, because the row's height is known only after its last tile is
                // measured; the tiles in a row all get that height.
                for (qsizetype i = start; i < std::min(start + columns, m_items.size()); ++i)
                    m_items.at(i)->setGeometry(
                        QRect(rect.left() + int(i - start) * (width + gap), y, width, rowHeight));
            }
            y += rowHeight + gap;
        }
        // Takes off the gap added after the last row. Without tiles there is no such gap, and the
        // result would be -8 instead of 0.
        return m_items.isEmpty() ? 0 : y - gap - rect.top();
    }

    QList<QLayoutItem *> m_items;
};

QLabel *kpiLabel(const QString &text, TextRole role, bool bold = false)
{
    auto *label = Style::label(text, role, Tone::Primary, bold);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString MindKpiRowView::trendGlyph(const std::optional<QString> &trend)
{
    if (!trend)
        return {};
    const QString word = trend->toLower();
    if (word == u"up")
        return QStringLiteral("\u2191");
    if (word == u"down")
        return QStringLiteral("\u2193");
    if (word == u"flat")
        return QStringLiteral("\u2192");
    return {};
}

// "flat" counts as None here although trendGlyph gives it an arrow: it is shown with a glyph but
// in the secondary colour.
MindKpiRowView::Trend MindKpiRowView::trendOf(const std::optional<QString> &trend)
{
    const QString word = trend.value_or(QString()).toLower();
    return word == u"up" ? Trend::Up : word == u"down" ? Trend::Down : Trend::None;
}

QColor MindKpiRowView::trendColor(
    const std::optional<QString> &trend, const QColor &background, const QColor &secondary)
{
    switch (trendOf(trend)) {
    // The trend's hue carries its meaning: darkened or lightened to read, never turned grey.
    case Trend::Up:
        return ReadableInk::nearest({background}, QColor(52, 199, 89), 4.5);
    case Trend::Down:
        return ReadableInk::nearest({background}, QColor(255, 59, 48), 4.5);
    case Trend::None:
        break;
    }
    // Returned as it came, with no contrast adjustment, so the caller has to pass a colour that
    // already reads on the background.
    return secondary;
}

int MindKpiRowView::columnCount(int width)
{
    // n columns need only n - 1 gaps, so one gap is added to the width before dividing: 288 gives
    // 296 / 148 = 2, while 287 gives 1. The floor of 1 matters to the layout, which divides by
    // this count.
    return std::max((width + kSpacing) / (kMinColumn + kSpacing), 1);
}

MindKpiRowView::MindKpiRowView(MindArtifactParse::KpiSpec spec, QWidget *parent)
    : QWidget(parent)
    , m_spec(std::move(spec))
{
    setObjectName(QStringLiteral("mind-kpi-row"));
    QVBoxLayout *layout = Style::column(this, 8);
    m_title = Style::heading(m_spec.title, layout, true);
    auto *grid = new QWidget;
    auto *cells = new AdaptiveGridLayout(grid);
    const QColor fill = Style::cardFill(this);
    for (const MindArtifactParse::KpiItem &item : m_spec.items) {
        auto *tile = new MindArtifactPanel(12);
        tile->setObjectName(QStringLiteral("mind-kpi-item"));
        tile->setFill(fill);
        auto *lines = new QVBoxLayout(tile);
        lines->setContentsMargins(10, 10, 10, 10);
        lines->setSpacing(2);
        lines->addWidget(Style::label(item.label.toUpper(), TextRole::Caption2, Tone::Secondary, true));
        auto *value = Style::tinted(item.value, TextRole::Title3, Style::accent(this), true);
        // Wrapping makes a tile's height depend on its width, which the grid takes into account
        // when it measures.
        value->setWordWrap(true);
        lines->addWidget(value);
        // Stays null for a figure without a delta and is still appended below, so that m_deltas
        // and m_tiles share their indexes.
        QLabel *delta = nullptr;
        if (item.delta && !item.delta->isEmpty()) {
            delta = Style::tinted(trendGlyph(item.trend) + u' ' + *item.delta, TextRole::Caption,
                trendColor(item.trend, fill,
                    // Laid over the window first: the contrast rule passes a faint ink unchanged.
                    MindColorContrast::readable({fill, palette().color(QPalette::Window)},
                        Style::over(Style::secondary(this), palette().color(QPalette::Window)), 4.5)));
            delta->setWordWrap(true);
            delta->setObjectName(QStringLiteral("mindKpiDelta"));
            lines->addWidget(delta);
        }
        // Takes up the spare height when a taller neighbour stretches the tile, keeping the text
        // at the top.
        lines->addStretch(1);
        cells->addWidget(tile);
        m_tiles.append(tile);
        m_deltas.append(delta);
    }
    layout->addWidget(grid);
}

// The cards stand in one row that does not wrap, however many there are. Subtitle, highlight and
// bullets are left out when empty, so they leave no blank line or extra spacing.
MindCompareCardView::MindCompareCardView(MindArtifactParse::CompareSpec spec, QWidget *parent)
    : QWidget(parent)
    , m_spec(std::move(spec))
{
    setObjectName(QStringLiteral("mind-compare-card"));
    QVBoxLayout *layout = Style::column(this, 8);
    m_title = Style::heading(m_spec.title, layout, true);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    const QColor fill = Style::cardFill(this);
    for (const MindArtifactParse::CompareItem &item : m_spec.items) {
        auto *card = new MindArtifactPanel(12);
        card->setObjectName(QStringLiteral("mindCompareItem"));
        card->setFill(fill);
        // Ignores the width the text would like; together with the equal stretch given below, the
        // cards come out equally wide whatever they contain.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *parts = new QVBoxLayout(card);
        parts->setContentsMargins(10, 10, 10, 10);
        parts->setSpacing(6);
        parts->addWidget(kpiLabel(item.name, TextRole::Body, true));
        if (item.subtitle && !item.subtitle->isEmpty()) {
            auto *subtitle = kpiLabel(*item.subtitle, TextRole::Caption);
            // kpiLabel makes its labels in the primary tone, so the quieter one has to be applied
            // afterwards.
            ScreenStyle::applyTone(subtitle, Tone::Secondary);
            parts->addWidget(subtitle);
        }
        if (item.highlight && !item.highlight->isEmpty()) {
            auto *highlight = Style::tinted(*item.highlight, TextRole::Caption, Style::accent(this), true);
            highlight->setWordWrap(true);
            parts->addWidget(highlight);
        }
        if (!item.bullets.isEmpty()) {
            // The bullets get a layout of their own to sit 2 apart, closer than the 6 between the
            // card's other parts.
            auto *bullets = new QVBoxLayout;
            bullets->setSpacing(2);
            for (const QString &bullet : item.bullets) {
                auto *line = kpiLabel(QStringLiteral("\u2022 ") + bullet, TextRole::Caption);
                ScreenStyle::applyTone(line, Tone::Secondary);
                bullets->addWidget(line);
            }
            parts->addLayout(bullets);
        }
        parts->addStretch(1);
        // Aligned to the top, a card keeps its own height and is not stretched to match the
        // tallest one, unlike the tiles above.
        row->addWidget(card, 1, Qt::AlignTop);
        m_cards.append(card);
    }
    layout->addLayout(row);
}

} // namespace murmela

#include "moc_MindKpiRowView.cpp"
