#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "mind/MindHost.h"
#include "mind/records/HighlightRecords.h"

namespace murmela {

// The rules the highlight views share: how a passage becomes a quote, which highlights a
// section lists, the create body and the edit request.
namespace MindHighlights {

// Longest quote made in the reader or the create sheet, in user-perceived characters.
inline constexpr int kQuoteLimit = 4096;

// A text selection as plain text: the paragraph and line separators a text cursor hands out
// become "\n", so a quote keeps its line breaks.
QString plainSelection(QString text);
// `text` trimmed of white space and line breaks, then cut to its first `limit` graphemes.
QString quoteOf(const QString &text, int limit = kQuoteLimit);
// True when `text` holds nothing but white space and line breaks.
bool isBlank(const QString &text);

// The highlights a section lists: those of `sourceID` when it is given and not empty, then those
// of exactly `colorFilter` when it is not empty; the order is kept.
QList<MindClient::Highlight> filtered(
    const QList<MindClient::Highlight> &highlights, const std::optional<QString> &sourceID, const QString &colorFilter);
// `name` when it is one of the offered colours, else "yellow".
QString knownColor(const QString &name);

// The create body: the quote trimmed and cut, the note as typed when it is not blank; none for a
// blank quote. `prefix`, `suffix` and `page` are never set.
std::optional<MindClient::HighlightCreateBody> createBody(const std::optional<QString> &sourceID, const QString &kind,
    const QString &quote, const QString &color, const QString &note, const QString &createdFrom);

// PATCH of the highlight with both `note` (as typed, also empty) and `color`; the reply is the
// changed highlight. Throws the service error, a transfer or a decoding error.
QCoro::Task<MindClient::Highlight> patch(
    QString baseURL, QString token, QString highlightID, QString note, QString color);

// Runs a quick action ("summarize", "translate", "eli5") of the service on one target of the
// notebook. Throws the service error.
QCoro::Task<void> runSourceAction(
    QString baseURL, QString token, QString notebookID, QString targetType, QString targetID, QString action);

} // namespace MindHighlights

// The highlights of one notebook, narrowed to one source when one is given, with the colour
// filter and the state of the sheets a section opens. Main thread.
class MindHighlightsSectionModel final : public QObject
{
    Q_OBJECT

public:
    MindHighlightsSectionModel(QString notebookID, std::optional<QString> sourceID, std::optional<QString> sourceTitle,
        QObject *parent = nullptr);

    QString notebookID() const { return m_notebookID; }
    std::optional<QString> sourceID() const { return m_sourceID; }
    // The reader's heading: the source's title; empty when there is none.
    std::optional<QString> sourceTitle() const { return m_sourceTitle; }
    QList<MindClient::Highlight> highlights() const { return m_highlights; }
    QList<MindClient::Highlight> visible() const;
    QString colorFilter() const { return m_colorFilter; }
    void setColorFilter(const QString &color);
    bool busy() const { return m_busy; }

    bool showCreate() const { return m_showCreate; }
    QString createPrefill() const { return m_createPrefill; }
    QString createKind() const { return m_createKind; }
    QString createFrom() const { return m_createFrom; }
    std::optional<MindClient::Highlight> editing() const { return m_editing; }
    bool showReader() const { return m_showReader; }
    QString readerBody() const { return m_readerBody; }

    // Loads the notebook's list; without an account, or on failure, the list stays as it was.
    QCoro::Task<void> reload();
    // Fetches the source's text and shows the reader, empty when the fetch failed; without a
    // source or an account nothing happens.
    QCoro::Task<void> openReader();
    // The header's create button: an empty quote, from the source's selection when there is one.
    void startCreate();
    // The reader handed over `passage`: the reader closes and the create sheet opens with it.
    void createFromReader(const QString &passage);
    void closeCreate();
    void closeReader();
    void startEdit(const MindClient::Highlight &highlight);
    void closeEdit();
    // The sheets' outcomes: listed first, replaced, removed; the sheet closes.
    void created(const MindClient::Highlight &highlight);
    void saved(const MindClient::Highlight &highlight);
    void deleted(const QString &highlightID);

Q_SIGNALS:
    void changed();

private:
    QString m_notebookID;
    std::optional<QString> m_sourceID;
    std::optional<QString> m_sourceTitle;
    QList<MindClient::Highlight> m_highlights;
    QString m_colorFilter;
    bool m_busy = false;
    bool m_showCreate = false;
    QString m_createPrefill;
    QString m_createKind = QStringLiteral("text_span");
    QString m_createFrom = QStringLiteral("source_select");
    std::optional<MindClient::Highlight> m_editing;
    bool m_showReader = false;
    QString m_readerBody;
};

// The create sheet's state and its save. Main thread.
class MindHighlightCreateModel final : public QObject
{
    Q_OBJECT

public:
    MindHighlightCreateModel(QString notebookID, std::optional<QString> sourceID, QString prefillQuote, QString kind,
        QString createdFrom, QObject *parent = nullptr);

    QString quote() const { return m_quote; }
    void setQuote(const QString &quote);
    QString note() const { return m_note; }
    void setNote(const QString &note) { m_note = note; }
    QString color() const { return m_color; }
    void setColor(const QString &color);
    bool busy() const { return m_busy; }
    std::optional<QString> errorText() const { return m_errorText; }
    bool canSave() const { return !m_busy && !MindHighlights::isBlank(m_quote); }

    // Sends the create body; `created` with the service's highlight, else the error line.
    QCoro::Task<void> save();

Q_SIGNALS:
    void changed();
    void created(const MindClient::Highlight &highlight);

private:
    QString m_notebookID;
    std::optional<QString> m_sourceID;
    QString m_kind;
    QString m_createdFrom;
    QString m_quote;
    QString m_note;
    QString m_color = QStringLiteral("yellow");
    bool m_busy = false;
    std::optional<QString> m_errorText;
};

// The edit sheet's state, its save (note and colour) and its delete. Main thread.
class MindHighlightEditModel final : public QObject
{
    Q_OBJECT

public:
    explicit MindHighlightEditModel(MindClient::Highlight highlight, QObject *parent = nullptr);

    const MindClient::Highlight &highlight() const { return m_highlight; }
    QString note() const { return m_note; }
    void setNote(const QString &note) { m_note = note; }
    QString color() const { return m_color; }
    void setColor(const QString &color);
    bool busy() const { return m_busy; }
    std::optional<QString> errorText() const { return m_errorText; }

    QCoro::Task<void> save();
    // Deletes at once, without asking.
    QCoro::Task<void> remove();

Q_SIGNALS:
    void changed();
    void saved(const MindClient::Highlight &highlight);
    void deleted(const QString &highlightID);

private:
    // A session for one call, busy from then on; none without an account.
    QCoro::Task<std::optional<MindHostSession>> begin();
    // The call ended: its failure goes to the error line.
    void finish(const std::optional<QString> &error);

    MindClient::Highlight m_highlight;
    QString m_note;
    QString m_color;
    bool m_busy = false;
    std::optional<QString> m_errorText;
};

} // namespace murmela
