#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "mind/records/SourceRecords.h"
#include "mind/ui/MindPaneState.h"
#include "mind/window/MindDetailPaneCallbacks.h"

class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class MindWindowModel;
class MindSourceRow;
class MindGraphPane;
class MindArticleAnalysisPanel;
class MindHighlightsSection;
class MindRelatedSourcesStrip;

// The sources column of an open notebook: its header, and in list mode the filled list (find
// field, quick add, rows) or the empty state; in graph mode the graph's place. It reads the
// window model, writes the model's setters and the shared pane state, and acts through the
// callbacks record.
class MindSourcesColumnPane final : public QWidget
{
    Q_OBJECT

public:
    MindSourcesColumnPane(
        MindWindowModel *model, MindDetailPaneCallbacks callbacks, MindPaneState *state, QWidget *parent = nullptr);

    // Redraws from the model and the state; a notebook other than the last one resets the
    // selection, the mode and the find query first.
    void refresh(const QString &notebookID);
    // The sources whose title, else type, holds the trimmed query, without regard to case.
    static QList<MindClient::Source> filterSources(const QList<MindClient::Source> &sources, const QString &query);
    // The rows made so far, in list order: rows are made as the list scrolls towards them.
    QList<MindSourceRow *> rows() const;
    QString findQuery() const { return m_findQuery; }
    void setFindQuery(const QString &query);
    // The empty state's discover: the trimmed query opens the add-sources sheet on discovery.
    void openFindDiscover();
    // The graph while the column is in graph mode; null in list mode.
    MindGraphPane *graphPane() const { return m_graphPane; }
    // Presents the analysis of `source` as a sheet; its cancel closes it. One at a time.
    void openArticleAnalysis(const MindClient::Source &source);
    // The panel of the analysis sheet on screen; null when none is.
    MindArticleAnalysisPanel *articleAnalysisPanel() const;
    // The selected source's highlights; null without a selection.
    MindHighlightsSection *highlightsSection() const;
    // The related sources of the selected source, below the list.
    MindRelatedSourcesStrip *relatedStrip() const { return m_related; }

Q_SIGNALS:
    // Asks the workspace to redraw after a change of the shared state.
    void stateChanged();
    void researchWizardRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The column's colours from its palette (the Mind window's).
    void restyle();
    QWidget *buildHeader();
    QWidget *buildEmpty();
    QWidget *buildFilled();
    QWidget *findBar(QLineEdit *&field, const QString &placeholder, bool chevron);
    void rebuildRows();
    // Makes the next rows down to half a screen below what is in view.
    void fillRows();
    MindSourceRow *makeRow(const MindClient::Source &source);
    // Makes the next rows while `more` holds.
    void makeRows(const std::function<bool()> &more);
    // Makes rows below the view for a slice of an idle turn of the event loop.
    void makeRowsAhead();
    // Measures the made rows again at the list's width: a new width wraps their titles anew.
    void measureMadeRows();
    // Sizes the room below the rows made to the rows still to come.
    void holdUnmadePlace();
    // The highlights of the selected source under the rows; none without a selection.
    void refreshHighlights();
    void openAddSources();
    void showGraph(const QList<MindClient::Source> &sources);
    void showRelated();

    MindWindowModel *m_model;
    MindDetailPaneCallbacks m_callbacks;
    MindPaneState *m_state;
    QString m_notebookID;
    bool m_seenNotebook = false;
    QString m_findQuery;
    QWidget *m_headerActions;
    QPushButton *m_researchButton;
    QPushButton *m_addCompact;
    QToolButton *m_modeButton;
    QStackedWidget *m_content;
    QWidget *m_graph;
    MindGraphPane *m_graphPane = nullptr;
    QPointer<QDialog> m_analysisSheet;
    QWidget *m_empty;
    QPushButton *m_emptyAdd;
    QLineEdit *m_emptyFind = nullptr;
    QToolButton *m_chevron = nullptr;
    QWidget *m_filled;
    QLineEdit *m_listFind = nullptr;
    QPlainTextEdit *m_sourceText;
    QPushButton *m_addText;
    QPushButton *m_upload;
    QPushButton *m_watch;
    QLabel *m_count;
    QVBoxLayout *m_rows;
    QVBoxLayout *m_listLayout;
    QSpacerItem *m_unmade;
    QTimer *m_ahead;
    QScrollArea *m_listScroll;
    // What the rows were made from: the model's list (the same one, not merely equal), the find
    // query and the notebook. While these stay, a change of selection restyles two rows.
    QList<MindClient::Source> m_rowsFrom;
    QString m_rowsQuery;
    QString m_rowsNotebook;
    bool m_rowsMade = false;
    // The listed sources; the first m_made of them have their row.
    QList<MindClient::Source> m_listed;
    qsizetype m_made = 0;
    // The height the made rows take, as their size hints tell.
    int m_madeHeight = 0;
    // The height the made rows and the room for the others take together.
    int m_reserved = 0;
    QVBoxLayout *m_highlightsSlot;
    QPointer<MindHighlightsSection> m_highlights;
    QString m_highlightsKey;
    MindRelatedSourcesStrip *m_related = nullptr;
    // The source whose related sources are shown or asked for; empty for none.
    QString m_relatedFor;
    // The session for that source is being asked for.
    bool m_relatedAsking = false;
};

} // namespace murmela
