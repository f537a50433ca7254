#pragma once

#include <QObject>
#include <QString>

namespace murmela {

// Watches a window (install it as the window's event filter) and writes the window's frame under
// its frame key at every move and every resize. The owner keeps it alive as long as the window.
class WindowFrameDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowFrameDelegate)

public:
    explicit WindowFrameDelegate(QString frameKey, QObject *parent = nullptr);

    const QString &frameKey() const { return m_frameKey; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_frameKey;
};

} // namespace murmela
