#pragma once

#include <optional>

#include <QString>

#include "foundation/appearance/AppearancePalette.h"

class QPushButton;
class QWidget;

namespace murmela::MemoryChips {

// A capsule chip: the accent with a readable white when on, the secondary colour at 12 % with the
// window's text when off. The state is also the button's checked state, for assistive tools.
// `horizontal` and `vertical` pad the label.
QPushButton *make(const QString &objectName, int horizontal, int vertical, QWidget *parent);
// An off chip takes its colours from `look` when given, else from the application's palette.
void setOn(QPushButton *chip, bool on, const std::optional<AppearancePalette> &look = std::nullopt);

} // namespace murmela::MemoryChips
