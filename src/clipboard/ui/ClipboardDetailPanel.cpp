/*
 * Builds the whole widget tree once in the constructor, then fills those same widgets again
 * whenever something changes. setEntry stores the entry, the search text and the collection name,
 * and setWordWrap stores the wrap choice. Both then go to rebuild, which sets the texts and
 * visibility from those members alone. Both also return early when nothing has changed, because
 * laying a long text out again is the costly step.
 */
#include "clipboard/ui/ClipboardDetailPanel.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "clipboard/ui/ClipboardTextLabel.h"
#include "clipboard/ui/ClipboardTexts.h"
#include "clipboard/ui/FlowLayout.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/DictationLanguagePreferences.h"
#include "clipboard/ClipboardLibraryState.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using ClipboardTexts::t;

namespace {

// The URL of a link entry's trimmed text; none when it does not parse as one.
std::optional<QUrl> linkOf(const ClipboardEntry &entry)
{
    if (entry.contentKind != ClipboardContentKind::Link)
        return std::nullopt;
    // Strict parsing refuses a malformed address instead of repairing it. Trimming comes first, so
    // a line break copied along with the address does not spoil it.
    const QUrl url(entry.text.trimmed(), QUrl::StrictMode);
    // An address without a scheme, such as "example.org/a", still parses as a valid relative URL.
    // It is refused here, so the entry shows as ordinary text.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

// The callback is copied into the connection, whose context is the button itself, so both end
// together. An empty callback leaves a button that does nothing when pressed.
QPushButton *button(QWidget *parent, const std::function<void()> &callback)
{
    auto *pushButton = new QPushButton(parent);
    // In a dialog a focused auto-default button would take the Return key from the default button.
    pushButton->setAutoDefault(false);
    QObject::connect(pushButton, &QPushButton::clicked, pushButton, [callback] {
        if (callback)
            callback();
    });
    return pushButton;
}

QLabel *chip(const QString &tag, QWidget *parent)
{
    auto *label = plainLabel(tag, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.84);
    label->setFont(font);
    const QColor accent = label->palette().color(QPalette::Highlight);
    // The accent is written into the style as numbers, at an alpha of 31 out of 255, about 12
    // percent, so the tag stays readable on it.
    label->setStyleSheet(
        QStringLiteral("QLabel { padding: 3px 8px; border-radius: 9px; background: rgba(%1, %2, %3, 31); }")
            .arg(accent.red())
            .arg(accent.green())
            .arg(accent.blue()));
    return label;
}

} // namespace

ClipboardDetailPanel::ClipboardDetailPanel(Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    m_kind = caption(this);
    m_collection = caption(this);
    m_time = caption(this);
    header->addWidget(m_kind);
    header->addWidget(m_collection);
    header->addStretch(1);
    header->addWidget(m_time);
    layout->addLayout(header);

    auto *meta = new QHBoxLayout;
    meta->setSpacing(12);
    m_source = caption(this);
    m_chars = caption(this);
    m_language = caption(this);
    m_uses = caption(this);
    for (QLabel *label : {m_source, m_chars, m_language, m_uses})
        meta->addWidget(label);
    meta->addStretch(1);
    layout->addLayout(meta);

    // The title and the text share one container, so that rebuild hides both with a single call.
    // The tags block below works the same way.
    m_summaryBlock = new QWidget(this);
    auto *summary = new QVBoxLayout(m_summaryBlock);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(4);
    m_summaryTitle = caption(m_summaryBlock, true);
    m_summary = new ClipboardTextLabel(m_summaryBlock);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary->addWidget(m_summaryTitle);
    summary->addWidget(m_summary);
    layout->addWidget(m_summaryBlock);

    m_tagsBlock = new QWidget(this);
    auto *tags = new QVBoxLayout(m_tagsBlock);
    tags->setContentsMargins(0, 0, 0, 0);
    tags->setSpacing(6);
    m_tagsTitle = caption(m_tagsBlock, true);
    // The chips have a host of their own: rebuild can empty its layout without touching the title
    // above it.
    m_chips = new QWidget(m_tagsBlock);
    m_chipLayout = new FlowLayout(m_chips, 6);
    tags->addWidget(m_tagsTitle);
    tags->addWidget(m_chips);
    layout->addWidget(m_tagsBlock);

    m_wrapSwitch = new QCheckBox(this);
    connect(m_wrapSwitch, &QCheckBox::toggled, this, &ClipboardDetailPanel::setWordWrap);
    layout->addWidget(m_wrapSwitch);

    auto *scroll = new QScrollArea(this);
    // The box follows the width of the viewport, which gives a wrapping label its line length.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent, because setWidget below hands it to the scroll area.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("clipboardTextBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the background on the box itself; a bare rule would also
    // reach the labels inside it.
    box->setStyleSheet(
        QStringLiteral("#clipboardTextBox { border-radius: 8px; background: rgba(127, 127, 127, 20); }"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(10, 10, 10, 10);
    boxLayout->setSpacing(8);
    m_link = plainLabel(box);
    m_link->setOpenExternalLinks(true);
    // rebuild gives this label an anchor element, so it has to read its text as markup. Whatever
    // goes into it must therefore be escaped.
    m_link->setTextFormat(Qt::RichText);
    m_link->setWordWrap(true);
    m_text = new ClipboardTextLabel(box);
    m_text->setObjectName(QStringLiteral("clipboardText"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    boxLayout->addWidget(m_link);
    boxLayout->addWidget(m_text);
    boxLayout->addStretch(1);
    scroll->setWidget(box);
    layout->addWidget(scroll, 1);

    // The buttons wrap to a second line where the column is narrow, rather than being cut.
    auto *barHost = new QWidget(this);
    auto *bar = new FlowLayout(barHost, 6);
    // Each button copies its function out of m_actions here, so changing m_actions later would not
    // reach the buttons.
    m_insert = button(barHost, m_actions.onInsert);
    m_insert->setDefault(true);
    m_translate = button(barHost, m_actions.onTranslate);
    m_saveToNote = button(barHost, m_actions.onSaveToNote);
    m_sendToMind = button(barHost, m_actions.onSendToMind);
    m_copy = button(barHost, m_actions.onCopy);
    m_pin = button(barHost, m_actions.onPin);
    m_delete = button(barHost, m_actions.onDelete);
    ScreenStyle::applyTone(m_delete, ScreenStyle::Tone::Danger);
    for (QPushButton *action : {m_insert, m_translate, m_saveToNote, m_sendToMind, m_copy, m_pin, m_delete})
        bar->addWidget(action);
    layout->addWidget(barHost);

    // The box starts unchecked, so this emits toggled and calls setWordWrap(true). m_wordWrap is
    // already true, so that call returns before rebuild and no blank entry is laid out.
    m_wrapSwitch->setChecked(true);
}

// Makes a small label in a muted palette colour, which follows the palette because no fixed colour
// is set. The size is relative to the label's own font: 13 points become 11.96.
QLabel *ClipboardDetailPanel::caption(QWidget *parent, bool semibold)
{
    auto *label = plainLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

void ClipboardDetailPanel::setEntry(
    const ClipboardEntry &entry, const QString &searchQuery, const std::optional<QString> &collectionName)
{
    // A reload that lists the same entry first again (a search's next letter, a selection) leaves
    // its text laid out as it is.
    if (m_shown && entry == m_entry && searchQuery == m_searchQuery && collectionName == m_collectionName) {
        // The time is relative to now, so it ages even while the entry stays the same.
        m_time->setText(ClipboardTexts::relative(entry.copiedAt));
        return;
    }
    // Without this flag, a first entry equal to the default one, with no search and no collection,
    // would count as already shown and leave the labels blank.
    m_shown = true;
    m_entry = entry;
    m_searchQuery = searchQuery;
    m_collectionName = collectionName;
    rebuild();
}

void ClipboardDetailPanel::setWordWrap(bool on)
{
    // A call from code moves the switch first, and its toggled signal enters this method again.
    // The inner call stores the value and rebuilds; the outer one then finds m_wordWrap equal and
    // returns, so there is one rebuild. A click arrives with the switch already moved and skips
    // this step.
    if (m_wrapSwitch->isChecked() != on)
        m_wrapSwitch->setChecked(on);
    if (m_wordWrap == on)
        return;
    m_wordWrap = on;
    rebuild();
}

void ClipboardDetailPanel::rebuild()
{
    const ClipboardEntry &entry = m_entry;
    m_kind->setText(displayName(entry.contentKind));
    m_collection->setVisible(m_collectionName.has_value());
    // An entry without a collection clears the text too, so the hidden label keeps no earlier
    // name.
    m_collection->setText(m_collectionName.value_or(QString()));
    m_time->setText(ClipboardTexts::relative(entry.copiedAt));

    m_source->setText(entry.sourceLabel());
    m_chars->setText(ClipboardTexts::count(u"clipboard.chars", entry.charCount));
    // A language that is unset and one that is an empty string both count as none.
    const bool hasLanguage = entry.detectedLang && !entry.detectedLang->isEmpty();
    m_language->setVisible(hasLanguage);
    m_language->setText(hasLanguage ? clipboardLanguageName(*entry.detectedLang) : QString());
    m_uses->setVisible(entry.useCount >= 1);
    m_uses->setText(ClipboardTexts::count(u"clipboard.usedCount", entry.useCount));

    // A summary of blanks still shows: only an empty one hides the block.
    const bool hasSummary = entry.summary && !entry.summary->isEmpty();
    m_summaryBlock->setVisible(hasSummary);
    m_summaryTitle->setText(t(u"clipboard.summary"));
    if (hasSummary)
        m_summary->setHighlightedText(*entry.summary, m_searchQuery);
    else
        m_summary->setText(QString());

    m_tagsBlock->setVisible(!entry.aiTags.isEmpty());
    m_tagsTitle->setText(t(u"clipboard.tags"));
    // Each chip is a styled label: a search's next letter over the same entry keeps them.
    if (m_chipTags != entry.aiTags) {
        // takeAt gives back only the layout item. The label is still a child of m_chips and would
        // stay on screen if it were not deleted as well.
        while (QLayoutItem *item = m_chipLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString &tag : entry.aiTags)
            m_chipLayout->addWidget(chip(tag, m_chips));
        m_chipTags = entry.aiTags;
    }

    m_wrapSwitch->setText(t(u"clipboard.wordWrap"));

    const std::optional<QUrl> url = linkOf(entry);
    m_link->setVisible(url.has_value());
    // Address and text are both escaped, since a "<" or "&" in them would be read as markup. They
    // go through one arg call: an encoded address can hold "%1F", which a second, chained call
    // would take for a placeholder.
    if (url)
        m_link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                            .arg(QString::fromUtf8(url->toEncoded()).toHtmlEscaped(), entry.text.toHtmlEscaped()));
    // Starts from the panel's font each time, so the fixed-width font of a code entry does not
    // stay for the next one.
    QFont textFont = font();
    if (entry.contentKind == ClipboardContentKind::Code)
        textFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_text->setFont(textFont);
    // A link wraps whatever the switch says, so a long address stays readable.
    const bool wrap = m_wordWrap || url.has_value();
    QString shown = entry.text;
    if (!wrap) {
        // Without wrapping only the first line is shown: "a\nb" becomes "a…". A text with no line
        // break gives -1 and stays whole. m_entry keeps the full text either way.
        const qsizetype end = shown.indexOf(QLatin1Char('\n'));
        if (end >= 0)
            shown = shown.left(end) + QStringLiteral("…");
    }
    // Setting the wrap lays the text out again even when it is unchanged.
    if (m_text->wordWrap() != wrap)
        m_text->setWordWrap(wrap);
    m_text->setHighlightedText(shown, m_searchQuery);

    m_insert->setText(t(u"clipboard.insert"));
    m_translate->setText(t(u"clipboard.translate"));
    m_saveToNote->setText(t(u"clipboard.saveToNote"));
    m_sendToMind->setText(t(u"clipboard.sendToMind"));
    m_copy->setText(t(u"clipboard.copy"));
    // The title names what a press will do, not the present state, so a pinned entry offers to
    // unpin.
    m_pin->setText(t(entry.isPinned ? u"clipboard.unpin" : u"clipboard.pin"));
    m_delete->setText(t(u"clipboard.delete"));
}

} // namespace murmela

#include "moc_ClipboardDetailPanel.cpp"
