#pragma once

#include <QList>
#include <QWidget>

namespace murmela {

// The action buttons of the detail pane in a grid whose columns follow the width: each at least
// 120 wide, 8 apart, sharing the width evenly, filled row by row.
class FlowActions final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinColumn = 120;
    static constexpr int kSpacing = 8;

    explicit FlowActions(QWidget *parent = nullptr);

    void addWidget(QWidget *widget);
    // How many columns fit in `width`; at least one.
    static int columnsFor(int width);
    int columns() const { return columnsFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    int rowHeight() const;

    QList<QWidget *> m_widgets;
};

} // namespace murmela
