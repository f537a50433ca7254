#pragma once

#include <QHash>
#include <QLabel>

namespace murmela {

// A label of the detail panel's rich, selectable texts that keeps the heights it measured for its
// text. A layout asks a word-wrapped label for its height at each pass, often at a width it asked
// for before, and each answer lays its whole text out twice.
class ClipboardTextLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit ClipboardTextLabel(QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // What the heights were measured for: a change of either measures again.
    mutable QString m_measuredText;
    mutable bool m_measuredWrap = false;
    mutable QHash<int, int> m_heights;
};

} // namespace murmela
