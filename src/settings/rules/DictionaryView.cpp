/*
 * Supplies what the shared pair list needs to show the dictionary: its text keys, its window size
 * and the look of one row. The base class does the rest, from the add fields to deletion, and
 * calls makeRow for each entry when it rebuilds the list.
 */
#include "settings/rules/DictionaryView.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

// Filled by position, so the order must follow the fields of RuleListTexts. These are keys, looked
// up again at each retranslation, not the texts themselves.
const RuleListTexts kTexts {u"dict.title", u"dict.subtitle", u"dict.heardAs", u"dict.replaceWith",
    u"dict.conflicts.title", u"dict.conflicts.body", u"settings.dictionary.empty", u"settings.tab.dictionary",
    QSize(480, 400)};

} // namespace

// The base takes ownership of the model; m_vm is the same object under its own type, kept for
// access to the typed entries. A newly made model has read its conflicts but no entries, so the
// refresh that ends the base constructor builds no rows and does not need the makeRow override,
// which is not reachable at that point.
DictionaryView::DictionaryView(
    Presentation presentation, std::function<void()> onSync, DictionaryViewModel *model, QWidget *parent)
    : RuleListView(model, kTexts, presentation, std::move(onSync), parent)
    , m_vm(model)
{
}

// The row is returned without a parent; the list's refresh wraps it and hands it to the list.
QWidget *DictionaryView::makeRow(int position)
{
    // `position` counts in the same order as the model's rows(). The reference points into the
    // model's list, so it must not outlive this call, as the next read replaces that list.
    const DictionaryEntry &entry = m_vm->entries().at(position);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *word = ScreenStyle::label(row, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Secondary);
    word->setText(entry.word);
    auto *arrow = plainLabel(row);
    // A theme without this icon gives a null one; the arrow character then stands in, so the two
    // texts stay visibly separated.
    const QIcon icon = themedIcon(QStringLiteral("go-next"));
    if (icon.isNull())
        arrow->setText(QStringLiteral("\u2192"));
    else
        arrow->setPixmap(icon.pixmap(12, 12));
    auto *replacement = plainLabel(row);
    ScreenStyle::applyText(replacement, ScreenStyle::TextRole::Body, false, true);
    replacement->setText(entry.replacement);
    layout->addWidget(word);
    layout->addWidget(arrow);
    layout->addWidget(replacement);
    // Takes up the spare width, keeping the three labels together at the leading edge.
    layout->addStretch();
    return row;
}

} // namespace murmela

#include "moc_DictionaryView.cpp"
