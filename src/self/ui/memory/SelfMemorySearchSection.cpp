/*
 * Wraps a MemorySearchView in a titled group box with its field and scope filter switched on, and
 * turns the opening of a notebook into a plain call without the ID.
 */
#include "self/ui/memory/SelfMemorySearchSection.h"

#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

SelfMemorySearchSection::SelfMemorySearchSection(MemorySearchView::Environment environment,
    std::function<void()> openMind, std::unique_ptr<MemorySearchView::Debounce> debounce, QWidget *parent)
    : QGroupBox(AppLanguageStore::shared().t(u"memory.searchTitle"), parent)
{
    setObjectName(QStringLiteral("self-memory-search-section"));
    auto *layout = new QVBoxLayout(this);
    MemorySearchView::Options options;
    options.showsSearchField = true;
    options.showsScopeFilter = true;
    options.debounce = std::move(debounce);
    // Calling an empty std::function throws, so openMind is tested at each call.
    options.onOpenMindNotebook = [openMind = std::move(openMind)](const QString &) {
        if (openMind)
            openMind();
    };
    m_search = new MemorySearchView(std::move(environment), std::move(options), this);
    layout->addWidget(m_search);
}

} // namespace murmela

#include "moc_SelfMemorySearchSection.cpp"
