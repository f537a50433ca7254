#pragma once

#include <QObject>

namespace murmela {

// What the menus and the status item show: whether a dictation runs, and a change counter.
class AppMenuState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppMenuState)

public:
    explicit AppMenuState(QObject *parent = nullptr);

    qint64 revision() const { return m_revision; }
    bool isDictationActive() const { return m_isDictationActive; }

    // A real change raises the revision by one; the current value changes nothing.
    void setDictationActive(bool active);
    // Raises the revision (the status menu's inputs changed).
    void bump();

Q_SIGNALS:
    void changed();

private:
    qint64 m_revision = 0;
    bool m_isDictationActive = false;
};

} // namespace murmela
