#pragma once

#include <optional>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "mind/client/MindClient.h"

namespace murmela {

class MindHost;

// Saves dictated text as a highlight without source in a Mind notebook.
namespace MindDictateHighlightBridge {

// Longest quote sent, in user-perceived characters; the rest is cut.
inline constexpr int kMaxQuoteLength = 4000;

// Where the highlight went: the notebook and the id the service gave the highlight.
struct Result
{
    QString notebookID;
    QString highlightID;

    bool operator==(const Result &) const = default;
};

// The notebook to write to, of the user's `notebooks` in the service's order: the preferred id
// (trimmed) when it is listed, else the capture default (trimmed) when it is listed, else the
// first listed one; none when the list is empty, which calls for the inbox notebook.
std::optional<QString> chooseNotebook(const QList<MindClient::Notebook> &notebooks,
    const std::optional<QString> &preferred, const QString &captureDefault);

// Never throws. Empty when the trimmed quote is empty, without a host or a token, when the
// notebook list cannot be read, when the inbox notebook (made only for a user without any
// notebook, titled in the UI language) cannot be created, or when the service refuses.
QCoro::Task<std::optional<Result>> saveAsHighlight(
    MindHost *host, QString quote, std::optional<QString> preferredNotebookID);

} // namespace MindDictateHighlightBridge

} // namespace murmela
