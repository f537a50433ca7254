#include "clipboard/ClipboardCollection.h"

#include <QStringList>

namespace murmela {

namespace {

// Locale-independent: a word begins after any character that is not a letter or a number.
QString capitalised(const QString &piece)
{
    QString result = piece.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result[i];
        if (c.isLetterOrNumber()) {
            if (wordStart)
                result[i] = c.toUpper();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return result;
}

} // namespace

QString ClipboardCollection::nameFromSlug(const QString &slug)
{
    QStringList words;
    for (const QString &piece : slug.split(u'_', Qt::SkipEmptyParts))
        words.append(capitalised(piece));
    return words.join(u' ');
}

} // namespace murmela
