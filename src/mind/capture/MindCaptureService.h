#pragma once

#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/Error.h"
#include "mind/client/MindClient.h"
#include "mind/capture/MindCaptureRequest.h"

namespace murmela {

// One save of a capture: the target notebook decided against the account's notebook list, read
// anew for every save, and the text added to it as a source. Nothing is caught here.
namespace MindCaptureService {

inline constexpr const char *kErrorDomain = "MindCapture";

struct ApplyResult
{
    QString notebookID;
    MindClient::Source source;
    // The request's text as given.
    QString text;
};

// A request without text to save; its message is what a queued entry records.
class EmptyTextError final : public Error
{
public:
    EmptyTextError();
};

QCoro::Task<ApplyResult> apply(MindCaptureRequest request, QString baseURL, QString token);

// The explicit id when listed, else the fallback id when listed, else the first notebook titled
// `preferredTitle` ignoring case, else the first notebook; an account without notebooks gets one
// titled `preferredTitle` or the inbox title. Values of only spaces count as present.
QCoro::Task<QString> resolveNotebookID(QString baseURL, QString token, std::optional<QString> preferredTitle,
    std::optional<QString> explicitID, std::optional<QString> fallbackID);

} // namespace MindCaptureService

// The announcement of a saved capture to the assistant's memory index. Best effort: never
// throws, never retries; its outcome only shows in the log.
namespace MindCaptureMemoryIndex {

QCoro::Task<void> indexAfterSuccess(
    QString baseURL, QString token, QString sourceID, QString notebookID, QString text, std::optional<QString> title);

} // namespace MindCaptureMemoryIndex

} // namespace murmela
