#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace murmela::draftDefaults {

// The text stored under `key`, or none when the key is absent or holds something else.
std::optional<QString> text(const QString &key);

// The texts stored under `key` as an array, or none when the key is absent or any element is
// not a text. The INI file of earlier versions gave a one-element array back as a lone text; that
// counts as an array of one.
std::optional<QStringList> textArray(const QString &key);

// Stores `value` under `key`, or removes the key when there is no value.
void setOrRemove(const QString &key, const std::optional<QString> &value);

} // namespace murmela::draftDefaults
