#pragma once

#include <optional>

#include <QHash>
#include <QLabel>

namespace murmela {

// A label of the detail panel's rich, selectable texts that keeps the sizes it measured for its
// text. A layout asks a word-wrapped label for its sizes at each pass, often at a width it asked
// for before, and each answer lays its whole text out twice.
class ClipboardTextLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit ClipboardTextLabel(QWidget *parent = nullptr);

    // Shows `text` with the terms of `query` on a yellow background. The highlights change no
    // size: a new query over the same text keeps the sizes measured.
    void setHighlightedText(const QString &text, const QString &query);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Drops what was measured when the words or the wrap changed since.
    void checkMeasured() const;

    QString m_plainText;
    QString m_highlightedHtml;
    // What the sizes were measured for: a change of either measures again.
    mutable QString m_measuredKey;
    mutable bool m_measuredWrap = false;
    mutable QHash<int, int> m_heights;
    mutable std::optional<QSize> m_sizeHint;
    mutable std::optional<QSize> m_minimumSizeHint;
};

} // namespace murmela
