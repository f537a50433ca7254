#pragma once

#include <memory>

#include <QHash>

#include "platform/KeyEventSource.h"

namespace murmela {

// The keyboard of an X11 display: the RECORD extension listens to every client's key events on a
// connection and thread of its own (events reach the main thread queued), XGrabKey keeps a
// consumed chord's key from the focused window, and XQueryKeymap answers what is held. Keysyms
// become stored key codes through the one key-code table; Right Ctrl stands for the fn key unless
// the keyboard has an fn key of its own.
class X11KeyEventSource final : public KeyEventSource
{
    Q_OBJECT

public:
    explicit X11KeyEventSource(QObject *parent = nullptr);
    ~X11KeyEventSource() override;

    QString name() const override { return QStringLiteral("x11-record"); }
    bool isListening() const override;
    HeldKeys heldKeys() const override;
    void setConsumedChords(const void *owner, const QList<ConsumedChord> &chords) override;
    /// Hands an event the recorder thread heard to the application (main thread).
    void deliverRecorded(const KeyEvent &event) { deliver(event); }

protected:
    bool open() override;
    void close() override;

private:
    struct Private;

    void regrab();
    void onRecorderStopped(quint64 generation);

    std::unique_ptr<Private> d;
    QHash<const void *, QList<ConsumedChord>> m_consumed;
};

} // namespace murmela
