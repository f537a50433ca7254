#include "settings/rules/SnippetsView.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "dictation/history/NotesWriter.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

const RuleListTexts kSnippetTexts {u"snippets.title", u"snippets.subtitle", u"snippets.trigger", u"snippets.expansion",
    u"snippets.conflicts.title", u"snippets.conflicts.body", u"settings.snippets.empty", u"settings.tab.snippets",
    QSize(520, 420)};
constexpr int kExpansionLines = 3;

} // namespace

SnippetsView::SnippetsView(
    Presentation presentation, std::function<void()> onSync, SnippetsViewModel *model, QWidget *parent)
    : RuleListView(model, kSnippetTexts, presentation, std::move(onSync), parent)
    , m_vm(model)
    , m_notes(&NotesWriter::installed())
{
}

void SnippetsView::createNote(int position)
{
    if (position < 0 || position >= m_vm->entries().size())
        return;
    const SnippetEntry &entry = m_vm->entries().at(position);
    // Written on the database's queue: the screen does not wait for it.
    auto writing = [](NotesWriter *notes, QString trigger, QString expansion) -> QCoro::Task<void> {
        auto creating = notes->createNoteFromSnippet(std::move(trigger), std::move(expansion));
        co_await std::move(creating);
    };
    detach(writing(m_notes, entry.trigger, entry.expansion), QStringLiteral("snippet note"));
}

QWidget *SnippetsView::makeRow(int position)
{
    const SnippetEntry &entry = m_vm->entries().at(position);
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    auto *trigger = plainLabel(row);
    ScreenStyle::applyText(trigger, ScreenStyle::TextRole::Body, false, true);
    trigger->setText(entry.trigger);
    auto *expansion = ScreenStyle::label(row, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    expansion->setWordWrap(true);
    expansion->setText(entry.expansion);
    expansion->setMaximumHeight(kExpansionLines * expansion->fontMetrics().lineSpacing());
    layout->addWidget(trigger);
    layout->addWidget(expansion);
    return row;
}

void SnippetsView::addRowActions(QMenu *menu, int position)
{
    menu->addAction(
        AppLanguageStore::shared().t(u"snippets.createNote"), this, [this, position] { createNote(position); });
}

} // namespace murmela

#include "moc_SnippetsView.cpp"
