#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace murmela::MindSavePanel {

// Asks for the file to save to, given a suggested name; empty when the user cancels.
using Chooser = std::function<QString(QWidget *parent, const QString &suggested)>;

// The file panel by default; a test puts its own answer in its place.
void setChooser(Chooser chooser);
QString ask(QWidget *parent, const QString &suggested);
// Tells the user a save failed and why; the file that stood there is unchanged.
void showError(QWidget *parent, const QString &error);

} // namespace murmela::MindSavePanel
