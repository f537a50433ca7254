#include "foundation/ui/CaptureOutboxBanner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"

namespace murmela {

namespace {

struct OutboxTexts
{
    const char16_t *name;
    const char16_t *message;
    const char16_t *retry;
    const char *helpCategory;
    const char *helpSlug;
};

OutboxTexts textsOf(CaptureOutboxKind kind)
{
    switch (kind) {
    case CaptureOutboxKind::notes:
        break;
    }
    return {u"notes.outboxBanner", u"notes.outboxBanner", u"notes.outboxRetry", "troubleshooting", "sync-outbox"};
}

// The tray symbol: the theme's inbox, else the bundled outline in the text colour.
QPixmap traySymbol(const QWidget &widget)
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("mail-folder-inbox"));
    const qreal ratio = widget.devicePixelRatioF();
    if (!themed.isNull())
        return themed.pixmap(QSize(16, 16), ratio);
    QPixmap drawn = QIcon(QStringLiteral(":/icons/tray.svg")).pixmap(QSize(16, 16), ratio);
    QPainter painter(&drawn);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(drawn.rect(), widget.palette().color(QPalette::WindowText));
    return drawn;
}

} // namespace

CaptureOutboxBanner::CaptureOutboxBanner(
    Kind kind, int count, std::function<void()> onRetry, HelpArticleButton::Opener openHelpArticle, QWidget *parent)
    : QFrame(parent)
    , m_kind(kind)
    , m_count(count)
    , m_onRetry(std::move(onRetry))
{
    const OutboxTexts texts = textsOf(kind);
    setObjectName(QString::fromUtf16(texts.name));
    setAttribute(Qt::WA_StyledBackground);
    // Matched by class, so the escaped dots of the object name need no care.
    setStyleSheet(
        QStringLiteral("murmela--CaptureOutboxBanner { background: rgba(255, 149, 0, 38); border-radius: 10px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_symbol = new QLabel(this);
    m_symbol->setPixmap(traySymbol(*this));
    m_symbol->setAccessibleName(QStringLiteral("tray"));
    row->addWidget(m_symbol);
    m_message = new QLabel(this);
    m_message->setObjectName(objectName() + QStringLiteral(".message"));
    m_message->setWordWrap(true);
    row->addWidget(m_message, 1);
    m_retry = new QPushButton(this);
    m_retry->setObjectName(objectName() + QStringLiteral(".retry"));
    m_retry->setAutoDefault(false);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    row->addWidget(m_retry);
    m_help = new HelpArticleButton(
        QLatin1String(texts.helpCategory), QLatin1String(texts.helpSlug), std::move(openHelpArticle), this);
    m_help->setObjectName(objectName() + QStringLiteral(".help"));
    row->addWidget(m_help);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &CaptureOutboxBanner::retranslate);
    retranslate();
}

void CaptureOutboxBanner::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The drawn symbol takes the new scheme's text colour.
    if (event->type() == QEvent::PaletteChange)
        m_symbol->setPixmap(traySymbol(*this));
}

void CaptureOutboxBanner::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    retranslate();
}

QString CaptureOutboxBanner::message() const
{
    return m_message->text();
}

void CaptureOutboxBanner::retranslate()
{
    const OutboxTexts texts = textsOf(m_kind);
    m_message->setText(uiCountText(texts.message, m_count));
    m_retry->setText(AppLanguageStore::shared().t(texts.retry));
}

} // namespace murmela
