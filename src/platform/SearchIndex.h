#pragma once

namespace murmela {

// The desktop's index of application items for its system-wide search.
class SearchIndex
{
public:
    virtual ~SearchIndex();

    /// True when the desktop's search takes this program's items; false: nothing reaches it.
    virtual bool takesApplicationItems() const = 0;
};

// The index of a desktop whose search takes no application items (no Linux desktop does): it
// takes nothing and says so, so that its callers never build items for nobody.
class NoopSearchIndex final : public SearchIndex
{
public:
    bool takesApplicationItems() const override { return false; }
};

} // namespace murmela
