#pragma once

#include <functional>
#include <memory>

#include <QFrame>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "notes/services/NotesHybridSearch.h"

class QLineEdit;
class QVBoxLayout;

namespace murmela {

// One command of the palette; the host decides by `id` what it does.
struct NotesCommandPaletteAction
{
    QString id;
    QString titleKey;
    QString icon;
    QStringList keywords;

    bool operator==(const NotesCommandPaletteAction &) const = default;

    // The twelve commands, in table order.
    static const QList<NotesCommandPaletteAction> &catalog();
    // "voice-1" to "voice-8".
    static QList<NotesCommandPaletteAction> voiceSlotActions();
    // The catalog, then the voice slots: twenty entries.
    static QList<NotesCommandPaletteAction> all();
};

// The notes window's launcher: a search field over the notes' search hits and the matching
// commands. Return runs the first entry, a search hit before any command; a click runs its entry.
// It changes no data: it calls back and closes. The search runs once per settled query, after a
// short pause in typing, off the main thread.
class NotesCommandPalette final : public QFrame
{
    Q_OBJECT

public:
    using Action = NotesCommandPaletteAction;
    using Hit = NotesHybridSearchHit;
    // Runs one search; the default asks the notes database through its gate.
    using Searcher = std::function<QCoro::Task<QList<Hit>>(NotesSearchScope scope, QString term, int limit)>;

    static constexpr int kSearchLimit = 12;
    static constexpr int kSearchPauseMs = 150;

    struct Callbacks
    {
        std::function<void(const Action &)> onAction;
        // Optional: a chosen hit still closes the palette without one.
        std::function<void(const Hit &)> onSearchHit;
        // The palette closed itself (the host's presentation flag goes false).
        std::function<void()> onClose;
    };

    explicit NotesCommandPalette(Callbacks callbacks, Searcher searcher = {}, QWidget *parent = nullptr);
    ~NotesCommandPalette() override;

    QString query() const;
    // As if typed.
    void setQuery(const QString &query);
    QLineEdit *searchField() const { return m_field; }

    // The commands to show for `query`, in list order.
    static QList<Action> filter(const QString &query);
    QList<Action> filtered() const { return filter(query()); }
    // The hits of the current query; empty while its search has not answered.
    QList<Hit> searchHits() const;
    // The row's text: a voice slot reads with its number.
    static QString label(const Action &action);
    // Whether a query searches at all: a term of two characters or more, or any scope prefix.
    static bool searches(const QString &query);

    // Return: the first hit (waiting for the current query's search), else the first command,
    // else nothing and the palette stays open.
    QCoro::Task<void> runFirst();
    void close();

Q_SIGNALS:
    // A search answered for the query still shown.
    void hitsChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onQueryEdited();
    void startSearch();
    QCoro::Task<void> search(quint64 generation, QString query);
    void rebuild();
    void choose(const std::function<void()> &call);

    Callbacks m_callbacks;
    Searcher m_searcher;
    QLineEdit *m_field = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QTimer m_pause;
    // The query the hits belong to, and the search that is running for `m_searchingQuery`.
    QString m_hitsQuery;
    QList<Hit> m_hits;
    QString m_searchingQuery;
    bool m_searching = false;
    quint64 m_searchGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace murmela
