#pragma once

#include <QString>

namespace murmela::test {

// Chooses the item `label` (without its mnemonic mark) in the menu of the tray item `service`, as
// the panel does for a person: the menu announced as opening, its layout read, the item clicked.
// Empty, or what went wrong.
QString chooseInTrayMenu(const QString &service, const QString &label);

} // namespace murmela::test
