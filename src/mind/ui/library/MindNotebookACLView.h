#pragma once

#include <optional>

#include <QWidget>

#include <QCoro/QCoroTask>

#include "mind/records/SharingRecords.h"

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// The localised label of a notebook role; an unknown role is shown as it is.
namespace MindNotebookACLRoleLabel {
QString label(const QString &role);
}

// Who may use one notebook: its access mode and access list. Only the owner changes anything,
// and each change is sent at once; loading never writes. Until a load of the list has succeeded
// nothing can be changed or sent: a failed load shows its error and a retry.
class MindNotebookACLView final : public QWidget
{
    Q_OBJECT

public:
    MindNotebookACLView(QString notebookID, std::optional<QString> initialRole, QWidget *parent = nullptr);

    // Shows another notebook: its list is loaded afresh, nothing is sent.
    void setNotebook(const QString &notebookID, const std::optional<QString> &initialRole);
    QString accessMode() const { return m_accessMode; }
    QList<MindClient::NotebookACLEntry> items() const { return m_items; }
    QString myRole() const { return m_myRole; }
    bool busy() const { return m_busy; }
    std::optional<QString> errorMessage() const { return m_error; }
    // Whether the list shown is the service's answer to the latest load.
    bool loaded() const { return m_loaded; }
    QList<MindClient::TeamMember> availableMembers() const;

    QCoro::Task<void> load();
    QCoro::Task<void> save(QString mode, QList<MindClient::NotebookACLEntry> entries);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void update();
    void removeEntry(const QString &userID);
    void addMember();

    QString m_notebookID;
    std::optional<QString> m_initialRole;
    QString m_accessMode = QStringLiteral("team");
    QList<MindClient::NotebookACLEntry> m_items;
    QList<MindClient::TeamMember> m_members;
    QString m_myRole;
    bool m_busy = false;
    bool m_loaded = false;
    std::optional<QString> m_error;
    int m_loadNumber = 0;
    bool m_shownOnce = false;

    QLabel *m_badge;
    QLabel *m_errorLabel;
    QPushButton *m_retry;
    QWidget *m_ownerPart;
    QComboBox *m_mode;
    QLabel *m_empty;
    QVBoxLayout *m_rows;
    QWidget *m_addRow;
    QComboBox *m_addMember;
    QComboBox *m_addRole;
    QPushButton *m_add;
};

} // namespace murmela
