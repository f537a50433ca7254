/*
 * Lays out one row of wrapped text and a retry button. The constructor leaves the text empty and
 * setCachedAt fills it, so the owner calls that before the banner has anything to say, and again
 * when the cached copy changes.
 */
#include "mind/ui/workspace/MindOfflineBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PlainLabel.h"
#include "mind/ui/MindPanePieces.h"

namespace murmela {

MindOfflineBanner::MindOfflineBanner(const QColor &ink, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
    , m_text(plainLabel())
{
    setObjectName(QStringLiteral("mind-offline-banner"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    layout->addWidget(m_text, 1, Qt::AlignTop);
    auto *retry = new QPushButton(mindText(u"mind.offlineRetry"));
    retry->setObjectName(QStringLiteral("mind-offline-retry"));
    // The callback moves into the connection, which ends with the banner; with an empty one a
    // click does nothing.
    connect(retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    layout->addWidget(retry);
}

void MindOfflineBanner::setCachedAt(const std::optional<QDateTime> &cachedAt)
{
    // The time is turned into local time and written in the default locale's short format before
    // it fills the placeholder.
    if (cachedAt)
        m_text->setText(AppLanguageStore::fillPlaceholders(
            mindText(u"mind.window.offline"), {QLocale().toString(cachedAt->toLocalTime(), QLocale::ShortFormat)}));
    else
        m_text->setText(mindText(u"mind.offlineReadOnly"));
}

} // namespace murmela

#include "moc_MindOfflineBanner.cpp"
