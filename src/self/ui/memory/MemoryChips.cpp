/*
 * Builds checkable capsule buttons and repaints them for their on and off states. The label
 * padding is stored on the button as a dynamic property when it is built, because each repaint
 * replaces the whole style sheet and has to read the padding back. The checked state and the
 * colours are set in one call, so a caller changes both together.
 */
#include "self/ui/memory/MemoryChips.h"

#include <QApplication>
#include <QPoint>
#include <QPushButton>

#include "foundation/appearance/MindColorContrast.h"
#include "mind/style/MindTheme.h"

namespace murmela::MemoryChips {

QPushButton *make(const QString &objectName, int horizontal, int vertical, QWidget *parent)
{
    auto *chip = new QPushButton(parent);
    chip->setObjectName(objectName);
    chip->setProperty("chipPadding", QPoint(horizontal, vertical));
    chip->setCheckable(true);
    chip->setFlat(true);
    chip->setCursor(Qt::PointingHandCursor);
    QFont font = chip->font();
    font.setPointSizeF(font.pointSizeF() - 2);
    font.setWeight(QFont::DemiBold);
    chip->setFont(font);
    // This comes after chipPadding is set: setOn reads the property, and a missing one would give
    // a padding of 0.
    setOn(chip, false);
    return chip;
}

void setOn(QPushButton *chip, bool on, const std::optional<AppearancePalette> &look)
{
    chip->setChecked(on);
    // The application's colours: a parent's may be the clear one of a style sheet.
    const QPalette palette = QApplication::palette();
    QColor fill;
    QColor ink;
    if (on) {
        // The accent stays the Mind's; the white turns darker only where it would not read.
        fill = MindTheme::accent();
        fill.setAlpha(255);
        ink = MindColorContrast::readable({fill}, QColor(Qt::white), 4.5);
    } else {
        const QColor secondary = look ? look->mutedText : palette.color(QPalette::PlaceholderText);
        const QColor ground = look ? look->page : palette.color(QPalette::Window);
        const double a = 0.12;
        // Mixed into one opaque colour instead of using alpha: a secondary channel of 0.5 on a
        // ground of 1.0 gives 0.06 + 0.88 = 0.94.
        fill = QColor::fromRgbF(float(secondary.redF() * a + ground.redF() * (1 - a)),
            float(secondary.greenF() * a + ground.greenF() * (1 - a)),
            float(secondary.blueF() * a + ground.blueF() * (1 - a)));
        ink = look ? look->bodyText : palette.color(QPalette::WindowText);
    }
    const QPoint padding = chip->property("chipPadding").toPoint();
    QColor muted = ink;
    muted.setAlphaF(0.45f);
    // A style sheet takes the vertical padding first, so y precedes x. The disabled ink is written
    // as HexArgb because a plain name() would drop its alpha.
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                       " padding: %4px %5px; }"
                                       "QPushButton:disabled { color: %3; }")
                            .arg(fill.name(), ink.name(), muted.name(QColor::HexArgb))
                            .arg(padding.y())
                            .arg(padding.x()));
}

} // namespace murmela::MemoryChips
