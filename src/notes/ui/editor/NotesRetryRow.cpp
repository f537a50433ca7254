/*
 * Lays out a warning icon, a wrapping message and a retry button in one row. showError() sets the
 * text and the action together, and a click runs whichever action was set last.
 */
#include "notes/ui/editor/NotesRetryRow.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

NotesRetryRow::NotesRetryRow(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    auto *icon = plainLabel(this);
    icon->setPixmap(themedIcon(QStringLiteral("dialog-warning"), style()->standardIcon(QStyle::SP_MessageBoxWarning))
                        .pixmap(16, 16));
    m_message = plainLabel(this);
    // Error text may contain characters that look like markup; they are shown as they are.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(QStringLiteral("notes.retryRow.message"));
    m_message->setWordWrap(true);
    m_retry = new QPushButton(notesUiText(u"common.retry"), this);
    m_retry->setObjectName(QStringLiteral("notes.retryRow.retry"));
    // Inside a dialog, an auto-default button could be pressed by the Enter key.
    m_retry->setAutoDefault(false);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // A copy: the action may replace the row's message and action while it runs.
        if (const std::function<void()> action = m_action)
            action();
    });
    row->addWidget(icon);
    row->addWidget(m_message, 1);
    row->addWidget(m_retry);
}

// Replaces both values at once, so the button does not keep the action of an earlier message.
void NotesRetryRow::showError(const QString &message, std::function<void()> retry)
{
    m_message->setText(message);
    m_action = std::move(retry);
}

QString NotesRetryRow::message() const
{
    return m_message->text();
}

} // namespace murmela

#include "moc_NotesRetryRow.cpp"
