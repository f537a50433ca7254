#include "clipboard/ClipboardSpotlightIndexer.h"

#include <QPointer>

#include "base/NotificationCenter.h"
#include "clipboard/ClipboardDatabase.h"
#include "platform/SearchIndex.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

ClipboardSpotlightIndexer::ClipboardSpotlightIndexer(SearchIndex &index, ClipboardDatabase &database, QObject *parent)
    : QObject(parent)
    , m_index(index)
    , m_database(database)
{
    m_pending.setSingleShot(true);
    m_pending.setInterval(kDebounceMilliseconds);
    connect(&m_pending, &QTimer::timeout, this, &ClipboardSpotlightIndexer::performReindexAll);
}

void ClipboardSpotlightIndexer::install()
{
    NotificationCenter::shared().observe(
        QStringLiteral("murmela.clipboardDidChange"), this, [this](auto &) { scheduleReindexAll(); });
    scheduleReindexAll();
}

void ClipboardSpotlightIndexer::scheduleReindexAll()
{
    m_pending.start();
}

void ClipboardSpotlightIndexer::performReindexAll()
{
    // Nothing takes the items: none are read or built.
    if (!m_index.takesApplicationItems())
        return;
    ++m_passes;
}

QCoro::Task<bool> ClipboardSpotlightIndexer::handle(
    QString itemID, std::function<void(const QString &entryID)> openLibrary)
{
    if (itemID.isEmpty())
        co_return false;
    QPointer<ClipboardSpotlightIndexer> self(this);
    ClipboardDatabase *database = &m_database;
    auto read = MurmelaSQLiteGate::awaitSync([database, itemID] { return database->fetch(itemID).has_value(); });
    const bool found = co_await std::move(read);
    if (!self || !found)
        co_return false;
    if (openLibrary)
        openLibrary(itemID);
    co_return true;
}

} // namespace murmela

#include "moc_ClipboardSpotlightIndexer.cpp"
