#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QPushButton;

namespace murmela {

// One line of error text with a retry button, for the sections of the note editor. The button
// runs the action given with the message; without one it does nothing.
class NotesRetryRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesRetryRow)

public:
    explicit NotesRetryRow(QWidget *parent = nullptr);

    // Shows `message`; `retry` is what the button runs (none: the button does nothing).
    void showError(const QString &message, std::function<void()> retry);
    QString message() const;
    QPushButton *retryButton() const { return m_retry; }

private:
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
    std::function<void()> m_action;
};

} // namespace murmela
