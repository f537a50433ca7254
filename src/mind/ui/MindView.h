#pragma once

#include <functional>

#include <QStringList>
#include <QWidget>

class QLabel;

namespace murmela {
class CaptureOutboxBanner;
}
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

    // Asks the user for files and hands the choice (empty when cancelled) to `done`; the
    // default is the system's open dialog, several files at once.
    using FileChooser = std::function<void(QWidget *parent, std::function<void(QStringList)> done)>;
    void setFileChooser(FileChooser chooser) { m_chooseFiles = std::move(chooser); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void presentFileImporter();

    MindWindowModel *m_model;
    bool m_started = false;
    CaptureOutboxBanner *m_outboxBanner;
    QLabel *m_offlineBanner;
    QLabel *m_errorBanner;
    QStackedWidget *m_panes;
    QListWidget *m_library;
    QWidget *m_lockedPane;
    QWidget *m_workspace;
    QLabel *m_notebookTitle;
    QListWidget *m_sourceList;
    QLabel *m_uploadProgress;
    FileChooser m_chooseFiles;
    bool m_importerOpen = false;
};

} // namespace murmela
