#pragma once

#include <optional>

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

// The file and colour choosers of QFileDialog's and QColorDialog's static functions, made as
// OwnedModal: those keep their dialog on the stack, a child of `parent`, and a parent deleted
// while one runs frees it twice. Empty (or none) when cancelled, and when `parent` went meanwhile.
namespace murmela::ModalChoosers {

QString openFileName(QWidget *parent, const QString &caption, const QString &directory, const QString &filter);
QStringList openFileNames(QWidget *parent, const QString &caption, const QString &directory, const QString &filter);
QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter = {});
std::optional<QColor> color(QWidget *parent, const QColor &initial, const QString &title = {});

} // namespace murmela::ModalChoosers
