/*
 * Turns an answer's text into a column of widgets, one for each parsed segment, and keeps that
 * column in step as the text changes. setText compares the new segments with the previous ones by
 * position and calls widgetFor where a new or different widget is needed. m_segments and m_widgets
 * run in parallel: entry i of one belongs to entry i of the other, and the layout keeps the same
 * order.
 */
#include "mind/ui/chat/MindChatRichContentView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "mind/ui/artifacts/MindChartView.h"
#include "mind/ui/artifacts/MindDataTableView.h"
#include "mind/ui/artifacts/MindKpiRowView.h"
#include "mind/ui/chat/MindChatRichExportBar.h"
#include "mind/ui/chat/MindChatStyle.h"
#include "mind/ui/chat/MindCodeFenceView.h"
#include "mind/ui/renderers/MindMermaidView.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/ui/style/MindReadingTextModifier.h"

namespace murmela {

namespace {

using Kind = MindChatRichSegment::Kind;

QLabel *prose(const QString &text)
{
    auto *label = MindChatStyle::selectableText(text);
    label->setObjectName(QStringLiteral("mindRichText"));
    // Answers read in the reading style in force.
    new MindReadingTextModifier(label, MindReadingStyleStore::shared(), [] {
        // The colours are read inside the lambda, so a call made after a theme change gets the
        // colours current by then.
        const MindChatColors colors = MindChatColors::current();
        return QList<QColor> {colors.page, colors.panel, colors.inset};
    });
    return label;
}

// A rich block drawn by its renderer on a card, tables and charts under their export bar.
QWidget *previewShell(const MindChatRichSegment &segment)
{
    const MindChatColors colors = MindChatColors::current();
    auto *shell = new MindChatCard;
    shell->setObjectName(QStringLiteral("mindRichBlock"));
    shell->setColors(colors.panel, colors.hairline);
    auto *layout = new QVBoxLayout(shell);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    // Each branch dereferences the field that matches the kind, so a segment must arrive with that
    // field filled. A kind without a branch gives an empty card.
    if (segment.kind == Kind::Table) {
        layout->addWidget(new MindChatRichExportBar(*segment.table));
        layout->addWidget(new MindDataTableView(*segment.table));
    } else if (segment.kind == Kind::Chart) {
        layout->addWidget(new MindChatRichExportBar(*segment.chart));
        layout->addWidget(new MindChartView(*segment.chart));
    } else if (segment.kind == Kind::Kpi) {
        layout->addWidget(new MindKpiRowView(*segment.kpi));
    } else if (segment.kind == Kind::Compare) {
        layout->addWidget(new MindCompareCardView(*segment.compare));
    }
    return shell;
}

} // namespace

MindChatRichContentView::MindChatRichContentView(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
}

QWidget *MindChatRichContentView::widgetFor(const MindChatRichSegment &segment)
{
    switch (segment.kind) {
    case Kind::Text:
        return prose(segment.text);
    case Kind::Code:
        return new MindCodeFenceView(segment.language, segment.text);
    case Kind::Mermaid:
        return new MindMermaidView(segment.text);
    default:
        return previewShell(segment);
    }
}

void MindChatRichContentView::setText(const QString &text)
{
    if (text == m_text && !m_widgets.isEmpty())
        return;
    m_text = text;
    const QList<MindChatRichSegment> segments = MindChatRichContent::parse(text);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const MindChatRichSegment &segment = segments.at(i);
        // Old segments [text, code] and new [longer text, same code, text]: position 0 keeps its
        // label and gets the new words, position 1 is left alone, and position 2 is past the old
        // end, so it is appended.
        if (i < m_segments.size()) {
            if (m_segments.at(i) == segment)
                continue;
            if (m_segments.at(i).kind == Kind::Text && segment.kind == Kind::Text) {
                // The cast relies on widgetFor returning the bare label from prose for a text
                // segment; wrapping that label in another widget would break it.
                static_cast<QLabel *>(m_widgets.at(i))->setText(segment.text);
                continue;
            }
            QWidget *fresh = widgetFor(segment);
            m_layout->replaceWidget(m_widgets.at(i), fresh);
            // Deleted only after the swap, because replaceWidget looks the old widget up in the
            // layout.
            delete m_widgets.at(i);
            m_widgets[i] = fresh;
            continue;
        }
        QWidget *fresh = widgetFor(segment);
        m_layout->addWidget(fresh);
        m_widgets.append(fresh);
    }
    // A shorter answer drops its surplus widgets from the end; deleting a widget also takes it out
    // of the layout.
    while (m_widgets.size() > segments.size())
        delete m_widgets.takeLast();
    // Stored last, since the loop above compares against the previous segments.
    m_segments = segments;
}

} // namespace murmela

#include "moc_MindChatRichContentView.cpp"
