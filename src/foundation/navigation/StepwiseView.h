#pragma once

namespace murmela {

// A window's view that makes some of its parts after it is made, one a turn of the event loop,
// so that no single turn of a window's opening holds the main thread long. The window code makes
// them one after another before it first lays the window out; whatever needs a part sooner
// makes it at once.
class StepwiseView
{
public:
    virtual ~StepwiseView() = default;

    virtual int partsLeft() const = 0;
    // Makes the next part still to be made; nothing when none is.
    virtual void makeNextPart() = 0;
};

} // namespace murmela
