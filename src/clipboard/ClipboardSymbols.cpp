/*
 * Finds the icon for a symbol name in a given ink. A call to clipboardSymbol() asks the icon store
 * under a key made of name and colour, and drawnSymbol() does the lookup when an icon has to be
 * made. The lookup tries the desktop theme's names in order, then the SVG bundled under the
 * symbol's own name. Monochrome icons are tinted with the ink; a theme's full-colour ones keep
 * their own colours.
 */
#include "clipboard/ClipboardSymbols.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include "foundation/appearance/InkedIcon.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

QIcon drawnSymbol(const QString &name, const QColor &ink)
{
    // Desktop themes differ in what they ship: the first name the theme knows wins.
    static const QHash<QString, QStringList> themed {
        {QStringLiteral("tray.full"), {QStringLiteral("mail-folder-inbox")}},
        {QStringLiteral("pin.fill"), {QStringLiteral("view-pin-symbolic"), QStringLiteral("window-pin")}},
        {QStringLiteral("pin"), {QStringLiteral("view-pin-symbolic"), QStringLiteral("window-pin")}},
        {QStringLiteral("pin.slash"), {QStringLiteral("window-unpin")}},
        {QStringLiteral("clock.arrow.circlepath"),
            {QStringLiteral("document-open-recent-symbolic"), QStringLiteral("document-open-recent")}},
        {QStringLiteral("app"),
            {QStringLiteral("application-x-executable-symbolic"), QStringLiteral("application-x-executable")}},
        {QStringLiteral("globe"),
            {QStringLiteral("preferences-desktop-locale-symbolic"), QStringLiteral("applications-internet")}},
        {QStringLiteral("folder"), {QStringLiteral("folder-symbolic"), QStringLiteral("folder")}},
        {QStringLiteral("doc.text"), {QStringLiteral("text-x-generic-symbolic"), QStringLiteral("text-x-generic")}},
        {QStringLiteral("link"), {QStringLiteral("insert-link-symbolic"), QStringLiteral("insert-link")}},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), {QStringLiteral("text-x-script")}},
        {QStringLiteral("envelope"), {QStringLiteral("mail-unread-symbolic"), QStringLiteral("mail-message")}},
        {QStringLiteral("phone"), {QStringLiteral("call-start-symbolic"), QStringLiteral("call-start")}},
        {QStringLiteral("number"),
            {QStringLiteral("accessories-calculator-symbolic"), QStringLiteral("accessories-calculator")}},
        {QStringLiteral("mappin.and.ellipse"),
            {QStringLiteral("find-location-symbolic"), QStringLiteral("mark-location")}},
        {QStringLiteral("text.alignleft"),
            {QStringLiteral("format-justify-left-symbolic"), QStringLiteral("format-justify-left")}},
        {QStringLiteral("magnifyingglass"), {QStringLiteral("edit-find-symbolic"), QStringLiteral("edit-find")}},
        {QStringLiteral("ellipsis.circle"), {QStringLiteral("view-more-symbolic"), QStringLiteral("view-more")}},
        {QStringLiteral("trash"), {QStringLiteral("user-trash-symbolic"), QStringLiteral("edit-delete")}},
        {QStringLiteral("doc.on.clipboard"), {QStringLiteral("edit-paste-symbolic"), QStringLiteral("edit-paste")}},
    };
    const auto names = themed.constFind(name);
    // A name without a row in the table ends here, before the bundled icons are looked at. A new
    // symbol therefore needs a row even if its SVG is bundled.
    if (names == themed.constEnd())
        return {};
    for (const QString &themeName : *names) {
        const QIcon found = themedIcon(themeName);
        // The suffix of the name that matched decides the tinting. For "pin", a theme with only
        // "window-pin" gives that icon untinted, while "view-pin-symbolic" would be drawn in the
        // ink.
        if (!found.isNull())
            return themeName.endsWith(QLatin1String("-symbolic")) ? inkedIcon(found, ink) : found;
    }
    // "pin" and "pin.fill" share their theme names, so only here do they come to differ: each has
    // its own file name.
    const QString bundled = QStringLiteral(":/icons/clipboard/%1.svg").arg(name);
    // The file is checked first because a QIcon made from a path does not report a missing file,
    // and callers are to get a null icon then.
    return QFile::exists(bundled) ? inkedIcon(QIcon(bundled), ink) : QIcon();
}

} // namespace

QIcon clipboardSymbol(const QString &name, const QColor &ink)
{
    // Inked anew, a symbol renders four pixmaps: rows and cards ask for theirs at every build.
    return keptIcon(QStringLiteral("clipboard-symbol:%1:%2").arg(name).arg(ink.rgba()),
        [&name, &ink] { return drawnSymbol(name, ink); });
}

} // namespace murmela
