/*
 * Keeps a folder of Markdown notes flowing to a notebook: a timer calls the callback given to
 * start(), and sync() scans the vault on a worker thread, compares hashes and sends what changed
 * in batches. scanMarkdownFiles() works only on its arguments, so it can run beside the main
 * thread, while members are read and written by the coroutine itself. m_knownHashes links one sync
 * to the next, and m_syncing keeps two syncs of one watch from overlapping. sync() needs the vault
 * and notebook that start() sets; after stop() it returns an empty outcome.
 */
#include "mind/ingest/MindVaultWatch.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/Error.h"
#include "base/FutureAwait.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

namespace {

constexpr qint64 kReadPieceBytes = 1024 * 1024;

// Looks only at the path below the vault, so a vault that itself lies inside a hidden folder is
// still scanned. ".trash/a.md" and "work/.old/a.md" are hidden, "v1.2/a.md" is not.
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
    // Without this, a second start() would leave the earlier callback connected and each tick
    // would run both.
    m_timer.disconnect(this);
    connect(&m_timer, &QTimer::timeout, this, [sync = std::move(sync)] {
        if (sync)
            sync();
    });
    m_timer.start(interval);
}

// A sync already under way is not interrupted: it works on its own copies of the vault and
// notebook, and m_syncing stays set until it ends.
void MindObsidianVaultWatch::stop()
{
    m_timer.stop();
    m_vaultPath.reset();
    m_notebookID.reset();
}

QList<MindObsidianVaultWatch::ScannedFile> MindObsidianVaultWatch::scanMarkdownFiles(
    const QString &vault, const QHash<QString, QString> &known, QStringList *tooLarge)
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
        // With the root "/v/notes", the file "/v/notes/a/b.md" gives "a/b.md"; this relative path
        // is also the key in the known hashes.
        const QString relative = info.filePath().mid(root.size() + 1);
        if (isHiddenBelow(relative))
            continue;
        if (info.size() > kMaxNoteBytes) {
            if (tooLarge)
                tooLarge->append(relative);
            continue;
        }
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Read in pieces: the note is held once, as text, never also as one block of bytes.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QCryptographicHash hashing(QCryptographicHash::Sha256);
        QString text;
        QByteArray piece(kReadPieceBytes, Qt::Uninitialized);
        qint64 total = 0;
        qint64 read = 0;
        while ((read = file.read(piece.data(), piece.size())) > 0 && total <= kMaxNoteBytes) {
            total += read;
            const QByteArrayView bytes(piece.constData(), read);
            hashing.addData(bytes);
            // The decoder keeps its state between pieces, so a character whose bytes straddle two
            // pieces is still decoded whole.
            text += decoder.decode(bytes);
        }
        // A note that grew past the limit while it was read is left out as well.
        if (total > kMaxNoteBytes) {
            if (tooLarge)
                tooLarge->append(relative);
            continue;
        }
        if (read < 0 || decoder.hasError())
            continue;
        const QString hash = QString::fromLatin1(hashing.result().toHex());
        if (known.value(relative) == hash)
            continue;
        // The hash travels with the note instead of being booked here, because the note has not
        // been sent yet.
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
    // The watch may be destroyed while the coroutine is suspended, so the guard is checked after
    // an await before any member is touched.
    QPointer guard(this);
    const QString vault = *m_vaultPath;
    const QString notebookID = *m_notebookID;
    // Signed out: nothing is scanned and nothing is said.
    bool signedIn = true;
    // This first token is discarded; the request only shows whether someone is signed in.
    try {
        auto pendingTokens = tokens();
        co_await std::move(pendingTokens);
    } catch (const std::exception &) {
        signedIn = false;
    }
    if (!guard)
        co_return outcome;
    // The flag must be cleared on this early way out too, or every later sync would report
    // skippedBusy.
    if (!signedIn) {
        m_syncing = false;
        co_return outcome;
    }
    try {
        // The future is held in a local: g++ 12 mishandles temporaries inside co_await.
        auto tooLarge = std::make_shared<QStringList>();
        QFuture<QList<ScannedFile>> scanning
            = QtConcurrent::run([vault, known = QHash<QString, QString>(m_knownHashes), tooLarge] {
                  return MindObsidianVaultWatch::scanMarkdownFiles(vault, known, tooLarge.get());
              });
        QList<ScannedFile> scanned = co_await awaitFromLoop(scanning);
        if (!guard)
            co_return outcome;
        outcome.tooLarge = *tooLarge;
        qsizetype next = 0;
        while (next < scanned.size()) {
            QList<MindClient::ObsidianFile> batch;
            qint64 bytes = 0;
            const qsizetype first = next;
            // Text is counted as two bytes per UTF-16 unit: two notes of 1,500,000 units count
            // 3,000,000 bytes each, so the second passes 4,194,304 and opens the next batch. An
            // empty batch takes any note, which guarantees that the outer loop advances.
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
            // Reached only when the import did not throw. Batches booked earlier stay booked if a
            // later one fails.
            for (qsizetype i = first; i < next; ++i)
                m_knownHashes.insert(scanned.at(i).file.path, scanned.at(i).hash);
            outcome.filesSent += int(batch.size());
            outcome.sourcesReturned += int(sources.size());
            markSynced(int(sources.size()));
        }
    } catch (const std::exception &error) {
        outcome.error = mindFailureText(error, QStringLiteral("Mind vault sync"));
    }
    if (guard)
        m_syncing = false;
    co_return outcome;
}

} // namespace murmela

#include "moc_MindVaultWatch.cpp"
