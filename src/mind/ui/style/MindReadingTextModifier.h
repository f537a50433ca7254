#pragma once

#include <functional>

#include <QColor>
#include <QList>
#include <QObject>

#include "mind/style/MindReadingStyle.h"

class QLabel;

namespace murmela {

class MindReadingStyleStore;

// Reading text in the style in force: the style's reading font, and its text colour when that
// reads at 4.5:1 over the surfaces the text lies on, else the readable replacement. The chat's
// bubbles follow the application's scheme, not the style's surfaces, so those are the ones
// measured. Follows the store, so a preview or a new choice shows at once.
class MindReadingTextModifier final : public QObject
{
    Q_OBJECT

public:
    using Surfaces = std::function<QList<QColor>()>;
    MindReadingTextModifier(QLabel *label, MindReadingStyleStore &store, Surfaces surfaces);

    static void apply(QLabel *label, const MindReadingStyle &style, const QList<QColor> &surfaces);

private:
    void refresh();

    QLabel *m_label;
    MindReadingStyleStore &m_store;
    Surfaces m_surfaces;
};

} // namespace murmela
