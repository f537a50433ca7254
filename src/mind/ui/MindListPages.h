#pragma once

#include <QBoxLayout>
#include <QHash>

class QVBoxLayout;
class QWidget;

namespace murmela {

// A long list in a Mind column holds its rows in pages, boxes of a few rows each: a row added or
// a page inserted lays out only its own page, not every row of the list.

// A box that keeps its heights for each width it was asked, until something in it changes. A
// box keeps only the last width's, and a scroll area asks at two (its own and the size hint's):
// each layout request then measured every row's wrapped text again, the more the longer the list.
class MindHeightKeepingBox final : public QBoxLayout
{
public:
    explicit MindHeightKeepingBox(Direction direction, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    void invalidate() override;

private:
    mutable QHash<int, int> m_heights;
    mutable QHash<int, int> m_minimumHeights;
};

// A new, empty page with the list's spacing, not yet placed in it.
QWidget *mindListPage(const QVBoxLayout *list);
// Adds `row` to the last page of `list`, after placing a new page there when that one already
// holds `perPage` rows.
void mindAppendToListPage(QVBoxLayout *list, QWidget *row, int perPage);

} // namespace murmela
