/*
 * Shows the source text of a diagram in one word-wrapped, selectable label. The constructor
 * builds, sizes and colours the label first and then passes its text through setDiagram(), the one
 * place that writes it, so the load counter covers the initial text as well.
 */
#include "mind/ui/renderers/MindMermaidView.h"

#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

MindMermaidView::MindMermaidView(const QString &diagram, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mind-mermaid"));
    setMinimumHeight(kMinimumHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_source = plainLabel();
    m_source->setObjectName(QStringLiteral("mind-mermaid-source"));
    m_source->setTextFormat(Qt::PlainText);
    m_source->setWordWrap(true);
    m_source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_source->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_source->setFont(mono);
    // #444 as asked; lightened on a dark window, where it would not read.
    const QColor ink = MindColorContrast::readable({palette().color(QPalette::Window)}, QColor(0x44, 0x44, 0x44), 4.5);
    m_source->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    layout->addWidget(m_source);
    setDiagram(diagram);
}

void MindMermaidView::setDiagram(const QString &diagram)
{
    // m_lastDiagram starts without a value, which equals no string, so even an empty first diagram
    // is stored and counted: loads() is 1 after construction, and a repeated text leaves it there.
    if (m_lastDiagram == diagram)
        return;
    m_lastDiagram = diagram;
    ++m_loads;
    m_source->setText(diagram);
}

QString MindMermaidView::shownText() const
{
    return m_source->text();
}

} // namespace murmela

#include "moc_MindMermaidView.cpp"
