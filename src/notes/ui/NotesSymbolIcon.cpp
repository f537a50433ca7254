/*
 * Finds an icon for a symbol name in the desktop's icon theme and can put one on a button a little
 * later. icon maps the symbol to candidate theme names and tries them in order through themed,
 * which recolours the symbolic ones; both use keys that hold the text colour. assignSoon leaves
 * the search to the function it is given and settles only when it runs and in what order.
 */
#include "notes/ui/NotesSymbolIcon.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QPixmap>
#include <QStringList>

#include "foundation/appearance/InkedIcon.h"
#include "foundation/appearance/ThemedIcon.h"
#include "notes/ui/NotesLayouts.h"

namespace murmela {

namespace NotesSymbolIcon {

QIcon icon(const QString &symbol)
{
    // Desktop themes differ in what they ship: the first name the theme knows wins, and every
    // symbol ends in the folder, which all themes have.
    static const QHash<QString, QStringList> themed {
        {QStringLiteral("tray"), {QStringLiteral("mail-folder-inbox"), QStringLiteral("folder-download")}},
        {QStringLiteral("archivebox"), {QStringLiteral("folder-documents")}},
        {QStringLiteral("person"), {QStringLiteral("user-home"), QStringLiteral("folder-publicshare")}},
        {QStringLiteral("briefcase"), {QStringLiteral("folder-templates")}},
        {QStringLiteral("checklist"), {QStringLiteral("checkbox-checked"), QStringLiteral("object-select-symbolic")}},
        {QStringLiteral("mic.fill"),
            {QStringLiteral("audio-input-microphone"), QStringLiteral("audio-input-microphone-symbolic")}},
        {QStringLiteral("mic.badge.plus"),
            {QStringLiteral("audio-input-microphone"), QStringLiteral("audio-input-microphone-symbolic")}},
        {QStringLiteral("pin.fill"), {QStringLiteral("view-pin"), QStringLiteral("view-pin-symbolic")}},
        {QStringLiteral("trash"), {QStringLiteral("user-trash"), QStringLiteral("user-trash-symbolic")}},
        {QStringLiteral("folder.badge.gearshape"), {QStringLiteral("folder-saved-search")}},
        {QStringLiteral("folder.badge.plus"), {QStringLiteral("folder-new"), QStringLiteral("folder-new-symbolic")}},
        {QStringLiteral("magnifyingglass"), {QStringLiteral("edit-find"), QStringLiteral("edit-find-symbolic")}},
        {QStringLiteral("person.3"), {QStringLiteral("system-users"), QStringLiteral("system-users-symbolic")}},
        {QStringLiteral("number"),
            {QStringLiteral("tag"), QStringLiteral("bookmark-new"), QStringLiteral("bookmark-new-symbolic")}},
        {QStringLiteral("sidebar.right"),
            {QStringLiteral("view-right-pane"), QStringLiteral("sidebar-show-right-symbolic")}},
        {QStringLiteral("note.text"), {QStringLiteral("text-x-generic")}},
        {QStringLiteral("doc.badge.plus"), {QStringLiteral("document-new")}},
        {QStringLiteral("link"), {QStringLiteral("insert-link"), QStringLiteral("insert-link-symbolic")}},
        {QStringLiteral("arrow.uturn.backward"), {QStringLiteral("edit-undo"), QStringLiteral("mail-reply-sender")}},
        {QStringLiteral("calendar"), {QStringLiteral("x-office-calendar")}},
        {QStringLiteral("calendar.badge.exclamationmark"),
            {QStringLiteral("dialog-warning"), QStringLiteral("appointment-missed")}},
    };
    if (symbol.isEmpty())
        return {};
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    // With the ink in the key, the same symbol is asked for under a new key after a change of text
    // colour. The maker refers to `symbol` by reference, so keptIcon has to run it before this
    // call returns.
    return keptIcon(QStringLiteral("notes-symbol:%1:%2").arg(symbol).arg(ink.rgba()), [&symbol] {
        // A symbol without an entry is tried as a theme name itself.
        QStringList names = themed.value(symbol, {symbol});
        // Only these symbols get the plain folder as a last candidate: folder.badge.gearshape
        // tries folder-saved-search, then folder. Others, such as trash, can end with a null icon.
        if (symbol.startsWith(QLatin1String("folder")) || symbol == QLatin1String("tray")
            || symbol == QLatin1String("archivebox") || symbol == QLatin1String("person")
            || symbol == QLatin1String("briefcase"))
            names.append(QStringLiteral("folder"));
        for (const QString &name : std::as_const(names)) {
            // Qualified, because the table above hides the function of the same name. For a
            // symbolic name this enters keptIcon again from within its maker; the different key
            // prefixes keep the two results apart.
            QIcon found = NotesSymbolIcon::themed(name);
            if (!found.isNull())
                return found;
        }
        return QIcon();
    });
}

QIcon themed(const QString &name)
{
    const QIcon found = themedIcon(name);
    // A missing icon goes back as null, which lets icon move on to the next name. user-trash is
    // returned as the theme draws it, while user-trash-symbolic goes on to be inked.
    if (found.isNull() || !name.endsWith(QLatin1String("-symbolic")))
        return found;
    // Symbolic icons are drawn in one dark colour; they take the text colour, so that they read
    // in the dark scheme too.
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    return keptIcon(QStringLiteral("notes-inked:%1:%2").arg(name).arg(ink.rgba()),
        [&found, &ink] { return inkedIcon(found, ink); });
}

void assignSoon(
    QAbstractButton *button, std::function<QIcon()> make, std::function<void(QAbstractButton &, const QIcon &)> found)
{
    // A transparent picture of the icon's size holds the place until the real icon arrives.
    QPixmap blank(button->iconSize());
    blank.fill(Qt::transparent);
    button->setIcon(QIcon(blank));
    // The button is also the context, so the work is dropped if the button is deleted first and
    // the raw pointer is not used after that. An icon set on it in the meantime is replaced.
    afterNextTurn(button, [button, make = std::move(make), found = std::move(found)] {
        const QIcon icon = make();
        button->setIcon(icon);
        // Runs after the icon is set, and for a null icon too, so the callback can react to a
        // search that found nothing.
        if (found)
            found(*button, icon);
    });
}

} // namespace NotesSymbolIcon

} // namespace murmela
