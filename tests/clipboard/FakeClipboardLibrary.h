/*
 * Keeps a library's view state in plain fields for tests: each setter stores its value and the
 * matching getter hands it back. A reload reads nothing and only raises a counter, so a test can
 * check how often one was asked for.
 */
#pragma once

#include "clipboard/ClipboardLibraryState.h"

namespace murmela::test {

// The library's view state in fields; counts the reloads asked for.
class FakeClipboardLibrary final : public ClipboardLibraryState
{
public:
    ClipboardSidebarFilter filter() const override { return m_filter; }
    void setFilter(const ClipboardSidebarFilter &filter) override { m_filter = filter; }
    ClipboardSortOrder sortOrder() const override { return m_sort; }
    void setSortOrder(ClipboardSortOrder order) override { m_sort = order; }
    QSet<QString> selectedIDs() const override { return m_selected; }
    void setSelectedIDs(const QSet<QString> &ids) override { m_selected = ids; }
    void reload() override { ++reloads; }

    ClipboardSidebarFilter m_filter = ClipboardSidebarFilter::pinned();
    ClipboardSortOrder m_sort = ClipboardSortOrder::Oldest;
    // Starts non-empty, so a selection that was cleared differs from one left alone.
    QSet<QString> m_selected {QStringLiteral("keep")};
    int reloads = 0;
};

} // namespace murmela::test
