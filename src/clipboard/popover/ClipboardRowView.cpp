#include "clipboard/popover/ClipboardRowView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "clipboard/ClipboardSymbols.h"
#include "clipboard/ClipboardLibraryState.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString rowText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The symbol's icon in the text colour.
QIcon themeIcon(const QString &symbol)
{
    return clipboardSymbol(symbol, QGuiApplication::palette().color(QPalette::WindowText));
}

// A small text button: the push button's least width would crowd the row's three out.
QToolButton *miniButton(QStringView key, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(rowText(key));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    button->setFont(font);
    return button;
}

// A borderless symbol button; its text stands in where the theme has no icon.
QToolButton *symbolButton(const QString &symbol, const QString &fallback, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setProperty("symbol", symbol);
    const QIcon icon = themeIcon(symbol);
    if (icon.isNull())
        button->setText(fallback);
    else
        button->setIcon(icon);
    return button;
}

void call(const std::function<void()> &action)
{
    if (action)
        action();
}

} // namespace

ClipboardRowView::ClipboardRowView(ClipboardEntry entry, ClipboardRowViewActions actions, QWidget *parent)
    : QFrame(parent)
    , m_entry(std::move(entry))
    , m_actions(std::move(actions))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.92);
    QFont caption2 = font();
    caption2.setPointSizeF(caption2.pointSizeF() * 0.85);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    const QString symbol = kindSymbol(m_entry.contentKind);
    auto *kind = plainLabel(this);
    kind->setObjectName(u"kindSymbol"_qs);
    kind->setProperty("symbol", symbol);
    kind->setFixedWidth(14);
    kind->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    const QIcon kindIcon = themeIcon(symbol);
    if (!kindIcon.isNull()) {
        kind->setPixmap(kindIcon.pixmap(12, 12));
    } else {
        // Where the icon theme has none: a sign of the kind in the font.
        static const QHash<QString, QString> signs {{u"doc.text"_qs, u"\u00B6"_qs}, {u"link"_qs, u"\u2197"_qs},
            {u"chevron.left.forwardslash.chevron.right"_qs, u"{}"_qs}, {u"envelope"_qs, u"@"_qs},
            {u"phone"_qs, u"\u260E"_qs}, {u"number"_qs, u"#"_qs}, {u"mappin.and.ellipse"_qs, u"\u2316"_qs},
            {u"text.alignleft"_qs, u"\u2630"_qs}};
        kind->setText(signs.value(symbol));
        kind->setFont(caption2);
        kind->setForegroundRole(QPalette::PlaceholderText);
    }
    kind->setToolTip(displayName(m_entry.contentKind));
    first->addWidget(kind, 0, Qt::AlignTop);

    m_preview = plainLabel(m_entry.preview(), this);
    m_preview->setObjectName(u"preview"_qs);
    m_preview->setTextFormat(Qt::PlainText);
    m_preview->setWordWrap(true);
    m_preview->setFont(caption);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines at most, however long the preview.
    m_preview->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 2 + 2);
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(m_preview, 1);

    m_pinMark = plainLabel(this);
    m_pinMark->setObjectName(u"pinMark"_qs);
    m_pinMark->setProperty("symbol", u"pin.fill"_qs);
    m_pinMark->setPixmap(clipboardSymbol(u"pin.fill"_qs, QColor(0xFF, 0x95, 0x00)).pixmap(12, 12));
    m_pinMark->setToolTip(rowText(u"clipboard.filter.pinned"));
    m_pinMark->setVisible(m_entry.isPinned);
    first->addWidget(m_pinMark, 0, Qt::AlignTop);
    column->addLayout(first);

    m_meta = plainLabel(this);
    m_meta->setObjectName(u"meta"_qs);
    m_meta->setFont(caption2);
    m_meta->setForegroundRole(QPalette::PlaceholderText);
    m_meta->setText(metaText(QDateTime::currentDateTimeUtc()));
    column->addWidget(m_meta);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_insert = miniButton(u"clipboard.insert", this);
    m_translate = miniButton(u"clipboard.translate", this);
    m_copy = miniButton(u"clipboard.copy", this);
    buttons->addWidget(m_insert);
    buttons->addWidget(m_translate);
    buttons->addWidget(m_copy);
    buttons->addStretch(1);
    m_pin = symbolButton(m_entry.isPinned ? u"pin.slash"_qs : u"pin"_qs,
        m_entry.isPinned ? rowText(u"clipboard.unpin") : rowText(u"clipboard.pin"), this);
    m_pin->setToolTip(m_entry.isPinned ? rowText(u"clipboard.unpin") : rowText(u"clipboard.pin"));
    m_delete = symbolButton(u"trash"_qs, rowText(u"clipboard.delete"), this);
    m_delete->setToolTip(rowText(u"clipboard.delete"));
    m_delete->setStyleSheet(u"color: #FF3B30;"_qs);
    buttons->addWidget(m_pin);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    connect(m_insert, &QToolButton::clicked, this, [this] { call(m_actions.onInsert); });
    connect(m_translate, &QToolButton::clicked, this, [this] { call(m_actions.onTranslate); });
    connect(m_copy, &QToolButton::clicked, this, [this] { call(m_actions.onCopy); });
    connect(m_pin, &QToolButton::clicked, this, [this] { call(m_actions.onPin); });
    connect(m_delete, &QToolButton::clicked, this, [this] { call(m_actions.onDelete); });
}

QString ClipboardRowView::kindSymbol(ClipboardContentKind kind)
{
    // The same symbol as the kind's row in the library's sidebar.
    return ClipboardSidebarFilter::contentKind(kind).systemImage();
}

QString ClipboardRowView::ageText(const QDateTime &copiedAt, const QDateTime &now)
{
    const qint64 seconds = std::max<qint64>(0, copiedAt.secsTo(now));
    const QLocale locale;
    const auto filled = [&locale](QStringView key, qint64 count) {
        return AppLanguageStore::fillPlaceholders(rowText(key), {locale.toString(count)});
    };
    if (seconds < 60)
        return filled(u"clipboard.age.seconds", seconds);
    if (seconds < 3600)
        return filled(u"clipboard.age.minutes", seconds / 60);
    if (seconds < 86400)
        return filled(u"clipboard.age.hours", seconds / 3600);
    return filled(u"clipboard.age.days", seconds / 86400);
}

QString ClipboardRowView::metaText(const QDateTime &now) const
{
    const QLocale uiLocale(toRaw(AppLanguageStore::shared().current()));
    const QString length = AppLanguageStore::fillPlaceholders(
        rowText(u"clipboard.chars"), {uiLocale.toString(qint64(m_entry.charCount))});
    return QStringList({m_entry.sourceLabel(), ageText(m_entry.copiedAt, now), length}).join(u"  \u00B7  "_qs);
}

void ClipboardRowView::paintEvent(QPaintEvent *event)
{
    // The age follows the clock at every drawing; the entry itself is read only on change.
    const QString meta = metaText(QDateTime::currentDateTimeUtc());
    if (meta != m_meta->text())
        m_meta->setText(meta);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.04);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, fill);
    QFrame::paintEvent(event);
}

} // namespace murmela

#include "moc_ClipboardRowView.cpp"
