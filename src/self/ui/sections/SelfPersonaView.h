#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QGroupBox>
#include <QPointer>

#include "self/personas/SelfPersona.h"
#include "self/ui/sections/SelfSectionSupport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;

namespace murmela {

class PersonaTTSPlayer;
class SelfPersonaStore;
class SpeechSynthesizer;

// Where persona files are picked: the desktop's open and save dialogs (through the portal), a
// stand-in in tests. Each answers once, with none when cancelled.
struct SelfPersonaFiles
{
    std::function<void(QWidget *parent, std::function<void(std::optional<QString> path)> done)> chooseImport;
    std::function<void(QWidget *parent, const QString &suggestedName, std::function<void(std::optional<QString>)> done)>
        chooseExport;

    // The desktop's dialogs, opened without a nested event loop.
    static SelfPersonaFiles desktop();
};

// The editor of one persona: name, bio, prompt, voice with its preview, temperature; saved,
// deleted or exported. Its draft goes when it closes.
class SelfPersonaEditorSheet final : public QDialog
{
    Q_OBJECT

public:
    SelfPersonaEditorSheet(
        SelfPersonaStore &store, std::unique_ptr<PersonaTTSPlayer> tts, SelfPersona draft, QWidget *parent = nullptr);
    ~SelfPersonaEditorSheet() override;

    SelfPersona draft() const;
    // The text the preview speaks: the prompt, else the bio.
    static QString previewText(const SelfPersona &persona);
    void previewVoice();

Q_SIGNALS:
    // Saved or deleted: the list is to be pushed.
    void changedStore();
    void exportRequested(const SelfPersona &draft);
    void importRequested();

private:
    void save();
    void removePersona();
    void refreshSpeaking();

    SelfPersonaStore &m_store;
    std::unique_ptr<PersonaTTSPlayer> m_tts;
    SelfPersona m_draft;
    QLineEdit *m_name;
    QPlainTextEdit *m_bio;
    QPlainTextEdit *m_prompt;
    QComboBox *m_voice;
    QSlider *m_temperature;
    QLabel *m_temperatureValue;
    QPushButton *m_preview;
    QPushButton *m_delete;
};

// The persona section: the active persona, its editor, a new one (five at most), the service's
// evolution of personas, the push of the list and the import of a persona file. A push that
// fails shows its error; the store keeps the list to push again.
class SelfPersonaView final : public QGroupBox
{
    Q_OBJECT

public:
    SelfPersonaView(SelfPersonaStore &store, SelfSessionProvider session, std::shared_ptr<SpeechSynthesizer> speech,
        SelfPersonaFiles files, QWidget *parent = nullptr);

    // Opens the editor on `persona` (the active one, or a blank one from the add button).
    void openEditor(const SelfPersona &persona);
    QCoro::Task<void> evolveNow();
    QCoro::Task<void> saveCloud();
    QCoro::Task<void> setEvolution(bool enabled);
    // The open dialog's answer: imports what reads, then pushes in any case.
    QCoro::Task<void> importFile(std::optional<QString> path);
    void exportPersona(const SelfPersona &persona);

    SelfPersonaEditorSheet *editor() const { return m_editor; }
    std::optional<QString> error() const { return m_error; }
    bool busy() const { return m_busy; }

private:
    void refresh();
    QCoro::Task<void> push();

    SelfPersonaStore &m_store;
    SelfSessionProvider m_session;
    std::shared_ptr<SpeechSynthesizer> m_speech;
    SelfPersonaFiles m_files;
    bool m_busy = false;
    std::optional<QString> m_error;
    // Cleared by the editor's own end: a slot told of it could run while this view is past its
    // destructor, as the editor is one of its children.
    QPointer<SelfPersonaEditorSheet> m_editor;
    QProgressBar *m_progress;
    QLabel *m_errorLine;
    QComboBox *m_active;
    QPushButton *m_edit;
    QPushButton *m_add;
    QCheckBox *m_evolution;
    QPushButton *m_evolveNow;
    QPushButton *m_saveCloud;
    QPushButton *m_import;
};

} // namespace murmela
