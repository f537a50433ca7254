/*
 * A plain text editor that offers pasted or dropped data to callbacks before treating it as text,
 * and accepts new text by rewriting only what follows the first difference.
 */
#include "notes/ui/editor/NoteBodyTextEdit.h"

#include <QMimeData>
#include <QTextCursor>

namespace murmela {

NoteBodyTextEdit::NoteBodyTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

void NoteBodyTextEdit::putText(const QString &text, bool cursorToEnd)
{
    const QString current = toPlainText();
    if (current == text)
        return;
    qsizetype common = 0;
    while (common < current.size() && common < text.size() && current.at(common) == text.at(common))
        ++common;
    // Editing through a cursor keeps the undo history, which setPlainText would clear. Going from
    // "abcd" to "abXd", common is 2 and "cd" is replaced by "Xd".
    QTextCursor cursor(document());
    cursor.setPosition(int(common));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(text.mid(common));
    if (cursorToEnd)
        moveCursor(QTextCursor::End);
}

bool NoteBodyTextEdit::carriesAttachments(const QMimeData *source) const
{
    // Both callbacks must be set, because insertFromMimeData calls take without checking it.
    return source && m_taker.accepts && m_taker.take && !isReadOnly() && m_taker.accepts(*source);
}

bool NoteBodyTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return carriesAttachments(source) || QPlainTextEdit::canInsertFromMimeData(source);
}

void NoteBodyTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Both a drop and a paste arrive here; the upload runs on after the call returns.
    if (carriesAttachments(source) && m_taker.take(*source))
        return;
    // Data that take declines still gets the base class's handling.
    QPlainTextEdit::insertFromMimeData(source);
}

} // namespace murmela

#include "moc_NoteBodyTextEdit.cpp"
