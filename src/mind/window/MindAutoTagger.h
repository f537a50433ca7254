#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "mind/client/MindClient.h"

// Once a notebook's detail has loaded, the service is asked to tag its processed sources. The
// tags it returns stay with the service; the window does not use them.
namespace murmela::MindAutoTagger {

// Asks the service to tag each ready source in turn; failures are skipped.
QCoro::Task<void> tagPendingSources(QString baseURL, QString token, QList<MindClient::Source> sources);

} // namespace murmela::MindAutoTagger
