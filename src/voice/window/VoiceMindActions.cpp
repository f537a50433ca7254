// Sending a voice item to a Mind notebook: as a source through the history pipeline, or as a
// highlight quote.
#include <QRegularExpression>

#include "base/Error.h"
#include "mind/client/MindClient.h"
#include "mind/capture/MindDictateHighlightBridge.h"
#include "mind/MindHost.h"
#include "mind/capture/MindPipelineService.h"
#include "voice/window/VoiceLibraryViewModel.h"

namespace murmela {

// Builds the entry that sendToMind passes to the pipeline. Engine and cloud id get fallbacks, so
// neither depends on the optional parts of the item being filled in.
HistoryEntry VoiceLibraryViewModel::historyEntry(const VoiceItem &item)
{
    // Guards the conversion below: "42" gives entry id 42, while a missing or non-numeric id such
    // as "a1" leaves the entry's default id untouched.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    HistoryEntry entry;
    const QString historyID = item.historyID.value_or(QString());
    if (decimal.match(historyID).hasMatch())
        entry.id = historyID.toLongLong();
    entry.createdAt = item.createdAt;
    entry.engine = item.engine.isEmpty() ? QStringLiteral("voice") : item.engine;
    entry.appName = item.appName;
    entry.rawText = item.rawText;
    entry.polishedText = item.displayText();
    // An item without a cloud id is identified by its own id instead.
    entry.cloudId = item.cloudID.value_or(item.id);
    return entry;
}

void VoiceLibraryViewModel::beginSendToMind(const VoiceItem &item)
{
    // The copy must be set first: sendToMind and sendAsHighlight return at once without it. The
    // notebooks load detached, so the list may arrive well after this change signal.
    m_mindPickerItem = item;
    Q_EMIT changed();
    auto loading = loadMindNotebooks();
    detach(std::move(loading), QStringLiteral("voice library notebooks"));
}

QCoro::Task<void> VoiceLibraryViewModel::loadMindNotebooks()
{
    // Turns null if the view model is destroyed during a wait, so it is checked after each
    // co_await, before any member is touched.
    QPointer<VoiceLibraryViewModel> self(this);
    auto sessionTask = mindHostSession();
    std::optional<MindHostSession> session = co_await sessionTask;
    if (!self)
        co_return;
    if (!session) {
        setMessage(t("mind.signInRequired"));
        co_return;
    }
    try {
        QString base = session->baseURL;
        // Strips every trailing slash, so a base ending in "v1//" becomes one ending in "v1".
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        auto listing = MindClient::listNotebooks(base, session->token);
        MindClient::ListResponse list = co_await listing;
        if (!self)
            co_return;
        m_mindNotebooks = list.items;
        Q_EMIT changed();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        const auto *own = dynamic_cast<const Error *>(&error);
        setMessage(own ? own->message() : describe(error));
    }
}

QCoro::Task<void> VoiceLibraryViewModel::sendToMind(QString notebookID)
{
    if (!m_mindPickerItem)
        co_return;
    QPointer<VoiceLibraryViewModel> self(this);
    m_mindBusy = true;
    Q_EMIT changed();
    // Built before the wait, so a pick changed meanwhile does not alter what is sent.
    const HistoryEntry entry = historyEntry(*m_mindPickerItem);
    try {
        auto sending = MindPipelineService::sendHistoryToMind(MindHost::installed(), entry, notebookID, true);
        co_await sending;
        if (!self)
            co_return;
        m_message = t("history.sentToMind");
        // Cleared on success only; after an error the pick stays and the user can choose a
        // notebook again.
        m_mindPickerItem.reset();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        const auto *own = dynamic_cast<const Error *>(&error);
        m_message = own ? own->message() : describe(error);
    }
    m_mindBusy = false;
    Q_EMIT changed();
}

QCoro::Task<void> VoiceLibraryViewModel::sendAsHighlight(QString notebookID)
{
    if (!m_mindPickerItem)
        co_return;
    QPointer<VoiceLibraryViewModel> self(this);
    m_mindBusy = true;
    Q_EMIT changed();
    const QString display = m_mindPickerItem->displayText();
    // The raw text stands in when there is no display text to quote.
    const QString quote = display.isEmpty() ? m_mindPickerItem->rawText : display;
    auto saving = MindDictateHighlightBridge::saveAsHighlight(MindHost::installed(), quote, notebookID);
    const std::optional<MindDictateHighlightBridge::Result> result = co_await saving;
    if (!self)
        co_return;
    // An empty result means the highlight was not saved, so the pick is kept for another try.
    if (result) {
        m_message = t("history.sentHighlightToMind");
        m_mindPickerItem.reset();
    } else {
        m_message = t("mind.saveInsight.error");
    }
    m_mindBusy = false;
    Q_EMIT changed();
}

} // namespace murmela
