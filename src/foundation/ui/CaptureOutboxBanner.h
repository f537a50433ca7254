#pragma once

#include <functional>

#include <QFrame>

#include "foundation/ui/HelpArticleButton.h"

class QLabel;
class QPushButton;

namespace murmela {

// Whose outbox a banner speaks for.
enum class CaptureOutboxKind { notes };

// The banner of captures waiting in an outbox: a symbol, how many wait, a retry button and a help
// link, on an orange-tinted rounded background. It keeps no state of its own: the host sets the
// count and decides when it shows. Main thread.
class CaptureOutboxBanner final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureOutboxBanner)

public:
    using Kind = CaptureOutboxKind;

    // `openHelpArticle` opens the help article; without one the link does nothing.
    CaptureOutboxBanner(Kind kind, int count, std::function<void()> onRetry,
        HelpArticleButton::Opener openHelpArticle = {}, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    int count() const { return m_count; }
    void setCount(int count);
    QString message() const;
    QPushButton *retryButton() const { return m_retry; }
    HelpArticleButton *helpButton() const { return m_help; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Kind m_kind;
    int m_count = 0;
    std::function<void()> m_onRetry;
    QLabel *m_symbol = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
    HelpArticleButton *m_help = nullptr;
};

} // namespace murmela
