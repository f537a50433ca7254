/*
 * Converts the choice of memory sources between its stored text and a list, and switches single
 * sources in it. load() reads the text and leaves its meaning to parse(), which looks up each
 * piece with fromRaw(). toggle() returns a new list and stores nothing.
 */
#include "self/memory/MemoryScopePreferences.h"

#include <algorithm>

#include <QSet>
#include <QStringList>

#include "base/UserDefaults.h"

namespace murmela::MemoryScopePreferences {

// This list also decides what fromRaw() can find and the order toggle() returns, so a new source
// must be added here as well as in raw().
QList<Source> all()
{
    return {Source::Note, Source::Mind, Source::Email, Source::Graph};
}

QString raw(Source source)
{
    switch (source) {
    case Source::Note:
        return QStringLiteral("note");
    case Source::Mind:
        return QStringLiteral("mind");
    case Source::Email:
        return QStringLiteral("email");
    case Source::Graph:
        return QStringLiteral("graph");
    }
    return {};
}

std::optional<Source> fromRaw(const QString &text)
{
    for (const Source source : all()) {
        if (raw(source) == text)
            return source;
    }
    return std::nullopt;
}

QList<Source> load()
{
    const UserDefaults &defaults = UserDefaults::shared();
    const QString key = QLatin1String(kDefaultsKey);
    return parse(defaults.contains(key) ? std::optional(defaults.stringValue(key)) : std::nullopt);
}

QList<Source> parse(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return all();
    QList<Source> taken;
    // Unknown names and repeats drop out: " Mind,foo,mind" gives Mind alone.
    for (const QString &piece : text->split(u',', Qt::SkipEmptyParts)) {
        const std::optional<Source> source = fromRaw(piece.trimmed().toLower());
        if (source && !taken.contains(*source))
            taken.append(*source);
    }
    // Text with no known name, such as "foo", counts as no choice, so the result is never empty.
    return taken.isEmpty() ? all() : taken;
}

QString serialize(const QList<Source> &sources)
{
    QStringList raws;
    for (const Source source : sources)
        raws.append(raw(source));
    // Sorting gives one text for one set: Note and Graph in either order become "graph,note".
    raws.sort();
    return raws.join(u',');
}

QList<Source> toggle(const QList<Source> &current, Source source)
{
    QSet<Source> set(current.cbegin(), current.cend());
    if (set.contains(source)) {
        if (set.size() < 2)
            return current;
        set.remove(source);
    } else {
        set.insert(source);
    }
    // A QSet has no stable order, so the list is rebuilt by walking all().
    QList<Source> ordered;
    for (const Source each : all()) {
        if (set.contains(each))
            ordered.append(each);
    }
    return ordered;
}

} // namespace murmela::MemoryScopePreferences
