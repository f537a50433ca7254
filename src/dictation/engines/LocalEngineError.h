#pragma once

#include <QString>

#include "base/Error.h"

namespace murmela {

// The on-device engine's own errors. Two errors are equal when their cases are.
class LocalEngineError final : public Error
{
public:
    enum class Kind { NotReady = 1, EmptyResult, Timeout, Busy, Cancelled };

    // `description` is the user-facing text of the case (see `textKey`).
    LocalEngineError(Kind kind, const QString &description)
        : Error(QStringLiteral("LocalEngineError"), int(kind), description)
        , m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }
    bool operator==(const LocalEngineError &other) const { return m_kind == other.m_kind; }

    // The string-table key of the case's description; empty for `EmptyResult`, whose text is fixed.
    static QString textKey(Kind kind);
    // The fixed text of `EmptyResult`.
    static QString emptyResultText() { return QStringLiteral("No speech detected (offline)"); }

private:
    Kind m_kind;
};

inline size_t qHash(LocalEngineError::Kind kind, size_t seed = 0)
{
    return ::qHash(int(kind), seed);
}

} // namespace murmela
