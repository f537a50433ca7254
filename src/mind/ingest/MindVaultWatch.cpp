#include "mind/ingest/MindVaultWatch.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/Error.h"

namespace murmela {

namespace {

bool isHiddenBelow(const QString &relative)
{
    return relative.startsWith(QLatin1Char('.')) || relative.contains(QStringLiteral("/."));
}

} // namespace

MindObsidianVaultWatch::MindObsidianVaultWatch(QObject *parent)
    : QObject(parent)
{
}

void MindObsidianVaultWatch::start(
    QString vault, QString notebookID, std::chrono::milliseconds interval, std::function<void()> sync)
{
    stop();
    m_vaultPath = std::move(vault);
    m_notebookID = std::move(notebookID);
    m_timer.disconnect(this);
    connect(&m_timer, &QTimer::timeout, this, [sync = std::move(sync)] {
        if (sync)
            sync();
    });
    m_timer.start(interval);
}

void MindObsidianVaultWatch::stop()
{
    m_timer.stop();
    m_vaultPath.reset();
    m_notebookID.reset();
}

QList<MindObsidianVaultWatch::ScannedFile> MindObsidianVaultWatch::scanMarkdownFiles(
    const QString &vault, const QHash<QString, QString> &known)
{
    QList<ScannedFile> changed;
    const QString root = QFileInfo(vault).absoluteFilePath();
    if (!QFileInfo(root).isDir())
        return changed;
    // No QDir::Hidden: a hidden folder (the vault's settings) is not entered; links are not followed.
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || info.suffix().toLower() != QLatin1String("md"))
            continue;
        const QString relative = info.filePath().mid(root.size() + 1);
        if (isHiddenBelow(relative))
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(bytes);
        if (decoder.hasError())
            continue;
        const QString hash = QString::number(qHash(bytes));
        if (known.value(relative) == hash)
            continue;
        changed.append({{relative, info.completeBaseName(), text}, hash});
    }
    return changed;
}

void MindObsidianVaultWatch::markSynced(int count)
{
    m_syncedCount += count;
    m_lastSync = QDateTime::currentDateTime();
    Q_EMIT changed();
}

QCoro::Task<MindObsidianVaultWatch::SyncOutcome> MindObsidianVaultWatch::sync(QString baseURL, MindTokenSource tokens)
{
    SyncOutcome outcome;
    if (!m_vaultPath || !m_notebookID)
        co_return outcome;
    if (m_syncing) {
        // Its notes are not booked yet; scanning now would send them twice.
        outcome.skippedBusy = true;
        co_return outcome;
    }
    m_syncing = true;
    QPointer guard(this);
    const QString vault = *m_vaultPath;
    const QString notebookID = *m_notebookID;
    // Signed out: nothing is scanned and nothing is said.
    bool signedIn = true;
    try {
        auto pendingTokens = tokens();
        co_await std::move(pendingTokens);
    } catch (const std::exception &) {
        signedIn = false;
    }
    if (!guard)
        co_return outcome;
    if (!signedIn) {
        m_syncing = false;
        co_return outcome;
    }
    try {
        // The future is held in a local: g++ 12 mishandles temporaries inside co_await.
        QFuture<QList<ScannedFile>> scanning = QtConcurrent::run(
            &MindObsidianVaultWatch::scanMarkdownFiles, vault, QHash<QString, QString>(m_knownHashes));
        QList<ScannedFile> scanned = co_await scanning;
        if (!guard)
            co_return outcome;
        qsizetype next = 0;
        while (next < scanned.size()) {
            QList<MindClient::ObsidianFile> batch;
            qint64 bytes = 0;
            const qsizetype first = next;
            while (next < scanned.size() && batch.size() < kBatchFiles
                && (batch.isEmpty() || bytes + scanned.at(next).file.body.size() * 2 <= kBatchBytes)) {
                bytes += scanned.at(next).file.body.size() * 2;
                batch.append(scanned.at(next).file);
                ++next;
            }
            // The token is asked for each request, so a long first sync outlives its expiry.
            auto pendingTokens = tokens();
            const QString current = co_await std::move(pendingTokens);
            QCoro::Task<QList<MindClient::Source>> importing
                = MindClient::importObsidianFiles(baseURL, current, notebookID, batch);
            const QList<MindClient::Source> sources = co_await std::move(importing);
            if (!guard)
                co_return outcome;
            for (qsizetype i = first; i < next; ++i)
                m_knownHashes.insert(scanned.at(i).file.path, scanned.at(i).hash);
            outcome.filesSent += int(batch.size());
            outcome.sourcesReturned += int(sources.size());
            markSynced(int(sources.size()));
        }
    } catch (const std::exception &error) {
        outcome.error = describe(error);
    }
    if (guard)
        m_syncing = false;
    co_return outcome;
}

} // namespace murmela

#include "moc_MindVaultWatch.cpp"
