/*
 * Builds a small dialog with two fields, connects its Replace button to the caller's function and
 * provides the text replacement as a static function. The caller's function gets no arguments, so
 * it reads findText() and replacementText() itself and can pass them to replacingAll(). Dismiss
 * only hides the dialog, and present() brings the same one back.
 */
#include "notes/ui/editor/NoteFindSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "notes/ui/NotesDialogs.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

NoteFindSheet::NoteFindSheet(std::function<void()> onReplace, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("notes.findReplace.sheet"));
    asNotesSheet(this, notesUiText(u"notes.findReplace"));
    setFixedWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto *heading = plainLabel(notesUiText(u"notes.findReplace"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("notes.findReplace.find"));
    m_find->setPlaceholderText(notesUiText(u"notes.find"));
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("notes.findReplace.replace"));
    m_replace->setPlaceholderText(notesUiText(u"notes.replace"));
    auto *buttons = new QHBoxLayout;
    auto *dismiss = new QPushButton(notesUiText(u"common.dismiss"), this);
    dismiss->setAutoDefault(false);
    connect(dismiss, &QPushButton::clicked, this, &QDialog::hide);
    auto *replace = new QPushButton(notesUiText(u"notes.replace"), this);
    replace->setObjectName(QStringLiteral("notes.findReplace.replaceButton"));
    replace->setDefault(true);
    // The sheet is the connection's context, so the function is dropped along with it. It must not
    // be empty, since a click calls it without a test.
    connect(replace, &QPushButton::clicked, this, std::move(onReplace));
    buttons->addStretch(1);
    buttons->addWidget(dismiss);
    buttons->addWidget(replace);
    layout->addWidget(heading);
    layout->addWidget(m_find);
    layout->addWidget(m_replace);
    layout->addLayout(buttons);
}

void NoteFindSheet::present()
{
    show();
    // show() does nothing for a sheet that is already open, so it is also brought to the front.
    raise();
    m_find->setFocus();
}

QString NoteFindSheet::findText() const
{
    return m_find->text();
}

QString NoteFindSheet::replacementText() const
{
    return m_replace->text();
}

void NoteFindSheet::setFindText(const QString &text)
{
    m_find->setText(text);
}

void NoteFindSheet::setReplacementText(const QString &text)
{
    m_replace->setText(text);
}

// Matching is case-sensitive: finding "cat" leaves "Cat" alone. Replacing "aa" with "b" in "aaa"
// gives "ba".
QString NoteFindSheet::replacingAll(const QString &body, const QString &find, const QString &replacement)
{
    // QString::replace() finds an empty string at every position and would put the replacement
    // between all the characters.
    if (find.isEmpty())
        return body;
    QString result = body;
    return result.replace(find, replacement, Qt::CaseSensitive);
}

} // namespace murmela

#include "moc_NoteFindSheet.cpp"
