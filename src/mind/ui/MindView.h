#pragma once

#include <functional>
#include <optional>

#include <QStringList>
#include <QWidget>

class QDialog;
class QLabel;

namespace murmela {

class MindDetailPaneRouter;
class MindPaneLayoutPreferences;
class MindWindowModel;

// The Mind window's shell: the outbox banner over the pane router. It only shows the model; a
// pane or sheet not built yet shows its name in its place.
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
    // What the library banner's sign-in button does.
    void setSignInHandler(std::function<void()> signIn);
    MindDetailPaneRouter *router() const { return m_router; }
    // The name of the placeholder sheet on screen; empty when none is.
    QString placeholderSheet() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void presentFileImporter();
    void presentAddSources();
    // `action`, when given, is a button of the sheet that closes it and then runs.
    struct SheetAction
    {
        QString title;
        std::function<void()> run;
    };
    void showPlaceholderSheet(
        const QString &name, std::function<void()> onClose = {}, std::optional<SheetAction> action = {});

    MindWindowModel *m_model;
    bool m_started = false;
    QLabel *m_outboxBanner;
    MindPaneLayoutPreferences *m_layout;
    MindDetailPaneRouter *m_router;
    QDialog *m_sheet = nullptr;
    FileChooser m_chooseFiles;
    bool m_importerOpen = false;
};

} // namespace murmela
