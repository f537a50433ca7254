/*
 * Shows a dialog with a command the user can copy into a terminal, for settings the application
 * cannot open itself. Callers go through present(), which keeps at most one such dialog current,
 * replacing it when the topic differs. The topic picks both the texts and the command when the
 * dialog is built. The microphone entry point tries the system's own settings first and falls back
 * to this dialog.
 */
#include "app/runtime/SettingsHelpDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "dictation/audio/MicrophonePermission.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using uitext::t;

namespace {

constexpr int kTextWidth = 440;

// The guarded pointer turns null by itself when the dialog is deleted, so present() never meets a
// dangling one after the user has closed it.
QPointer<SettingsHelpDialog> &openDialog()
{
    static QPointer<SettingsHelpDialog> dialog;
    return dialog;
}

} // namespace

SettingsHelpDialog::SettingsHelpDialog(Topic topic, QWidget *parent)
    : QDialog(parent)
    , m_topic(topic)
{
    // Nobody else owns a dialog made without a parent; closing it, by the button or by Escape, is
    // what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The pairs hold plain pointers to the literals, so all three branches have one type although
    // the keys differ in length.
    const auto [titleKey, bodyKey] = topic == Topic::Accessibility
        ? std::pair {u"settingsHelp.accessibility.title", u"settingsHelp.accessibility.body"}
        : topic == Topic::Microphone
        ? std::pair {u"settingsHelp.microphone.title", u"settingsHelp.microphone.body"}
        : std::pair {u"settingsHelp.notifications.title", u"settingsHelp.notifications.body"};
    setWindowTitle(t(titleKey));

    auto *title = plainLabel(windowTitle(), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_text = plainLabel(t(bodyKey), this);
    m_text->setWordWrap(true);
    m_text->setFixedWidth(kTextWidth);

    // Shown whole, wrapped where it must be, and selectable.
    m_command = plainLabel(command(topic), this);
    m_command->setObjectName(QStringLiteral("command"));
    m_command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_command->setWordWrap(true);
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_command->setFrameShape(QFrame::StyledPanel);
    m_command->setMargin(4);
    m_command->setFixedWidth(kTextWidth);
    m_copy = new QPushButton(t(u"settingsHelp.copy"), this);
    connect(m_copy, &QPushButton::clicked, this, &SettingsHelpDialog::copyCommand);
    auto *copyRow = new QHBoxLayout;
    copyRow->addStretch(1);
    copyRow->addWidget(m_copy);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(t(u"settingsHelp.close"), QDialogButtonBox::RejectRole);
    // Enter closes the dialog rather than pressing the copy button.
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_text);
    layout->addWidget(m_command);
    layout->addLayout(copyRow);
    layout->addWidget(buttons);
    // The window follows its content's size hint and cannot be resized, so a command that wraps
    // onto more lines makes it taller.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The executable lookup runs on each call, so the accessibility command depends on what is
// installed when the dialog is built.
QString SettingsHelpDialog::command(Topic topic)
{
    if (topic == Topic::Microphone)
        return QStringLiteral("sudo apt install pavucontrol");
    // Freedesktop keeps no per-application switch: a notice sent by hand shows whether the
    // desktop's notification server shows them at all.
    if (topic == Topic::Notifications)
        return QStringLiteral("notify-send Murmela \"Notifications work\"");
    // The accessibility bus follows this setting, and keeps it across logins; without gsettings
    // the bus's own switch does it for this session.
    if (!QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        return QStringLiteral("gsettings set org.gnome.desktop.interface toolkit-accessibility true");
    // The pieces join into one line; the space ending each of the first two keeps the arguments
    // apart.
    return QStringLiteral("dbus-send --session --type=method_call --dest=org.a11y.Bus /org/a11y/bus "
                          "org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled "
                          "variant:boolean:true");
}

SettingsHelpDialog *SettingsHelpDialog::present(Topic topic)
{
    // A reference, so that the assignments below update the shared pointer. With the accessibility
    // help open, asking for it again just raises it, while asking for the microphone closes it and
    // builds another. A hidden dialog is replaced too, as it may already be waiting for its
    // deletion.
    QPointer<SettingsHelpDialog> &dialog = openDialog();
    if (dialog && (dialog->topic() != topic || !dialog->isVisible())) {
        // Deleted later: a new one takes its place now.
        dialog->close();
        dialog = nullptr;
    }
    if (!dialog)
        dialog = new SettingsHelpDialog(topic);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void SettingsHelpDialog::copyCommand()
{
    // Taken from the label, so what is copied is exactly what is shown, whatever part of it the
    // user has selected.
    const QString text = m_command->text();
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(text);
    // Said only once the clipboard gives the command back.
    m_copy->setText(t(clipboard->text() == text ? u"settingsHelp.copied" : u"settingsHelp.notCopied"));
}

bool openMicrophoneSettings()
{
    if (MicrophonePermission::openSystemSettings())
        return true;
    SettingsHelpDialog::present(SettingsHelpDialog::Topic::Microphone);
    // False tells the caller that the system settings did not open, even though the help is now on
    // screen.
    return false;
}

} // namespace murmela

#include "moc_SettingsHelpDialog.cpp"
#include "foundation/L10n/UiText.h"
