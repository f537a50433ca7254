#pragma once

#include <QDialog>

#include "foundation/ui/TransformEditorState.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace murmela {

class HotkeyRecorderView;

// The editor of one custom transform: name, prompt, optional tap shortcut and the enabled switch.
// It emits saveRequested with the finished transform; the section decides whether it closes.
class TransformEditorSheet final : public QDialog
{
    Q_OBJECT

public:
    explicit TransformEditorSheet(const CustomTransform &transform, QWidget *parent = nullptr);

    const TransformEditorState &state() const { return m_state; }
    // Whether anything was changed since the editor opened.
    bool isEdited() const { return !(m_state == m_opened); }
    // Shows that the save did not go through because the list is full.
    void showLimitReached();

    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *promptField() const { return m_prompt; }
    QCheckBox *shortcutSwitch() const { return m_assign; }
    HotkeyRecorderView *recorder() const { return m_recorder; }
    QCheckBox *enabledSwitch() const { return m_enabled; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *limitLine() const { return m_limit; }

Q_SIGNALS:
    void saveRequested(const murmela::CustomTransform &transform);

private:
    void onSave();
    void refresh();
    void retranslate();

    TransformEditorState m_state;
    TransformEditorState m_opened;
    QLabel *m_title;
    QLineEdit *m_name;
    QPlainTextEdit *m_prompt;
    QCheckBox *m_assign;
    HotkeyRecorderView *m_recorder;
    QLabel *m_hint;
    QCheckBox *m_enabled;
    QLabel *m_limit;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

} // namespace murmela
