#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace murmela::test {

// One item of a com.canonical.dbusmenu layout.
struct DBusMenuEntry
{
    int id = 0;
    QString label;
};

// The items of a GetLayout answer's layout, the root first, each before its submenu's items.
inline void appendDBusMenuEntries(const QDBusArgument &node, QList<DBusMenuEntry> &entries)
{
    DBusMenuEntry entry;
    QVariantMap properties;
    node.beginStructure();
    node >> entry.id >> properties;
    entry.label = properties.value(QStringLiteral("label")).toString();
    entries.append(entry);
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        appendDBusMenuEntries(child.variant().value<QDBusArgument>(), entries);
    }
    node.endArray();
    node.endStructure();
}

inline QList<DBusMenuEntry> dbusMenuEntries(const QDBusArgument &layout)
{
    QList<DBusMenuEntry> entries;
    appendDBusMenuEntries(layout, entries);
    return entries;
}

} // namespace murmela::test
