/*
 * Lays out widgets in wrapping rows and uses that to show extracted action items as clickable
 * chips. setText() starts the model's work without waiting for it; when the model reports new
 * items, rebuild() replaces the chips and shows or hides the widget. The layout leaves the
 * arithmetic of the rows to MindFlowFigures and feeds it the same child sizes for measuring and
 * for placing, so the height asked for matches the rows drawn.
 */
#include "mind/ui/renderers/MindActionItemExtractor.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "mind/renderers/MindActionItems.h"
#include "mind/renderers/MindRendererLayouts.h"

namespace murmela {

MindFlowLayout::MindFlowLayout(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

MindFlowLayout::~MindFlowLayout()
{
    // The layout owns its items, but not the widgets they stand for. takeAt() returns null once
    // the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void MindFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *MindFlowLayout::takeAt(int index)
{
    // Qt's loops over a layout rely on null for an index out of range, so this must not assert.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QList<QSize> MindFlowLayout::childSizes() const
{
    QList<QSize> sizes;
    for (QLayoutItem *item : m_items)
        sizes.append(item->sizeHint());
    return sizes;
}

int MindFlowLayout::heightForWidth(int width) const
{
    return MindFlowFigures::size(childSizes(), width, m_gap).height();
}

QSize MindFlowLayout::sizeHint() const
{
    // One row of all chips is the width it would like.
    const QList<QSize> sizes = childSizes();
    // The gap is added before each chip but the first: widths 40, 50 and 30 with a gap of 6 give
    // 40 + 56 + 36 = 132.
    int width = 0;
    for (const QSize &size : sizes)
        width += size.width() + (width > 0 ? m_gap : 0);
    return {width, MindFlowFigures::size(sizes, width, m_gap).height()};
}

QSize MindFlowLayout::minimumSize() const
{
    // Grows to the widest and the tallest minimum among the children, so that even the narrowest
    // layout has room for one chip in a row. Without children it stays an invalid size.
    QSize smallest;
    for (QLayoutItem *item : m_items)
        smallest = smallest.expandedTo(item->minimumSize());
    return smallest;
}

void MindFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QSize> sizes = childSizes();
    // The corners are matched to the items by index, so place() has to return one corner for each
    // size.
    const QList<QPoint> corners = MindFlowFigures::place(sizes, rect, m_gap);
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setGeometry(QRect(corners.at(i), sizes.at(i)));
}

MindActionItemExtractor::MindActionItemExtractor(
    QString notebookID, std::function<void(const QString &)> onAddToChat, QWidget *parent)
    : QWidget(parent)
    , m_model(new MindActionItemExtractorModel(std::move(notebookID), this))
    , m_onAddToChat(std::move(onAddToChat))
{
    setObjectName(QStringLiteral("mind-chat-action-items"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *caption = ScreenStyle::label(this, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Secondary);
    caption->setText(AppLanguageStore::shared().t(u"mind.actions.title"));
    layout->addWidget(caption);
    auto *chips = new QWidget;
    m_flow = new MindFlowLayout(6, chips);
    layout->addWidget(chips);
    connect(m_model, &MindActionItemExtractorModel::itemsChanged, this, &MindActionItemExtractor::rebuild);
    // Stays hidden until rebuild() has items to show.
    hide();
}

void MindActionItemExtractor::setText(const QString &text)
{
    detach(m_model->setText(text), QStringLiteral("Mind action items"));
}

void MindActionItemExtractor::rebuild()
{
    // Deleted later rather than at once, since a chip's own click may be what led here and its
    // handler still has to return.
    for (QPushButton *chip : std::as_const(m_chips))
        chip->deleteLater();
    m_chips.clear();
    const QList<MindClient::ExtractedActionItem> items = m_model->items();
    for (const MindClient::ExtractedActionItem &item : items) {
        auto *chip = new QPushButton(item.text);
        chip->setObjectName(QStringLiteral("mind-chat-action-item"));
        QFont small = chip->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        chip->setFont(small);
        // The handler needs a copy of its own, as `items` is gone when the chip is clicked.
        const QString text = item.text;
        connect(chip, &QPushButton::clicked, this, [this, text] {
            if (m_onAddToChat)
                m_onAddToChat(text);
        });
        m_flow->addWidget(chip);
        m_chips.append(chip);
    }
    // The number of rows may have changed, so the parent layout is also told to ask for the size
    // again.
    setVisible(!items.isEmpty());
    updateGeometry();
}

} // namespace murmela

#include "moc_MindActionItemExtractor.cpp"
