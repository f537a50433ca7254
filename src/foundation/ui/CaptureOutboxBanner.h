#pragma once

#include <functional>

#include <QFrame>
#include <QList>
#include <QString>

#include "foundation/ui/HelpArticleButton.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// Whose outbox a banner speaks for.
enum class CaptureOutboxKind { notes, mind };

// A capture its outbox failed to write again and again: the banner keeps its words reachable.
struct CaptureOutboxFailedEntry
{
    QString id;
    QString text;

    bool operator==(const CaptureOutboxFailedEntry &) const = default;
};

// The banner of captures waiting in an outbox: a symbol, how many wait, a retry button and a help
// link, on an orange-tinted rounded background; under them the captures that keep failing, each
// with its words and a Copy and a Discard button (Discard puts the words on the clipboard first).
// It keeps no state of its own: the host sets the count and the failed entries and decides when
// it shows. Main thread.
class CaptureOutboxBanner final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureOutboxBanner)

public:
    using Kind = CaptureOutboxKind;

    // `openHelpArticle` opens the help article; without one the link does nothing.
    CaptureOutboxBanner(Kind kind, int count, std::function<void()> onRetry,
        HelpArticleButton::Opener openHelpArticle = {}, QWidget *parent = nullptr);

    using FailedEntry = CaptureOutboxFailedEntry;

    Kind kind() const { return m_kind; }
    int count() const { return m_count; }
    void setCount(int count);
    void setFailedEntries(const QList<FailedEntry> &entries);
    const QList<FailedEntry> &failedEntries() const { return m_failed; }
    // Called with an entry's id after its Discard put the words on the clipboard.
    void setOnDiscard(std::function<void(const QString &id)> onDiscard) { m_onDiscard = std::move(onDiscard); }
    QString message() const;
    // A line under the count that the user dismisses (an outbox file set aside, say); empty hides
    // it. `onDismiss` runs when its Dismiss is clicked.
    void setNotice(const QString &text, std::function<void()> onDismiss = {});
    QString notice() const;
    QPushButton *retryButton() const { return m_retry; }
    HelpArticleButton *helpButton() const { return m_help; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void rebuildFailedRows();
    static void copyToClipboard(const QString &text);

    Kind m_kind;
    int m_count = 0;
    std::function<void()> m_onRetry;
    std::function<void(const QString &id)> m_onDiscard;
    QList<FailedEntry> m_failed;
    QWidget *m_noticeRow = nullptr;
    QLabel *m_notice = nullptr;
    std::function<void()> m_onNoticeDismissed;
    QWidget *m_failedBox = nullptr;
    QVBoxLayout *m_failedRows = nullptr;
    QLabel *m_symbol = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
    HelpArticleButton *m_help = nullptr;
};

} // namespace murmela
