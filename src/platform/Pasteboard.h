#pragma once

#include <QString>

namespace murmela {

// The desktop's clipboard as plain text. May be called from any thread.
class Pasteboard
{
public:
    virtual ~Pasteboard();

    /// Replaces the clipboard's contents with `text`.
    virtual void setText(const QString &text) = 0;
    /// The clipboard's text; empty when it holds none.
    virtual QString text() = 0;

protected:
    Pasteboard() = default;
};

} // namespace murmela
