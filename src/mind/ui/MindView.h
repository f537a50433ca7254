#pragma once

#include <functional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "mind/records/NotebookRecords.h"

class QLabel;
class QListWidget;
class QStackedWidget;

namespace murmela {

class MindLibraryGridView;
class MindNotebookKeychain;
class MindNotebookPasswordView;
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
    // Where the password view keeps unlock tokens; the shared keychain by default. Not owned.
    void setKeychain(MindNotebookKeychain *keychain) { m_keychain = keychain; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void presentFileImporter();
    void showPasswordView(const MindClient::Notebook &notebook);
    void openAccessList();

    MindWindowModel *m_model;
    bool m_started = false;
    QLabel *m_outboxBanner;
    QLabel *m_offlineBanner;
    QLabel *m_errorBanner;
    QStackedWidget *m_panes;
    MindLibraryGridView *m_library;
    QWidget *m_lockedPane;
    QWidget *m_workspace;
    QLabel *m_notebookTitle;
    QListWidget *m_sourceList;
    QLabel *m_uploadProgress;
    FileChooser m_chooseFiles;
    bool m_importerOpen = false;
    MindNotebookKeychain *m_keychain;
    QPointer<MindNotebookPasswordView> m_passwordView;
};

} // namespace murmela
