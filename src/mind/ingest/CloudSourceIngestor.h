#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "mind/client/MindClient.h"
#include "mind/ingest/IngestRecords.h"
#include "mind/upload/MindUploadReliability.h"

namespace murmela {

class MindHost;

// Where an upload gets its access token: asked before every file and every attempt, so that a run
// longer than a token's life goes on with the refreshed one.
using MindTokenSource = std::function<QCoro::Task<QString>()>;

namespace MindUploadTokens {

// The installed host's valid token for `baseURL`; throws "mind.signInRequired" without a host.
MindTokenSource fromHost(QString baseURL);
// The installed host's token for `baseURL` refreshed now (MindHost::refreshedAccessToken).
MindTokenSource refreshedFromHost(QString baseURL);
// One attempt with a token asked for now; a 401 is sent once more when the token has been replaced
// meanwhile, or, given `refreshed`, with the token it forces when the one held has not changed;
// else it stands.
QCoro::Task<MindClient::Source> uploadOnce(
    QString baseURL, MindTokenSource tokens, MindClient::FileUpload upload, MindTokenSource refreshed = {});

} // namespace MindUploadTokens

// The upload of a folder's chosen files into a notebook, one after another.
namespace CloudSourceIngestor {

struct Run
{
    QString folder;
    QStringList files; // in upload order
    CloudProvider provider = CloudProvider::local; // the upload is the same for every provider
    QString notebookID;
    QString baseURL;
    MindTokenSource tokens;
    std::optional<MindDedupPolicy> dedup;
    std::function<void(const CloudIngestProgress &)> onProgress;
    MindUploadReliability::RetryEnvironment environment;
};

// Every file counted once as created, replaced, skipped (with its duplicate pair) or failed, by the
// service's "ingest_action"; a failing file is logged and the run goes on. Throws CloudIngestError
// noSupportedFiles for an empty list. Progress comes on the caller's thread.
QCoro::Task<CloudIngestResult> ingestFiles(Run run);

} // namespace CloudSourceIngestor

} // namespace murmela
