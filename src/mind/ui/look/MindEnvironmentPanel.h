#pragma once

#include <optional>

#include <QFrame>
#include <QString>

class QScrollArea;
class QVBoxLayout;

namespace murmela {

class MindEnvironmentCustomizeControls;
class MindEnvironmentPreferencesStore;
class MindReadingStyleStore;
class MindEnvironmentRulesControls;

// The Mind window's look panel: a slot for the reading-style pickers on top, then the customise
// controls and the rules controls, in a scroll view 380 wide and at most 560 high. Shown as a
// popup under the "Look" button of the library and notebook toolbars. Main thread.
class MindEnvironmentPanel final : public QFrame
{
    Q_OBJECT

public:
    explicit MindEnvironmentPanel(MindEnvironmentPreferencesStore &prefs, QWidget *parent = nullptr);

    // Puts `pickers` (the style grid and its kin) above the customise controls, replacing an
    // earlier one; the panel takes it. None empties the slot.
    void setStylePickers(QWidget *pickers);
    QWidget *stylePickers() const { return m_pickers; }
    // The style gallery's tiles for the notebook `notebookId`, sized to sit in the slot unscrolled.
    static QWidget *styleTiles(std::optional<QString> notebookId, MindReadingStyleStore &store);
    // The notebook in view, for the rules' scope hint.
    void setNotebookId(std::optional<QString> notebookId);

    MindEnvironmentCustomizeControls *customizeControls() const { return m_customize; }
    MindEnvironmentRulesControls *rulesControls() const { return m_rules; }

    // Opens the panel as a popup below `anchor`.
    void popUp(QWidget *anchor);

private:
    QVBoxLayout *m_slot;
    QWidget *m_pickers = nullptr;
    MindEnvironmentCustomizeControls *m_customize;
    MindEnvironmentRulesControls *m_rules;
    QScrollArea *m_scroll;
};

} // namespace murmela
