#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace murmela {

class OnboardingModel;

// The wizard's last step: open an editor to dictate into, learn which key to hold, and one test
// dictation whose text comes back here; the first success completes the wizard.
class FirstDictationTutorialView final : public QWidget
{
    Q_OBJECT

public:
    explicit FirstDictationTutorialView(OnboardingModel &model, QWidget *parent = nullptr);

    // The name of the dictation key as the hint and the demo step show it.
    static QString hotkeyLabel(const OnboardingModel &model);
    /// The text `holdKey` filled with the dictation key where the desktop holds it; else what the
    /// desktop left and what works instead.
    static QString howToDictate(const OnboardingModel &model, QStringView holdKey);

private:
    void refresh();

    OnboardingModel &m_model;
    QPushButton *m_openEditor;
    QFrame *m_hint;
    QLabel *m_holdHotkey;
    QLabel *m_hintBody;
    QLabel *m_unavailable;
    QFrame *m_result;
    QLabel *m_status;
    QPushButton *m_test;
    QLabel *m_success;
};

} // namespace murmela
