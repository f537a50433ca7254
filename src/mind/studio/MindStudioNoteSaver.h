#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "mind/records/ArtifactRecords.h"

namespace murmela {

// Saves one studio note's title and body 0.8 s after the last edit. One request is in flight at
// a time; edits made meanwhile wait and the latest text goes out when it ends, so replies come
// back in order and the last text wins. Nothing in flight is ever cancelled, and flush() sends a
// waiting edit at once (the editor closes through it).
class MindStudioNoteSaver final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDebounceMs = 800;

    // `untitled` is sent for a blank title.
    MindStudioNoteSaver(QString artifactID, QString untitled, QObject *parent = nullptr);

    // A new title and body: sent once the wait has run out.
    void edit(const QString &title, const QString &body);
    // Sends a waiting edit now; returns once nothing is waiting or in flight.
    QCoro::Task<void> flush();
    // Sends the current text now (waiting for one in flight first); true once the service has it.
    QCoro::Task<bool> saveNow();

    bool hasUnsaved() const { return m_dirty; }
    // The latest title and body handed to edit().
    QString pendingTitle() const { return m_title; }
    QString pendingBody() const { return m_body; }
    bool inFlight() const { return m_inFlight; }
    QTimer &debounce() { return m_timer; }

Q_SIGNALS:
    void saved(const murmela::MindClient::Artifact &artifact);
    void failed(const QString &message);
    // Nothing is in flight any more.
    void idle();

private:
    QCoro::Task<void> pump();
    QCoro::Task<void> waitIdle();

    QString m_id;
    QString m_untitled;
    QString m_title;
    QString m_body;
    bool m_dirty = false;
    bool m_inFlight = false;
    bool m_lastOk = true;
    QTimer m_timer;
};

} // namespace murmela
