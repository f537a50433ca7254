#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace murmela::test {

// Shows the widget, lets it lay out, and saves what it draws as <folder>/<name>.png.
inline bool saveScreenshot(QWidget &widget, const QString &folder, const QString &name)
{
    widget.show();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool saved = widget.grab().save(path);
    qInfo("%s %dx%d %s", qPrintable(path), widget.width(), widget.height(), saved ? "saved" : "FAILED");
    return saved;
}

} // namespace murmela::test
