#include "notes/ui/NotesSymbolIcon.h"

#include <QHash>

namespace murmela {

QIcon NotesSymbolIcon::icon(const QString &symbol)
{
    static const QHash<QString, QString> themed {
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("tray"), QStringLiteral("mail-folder-inbox")},
        {QStringLiteral("archivebox"), QStringLiteral("folder-documents")},
        {QStringLiteral("checklist"), QStringLiteral("checkbox")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("mic.badge.plus"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("pin.fill"), QStringLiteral("pin")},
        {QStringLiteral("trash"), QStringLiteral("user-trash")},
        {QStringLiteral("folder.badge.gearshape"), QStringLiteral("folder-saved-search")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("person.3"), QStringLiteral("system-users")},
        {QStringLiteral("number"), QStringLiteral("tag")},
    };
    const QString name = themed.value(symbol, symbol);
    return QIcon::fromTheme(name);
}

} // namespace murmela
