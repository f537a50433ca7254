#pragma once

#include <QList>
#include <QMap>
#include <QWidget>

#include "self/memory/MemoryScopes.h"

class QPushButton;

namespace murmela {

// The row of scope chips above the memory search: the label, one chip per source and the hint.
// It changes nothing itself: a press is reported and the caller hands the new list back.
class MemoryScopeFilterView final : public QWidget
{
    Q_OBJECT

public:
    explicit MemoryScopeFilterView(QWidget *parent = nullptr);

    void setEnabledScopes(const QList<MemoryScopes::Source> &enabled);
    QPushButton *chip(MemoryScopes::Source source) const { return m_chips.value(source); }

Q_SIGNALS:
    void toggled(MemoryScopes::Source source);

private:
    QMap<MemoryScopes::Source, QPushButton *> m_chips;
    QList<MemoryScopes::Source> m_enabled;
};

} // namespace murmela
