#pragma once

#include <exception>
#include <optional>

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "mind/records/BoardRecords.h"
#include "mind/ui/studio/MindStudioSection.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace murmela {

// Where a drag of the board background has taken the canvas.
struct MindBoardPan
{
    QPointF pan;
    QPointF dragStart;

    void move(const QPointF &translation) { pan = dragStart + translation; }
    void end() { dragStart = pan; }
};

// The board's objects painted as cards on one surface that the user pans by dragging it.
class MindThinkingBoardCanvas final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal kDragThreshold = 10;

    explicit MindThinkingBoardCanvas(QWidget *parent = nullptr);

    void setObjects(const QList<MindClient::BoardObject> &objects);
    const MindBoardPan &pan() const { return m_pan; }
    std::optional<QString> selectedID() const { return m_selected; }
    // 55 % of the layout's size, at least 80 by 48.
    static QSizeF cardSize(const MindClient::BoardLayout &layout);
    QRectF cardRect(const MindClient::BoardObject &object) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<MindClient::BoardObject> m_objects;
    MindBoardPan m_pan;
    std::optional<QString> m_selected;
    std::optional<QPointF> m_press;
    bool m_dragging = false;
};

// The notebook's thinking board, read-only, with a link into the web hub. A board the service
// does not offer shows one feature-off line instead of an error.
class MindThinkingBoardView final : public MindStudioSection
{
    Q_OBJECT

public:
    MindThinkingBoardView(QString notebookID, MindStudioBindings bindings, QWidget *parent = nullptr);

    QCoro::Task<void> reload() override;
    QList<MindClient::BoardObject> objects() const { return m_objects; }
    MindThinkingBoardCanvas *canvas() const { return m_canvas; }

    // A failure that means the service has no board here: "404", "not found" or "disabled".
    static bool isFeatureOff(const std::exception &error);
    // Title, else body (both trimmed), else the reference as received, else the type.
    static QString cardTitle(const MindClient::BoardObject &object);

private:
    void render() override;

    std::optional<MindClient::ThinkingBoard> m_board;
    QList<MindClient::BoardObject> m_objects;
    QLabel *m_boardTitle;
    QLabel *m_count;
    QStackedWidget *m_states;
    MindThinkingBoardCanvas *m_canvas;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QWidget *m_empty;
};

} // namespace murmela
