#pragma once

#include <QString>

namespace murmela {

/// `before` and then `after`, the text of the next stretch of the same speech decoded alone, as
/// one decode of both would read: the model starts every stretch with a capital and ends it with a
/// full stop, so where `after` goes on with the sentence (`before` ends without a stop, or `after`
/// opens with a word such as "and" or "which") its first word loses the capital and the stop
/// before it goes (a comma before "and", "or" and "nor"). "I" and names keep their capitals.
QString joinAtSeam(const QString &before, const QString &after);

} // namespace murmela
