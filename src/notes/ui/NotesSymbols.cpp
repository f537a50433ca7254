/*
 * Turns a symbol name of the notes panels into a desktop icon in two steps: a fixed table
 * translates it to an icon theme name, and themedIcon looks that name up. Callers keep using the
 * symbol names, so supporting another symbol means adding a row here.
 */
#include "notes/ui/NotesSymbols.h"

#include <QHash>

#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

QIcon notesSymbol(const QString &name)
{
    // Built on the first call and shared by the later ones; two symbols may map to one theme name,
    // as both mic entries do.
    static const QHash<QString, QString> kThemeNames {
        {QStringLiteral("calendar.badge.plus"), QStringLiteral("appointment-new")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-new")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("sidebar.right"), QStringLiteral("view-right-pane")},
        {QStringLiteral("pin"), QStringLiteral("view-pin")},
        {QStringLiteral("bell"), QStringLiteral("preferences-desktop-notification")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("number"), QStringLiteral("tag")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("view-fullscreen")},
        {QStringLiteral("text.magnifyingglass"), QStringLiteral("edit-find-replace")},
        {QStringLiteral("mic.badge.plus"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("exclamationmark.arrow.triangle.2.circlepath"), QStringLiteral("view-refresh")},
        {QStringLiteral("note.text"), QStringLiteral("text-x-generic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("brain.head.profile"), QStringLiteral("dialog-information")},
        {QStringLiteral("command"), QStringLiteral("system-search")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("window-close")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more")},
    };
    // A name without a row is passed on as it is, so "tray" is looked up as "tray".
    return themedIcon(kThemeNames.value(name, name));
}

} // namespace murmela
