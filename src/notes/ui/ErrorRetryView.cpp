/*
 * Builds a tinted row of warning icon, wrapping text and retry button, and passes a click on to a
 * replaceable callback. The constructor makes both child widgets before it calls setMessage, which
 * sets the visible text and the accessible name together.
 */
#include "notes/ui/ErrorRetryView.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "foundation/ui/ScreenStyle.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

ErrorRetryView::ErrorRetryView(const QString &message, std::function<void()> retry, QWidget *parent)
    : QFrame(parent)
    , m_onRetry(std::move(retry))
{
    // The style sheet below selects this object name, so the two change together; the dot is
    // escaped there because a bare one would start a class selector.
    setObjectName(QStringLiteral("notes.errorRetry"));
    // Orange at a tenth, rounded.
    setStyleSheet(
        QStringLiteral("#notes\\.errorRetry { background-color: rgba(255, 149, 0, 26); border-radius: 8px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    auto *symbol = plainLabel(this);
    const QIcon warning
        = themedIcon(QStringLiteral("dialog-warning"), style()->standardIcon(QStyle::SP_MessageBoxWarning));
    symbol->setPixmap(warning.pixmap(14, 14));
    row->addWidget(symbol, 0, Qt::AlignTop);
    m_message = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    m_message->setObjectName(QStringLiteral("notes.errorRetry.message"));
    m_message->setWordWrap(true);
    row->addWidget(m_message, 1, Qt::AlignTop);
    m_retry = new QPushButton(notesUiText(u"notes.outboxRetry"), this);
    m_retry->setObjectName(QStringLiteral("notes.errorRetry.retry"));
    m_retry->setAttribute(Qt::WA_MacSmallSize);
    row->addWidget(m_retry, 0, Qt::AlignTop);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // The member is read at click time, so a callback given later through setRetry works
        // without a new connection, and an empty one makes the click do nothing.
        if (m_onRetry)
            m_onRetry();
    });
    setMessage(message);
}

QString ErrorRetryView::message() const
{
    return m_message->text();
}

void ErrorRetryView::setMessage(const QString &message)
{
    m_message->setText(message);
    // Needs m_retry to exist already: "Offline" and a button reading "Retry" give "Offline Retry".
    setAccessibleName(message + u' ' + m_retry->text());
}

void ErrorRetryView::setRetry(std::function<void()> retry)
{
    m_onRetry = std::move(retry);
}

} // namespace murmela

#include "moc_ErrorRetryView.cpp"
