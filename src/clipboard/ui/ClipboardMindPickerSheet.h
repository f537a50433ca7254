#pragma once

#include <optional>

#include <QDialog>
#include <QList>

#include "clipboard/ClipboardEntry.h"
#include "clipboard/ui/ClipboardMindNotebooks.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace murmela {

class ClipboardStore;

// The sheet that sends one entry to a knowledge-base notebook: it lists the user's notebooks
// once, preselects the first, and hands the entry and the choice to the store's send. It closes
// once the store reports success and stays open on failure.
class ClipboardMindPickerSheet final : public QDialog
{
    Q_OBJECT

public:
    enum class State { Loading, Failed, Unavailable, Listed, Empty };

    ClipboardMindPickerSheet(
        ClipboardEntry entry, ClipboardStore &store, ClipboardMindNotebooks &notebooks, QWidget *parent = nullptr);
    ~ClipboardMindPickerSheet() override;

    State state() const { return m_state; }
    const QList<ClipboardMindNotebooks::Notebook> &notebooks() const { return m_notebooks; }
    // The chosen notebook, else the first; none without notebooks.
    std::optional<QString> effectiveChoice() const;
    QString messageText() const;
    QComboBox *picker() const { return m_picker; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<void> loadNotebooks();
    QCoro::Task<void> send(QString notebookID);
    void refresh();

    ClipboardEntry m_entry;
    ClipboardStore &m_store;
    ClipboardMindNotebooks &m_source;
    QList<ClipboardMindNotebooks::Notebook> m_notebooks;
    std::optional<QString> m_selectedID;
    State m_state = State::Loading;
    QString m_message;

    QStackedWidget *m_content = nullptr;
    QLabel *m_messageLabel = nullptr;
    QComboBox *m_picker = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_cancel = nullptr;
    QProgressBar *m_sending = nullptr;
};

} // namespace murmela
