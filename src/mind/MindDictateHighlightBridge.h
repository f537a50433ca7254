#pragma once

#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

#include "mind/MindClient.h"

namespace murmela {

class MindHost;

// Saves dictated text as a highlight without source in a Mind notebook.
namespace MindDictateHighlightBridge {

// Longest quote sent; the rest is cut.
inline constexpr int kMaxQuoteLength = 4000;

// Never throws. Empty when the trimmed quote is empty, without a host or a token, when no
// notebook can be resolved (the preferred one when it exists, else the host's capture notebook,
// else the notebook titled `inboxTitle`, created when missing) or when the service refuses.
QCoro::Task<std::optional<MindClient::Highlight>> saveAsHighlight(
    MindHost *host, QString quote, std::optional<QString> preferredNotebookID, QString inboxTitle);

} // namespace MindDictateHighlightBridge

} // namespace murmela
