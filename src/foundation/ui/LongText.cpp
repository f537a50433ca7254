/*
 * Cuts long text into pieces that a view can lay out cheaply, and shows the whole of it in a
 * separate window. pieceEnd picks one cut; inPieces calls it repeatedly, each piece starting where
 * the last ended, and showWhole displays the result.
 */
#include "foundation/ui/LongText.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::LongText {

namespace {

// Not between the two halves of a character outside the basic plane.
qsizetype whole(QStringView text, qsizetype at)
{
    // A high surrogate just before the cut moves the cut back by one, taking the pair into the
    // next piece.
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() ? at - 1 : at;
}

} // namespace

qsizetype pieceEnd(QStringView text, qsizetype at, qsizetype end)
{
    end = std::min(end, text.size());
    if (end - at <= kPieceChars)
        return end;
    const QStringView reach = text.sliced(at, kPieceChars);
    // A line break wins over a later space: with a break at offset 10 and a space at 1990, the
    // piece ends at 11. The break stays in its piece, so even one at offset 0 moves on.
    if (const qsizetype lineBreak = reach.lastIndexOf(QLatin1Char('\n')); lineBreak >= 0)
        return at + lineBreak + 1;
    if (const qsizetype space = reach.lastIndexOf(QLatin1Char(' ')); space > 0)
        return at + space + 1;
    const qsizetype cut = whole(text, at + kPieceChars);
    // The result must exceed `at`, or the loop in inPieces would not end.
    return cut > at ? cut : at + kPieceChars;
}

qsizetype shownLength(QStringView text)
{
    return text.size() <= kShownChars ? text.size() : whole(text, kShownChars);
}

QString inPieces(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / kPieceChars + 1);
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = pieceEnd(text, at, text.size());
        out += text.sliced(at, end - at);
        // 5000 characters without breaks or spaces become 2000, 2000 and 1000, with two breaks
        // added.
        if (end < text.size() && !out.endsWith(QLatin1Char('\n')))
            out += QLatin1Char('\n');
        at = end;
    }
    return out;
}

QString moreLine()
{
    return AppLanguageStore::shared().t(u"longText.shownInPart");
}

QDialog *showWhole(QWidget *parent, const QString &title, const QString &text)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("whole-text"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title.isEmpty() ? AppLanguageStore::shared().t(u"longText.wholeTitle") : title);
    auto *layout = new QVBoxLayout(dialog);
    auto *view = new QPlainTextEdit(dialog);
    view->setReadOnly(true);
    // A plain-text view lays out the paragraphs in sight only, each whole: so they are short.
    view->setPlainText(inPieces(text));
    layout->addWidget(view);
    dialog->resize(720, 560);
    dialog->show();
    return dialog;
}

} // namespace murmela::LongText
