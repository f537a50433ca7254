#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QLineEdit;

namespace murmela {

// The note editor's find and replace sheet: the text to find, its replacement, and Replace,
// which hands both to `onReplace`. Hidden between uses, so what was typed stays. Main thread.
class NoteFindSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteFindSheet)

public:
    NoteFindSheet(std::function<void()> onReplace, QWidget *parent);

    // Shows the sheet with the keyboard in the find field.
    void present();
    QString findText() const;
    QString replacementText() const;
    void setFindText(const QString &text);
    void setReplacementText(const QString &text);

    // `body` with each occurrence of `find` replaced, scanning from the start without overlaps.
    static QString replacingAll(const QString &body, const QString &find, const QString &replacement);

private:
    QLineEdit *m_find = nullptr;
    QLineEdit *m_replace = nullptr;
};

} // namespace murmela
