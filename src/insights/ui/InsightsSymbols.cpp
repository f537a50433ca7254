/*
 * Finds an icon for a symbol name and colours it. insightsSymbol() asks the icon cache first, and
 * only a miss reaches drawnSymbol(), which tries the desktop theme and then the bundled SVG. When
 * both lack the symbol the result is a null icon, so callers that need a mark have to supply a
 * substitute.
 */
#include "insights/ui/InsightsSymbols.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include "foundation/appearance/InkedIcon.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

QIcon drawnSymbol(const QString &name, const QColor &ink)
{
    // The freedesktop names that draw the same thing; the first one the theme has wins.
    static const QHash<QString, QStringList> themed {
        {QStringLiteral("envelope"), {QStringLiteral("mail-unread-symbolic")}},
        {QStringLiteral("doc.text"), {QStringLiteral("text-x-generic-symbolic")}},
        {QStringLiteral("desktopcomputer"), {QStringLiteral("computer-symbolic")}},
        {QStringLiteral("chevron.left"), {QStringLiteral("go-previous-symbolic")}},
        {QStringLiteral("chevron.right"), {QStringLiteral("go-next-symbolic")}},
        {QStringLiteral("chart.bar"), {QStringLiteral("utilities-system-monitor-symbolic")}},
        {QStringLiteral("waveform.circle"), {QStringLiteral("audio-input-microphone-symbolic")}},
        {QStringLiteral("trophy"), {QStringLiteral("starred-symbolic")}},
        {QStringLiteral("checkmark"), {QStringLiteral("object-select-symbolic")}},
        {QStringLiteral("character.book.closed"), {QStringLiteral("accessories-dictionary-symbolic")}},
        {QStringLiteral("text.quote"), {QStringLiteral("format-justify-left-symbolic")}},
        {QStringLiteral("note.text"), {QStringLiteral("accessories-text-editor-symbolic")}},
        {QStringLiteral("brain.head.profile"), {QStringLiteral("dialog-information-symbolic")}},
        {QStringLiteral("sparkles"), {QStringLiteral("emblem-favorite-symbolic")}},
        {QStringLiteral("clock.arrow.circlepath"), {QStringLiteral("document-open-recent-symbolic")}},
        {QStringLiteral("globe"), {QStringLiteral("web-browser-symbolic")}},
        {QStringLiteral("at"), {QStringLiteral("mail-send-symbolic")}},
        {QStringLiteral("link"), {QStringLiteral("insert-link-symbolic")}},
        {QStringLiteral("square.and.arrow.up"), {QStringLiteral("send-to-symbolic")}},
    };
    // A name without an entry yields an empty list, so the loop is skipped: "clock" goes straight
    // to the bundled clock.svg.
    for (const QString &themeName : themed.value(name)) {
        const QIcon found = themedIcon(themeName);
        if (!found.isNull())
            return inkedIcon(found, ink);
    }
    // The existence test makes a missing drawing a truly null icon, which callers can detect with
    // isNull().
    const QString bundled = QStringLiteral(":/icons/insights/%1.svg").arg(name);
    return QFile::exists(bundled) ? inkedIcon(QIcon(bundled), ink) : QIcon();
}

} // namespace

// Name and colour both belong to the key, alpha included, so "at" in opaque black is kept as
// "insights-symbol:at:4278190080" and another ink gets its own entry. The drawing function
// captures both arguments by reference and so may run only during this call.
QIcon insightsSymbol(const QString &name, const QColor &ink)
{
    // Inked anew, a symbol renders four pixmaps: rows and cards ask for theirs at every build.
    return keptIcon(QStringLiteral("insights-symbol:%1:%2").arg(name).arg(ink.rgba()),
        [&name, &ink] { return drawnSymbol(name, ink); });
}

} // namespace murmela
