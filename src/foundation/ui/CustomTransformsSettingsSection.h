#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "foundation/navigation/UnsavedInputHolder.h"
#include "foundation/ui/CustomTransformsSectionModel.h"
#include "foundation/ui/HotkeyRecorderView.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace murmela {

class TransformEditorSheet;

// One row of the section: the enabled switch, the name, the prompt, the shortcut and Edit.
class TransformRow final : public QWidget
{
    Q_OBJECT

public:
    explicit TransformRow(const CustomTransform &item, QWidget *parent = nullptr);

    QCheckBox *enabledSwitch() const { return m_switch; }
    QLabel *nameLabel() const { return m_name; }
    QPushButton *editButton() const { return m_edit; }

Q_SIGNALS:
    void editRequested();
    void toggled(bool enabled);

private:
    QCheckBox *m_switch;
    QLabel *m_name;
    QPushButton *m_edit;
};

// The settings section where the user creates, edits, switches and deletes custom transforms.
// Rows are deleted with the Delete key on the selection. An editor with changes in it is unsaved
// input: the settings window asked for again keeps this section, and the editor.
class CustomTransformsSettingsSection final : public QWidget, public UnsavedInputHolder
{
    Q_OBJECT

public:
    explicit CustomTransformsSettingsSection(CustomTransformsSectionModel *model, QWidget *parent = nullptr);

    CustomTransformsSectionModel *model() const { return m_model; }
    // What refuses a key for the shortcut of the transform an editor opens on; none: any key.
    using ShortcutCheck = std::function<HotkeyRecorderView::Validator(const CustomTransform &edited)>;
    void setShortcutCheck(ShortcutCheck check) { m_shortcutCheck = std::move(check); }
    QListWidget *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QLabel *emptyLine() const { return m_empty; }
    // The open editor, or nullptr.
    TransformEditorSheet *editor() const { return m_editor; }
    TransformRow *row(int position) const;
    bool holdsUnsavedInput() const override;

private:
    void rebuild();
    void retranslate();
    void syncEditor();

    CustomTransformsSectionModel *m_model;
    QLabel *m_header;
    QLabel *m_empty;
    QListWidget *m_list;
    QPushButton *m_add;
    QLabel *m_footer;
    QPointer<TransformEditorSheet> m_editor;
    ShortcutCheck m_shortcutCheck;
};

} // namespace murmela
