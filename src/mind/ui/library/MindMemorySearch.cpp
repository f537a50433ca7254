#include "mind/ui/library/MindMemorySearch.h"

namespace murmela {

MindMemorySearchFactory MindMemorySearchStandIn::factory()
{
    return [](QWidget *parent) -> MindMemorySearchPanel * { return new MindMemorySearchStandIn(parent); };
}

} // namespace murmela

#include "moc_MindMemorySearch.cpp"
