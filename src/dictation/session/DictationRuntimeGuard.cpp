#include "dictation/session/DictationRuntimeGuard.h"

#include <atomic>

#include <QFile>
#include <QStringDecoder>

#include "base/MurmelaLog.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationNotify.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

// Milliseconds since the epoch (the log's clock) up to which paste failures have been told.
std::atomic<qint64> g_pasteFailuresToldUpTo = 0;

// When the log line was written, as its stamp says; invalid when it has none.
QDateTime stampOf(const QString &line)
{
    return QDateTime::fromString(line.section(QLatin1Char(' '), 0, 0), Qt::ISODateWithMs);
}

} // namespace

void DictationRuntimeGuard::notePasteFailureTold()
{
    g_pasteFailuresToldUpTo = QDateTime::currentMSecsSinceEpoch();
}

DictationRuntimeGuard::DictationRuntimeGuard(QObject *parent)
    : QObject(parent)
{
    m_monitorTimer.setInterval(kIntervalMs);
    connect(&m_monitorTimer, &QTimer::timeout, this, &DictationRuntimeGuard::check);
}

void DictationRuntimeGuard::start(DictationCoordinator *coordinator)
{
    m_coordinator = coordinator;
    if (!m_startedAt.isValid())
        m_startedAt = QDateTime::currentDateTimeUtc();
    m_monitorTimer.start();
    QTimer::singleShot(kFirstCheckMs, this, &DictationRuntimeGuard::check);
}

void DictationRuntimeGuard::check()
{
    if (!m_coordinator || m_coordinator->isProcessing)
        return;
    scanLogForPasteFailures();
    ensureEventTap();
}

QStringList DictationRuntimeGuard::tailLines(const QByteArray &tail)
{
    // The cut may fall inside a multi-byte character (common with Cyrillic lines): skip its
    // continuation bytes, or the whole tail would not decode and no failure would ever be seen.
    qsizetype start = 0;
    while (start < tail.size() && start < 3 && (quint8(tail.at(start)) & 0xC0) == 0x80)
        ++start;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(QByteArrayView(tail).sliced(start));
    if (decoder.hasError())
        return {};
    const QStringList lines = text.split(QLatin1Char('\n'));
    return lines.mid(qMax<qsizetype>(0, lines.size() - kTailLines));
}

void DictationRuntimeGuard::scanLogForPasteFailures()
{
    QFile file(MurmelaLog::logDirectory() + QStringLiteral("/murmela.log"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    if (size > kTailBytes && !file.seek(size - kTailBytes))
        return;
    const QStringList lines = tailLines(file.read(kTailBytes));
    // A failure the delivery told (with the keys of its target), or one an earlier run logged,
    // is not told again.
    const qint64 toldUpTo = g_pasteFailuresToldUpTo.load();
    bool matched = false;
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("Insert failed")) && !line.contains(QLatin1String("[paste_failed]")))
            continue;
        const QDateTime stamp = stampOf(line);
        if (stamp.isValid()
            && (stamp.toMSecsSinceEpoch() <= toldUpTo || (m_startedAt.isValid() && stamp < m_startedAt)))
            continue;
        matched = true;
        break;
    }
    if (!matched)
        return;
    const QDateTime current = now();
    if (m_lastPasteFailureNotifyAt.isValid() && m_lastPasteFailureNotifyAt.secsTo(current) <= kNotifyIntervalSecs)
        return;
    m_lastPasteFailureNotifyAt = current;
    MurmelaLog::info(QStringLiteral("DictationRuntimeGuard: recent paste failure — check Accessibility target focus"));
    const AppLanguageStore &strings = AppLanguageStore::shared();
    notify(MurmelaNotificationCategory::Tips, strings.t(u"notify.insertFailed.title"), copiedFallbackBody());
}

void DictationRuntimeGuard::ensureEventTap()
{
    DictationCoordinator *c = m_coordinator;
    if (!c)
        return;
    if (!c->accessibilityTrusted() || c->isRecording || c->isProcessing || c->isAwaitingRecordingStart
        || c->hotkeyWantsRecording || c->hotkey().isHeld())
        return;
    if (PermissionsStore::needsEventTapRetoggle() && !c->accessibilityTrusted())
        return;
    // Where the desktop binds no shortcuts, its own shortcut runs the command: there is no tap to miss.
    if (c->hotkey().hasEventTap() || c->hotkey().isWaitingForDesktop() || c->hotkeyCaptureSuspended)
        return;
    const QDateTime current = now();
    if (m_lastHotkeyRestartAt.isValid() && m_lastHotkeyRestartAt.secsTo(current) <= kRestartIntervalSecs)
        return;
    m_lastHotkeyRestartAt = current;
    MurmelaLog::info(QStringLiteral("DictationRuntimeGuard: event tap missing — restarting hotkey capture"));
    c->restartHotkey();
}

} // namespace murmela

#include "moc_DictationRuntimeGuard.cpp"
