#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "mind/records/GraphRecords.h"
#include "mind/records/SourceRecords.h"

class QCheckBox;
class QLabel;
class QToolButton;

namespace murmela {

class MindChatCard;
class MindGraphCanvas;

// A notebook's sources as a graph: each source a node on a ring, the service's typed relations
// between them as lines, a filter of the relation kinds, a card about the selected source and a
// PNG export. Nodes stand where the order and number of the sources put them; edges never move
// them. The host owns the selection: a pressed node is reported, and the host hands it back.
class MindGraphPane final : public QWidget
{
    Q_OBJECT

public:
    // The exported picture: the graph at 360 x 400 with a 12-point margin, drawn at scale 2.
    static constexpr int kExportWidth = 360;
    static constexpr int kExportHeight = 400;
    static constexpr int kExportMargin = 12;
    static constexpr qreal kExportScale = 2;

    MindGraphPane(QString notebookID, QList<MindClient::Source> sources, std::optional<QString> selectedSourceID,
        QWidget *parent = nullptr);

    // Another notebook: its edges are loaded afresh (once the pane is on screen), an earlier load's
    // answer is dropped.
    void setNotebookID(const QString &notebookID);
    // The host's current sources; the ring is laid out again when their ids change.
    void setSources(const QList<MindClient::Source> &sources);
    void setSelectedSourceID(const std::optional<QString> &id);

    // Node centres of `sources` in the 280 x 320 reference frame, on a ring around (140, 160)
    // that starts straight above the centre and runs clockwise, the radius stepping 70, 84, 98, 112.
    static QHash<QString, QPointF> ringPositions(const QList<MindClient::Source> &sources);
    QHash<QString, QPointF> layoutPositions() const { return ringPositions(m_sources); }
    // The edges of the kinds switched on, in the service's order.
    QList<MindClient::SourceEdge> visibleEdges() const;
    QHash<QString, MindClient::Source> sourceByID() const;
    // The filter label of one of the four kinds.
    static QString kindLabel(const QString &kind);
    // Switches a kind's lines on or off, as its checkbox does.
    void setKindShown(const QString &kind, bool shown);

    // Fetches a token and the notebook's edges; the answer is applied only while the pane still
    // shows the notebook it was asked for.
    QCoro::Task<void> bootstrapAndReload();
    // The picture the export saves: 768 x 848 pixels on the window colour.
    QImage renderExportImage() const;
    // Renders the picture, asks where to save it ("mind-graph-<8 characters of the id>.png") and
    // writes it there. Cancelling, or any failure, writes nothing and says nothing.
    void exportPNG();
    static QString exportFileName(const QString &notebookID);

    // Asks for the PNG file to save to and hands the path (empty when cancelled) to `done`; the
    // system's save dialog by default.
    using SaveChooser
        = std::function<void(QWidget *parent, const QString &suggested, std::function<void(QString)> done)>;
    void setSaveChooser(SaveChooser chooser) { m_chooseSave = std::move(chooser); }

    QString notebookID() const { return m_notebookID; }
    QList<MindClient::SourceEdge> edges() const { return m_edges; }
    QHash<QString, QPointF> positions() const { return m_positions; }
    QSet<QString> kindFilter() const { return m_kindFilter; }
    bool loading() const { return m_loading; }
    std::optional<QString> errorText() const { return m_errorText; }
    std::optional<QString> selectedSourceID() const { return m_selected; }
    MindGraphCanvas *canvas() const { return m_canvas; }
    QToolButton *exportButton() const { return m_export; }

Q_SIGNALS:
    // A node was pressed; the host sets its selection to `id`.
    void sourceSelected(const QString &id);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildFilterRow();
    void reflowFilterRow(bool oneRow);
    QWidget *buildSelectionCard();
    void updateGraph();
    void updateView();

    QString m_notebookID;
    QList<MindClient::Source> m_sources;
    std::optional<QString> m_selected;
    QList<MindClient::SourceEdge> m_edges;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    std::optional<QString> m_exportFailure; // why the last export was not written
    QSet<QString> m_kindFilter;
    QHash<QString, QPointF> m_positions;
    // Whether the last token fetch gave one; the token itself is not kept.
    bool m_hasToken = false;
    bool m_shownOnce = false;
    int m_loadNumber = 0;
    SaveChooser m_chooseSave;

    QToolButton *m_export;
    QWidget *m_filterRow;
    QLabel *m_filterLabel;
    QList<QCheckBox *> m_kindBoxes;
    bool m_filterOneRow = true;
    QWidget *m_progress;
    QLabel *m_error;
    MindGraphCanvas *m_canvas;
    QLabel *m_empty;
    MindChatCard *m_card;
    QLabel *m_cardTitle;
    QLabel *m_cardDetail;
};

} // namespace murmela
