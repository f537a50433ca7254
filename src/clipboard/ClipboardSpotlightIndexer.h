#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

namespace murmela {

class ClipboardDatabase;
class SearchIndex;

// The clipboard history in the desktop's system-wide search: a re-index 0.4 s after the last
// change of the history, and opening the library at a chosen hit. Where the desktop's search
// takes no application items (the Linux desktops), a re-index builds nothing.
class ClipboardSpotlightIndexer final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDebounceMilliseconds = 400;
    static constexpr int kIndexLimit = 500;

    ClipboardSpotlightIndexer(SearchIndex &index, ClipboardDatabase &database, QObject *parent = nullptr);

    // Observes "murmela.clipboardDidChange" and schedules a first re-index.
    void install();
    void scheduleReindexAll();
    bool isPending() const { return m_pending.isActive(); }
    // Re-indexes that found a desktop search to fill.
    int passes() const { return m_passes; }

    // A search hit: true when `itemID` is a clipboard entry's, which `openLibrary` then shows. The
    // entry is looked up on the gate's thread.
    QCoro::Task<bool> handle(QString itemID, std::function<void(const QString &entryID)> openLibrary);

private:
    void performReindexAll();

    SearchIndex &m_index;
    ClipboardDatabase &m_database;
    QTimer m_pending;
    int m_passes = 0;
};

} // namespace murmela
