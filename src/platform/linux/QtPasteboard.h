#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "platform/Pasteboard.h"

namespace murmela {

// The desktop's clipboard through QClipboard, written on the thread of the application object
// (X11 clipboards are served from there) whichever thread asks. Qt hears of every change of the
// clipboard's owner from the X server (XFixes selection notify); the owner's application is read
// from the owner's window on a display connection of our own.
class QtPasteboard final : public QObject, public Pasteboard
{
    Q_OBJECT

public:
    explicit QtPasteboard(QObject *parent = nullptr);
    ~QtPasteboard() override;

    void setText(const QString &text) override;
    QString text() override;
    PasteboardContents contents() override;
    void setContents(const PasteboardContents &contents) override;
    QStringList formats() override;
    QByteArray data(const QString &format) override;
    // Counted for the whole process: a write through any instance is our own.
    qint64 changeCount() override;
    bool isOwnChange(qint64 change) override;
    void observeChanges(std::function<void()> handler) override;
    std::optional<SourceApplication> owner() override;

private:
    struct Owners;

    void writeOwn(const std::function<void()> &write);

    // X11 clipboards are read and served on the application object's thread.
    void onOwnThread(const std::function<void()> &work);

    std::unique_ptr<Owners> m_owners;
};

} // namespace murmela
