#pragma once

#include <optional>

#include <QAbstractButton>
#include <QIcon>

namespace murmela {

// One button row of the notes sidebar: icon, label and an optional count at the trailing edge,
// the label in the accent colour while highlighted. Indented by 12 points per level.
class NotesSidebarRow final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesSidebarRow)

public:
    NotesSidebarRow(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    void setCount(std::optional<int> count);
    std::optional<int> count() const { return m_count; }
    // The caption font and no icon space (the "all tags" rows).
    void setCaption(bool caption);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_highlighted = false;
    bool m_caption = false;
    std::optional<int> m_count;
};

} // namespace murmela
