#pragma once

#include <optional>
#include <utility>

#include <QLayout>
#include <QList>

namespace murmela {

// Lays its items out left to right at their size hints, starting a new line when the next item
// would pass the width; `spacing` apart across and between lines. An item wider than the width
// stands alone on its line and overflows it. For the tag chips of the clipboard views.
class FlowLayout final : public QLayout
{
    Q_OBJECT

public:
    struct Row
    {
        QList<std::pair<QLayoutItem *, QSize>> items;
        int height = 0;
    };

    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    int flowSpacing() const { return m_spacing; }

    // The lines for `width`; without a width, one line. Never empty.
    QList<Row> arrange(std::optional<int> width) const;
    // The width given (0 without one) and the lines' heights with the spacing between them.
    QSize sizeThatFits(std::optional<int> width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override { return sizeThatFits(std::nullopt); }
    QSize minimumSize() const override { return sizeThatFits(std::nullopt); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return sizeThatFits(width).height(); }
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace murmela
