#pragma once

#include <QObject>

class QWidget;

namespace murmela {

// Keeps the mouse wheel scrolling a page instead of changing the value under the pointer: in a
// scrolling page, sliders, spin boxes and combo boxes take the wheel only when they have the
// focus (a click or Tab gives it); otherwise the page scrolls. One filter for the application.
class ScrollWheelGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScrollWheelGuard)

public:
    /// Installs the guard on the application once; later calls do nothing.
    static void install();
    /// Whether `widget` is a value control inside a scrolling page, which the guard watches.
    static bool guards(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ScrollWheelGuard(QObject *parent);
};

} // namespace murmela
