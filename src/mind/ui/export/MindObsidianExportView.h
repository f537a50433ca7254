#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace murmela {

// Exports the open notebook into a folder of a Markdown vault: one button, and after a success a
// one-line summary beside it. Its host shows the error message and disables the control while the
// notebook is open read-only; the button itself is disabled while an export runs.
class MindObsidianExportView final : public QWidget
{
    Q_OBJECT

public:
    // The notes go into this folder of the chosen one.
    static constexpr const char *kSubfolder = "Murmela Mind";

    // The chosen folder, or none when the user cancelled.
    using FolderChooser = std::function<std::optional<QString>(QWidget *parent)>;
    // The service address and a valid token, or none when signed out.
    using AuthContext = std::function<QCoro::Task<std::optional<std::pair<QString, QString>>>()>;

    explicit MindObsidianExportView(QString notebookID, QWidget *parent = nullptr);

    void setFolderChooser(FolderChooser chooser) { m_choose = std::move(chooser); }
    void setAuthContext(AuthContext context) { m_auth = std::move(context); }

    bool busy() const { return m_busy; }
    const std::optional<QString> &errorMessage() const { return m_error; }
    const std::optional<QString> &exportSummary() const { return m_summary; }
    QPushButton *button() const { return m_button; }

    // Asks for the folder, then exports; a cancelled choice changes nothing.
    QCoro::Task<void> exportToVault();

    // The desktop's folder chooser with the export's prompt.
    static std::optional<QString> chooseVaultFolder(QWidget *parent);
    // The installed host's address and token.
    static QCoro::Task<std::optional<std::pair<QString, QString>>> mindAuthContext();

Q_SIGNALS:
    void busyChanged(bool busy);
    void errorMessageChanged(const std::optional<QString> &message);

private:
    void setBusy(bool busy);
    void setError(std::optional<QString> message);
    void setSummary(std::optional<QString> summary);

    QString m_notebookID;
    FolderChooser m_choose;
    AuthContext m_auth;
    QPushButton *m_button;
    QLabel *m_summaryLabel;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_summary;
};

} // namespace murmela
