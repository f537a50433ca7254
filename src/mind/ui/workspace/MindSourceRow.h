#pragma once

#include <functional>

#include <QFrame>
#include <QLabel>

#include "mind/records/SourceRecords.h"
#include "mind/window/MindDetailPaneCallbacks.h"

class QMenu;

namespace murmela {

// The capsule naming a source's processing state.
class MindSourceStatusBadge final : public QLabel
{
    Q_OBJECT

public:
    explicit MindSourceStatusBadge(const QString &status, QWidget *parent = nullptr);
    // The state's text, or for an unknown state the status as received.
    static QString label(const QString &status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor ink() const;

    QColor m_fill;
};

// One row of the sources list: type tile, title and status, type line, quality and duplicate
// marks, the failure with its retry, and the actions menu (also the context menu). The actions
// call the callbacks record with the row's source; they stay enabled while busy or offline.
class MindSourceRow final : public QFrame
{
    Q_OBJECT

public:
    MindSourceRow(MindClient::Source source, QString notebookID, MindDetailPaneCallbacks callbacks, bool selected,
        QWidget *parent = nullptr);

    const MindClient::Source &source() const { return m_source; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The items of the actions menu, in order; a null entry is a separator.
    QMenu *actionsMenu() const { return m_menu; }

Q_SIGNALS:
    void clicked(const QString &sourceID);
    void analysisRequested(const MindClient::Source &source);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fillMenu();
    // The selected row's inset and accent edge, or none: painted, not a style sheet.
    void styleFrame();
    void run(const MindDetailPaneCallbacks::WithSource &callback, const char *what);

    MindClient::Source m_source;
    QString m_notebookID;
    MindDetailPaneCallbacks m_callbacks;
    bool m_selected;
    QColor m_edgeFill;
    QMenu *m_menu;
};

} // namespace murmela
