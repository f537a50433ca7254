#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QStackedWidget;

namespace murmela {

class MindWindowModel;

// The Mind window's shell: the outbox and offline banners, the library and the open notebook's
// panes. It only shows the model; a pane not built yet shows its name in its place.
class MindView final : public QWidget
{
    Q_OBJECT

public:
    // Takes `model` as its child; starts it when shown first.
    explicit MindView(MindWindowModel *model, QWidget *parent = nullptr);

    MindWindowModel *model() const { return m_model; }
    // The text of the outbox banner; empty while nothing waits.
    QString outboxBannerText() const;
    // The name of the pane on screen: "library", "locked" or "notebook".
    QString currentPane() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    MindWindowModel *m_model;
    bool m_started = false;
    QLabel *m_outboxBanner;
    QLabel *m_offlineBanner;
    QLabel *m_errorBanner;
    QStackedWidget *m_panes;
    QListWidget *m_library;
    QWidget *m_lockedPane;
    QWidget *m_workspace;
    QLabel *m_notebookTitle;
    QListWidget *m_sourceList;
};

} // namespace murmela
