#pragma once

#include <QString>
#include <QStringList>

namespace murmela {

// The HUD's texts in the current UI language.
QString hudText(const QString &key);
/// The text of `key` with its "%@" placeholders replaced by `arguments` in order.
QString formattedText(const QString &key, const QStringList &arguments);

} // namespace murmela
