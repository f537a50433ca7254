#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace murmela {

// What to do where the desktop has no settings program to open: a short text, the command that
// does it instead and a button that copies the command. Not modal; deletes itself when closed.
class SettingsHelpDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsHelpDialog)

public:
    enum class Topic { Accessibility, Microphone, Notifications };

    explicit SettingsHelpDialog(Topic topic, QWidget *parent = nullptr);

    // The command shown for `topic` on this machine.
    static QString command(Topic topic);
    // Opens the dialog of `topic`, or raises the one already open, and returns at once.
    static SettingsHelpDialog *present(Topic topic);

    Topic topic() const { return m_topic; }
    // Copies the command to the clipboard and says on the button whether it is there now.
    void copyCommand();

private:
    Topic m_topic;
    QLabel *m_text = nullptr;
    QLabel *m_command = nullptr;
    QPushButton *m_copy = nullptr;
};

// Opens the desktop's sound input settings; where none is installed, the dialog that says what to
// do instead. False in that case.
bool openMicrophoneSettings();

} // namespace murmela
