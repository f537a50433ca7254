#pragma once

#include <functional>

#include <QString>

class QDialog;
class QMessageBox;
class QWidget;

namespace murmela {

// Makes `dialog` a sheet of the notes window: window-modal over it, titled `title` (kept when
// empty), with a close button and no minimise or maximise.
void asNotesSheet(QDialog *dialog, const QString &title = {});

// What a question over the notes window says and what its buttons read.
struct NotesQuestion
{
    QString objectName;
    QString text;
    QString detail;
    // The button that acts; without it the box only tells and offers OK.
    QString confirmLabel;
    // The act cannot be undone: the confirming button is not the default.
    bool destructive = false;
};

// Asks `question` window-modally over `parent`'s window, without blocking; `onConfirm` runs once
// the confirming button was chosen, never on Escape or Cancel. The box deletes itself.
QMessageBox *askNotesQuestion(QWidget *parent, const NotesQuestion &question, std::function<void()> onConfirm = {});

} // namespace murmela
