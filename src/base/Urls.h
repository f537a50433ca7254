#pragma once

#include <QString>

namespace murmela::Urls {

// `text` without leading and trailing slashes, so that a configured base address joins a path
// with exactly one slash between them.
QString trimmedSlashes(const QString &text);

} // namespace murmela::Urls
