#pragma once

#include <optional>

#include <QList>
#include <QString>

// Which sources the memory search searches, kept under "murmela.self.memorySources" as the raw
// values sorted and joined by ","; a missing key means all four.
namespace murmela::MemoryScopePreferences {

enum class Source { Note, Mind, Email, Graph };

inline constexpr const char *kDefaultsKey = "murmela.self.memorySources";

// All four, in their order: note, mind, email, graph.
QList<Source> all();
QString raw(Source source);
// Exact, case-sensitive.
std::optional<Source> fromRaw(const QString &raw);

// The stored choice, read afresh each time.
QList<Source> load();
// The known entries, trimmed and lower-cased, each once, in the order given; all four when none.
QList<Source> parse(const std::optional<QString> &text);
QString serialize(const QList<Source> &sources);
// Turns a scope on or off; the last one enabled cannot be turned off. In canonical order.
QList<Source> toggle(const QList<Source> &current, Source source);

} // namespace murmela::MemoryScopePreferences
