#pragma once

#include <functional>

#include <QString>

class QMessageBox;
class QWidget;

namespace murmela {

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
