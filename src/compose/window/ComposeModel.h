#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "compose/client/ComposeClient.h"
#include "compose/prefill/ComposeContextPrefill.h"

namespace murmela {

class ComposeDraftController;
struct ComposeDraft;

// The API base and a valid access token for one compose request.
struct ComposeSession
{
    QString baseURL;
    QString token;
};

// The compose window's state: the result on display, the persona's bio, the history and the last
// failure, over the process-wide draft. It belongs to one window; a request still running when
// the window goes writes nothing. Main thread.
class ComposeModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComposeModel)

public:
    // What the model needs of the running application; an empty entry acts as signed out.
    struct Environment
    {
        // The credentials, asked for before each request; none when they cannot be had.
        std::function<QCoro::Task<std::optional<ComposeSession>>()> session;
        std::function<bool()> isLoggedIn;
        // Puts the text on the clipboard; true when the clipboard reads it back.
        std::function<bool(const QString &text)> copyText;
        std::function<void(const QUrl &address)> openUrl;
        // The persona's bio; the account's reader unless replaced.
        std::function<QCoro::Task<QString>(QString baseURL, QString token)> personaBio;
        // The UI language's code for the request; "en" unless replaced.
        std::function<QString()> localeCode;
    };

    static constexpr int kHistoryLimit = 30;
    // How long the form stays as typed before it is stored: a pause in the typing, not each key.
    static constexpr int kStoreDelayMs = 400;
    static constexpr qsizetype kPreviewCharacters = 72;

    ComposeModel(ComposeDraftController &draft, std::optional<ComposeContextPrefill> prefill, Environment environment,
        QObject *parent = nullptr);
    ~ComposeModel() override;

    ComposeDraftController &draftController() const { return m_controller; }
    const std::optional<ComposeClient::Response> &draft() const { return m_draft; }
    const QString &personaBio() const { return m_personaBio; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool copied() const { return m_copied; }
    std::optional<ComposeContextSource> prefillSource() const { return m_prefillSource; }
    const QList<ComposeClient::HistoryEntry> &history() const { return m_history; }

    // Whether the account is signed in now (read at every use).
    bool isLoggedIn() const;
    // The form is complete for its intent: the field the intent needs holds text.
    bool canGenerate() const;
    // The intent works on the user's own text ("rewrite", "shorten", "expand").
    bool needsText() const;
    // The mail hand-off of the result, as a reply to the draft's thread; none without a result,
    // and none while the form's thread is another than the one the result was written for.
    std::optional<QUrl> mailtoURL() const;
    // Whether the result has a mail hand-off for its own thread (shown; usable per mailtoURL()).
    bool offersMail() const;

    // The window's content is shown: the stored draft is the baseline, the prefill goes in once,
    // and persona and history load.
    void show();
    // The window is closing: the form as the user left it is stored, so that the next opening
    // brings it back. It is also stored a moment after each change and before each request, so
    // that a process killed meanwhile loses nothing that was sent.
    void windowClosed();
    // One edit of the form: the dirty rule follows the fingerprint.
    void edit(const ComposeDraft &draft);

    QCoro::Task<void> reload();
    QCoro::Task<void> generate();
    // Puts an entry back into the form and shows its draft as the result; no request.
    void restoreHistory(const ComposeClient::HistoryEntry &entry);
    QCoro::Task<void> deleteHistory(QString id);
    // "Copied" shows only once the clipboard read the draft back.
    void copyDraft();
    void openMailto();

    // The request the form makes now.
    ComposeClient::Request request() const;

    static const QStringList &intents();
    static const QStringList &profiles();
    static QString intentLabel(const QString &intent);
    static QString profileLabel(const QString &profile);
    // The entry's draft (else its instruction, else its thread), trimmed, at most 72 characters and "…".
    static QString historyPreview(const ComposeClient::HistoryEntry &entry);

Q_SIGNALS:
    void changed();

private:
    void applyPrefillIfNeeded();
    // The form into the defaults; the future turns true once it is on disk.
    QFuture<bool> storeForm();
    void fail(const std::exception &error, const char *what);
    QCoro::Task<std::optional<ComposeSession>> session() const;

    ComposeDraftController &m_controller;
    std::optional<ComposeContextPrefill> m_prefill;
    Environment m_environment;

    std::optional<ComposeClient::Response> m_draft;
    // The thread the shown result was written for.
    QString m_draftThread;
    QTimer m_storeTimer;
    QString m_personaBio;
    std::optional<QString> m_errorMessage;
    bool m_loading = true;
    bool m_busy = false;
    bool m_copied = false;
    std::optional<ComposeContextSource> m_prefillSource;
    QList<ComposeClient::HistoryEntry> m_history;
};

// The sentence a failed compose request shows, in the UI language: what happened and what to do,
// never the service's own text (which may echo what was sent, and is of any length or direction).
QString composeErrorText(const std::exception &error);

} // namespace murmela
