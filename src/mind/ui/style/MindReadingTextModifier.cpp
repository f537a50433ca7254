#include "mind/ui/style/MindReadingTextModifier.h"

#include <QLabel>

#include "foundation/appearance/MindColorContrast.h"
#include "mind/style/MindReadingStyleStore.h"

namespace murmela {

MindReadingTextModifier::MindReadingTextModifier(QLabel *label, MindReadingStyleStore &store, Surfaces surfaces)
    : QObject(label)
    , m_label(label)
    , m_store(store)
    , m_surfaces(std::move(surfaces))
{
    refresh();
    connect(&store, &MindReadingStyleStore::changed, this, &MindReadingTextModifier::refresh);
}

void MindReadingTextModifier::refresh()
{
    apply(m_label, m_store.effectiveStyle(), m_surfaces ? m_surfaces() : m_store.effectiveStyle().textSurfaces());
}

void MindReadingTextModifier::apply(QLabel *label, const MindReadingStyle &style, const QList<QColor> &surfaces)
{
    QFont font = style.font();
    font.setPointSizeF(style.size * label->font().pointSizeF() / 13.0);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, MindColorContrast::readable(surfaces, style.text, 4.5));
    label->setPalette(palette);
}

} // namespace murmela
