#pragma once

namespace murmela {

// A window's root view that holds input not yet saved anywhere (a draft being typed). The
// window code keeps such a root when it would otherwise build a fresh one.
class UnsavedInputHolder
{
public:
    virtual ~UnsavedInputHolder() = default;

    virtual bool holdsUnsavedInput() const = 0;
};

} // namespace murmela
