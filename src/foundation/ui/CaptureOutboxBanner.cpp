/*
 * Shows a banner for captures waiting in an outbox, with retry and help buttons, an optional
 * notice and a list of failed entries. It keeps only the count, the entries and the callbacks it
 * was given; retry, dismiss and discard are passed to those callbacks, and the owner answers
 * through the setters. Texts are derived from that state, so a new count or a language change runs
 * through `retranslate`, which also rebuilds the failed rows.
 */
#include "foundation/ui/CaptureOutboxBanner.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

// What differs between the kinds. The members point at string literals, which live as long as the
// program, so the struct can be returned and copied freely.
struct OutboxTexts
{
    const char16_t *name;
    const char16_t *message;
    const char16_t *retry;
    const char *helpCategory;
    const char *helpSlug;
    const char16_t *failedHeading;
    const char *themeIcon;
};

OutboxTexts textsOf(CaptureOutboxKind kind)
{
    switch (kind) {
    case CaptureOutboxKind::mind:
        return {u"mindOutboxBanner", u"mind.outboxBanner", u"mind.outboxRetry", "troubleshooting", "sync-outbox",
            u"mind.outboxFailed", "applications-science"};
    // Leaves the switch for the return below it, which also serves any value without a case, so
    // the function returns on every path.
    case CaptureOutboxKind::notes:
        break;
    }
    return {u"notes.outboxBanner", u"notes.outboxBanner", u"notes.outboxRetry", "troubleshooting", "sync-outbox",
        u"notes.outboxFailed", "mail-folder-inbox"};
}

