/*
 * Declares the graph window's widget together with what it needs from outside: a session source, a
 * login check, a language and a way to ask for a file. The four coroutines do the service work,
 * and their outcome can be read through the const getters. The private methods bring that outcome
 * and the draft to the widgets.
 */
#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include <QCoro/QCoroTask>

#include "self/ui/graph/SelfGraphView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace murmela {

class GraphDraftController;
struct GraphDraft;

// The knowledge graph window's content: loads the user's graph, shows it as the interactive
// graph, and adds, deletes and extracts entities. The unfinished input lives in the draft.
class GraphView final : public QWidget
{
    Q_OBJECT

public:
    struct Session
    {
        QString baseURL;
        QString token;
    };
    struct Environment
    {
        // Must be set, as it is called without a check. An empty optional ends the operation
        // without an error message.
        std::function<QCoro::Task<std::optional<Session>>()> session;
        std::function<bool()> isLoggedIn;
        std::function<QString()> localeCode;
        bool reduceMotion = false;
        SaveLocationAsk askSaveLocation;
    };

    GraphView(GraphDraftController &draft, Environment environment, QWidget *parent = nullptr);

    QCoro::Task<void> reload();
    QCoro::Task<void> addEntity();
    QCoro::Task<void> removeEntity(QString id);
    QCoro::Task<void> runExtract();

    const std::optional<GraphClient::Snapshot> &graph() const { return m_graph; }
    std::optional<QString> errorMessage() const { return m_error; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    SelfGraphView *graphView() const { return m_graphView; }

private:
    void refresh();
    void editDraft(const std::function<void(GraphDraft &)> &edit);
    void select(const QString &id);
    void showGraph();

    // Not owned: the controller has to outlive this view.
    GraphDraftController &m_draft;
    Environment m_env;
    std::optional<GraphClient::Snapshot> m_graph;
    std::optional<QString> m_error;
    // True from the start, so the first refresh shows a load under way.
    bool m_loading = true;
    bool m_busy = false;
    // Set while refresh() writes to the text fields, so that their change signals are not taken
    // for typing.
    bool m_syncing = false;

    QPushButton *m_refresh = nullptr;
    QLabel *m_errorLabel = nullptr;
    QStackedLayout *m_content = nullptr;
    QWidget *m_signedOut = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_graphPage = nullptr;
    QWidget *m_blank = nullptr;
    // Null until the first graph has arrived.
    SelfGraphView *m_graphView = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_stats = nullptr;
    QWidget *m_selection = nullptr;
    QLabel *m_selectedName = nullptr;
    QLabel *m_selectedKind = nullptr;
    QLabel *m_selectedDescription = nullptr;
    QPushButton *m_delete = nullptr;
    QComboBox *m_kind = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_add = nullptr;
    QPlainTextEdit *m_extractText = nullptr;
    QPushButton *m_extract = nullptr;
    QProgressBar *m_busyBar = nullptr;
};

} // namespace murmela
