#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "foundation/config/AppConfig.h"

namespace murmela {

class AuthStore;

// The corrections of letter case between a raw cloud transcript and its polished text, as
// learned dictionary pairs. Pure; any thread.
namespace DictionaryLearnPairs {

struct Pair
{
    QString word;
    QString replacement;
    double confidence = 0;

    bool operator==(const Pair &) const = default;
};

/// Trimmed, then stripped of edge punctuation at both ends; letter case kept.
QString normalize(const QString &token);
/// The normalised pieces between white space, without the empty ones.
QStringList tokenize(const QString &text);
/// Punctuation or a symbol, but not a letter, a number, "-", "'" or "’".
bool isEdgePunct(QChar c);
/// Single words first (0.9), then two-word (0.8) and three-word phrases (0.7), each once.
QList<Pair> extract(const QString &raw, const QString &polished);

} // namespace DictionaryLearnPairs

/// Proposes the pairs of `raw` and `polished` to the account service, one request after the
/// other; nothing when signed out, in private mode or without a token. Never throws.
QCoro::Task<void> maybeAutoLearnDictionary(AuthStore &authStore, QString raw, QString polished, AppConfig config);

} // namespace murmela
