#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "mind/MindHost.h"
#include "mind/records/ArtifactRecords.h"
#include "mind/studio/MindStudioNoteSaver.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace murmela {

// The editor of one studio note: title, Markdown body with a small toolbar, autosave 0.8 s after
// the last edit, conversion into a source and deletion. Closing it (Escape included) sends an
// edit that is still waiting and closes once the service has it; a save in flight is never
// cancelled. When that save fails the sheet stays open; closed again (or destroyed) with the edits
// still unsaved, it hands them to the host to be offered at the next opening. The host is handed
// them too at every edit (before it waits for its save), at each failed save and when the
// application quits, so that it keeps them on disk until the service has confirmed the text the
// disk holds (then forgetUnsaved).
class MindStudioNoteSheet final : public QDialog
{
    Q_OBJECT

public:
    enum class BlockStyle { Normal, H1 };

    struct Host
    {
        std::function<bool()> busy;
        std::function<void(bool)> setBusy;
        std::function<void(const std::optional<QString> &)> setError;
        // The service's reply to a save: the note as it now stands.
        std::function<void(const MindClient::Artifact &)> noteSaved;
        std::function<QCoro::Task<void>()> onConverted;
        std::function<QCoro::Task<void>()> onDeleted;
        // The title and body of a note closed before the service had them.
        std::function<void(const QString &noteID, const QString &title, const QString &body)> keepUnsaved;
        // The service has every edit of the note: nothing kept for it is needed any more.
        std::function<void(const QString &noteID)> forgetUnsaved;
    };

    MindStudioNoteSheet(
        QString notebookID, MindClient::Artifact note, bool readOnly, Host host, QWidget *parent = nullptr);
    ~MindStudioNoteSheet() override;

    QString titleText() const;
    QString bodyText() const;
    QString saveStatus() const;
    QString noteID() const { return m_note.id; }
    // The enabled state of every control, from busy, read-only and the body.
    void refreshEnabled();
    // Puts back edits that an earlier sheet could not save; they are sent as any edit is.
    void restoreUnsaved(const QString &title, const QString &body);

    // Wraps the editor's selection (or appends) in `prefix` and `suffix`.
    void wrapSelection(const QString &prefix, const QString &suffix);
    void applyHeading();
    QCoro::Task<void> convert();
    QCoro::Task<void> deleteNote();

    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *editor() const { return m_body; }
    QPushButton *convertButton() const { return m_convert; }
    QToolButton *deleteButton() const { return m_delete; }
    QComboBox *styleMenu() const { return m_style; }
    MindStudioNoteSaver *saver() const { return m_saver; }

    void done(int result) override;

private:
    void edited();
    // With a session: busy while `call` and then `then` run, closing the sheet after them; a
    // failure is reported and the sheet stays.
    QCoro::Task<void> finishWith(
        std::function<QCoro::Task<void>(MindHostSession)> call, std::function<QCoro::Task<void>()> then);
    // Sends what waits, then lets the saver go; what it could not send goes to keepUnsaved.
    void release();
    // Closes with `result` once the waiting edit is saved; stays open when that save fails.
    QCoro::Task<void> closeAfterSave(int result);
    void setStatus(const QString &status);
    // Hands what the service has not taken yet to keepUnsaved; none when everything was saved.
    void keepWhatIsUnsaved();
    bool busy() const;
    void setBusy(bool busy);

    QString m_notebookID;
    MindClient::Artifact m_note;
    bool m_readOnly;
    Host m_host;
    QPointer<MindStudioNoteSaver> m_saver;
    QLabel *m_status;
    QLineEdit *m_title;
    QToolButton *m_delete;
    QWidget *m_toolbar;
    QComboBox *m_style;
    QPlainTextEdit *m_body;
    QPushButton *m_convert;
    bool m_closing = false;
    bool m_savingOnClose = false;
    bool m_saveFailedOnClose = false;
};

} // namespace murmela
