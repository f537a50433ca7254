#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace murmela {

class VoiceLibraryViewModel;

// The window-modal sheet of 360 x 320 in which an item is sent to a Mind notebook: a spinner
// while a send runs, else the notebooks with their two buttons, else the sign-in hint. Open
// while the view model has a picker item.
class VoiceMindPicker final : public QDialog
{
    Q_OBJECT

public:
    VoiceMindPicker(VoiceLibraryViewModel &vm, QWidget *parent);

    void refresh();
    void retranslate();

    enum class Body { busy, notebooks, signedOut };
    Body body() const;

protected:
    void reject() override;

private:
    void fillNotebooks();

    VoiceLibraryViewModel &m_vm;
    QLabel *m_title = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QLabel *m_signedOut = nullptr;
    QPushButton *m_cancel = nullptr;
    QStringList m_listed;
};

} // namespace murmela
