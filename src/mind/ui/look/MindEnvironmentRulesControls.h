#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "mind/appearance/MindEnvironmentPreferencesStore.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace murmela {

// The layout rules of the Mind environment: the scope of a chosen reading style, focus and
// presentation mode, and the day and night automation with its styles and hours. Keeps no value
// of its own: every control shows the store's layout record and hands changes to its setters,
// and the panel follows the store's changes at once. Main thread.
class MindEnvironmentRulesControls final : public QWidget
{
    Q_OBJECT

public:
    explicit MindEnvironmentRulesControls(
        MindEnvironmentPreferencesStore &prefs, std::optional<QString> notebookId = {}, QWidget *parent = nullptr);

    // The notebook open in the window; used only for the scope hint.
    void setNotebookId(std::optional<QString> notebookId);

    QComboBox *scopePicker() const { return m_scope; }
    QLabel *scopeHint() const { return m_hint; }
    QCheckBox *focusSwitch() const { return m_focus; }
    QCheckBox *presentationSwitch() const { return m_presentation; }
    QCheckBox *automationSwitch() const { return m_automation; }
    QCheckBox *followSystemSwitch() const { return m_followSystem; }
    QComboBox *dayStylePicker() const { return m_dayStyle; }
    QComboBox *nightStylePicker() const { return m_nightStyle; }
    QSpinBox *darkFromHourStepper() const { return m_darkFrom; }
    QSpinBox *lightFromHourStepper() const { return m_lightFrom; }

private:
    void refresh();
    QWidget *hourRow(const QString &labelKey, QSpinBox *&stepper, std::function<void(int)> set);
    QComboBox *stylePicker(std::function<void(MindReadingStyleId)> set);

    MindEnvironmentPreferencesStore &m_prefs;
    std::optional<QString> m_notebookId;
    QLabel *m_title;
    QComboBox *m_scope;
    QLabel *m_hint;
    QCheckBox *m_focus;
    QCheckBox *m_presentation;
    QCheckBox *m_automation;
    QCheckBox *m_followSystem;
    QWidget *m_dayRow;
    QWidget *m_nightRow;
    QComboBox *m_dayStyle = nullptr;
    QComboBox *m_nightStyle = nullptr;
    QWidget *m_darkRow;
    QWidget *m_lightRow;
    QSpinBox *m_darkFrom = nullptr;
    QSpinBox *m_lightFrom = nullptr;
    QLabel *m_darkLabel = nullptr;
    QLabel *m_lightLabel = nullptr;
};

} // namespace murmela
