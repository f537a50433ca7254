#pragma once

#include <QList>
#include <QWidget>

#include "mind/chat/MindChatRichContent.h"

class QVBoxLayout;

namespace murmela {

// An assistant answer as its segments, stacked: prose, code blocks, and the rich blocks drawn by
// the artifact renderers (tables and charts under their export bar; a Mermaid diagram shows its
// source, as a code block).
class MindChatRichContentView final : public QWidget
{
    Q_OBJECT

public:
    explicit MindChatRichContentView(QWidget *parent = nullptr);

    // Parses `text` afresh; only the segments that changed get new widgets, and a prose segment
    // that grew only gets its new text.
    void setText(const QString &text);
    QString text() const { return m_text; }
    QList<MindChatRichSegment> segments() const { return m_segments; }
    // The widget of each segment, in order.
    QList<QWidget *> segmentWidgets() const { return m_widgets; }

private:
    QWidget *widgetFor(const MindChatRichSegment &segment);

    QString m_text;
    QList<MindChatRichSegment> m_segments;
    QList<QWidget *> m_widgets;
    QVBoxLayout *m_layout;
};

} // namespace murmela
