#include "clipboard/ClipboardSpotlightIndexer.h"

#include "base/NotificationCenter.h"
#include "clipboard/ClipboardDatabase.h"
#include "platform/SearchIndex.h"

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

bool ClipboardSpotlightIndexer::handle(
    const QString &itemID, const std::function<void(const QString &entryID)> &openLibrary)
{
    if (itemID.isEmpty() || !m_database.fetch(itemID))
        return false;
    if (openLibrary)
        openLibrary(itemID);
    return true;
}

} // namespace murmela

#include "moc_ClipboardSpotlightIndexer.cpp"