// The kind's symbol from the theme, else the bundled tray outline in the text colour.
QPixmap traySymbol(const QWidget &widget, CaptureOutboxKind kind)
{
    // A themed icon is used with its own colours; just the bundled outline is tinted.
    const QIcon themed = themedIcon(QLatin1String(textsOf(kind).themeIcon));
    const qreal ratio = widget.devicePixelRatioF();
    if (!themed.isNull())
        return themed.pixmap(QSize(16, 16), ratio);
    QPixmap drawn = QIcon(QStringLiteral(":/icons/tray.svg")).pixmap(QSize(16, 16), ratio);
    QPainter painter(&drawn);
    // SourceIn keeps the outline's alpha and replaces its colour, so the fill tints the drawn
    // strokes and leaves the transparent pixels clear.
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
    // Set before the children are made, since their names are built from it: the mind banner's
    // retry button becomes `mindOutboxBanner.retry`.
    setObjectName(QString::fromUtf16(texts.name));
    setAttribute(Qt::WA_StyledBackground);
    // Matched by class, so the escaped dots of the object name need no care.
    setStyleSheet(
        QStringLiteral("murmela--CaptureOutboxBanner { background: rgba(255, 149, 0, 38); border-radius: 10px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    column->addLayout(row);
    m_symbol = plainLabel(this);
    m_symbol->setPixmap(traySymbol(*this, m_kind));
    m_symbol->setAccessibleName(QStringLiteral("tray"));
    row->addWidget(m_symbol);
    m_message = plainLabel(this);
    m_message->setObjectName(objectName() + QStringLiteral(".message"));
    m_message->setWordWrap(true);
    row->addWidget(m_message, 1);
    m_retry = new QPushButton(this);
    m_retry->setObjectName(objectName() + QStringLiteral(".retry"));
    // In a dialog, push buttons are auto-default and could be pressed by Enter; this and the other
    // plain buttons here opt out.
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
    m_noticeRow = new QWidget(this);
    auto *noticeLine = new QHBoxLayout(m_noticeRow);
    noticeLine->setContentsMargins(24, 0, 0, 0);
    m_notice = new QLabel(m_noticeRow);
    m_notice->setObjectName(objectName() + QStringLiteral(".notice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noticeLine->addWidget(m_notice, 1);
    auto *dismiss = new QPushButton(AppLanguageStore::shared().t(u"common.dismiss"), m_noticeRow);
    dismiss->setObjectName(objectName() + QStringLiteral(".noticeDismiss"));
    dismiss->setAutoDefault(false);
    connect(dismiss, &QPushButton::clicked, this, [this] {
        // Called through a copy: the handler may call `setNotice`, which replaces the member while
        // it is still running. The click itself hides nothing; the row goes when `setNotice` gets
        // an empty text.
        if (const auto dismissed = m_onNoticeDismissed)
            dismissed();
    });
    noticeLine->addWidget(dismiss);
    m_noticeRow->hide();
    column->addWidget(m_noticeRow);
    m_failedBox = new QWidget(this);
    m_failedBox->setObjectName(objectName() + QStringLiteral(".failed"));
    m_failedRows = new QVBoxLayout(m_failedBox);
    m_failedRows->setContentsMargins(24, 0, 0, 0);
    m_failedRows->setSpacing(4);
    m_failedBox->hide();
    column->addWidget(m_failedBox);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &CaptureOutboxBanner::retranslate);
    // Fills in the message and retry texts, which the constructor has left empty until here.
    retranslate();
}

void CaptureOutboxBanner::changeEvent(QEvent *event)
{
    // The base class handles the event first, then the symbol is redrawn.
    QFrame::changeEvent(event);
    // The drawn symbol takes the new scheme's text colour.
    if (event->type() == QEvent::PaletteChange)
        m_symbol->setPixmap(traySymbol(*this, m_kind));
}

void CaptureOutboxBanner::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    retranslate();
}

void CaptureOutboxBanner::setFailedEntries(const QList<FailedEntry> &entries)
{
    // An unchanged list keeps its row widgets, so a text selection or a button being pressed
    // survives a repeated call.
    if (entries == m_failed)
        return;
    m_failed = entries;
    rebuildFailedRows();
}

void CaptureOutboxBanner::copyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void CaptureOutboxBanner::rebuildFailedRows()
{
    // Later, not now: the Discard being clicked may be among them.
    const auto drop = [](QLayoutItem *item) {
        // Deleting a layout item does not delete its widget, so both are handled. Hiding at once
        // keeps an old row from showing beside the new ones until the event loop deletes it.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    };
    // Entry rows are nested layouts, the heading a plain widget item. A nested layout is emptied
    // first, as deleting it would leave its widgets behind; `drop` then deletes the layout itself,
    // which has no widget.
    while (QLayoutItem *item = m_failedRows->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            while (QLayoutItem *part = inner->takeAt(0))
                drop(part);
        }
        drop(item);
    }
    m_failedBox->setVisible(!m_failed.isEmpty());
    if (m_failed.isEmpty())
        return;
    AppLanguageStore &language = AppLanguageStore::shared();
    auto *heading = plainLabel(language.t(textsOf(m_kind).failedHeading), m_failedBox);
    heading->setObjectName(objectName() + QStringLiteral(".failedHeading"));
    heading->setWordWrap(true);
    m_failedRows->addWidget(heading);
    for (const FailedEntry &entry : std::as_const(m_failed)) {
        auto *line = new QHBoxLayout();
        line->setSpacing(8);
        auto *words = plainLabel(m_failedBox);
        // `simplified` turns line breaks and runs of blanks into single spaces, so a text of
        // several lines fits on one before it is cut at 420 pixels.
        words->setObjectName(objectName() + QStringLiteral(".failedText"));
        // One line of the words; all of them in the tooltip and on the clipboard.
        words->setText(words->fontMetrics().elidedText(entry.text.simplified(), Qt::ElideRight, 420));
        // A tooltip takes markup for rich text: the words go in escaped.
        words->setToolTip(Qt::convertFromPlainText(entry.text));
        words->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(words, 1);
        auto *copy = new QPushButton(language.t(u"notes.outboxCopy"), m_failedBox);
        copy->setObjectName(objectName() + QStringLiteral(".copy"));
        copy->setAutoDefault(false);
        // The button holds its own copy of the text, independent of later changes to `m_failed`.
        connect(copy, &QPushButton::clicked, this, [text = entry.text] { copyToClipboard(text); });
        line->addWidget(copy);
        auto *discard = new QPushButton(language.t(u"notes.outboxDiscard"), m_failedBox);
        discard->setObjectName(objectName() + QStringLiteral(".discard"));
        discard->setAutoDefault(false);
        // The entry is captured by value because `m_onDiscard` may lead to `setFailedEntries`,
        // which replaces the list this loop ran over. The row stays until the owner passes a list
        // without the entry.
        connect(discard, &QPushButton::clicked, this, [this, entry] {
            // The words outlive the entry: the clipboard keeps them.
            copyToClipboard(entry.text);
            if (m_onDiscard)
                m_onDiscard(entry.id);
        });
        line->addWidget(discard);
        m_failedRows->addLayout(line);
    }
}

QString CaptureOutboxBanner::message() const
{
    return m_message->text();
}

// Text and handler are replaced together, so a dismissal never reaches the handler of an earlier
// notice. An empty text hides the row, and an empty handler makes the dismiss button do nothing.
void CaptureOutboxBanner::setNotice(const QString &text, std::function<void()> onDismiss)
{
    m_notice->setText(text);
    m_onNoticeDismissed = std::move(onDismiss);
    m_noticeRow->setVisible(!text.isEmpty());
}

QString CaptureOutboxBanner::notice() const
{
    return m_notice->text();
}

void CaptureOutboxBanner::retranslate()
{
    const OutboxTexts texts = textsOf(m_kind);
    m_message->setText(uiCountText(texts.message, m_count));
    m_retry->setText(AppLanguageStore::shared().t(texts.retry));
    // The heading and the row buttons take their words when they are built, so a new language
    // needs new rows.
    rebuildFailedRows();
}

} // namespace murmela

#include "moc_CaptureOutboxBanner.cpp"
