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
    // Scaled from the size the label had before any style: each new style starts from it again
    // rather than from the last one's, which grew the text with every change.
    static constexpr const char *kBaseSize = "murmelaReadingBaseSize";
    if (!label->property(kBaseSize).isValid())
        label->setProperty(kBaseSize, label->font().pointSizeF());
    QFont font = style.font();
    font.setPointSizeF(style.size * label->property(kBaseSize).toDouble() / 13.0);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, MindColorContrast::readable(surfaces, style.text, 4.5));
    label->setPalette(palette);
}

} // namespace murmela

#include "moc_MindReadingTextModifier.cpp"
