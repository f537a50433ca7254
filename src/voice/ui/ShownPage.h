#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace murmela {

// Pages of which one is shown, in a box that skips the hidden ones. A stacked layout asks every
// page for its size and its height for a width at each layout pass, the hidden pages too.
class ShownPage final : public QWidget
{
public:
    explicit ShownPage(QWidget *parent = nullptr);

    // The first page added is shown, the others hidden.
    void addPage(QWidget *page);
    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }

private:
    QVBoxLayout *m_column = nullptr;
    QList<QWidget *> m_pages;
    int m_current = -1;
};

} // namespace murmela
