#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QAbstractListModel>
#include <QFont>
#include <QIcon>
#include <QHash>
#include <QPointF>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

#include "self/graph/SelfGraphModel.h"

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;
class QVBoxLayout;

namespace murmela {

// Where a save panel put the file, or an empty text when it was cancelled.
using SaveLocationAsk = std::function<void(QWidget *parent, const QString &suggestedName, const QString &filter,
    std::function<void(const QString &path)> done)>;

// Paints the graph: edges, then the nodes, with their discs and texts drawn once into images and
// then only placed. Keeps those images, so one painter serves one thread at a time.
class SelfGraphPainter
{
public:
    struct Scene
    {
        QSizeF space; // the simulation's
        QSizeF size; // the picture's, in points
        // Where the nodes' centres lie in the simulation: the picture holds them, their discs and
        // texts, at most at the space's own scale. The whole space when empty.
        QRectF fit;
        double zoom = 1;
        QPointF pan;
        QColor window;
        QColor primary;
        QColor secondary;

        QPointF shown(QPointF simulation) const;
        // Simulation points to picture points, before the zoom.
        double scale() const;
        // Nodes too close on screen for their texts: drawn as dots alone.
        bool compact() const;
        double discDiameter(bool selected, bool highlighted) const;

    private:
        QRectF room() const;
    };

    explicit SelfGraphPainter(const QFont &base = QFont());

    // Images made for `ratio` are kept; others are made for the one frame.
    void setKeptRatio(qreal ratio) { m_keptRatio = ratio; }
    void render(QPainter &painter, const SelfGraph::Snapshot &graph, const SelfGraph::Layout &layout,
        const SelfGraph::Filter &filter, const Scene &scene);

private:
    // A node's texts drawn once into images for the device pixel ratio and ink they were made
    // for: a frame then blits them instead of laying out and rasterising a thousand names.
    struct Labels
    {
        QString nameText;
        QString kindText;
        QRgb ink = 0;
        qreal ratio = 1;
        // Regular, semibold, and each faded for a dimmed node; made the first time one is needed.
        QImage images[4];

        const QImage &name(bool bold, bool dimmed, const QString &text, const QFont &font);
    };

    Labels &labelsOf(const SelfGraphSimNode &node, QRgb ink, qreal ratio);
    // A disc with its ring, and a kind's text, likewise drawn once.
    const QImage &discOf(QColor fill, double diameter, double ring, QColor ringColor, qreal ratio, bool dimmed);
    const QImage &kindTextOf(const QString &kind, QRgb ink, qreal ratio, bool dimmed);

    QFont m_nameFont;
    QFont m_boldFont;
    QFont m_kindFont;
    qreal m_keptRatio = 1;
    QHash<QString, Labels> m_labels;
    QHash<quint64, QImage> m_discs;
    QRgb m_discInk = 0;
    qreal m_discRatio = 0;
    QHash<QString, QImage> m_kinds;
    QRgb m_kindInk = 0;
    qreal m_kindRatio = 0;
};

// The graph's entities by name for the list beside the canvas: one row each, the selected one
// tinted; the rows are replaced all at once.
class SelfGraphNodeRows final : public QAbstractListModel
{
public:
    struct Row
    {
        QString id;
        QString text;
        QIcon swatch;
    };

    using QAbstractListModel::QAbstractListModel;

    void reset(QList<Row> rows, const std::optional<QString> &selectedID, QColor selectedBackground);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Row> m_rows;
    std::optional<QString> m_selectedID;
    QColor m_selectedBackground;
};

// The painted canvas: edges, then the nodes, in the simulation space scaled to the area, zoomed
// about its centre and panned. A drag pans, the wheel zooms one step an event, a desktop's pinch
// zooms where it sends one, a click selects a node.
class SelfGraphCanvas final : public QWidget
{
    Q_OBJECT

public:
    SelfGraphCanvas(const SelfGraph::Snapshot &graph, const SelfGraph::Layout &layout, const SelfGraph::Filter &filter,
        QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }
    QPointF pan() const { return m_pan; }
    void setZoom(double zoom);
    void resetView();

    // Draws the canvas into `size` (the export's picture).
    void render(QPainter &painter, QSizeF size) const;
    // What a picture of the canvas as it is now is painted from.
    SelfGraphPainter::Scene scene(QSizeF size) const;
    const QFont &baseFont() const { return font(); }

