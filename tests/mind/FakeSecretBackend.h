/*
 * Keeps secrets in a plain hash, so a test can fill or inspect `items` directly and switch the
 * store off part-way without losing what it holds.
 */
#pragma once

#include <QHash>

#include "mind/library/MindNotebookKeychain.h"

namespace murmela::test {

// Secrets in memory, by service and key; `answering` false stands for no Secret Service.
class FakeSecretBackend final : public MindSecretBackend
{
public:
    QHash<QPair<QString, QString>, QByteArray> items;
    bool answering = true;

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString key) override
    {
        const auto it = items.constFind({service, key});
        // Unavailable and not found both give nullopt, while a stored empty value still comes back
        // as a value.
        if (!answering || it == items.cend())
            co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<bool> write(QString service, QString key, QByteArray value) override
    {
        if (!answering)
            co_return false;
        items.insert({service, key}, value);
        co_return true;
    }
    QCoro::Task<void> remove(QString service, QString key) override
    {
        // A skipped removal reports nothing; the item is there again once `answering` is true.
        if (answering)
            items.remove({service, key});
        co_return;
    }
};

} // namespace murmela::test
