/*
 * Shows a title, one chip for each memory source and a hint, and reports presses without deciding
 * what they mean. A press puts the chip back to the state in the stored list and then emits
 * toggled with its source. The owner answers with setEnabledScopes, which stores the new list and
 * repaints the chips. Until the first such call the list is empty and the chips are off.
 */
#include "self/ui/memory/MemoryScopeFilterView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PickedButton.h"
#include "self/ui/memory/MemoryChips.h"

namespace murmela {

namespace {

const char16_t *labelKey(MemoryScopePreferences::Source source)
{
    switch (source) {
    case MemoryScopePreferences::Source::Note:
        return u"memory.sourceNote";
    case MemoryScopePreferences::Source::Mind:
        return u"memory.sourceMind";
    case MemoryScopePreferences::Source::Email:
        return u"memory.sourceEmail";
    case MemoryScopePreferences::Source::Graph:
        return u"memory.sourceGraph";
    }
    // Reached only by a value outside the four enumerators, which then gets the note label instead
    // of a null key.
    return u"memory.sourceNote";
}

} // namespace

MemoryScopeFilterView::MemoryScopeFilterView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("memory-source-scope-filter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString title = AppLanguageStore::shared().t(u"memory.scopeLabel");
    auto *label = new QLabel(title, this);
    label->setTextFormat(Qt::PlainText);
    QFont labelFont = label->font();
    labelFont.setPointSizeF(labelFont.pointSizeF() - 1);
    labelFont.setWeight(QFont::DemiBold);
    label->setFont(labelFont);
    column->addWidget(label);

    auto *row = new QWidget(this);
    row->setAccessibleName(title);
    auto *chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    for (MemoryScopePreferences::Source source : MemoryScopePreferences::all()) {
        QPushButton *chip = MemoryChips::make(
            QStringLiteral("memory-source-scope-") + MemoryScopePreferences::raw(source), 10, 5, row);
        chip->setText(AppLanguageStore::shared().t(labelKey(source)));
        // The chip shows the caller's list, never its own toggling.
        onCheckedByUser(
            chip, this, [this, source] { return m_enabled.contains(source); },
            [this, source, chip](bool) {
                // The chip is put back before the signal goes out. A slot that calls
                // setEnabledScopes directly therefore paints last, and its result stays on screen.
                MemoryChips::setOn(chip, m_enabled.contains(source));
                Q_EMIT toggled(source);
            });
        chips->addWidget(chip);
        m_chips.insert(source, chip);
    }
    chips->addStretch(1);
    column->addWidget(row);

    auto *hint = new QLabel(AppLanguageStore::shared().t(u"memory.scopeHint"), this);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    QFont hintFont = hint->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() - 2);
    hint->setFont(hintFont);
    hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint);
}

// Replaces the whole list: a source missing from it turns its chip off, and an empty list turns
// all of them off.
void MemoryScopeFilterView::setEnabledScopes(const QList<MemoryScopePreferences::Source> &enabled)
{
    // Stored before the chips are painted, so the check given to onCheckedByUser already answers
    // for the new list while setOn changes the checked states.
    m_enabled = enabled;
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it)
        MemoryChips::setOn(it.value(), enabled.contains(it.key()));
}

} // namespace murmela

#include "moc_MemoryScopeFilterView.cpp"
