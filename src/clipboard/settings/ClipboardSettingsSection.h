#pragma once

#include <functional>

#include <QWidget>

#include "foundation/config/HistoryRetention.h"

class QCheckBox;
class QComboBox;

namespace murmela {

// The clipboard history's four settings: capture, leaving out password managers, how long and
// how many entries are kept. The host owns the values; every change made here is reported once
// through the callback with all four, and nothing is stored here.
class ClipboardSettingsSection final : public QWidget
{
    Q_OBJECT

public:
    struct Values
    {
        bool clipboardEnabled = true;
        bool clipboardExcludePasswordManagers = true;
        HistoryRetention clipboardRetention = HistoryRetention::Days30;
        int clipboardMaxItems = 500;

        bool operator==(const Values &) const = default;
    };
    using SaveHandler = std::function<void(const Values &)>;

    static const QList<int> &maxItemChoices();
    /// A cap's label in the interface language's number format.
    static QString maxItemsLabel(int count);

    ClipboardSettingsSection(Values values, SaveHandler onSave, QWidget *parent = nullptr);

    const Values &values() const { return m_values; }

    QCheckBox *enabledSwitch() const { return m_enabled; }
    QCheckBox *excludePasswordManagersSwitch() const { return m_exclude; }
    QComboBox *retentionPicker() const { return m_retention; }
    QComboBox *maxItemsPicker() const { return m_maxItems; }

private:
    void changed(Values next);

    Values m_values;
    SaveHandler m_onSave;
    QCheckBox *m_enabled = nullptr;
    QCheckBox *m_exclude = nullptr;
    QComboBox *m_retention = nullptr;
    QComboBox *m_maxItems = nullptr;
};

} // namespace murmela
