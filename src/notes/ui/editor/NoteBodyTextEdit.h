#pragma once

#include <functional>

#include <QPlainTextEdit>

namespace murmela {

// The note body's text area: dropped and pasted pictures and files go to the attachments instead
// of becoming text. Without a taker it is a plain text area.
class NoteBodyTextEdit final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteBodyTextEdit)

public:
    // Whether the data carries attachments, and the taking of them (true when it took them).
    struct AttachmentTaker
    {
        std::function<bool(const QMimeData &)> accepts;
        std::function<bool(const QMimeData &)> take;
    };

    explicit NoteBodyTextEdit(QWidget *parent = nullptr);
    void setAttachmentTaker(AttachmentTaker taker) { m_taker = std::move(taker); }
    // Sets the text by rewriting only what follows the part it shares with the text there, so
    // that the undo history and the cursor before it stay; the cursor goes to the end when asked.
    void putText(const QString &text, bool cursorToEnd);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool carriesAttachments(const QMimeData *source) const;

    AttachmentTaker m_taker;
};

} // namespace murmela
