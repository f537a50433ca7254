#pragma once

#include <functional>

#include <QFrame>

class QLabel;
class QPushButton;

namespace murmela {

// A one-line warning with a retry button: the calendar panels, the attachments section and the
// window's search errors use it. Read by assistive technology as one element.
class ErrorRetryView final : public QFrame
{
    Q_OBJECT

public:
    ErrorRetryView(const QString &message, std::function<void()> retry, QWidget *parent = nullptr);

    QString message() const;
    void setMessage(const QString &message);
    void setRetry(std::function<void()> retry);
    QPushButton *retryButton() const { return m_retry; }

private:
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
    std::function<void()> m_onRetry;
};

} // namespace murmela
