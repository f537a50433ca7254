#pragma once

#include <functional>
#include <map>

#include <QWidget>

#include "foundation/config/UiTheme.h"

class QAbstractButton;
class QPushButton;

namespace murmela {

class AppearanceStore;

// The theme section of the settings' appearance tab: the primary themes as large buttons with a
// swatch, name and description, the advanced ones as chips behind a show/hide toggle. It stores
// nothing: a choice goes to onSelect, which the settings window wires to the application.
class AppearanceSettingsPicker final : public QWidget
{
    Q_OBJECT

public:
    using SelectHandler = std::function<void(UiTheme theme)>;

    AppearanceSettingsPicker(UiTheme selection, SelectHandler onSelect, AppearanceStore &appearance,
        bool advancedOpen = false, QWidget *parent = nullptr);

    UiTheme selection() const { return m_selection; }
    // The selection changed from elsewhere; an advanced theme opens the chips.
    void setSelection(UiTheme theme);
    bool advancedOpen() const { return m_advancedOpen; }

    QAbstractButton *primaryButton(UiTheme theme) const;
    QAbstractButton *advancedChip(UiTheme theme) const;
    QPushButton *advancedToggle() const { return m_toggle; }
    QWidget *advancedRow() const { return m_advancedRow; }

Q_SIGNALS:
    void selectionChanged(murmela::UiTheme theme);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose(UiTheme theme);
    void setAdvancedOpen(bool open);
    void refresh();

    UiTheme m_selection;
    SelectHandler m_onSelect;
    AppearanceStore &m_appearance;
    bool m_advancedOpen;
    std::map<UiTheme, QAbstractButton *> m_primary;
    std::map<UiTheme, QAbstractButton *> m_chips;
    QPushButton *m_toggle = nullptr;
    QWidget *m_advancedRow = nullptr;
};

} // namespace murmela
