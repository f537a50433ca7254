/*
 * Defines the search index interface's destructor; the index that takes nothing is complete in the
 * header.
 */
#include "platform/SearchIndex.h"

namespace murmela {

SearchIndex::~SearchIndex() = default;

} // namespace murmela
