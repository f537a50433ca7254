#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/FrontmostApplication.h"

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

    /// The formats the clipboard offers now, without reading their data.
    virtual QStringList formats();
    /// The data of one offered format; empty when it is not offered.
    virtual QByteArray data(const QString &format);
    /// Grows by one with every change of the clipboard's owner, ours or another application's.
    virtual qint64 changeCount() { return 0; }
    /// Whether change number `change` was made by a write of this process (setText, setContents).
    virtual bool isOwnChange(qint64 change)
    {
        Q_UNUSED(change);
        return false;
    }

    /// Calls `handler` for every change of the clipboard's owner the desktop reports (ours as
    /// well), on the pasteboard's thread, for as long as the pasteboard lives.
    virtual void observeChanges(std::function<void()> handler) { Q_UNUSED(handler); }
    /// The application whose window owns the clipboard now; none when no window does, or the
    /// window tells nothing of its application.
    virtual std::optional<SourceApplication> owner() { return std::nullopt; }

protected:
    Pasteboard() = default;
};

} // namespace murmela
