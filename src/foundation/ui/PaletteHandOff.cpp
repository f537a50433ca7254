#include "foundation/ui/PaletteHandOff.h"

#include <QEvent>
#include <QWidget>

namespace murmela::PaletteHandOff {

namespace {

// Set on the widgets given their container's palette here, which are given it again later.
constexpr const char *kHanded = "murmela.handedPalette";

void handTo(QWidget *container)
{
    for (QObject *child : container->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        if (!widget->testAttribute(Qt::WA_SetPalette) || widget->property(kHanded).toBool()) {
            widget->setPalette(container->palette());
            widget->setProperty(kHanded, true);
        }
        handTo(widget);
    }
}

class Follower final : public QObject
{
public:
    explicit Follower(QWidget *window)
        : QObject(window)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Filters on the application run first: the palette they give the window is in place.
        if (event->type() == QEvent::Show || event->type() == QEvent::PaletteChange)
            handDown(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void handDown(QWidget *window)
{
    // Without a style sheet above it, Qt hands the palette down itself.
    if (window && window->testAttribute(Qt::WA_StyleSheet))
        handTo(window);
}

void follow(QWidget *window)
{
    window->installEventFilter(new Follower(window));
}

} // namespace murmela::PaletteHandOff
