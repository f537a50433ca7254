/*
 * Turns keys, numbers, times and symbol names into the localized texts and icons of the clipboard
 * views, sets up their sheets and marks search hits. Each function stands alone and keeps no state
 * of its own; language and palette are read at the time of the call.
 */
#include "clipboard/ui/ClipboardTexts.h"

#include <algorithm>

#include <QDialog>
#include <QGuiApplication>
#include <QHash>
#include <QLayout>
#include <QLocale>
#include <QPalette>

#include "clipboard/ClipboardSymbols.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/L10n/RelativeTimeText.h"

namespace murmela::ClipboardTexts {

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

QString count(QStringView key, qint64 value)
{
    return uiCountText(key, value);
}

QString relative(const QDateTime &moment, const QDateTime &now)
{
    static constexpr RelativeTimeKeys kKeys {u"clipboard.age.seconds", u"clipboard.age.minutes", u"clipboard.age.hours",
        u"clipboard.age.days", u"clipboard.age.weeks", u"clipboard.age.years"};
    return relativeTimeText(moment, now, kKeys);
}

QIcon symbol(const QString &name)
{
    return clipboardSymbol(name, QGuiApplication::palette().color(QPalette::WindowText));
}

void makeSheet(QDialog &sheet)
{
    // CustomizeWindowHint drops the default buttons, so just the title and the close button named
    // here appear. Setting flags hides a visible widget, so this belongs before the sheet is
    // shown.
    sheet.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    sheet.setWindowModality(Qt::WindowModal);
    if (QLayout *layout = sheet.layout()) {
        // Wide enough for its title and a line of text; as tall as its content.
        layout->addItem(new QSpacerItem(360, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
}

} // namespace murmela::ClipboardTexts

#include "clipboard/ClipboardSearchHighlight.h"

namespace murmela::ClipboardTexts {

QString highlightedHtml(const QString &text, const QString &query)
{
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap\">");
    qsizetype at = 0;
    // Cuts first and escapes after, since the spans count characters of the raw text: in "a<b" a
    // hit on "b" starts at 2, though "<" becomes four characters.
    const auto piece = [&](qsizetype from, qsizetype length) {
        return text.mid(from, length).toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
    };
    QList<ClipboardHighlightSpan> spans = ClipboardSearchHighlight::spans(text, query);
    std::sort(spans.begin(), spans.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
    for (const ClipboardHighlightSpan &span : spans) {
        // The spans are sorted, so a start before `at` means an overlap, and the whole span is
        // skipped: after one over characters 0 to 3, one over 2 to 5 adds nothing and 4 and 5 stay
        // plain.
        if (span.start < at)
            continue;
        html += piece(at, span.start - at);
        html += QStringLiteral("<span style=\"background-color: rgba(255, 214, 0, 35%)\">")
            + piece(span.start, span.length) + QStringLiteral("</span>");
        at = span.start + span.length;
    }
    html += piece(at, text.size() - at) + QStringLiteral("</span>");
    return html;
}

} // namespace murmela::ClipboardTexts
