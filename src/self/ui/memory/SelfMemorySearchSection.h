#pragma once

#include <functional>

#include <QGroupBox>

#include "self/ui/memory/MemorySearchView.h"

namespace murmela {

// The memory search as a section of the Self window: its own field and the scope chips under the
// section's title. The query lives as long as the section; the scopes are kept in the defaults.
class SelfMemorySearchSection final : public QGroupBox
{
    Q_OBJECT

public:
    // `openMind` is called when a Mind hit is opened; the hit's notebook is not passed on.
    SelfMemorySearchSection(MemorySearchView::Environment environment, std::function<void()> openMind,
        std::unique_ptr<MemorySearchView::Debounce> debounce = nullptr, QWidget *parent = nullptr);

    MemorySearchView *search() const { return m_search; }

private:
    MemorySearchView *m_search;
};

} // namespace murmela