    // What a frame shows: a frame painted elsewhere is shown while this still holds.
    struct FrameKey
    {
        QSize size;
        double zoom = 1;
        QPointF pan;
        quint64 filter = 0;
        int step = 0;
        qreal ratio = 1;
        friend bool operator==(const FrameKey &, const FrameKey &) = default;
    };
    FrameKey frameKey() const;
    void setFilterGeneration(quint64 generation) { m_filterGeneration = generation; }
    // While on, the canvas shows frames painted on a worker (showFrame) and asks for one
    // (frameWanted) whenever what it shows is out of date.
    void setWorkerFrames(bool on)
    {
        m_workerFrames = on;
        update();
    }
    void showFrame(QImage frame, FrameKey key);
    const QImage &workerFrame() const { return m_frame; }
    FrameKey workerFrameKey() const { return m_frameKey; }
    // The node under a point of the widget.
    std::optional<QString> nodeAt(QPointF point) const;

Q_SIGNALS:
    void nodeClicked(const QString &id);
    void zoomChanged();
    void frameWanted();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    const SelfGraph::Snapshot &m_graph;
    const SelfGraph::Layout &m_layout;
    const SelfGraph::Filter &m_filter;
    double m_zoom = 1;
    double m_pinchBaseZoom = 1;
    QPointF m_pan;
    QPointF m_panDrag;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
    mutable SelfGraphPainter m_painter;
    quint64 m_filterGeneration = 0;
    bool m_workerFrames = false;
    QImage m_frame;
    FrameKey m_frameKey;
};

// The interactive graph: search, zoom and export buttons, the legend, the node list, the notes
// and the canvas (or, with reduced motion, the list of edges). It neither loads nor edits the
// graph; the host owns the selection.
class SelfGraphView final : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        QSizeF canvasSize {640, 420};
        bool reduceMotion = false;
        SaveLocationAsk askSaveLocation; // a QFileDialog when empty
        std::function<QDateTime()> now; // the clock of the export names
        bool runTimer = true;
        // From this many entities on, a step runs on a worker thread and hands its positions
        // back, so that a long step never holds a frame.
        qsizetype workerFrom = 1000;
        // From this many entities on, the worker paints the frames too.
        qsizetype paintOnWorkerFrom = 2000;
    };

    SelfGraphView(
        SelfGraph::Snapshot graph, std::optional<QString> selectedID, Options options, QWidget *parent = nullptr);

    // A new snapshot: the nodes are seeded again when the number of entities changed.
    void setGraph(SelfGraph::Snapshot graph);
    void setSelectedID(const std::optional<QString> &id);

    const SelfGraph::Layout &layout() const { return m_layout; }
    const SelfGraph::Filter &filter() const { return m_filter; }
    SelfGraphCanvas *canvas() const { return m_canvas; }
    QLineEdit *searchField() const { return m_search; }
    QListView *nodeList() const { return m_nodeList; }
    QWidget *edgeList() const { return m_edgeList; }
    QToolButton *pngButton() const { return m_pngButton; }

    // One timer tick (what the 1/30 s timer runs). On a large graph the step is handed to a worker
    // and its positions arrive later; a tick while one is out does nothing.
    void tick();
    bool stepping() const { return m_stepping; }
    // The canvas picture: the simulation space inset by 12 points, at two pixels a point.
    QImage canvasImage() const;
    void exportPNG();
    void exportJSON();

Q_SIGNALS:
    void selectionRequested(const QString &id);

private:
    void refilter();
    // Sends a step (when `step`) and, for a large graph, the painting of its frame to the worker.
    void startWorkerJob(bool step);
    void rebuildNodeList();
    void rebuildEdgeList();
    QString label(const QString &kind) const;

    SelfGraph::Snapshot m_graph;
    std::optional<QString> m_selectedID;
    Options m_options;
    SelfGraph::Layout m_layout;
    SelfGraph::Filter m_filter;
    QTimer m_timer;
    bool m_exportBusy = false;
    bool m_stepping = false;
    quint64 m_filterGeneration = 0;
    std::shared_ptr<SelfGraphPainter> m_workerPainter;
    // Raised by each new seeding: positions of a step over an earlier seeding are dropped.
    quint64 m_seeding = 0;

    QLineEdit *m_search = nullptr;
    QToolButton *m_pngButton = nullptr;
    QListView *m_nodeList = nullptr;
    SelfGraphNodeRows *m_nodeRows = nullptr;
    QLabel *m_noMatch = nullptr;
    QLabel *m_exportFailed = nullptr; // why the last export was not written
    QLabel *m_neighborhoodHint = nullptr;
    SelfGraphCanvas *m_canvas = nullptr;
    QWidget *m_edgeList = nullptr;
    QVBoxLayout *m_edgeRows = nullptr;
};

} // namespace murmela
