#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace murmela {

// Whatever the clipboard held: each format it offered (a MIME type) with its data.
struct PasteboardContents
{
    QList<std::pair<QString, QByteArray>> formats;
};

// The desktop's clipboard. May be called from any thread.
class Pasteboard
{
public:
    virtual ~Pasteboard();

    /// Replaces the clipboard's contents with `text`.
    virtual void setText(const QString &text) = 0;
    /// The clipboard's text; empty when it holds none.
    virtual QString text() = 0;
    /// Every format the clipboard offers now, with its data; empty when it holds nothing.
    virtual PasteboardContents contents() = 0;
    /// Puts `contents` back on the clipboard (every format at once); empty contents clear it.
    virtual void setContents(const PasteboardContents &contents) = 0;

protected:
    Pasteboard() = default;
};

} // namespace murmela
