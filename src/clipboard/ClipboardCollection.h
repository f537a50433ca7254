#pragma once

#include <QDateTime>
#include <QString>

namespace murmela {

// A named group of clipboard entries, made on first use of a classifier's slug.
struct ClipboardCollection
{
    QString id;
    QString slug;
    QString name;
    QString kind = QStringLiteral("auto");
    QString icon = QStringLiteral("folder");
    QDateTime createdAt;

    // The slug's pieces between underscores, each capitalised, joined by single blanks.
    static QString nameFromSlug(const QString &slug);

    friend bool operator==(const ClipboardCollection &, const ClipboardCollection &) = default;
};

} // namespace murmela
