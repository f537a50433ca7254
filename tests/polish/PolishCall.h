/*
 * Lets the polish tests call murmela_polish with Qt types. PolishCall holds the inputs, run()
 * turns them into the C arrays the interface takes, and take() turns the answer into a QString and
 * gives the memory back. polished() is the short form for tests without a before-text.
 */
#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "polish/murmela_core.h"

// Calls the C interface the way a C caller would and frees the result.
struct PolishCall
{
    PolishCall(QString raw, std::optional<QString> before = std::nullopt, QStringList dictionary = {},
        QStringList snippets = {})
        : raw(std::move(raw))
        , before(std::move(before))
        , dictionary(std::move(dictionary))
        , snippets(std::move(snippets))
    {
    }

    QString raw;
    std::optional<QString> before; // nullopt: NULL
    QStringList dictionary;
    // A trigger left without an expansion at the end is not passed on: of three strings only the
    // first two form a pair.
    QStringList snippets; // trigger, expansion, trigger, expansion, ...

    // The result, or nullopt for NULL.
    std::optional<QString> run() const
    {
        const QByteArray rawBytes = raw.toUtf8();
        const QByteArray beforeBytes = before.value_or(QString()).toUtf8();
        // Owns the bytes that terms and pairs point into, so it has to live until murmela_polish
        // has returned.
        std::vector<QByteArray> storage;
        storage.reserve(size_t(dictionary.size() + snippets.size()));
        std::vector<const char *> terms;
        for (const QString &term : dictionary) {
            storage.push_back(term.toUtf8());
            terms.push_back(storage.back().constData());
        }
        std::vector<MurmelaSnippet> pairs;
        for (qsizetype i = 0; i + 1 < snippets.size(); i += 2) {
            storage.push_back(snippets[i].toUtf8());
            const char *trigger = storage.back().constData();
            storage.push_back(snippets[i + 1].toUtf8());
            pairs.push_back({trigger, storage.back().constData()});
        }
        // No pause segments are passed. An empty before is still sent as an empty string, and only
        // nullopt becomes NULL.
        return take(murmela_polish(rawBytes.constData(), before ? beforeBytes.constData() : nullptr, terms.data(),
            terms.size(), pairs.data(), pairs.size(), nullptr, 0));
    }

    // Copies and frees a result of murmela_polish.
    static std::optional<QString> take(char *result)
    {
        if (!result)
            return std::nullopt;
        // fromUtf8 makes its own copy, so the text outlives the release on the next line.
        const QString text = QString::fromUtf8(result);
        murmela_string_free(result);
        return text;
    }
};

inline QString polished(const QString &raw, const QStringList &dictionary = {}, const QStringList &snippets = {})
{
    // The marker keeps a NULL result apart from an empty one when a comparison fails.
    return PolishCall(raw, std::nullopt, dictionary, snippets).run().value_or(QStringLiteral("<NULL>"));
}
