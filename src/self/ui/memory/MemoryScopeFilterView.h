#pragma once

#include <QList>
#include <QMap>
#include <QWidget>

#include "self/memory/MemoryScopePreferences.h"

class QPushButton;

namespace murmela {

// The row of scope chips above the memory search: the label, one chip per source and the hint.
// It changes nothing itself: a press is reported and the caller hands the new list back.
class MemoryScopeFilterView final : public QWidget
{
    Q_OBJECT

public:
    explicit MemoryScopeFilterView(QWidget *parent = nullptr);

    void setEnabledScopes(const QList<MemoryScopePreferences::Source> &enabled);
    QPushButton *chip(MemoryScopePreferences::Source source) const { return m_chips.value(source); }

Q_SIGNALS:
    void toggled(MemoryScopePreferences::Source source);

private:
    QMap<MemoryScopePreferences::Source, QPushButton *> m_chips;
    QList<MemoryScopePreferences::Source> m_enabled;
};

} // namespace murmela
