#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QWidget>

class QLabel;

namespace murmela {

// Tells the user that the notebook on screen comes from the offline cache and cannot be edited,
// with the time of the cached copy, and offers to load it again.
class MindOfflineBanner final : public QWidget
{
    Q_OBJECT

public:
    MindOfflineBanner(const QColor &ink, std::function<void()> onRetry, QWidget *parent = nullptr);

    // The time of the cached copy; none: the banner says only that the notebook is read-only.
    void setCachedAt(const std::optional<QDateTime> &cachedAt);

private:
    QLabel *m_text;
};

} // namespace murmela
