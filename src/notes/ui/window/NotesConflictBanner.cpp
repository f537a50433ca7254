/*
 * Shows the conflicts handed in by the host as a counted title, an explanation and a bulleted
 * list, above buttons that pass clicks to the host's callbacks. The constructor builds the fixed
 * widgets without their texts; refresh() fills in the texts and recreates the list, once at
 * construction and again when the conflicts or the language change. The banner does not change its
 * own visibility, not even for an empty list or after a dismiss click.
 */
#include "notes/ui/window/NotesConflictBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/L10n/UiCountText.h"

namespace murmela {

namespace {

// The callback is copied into the connection, so the button does not depend on the caller's
// object; an empty one makes the click do nothing. The caption is left to refresh().
QPushButton *smallButton(QWidget *parent, const std::function<void()> &onClick)
{
    auto *button = new QPushButton(parent);
    // In a dialog a push button is auto-default and could be pressed by Return; this turns that
    // off.
    button->setAutoDefault(false);
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    button->setFont(font);
    QObject::connect(button, &QPushButton::clicked, button, [onClick] {
        if (onClick)
            onClick();
    });
    return button;
}

} // namespace

NotesConflictBanner::NotesConflictBanner(Callbacks callbacks, QWidget *parent)
    : QFrame(parent)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("notes.conflicts.banner"));
    setAttribute(Qt::WA_StyledBackground);
    // Style sheets write the `::` of a namespaced class as `--`. The alpha of 38 out of 255 gives
    // a tint of about 15 percent.
    setStyleSheet(QStringLiteral("murmela--NotesConflictBanner { background: rgba(255, 149, 0, 38); }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    m_title = ScreenStyle::label(this, ScreenStyle::TextRole::Body);
    m_title->setObjectName(QStringLiteral("notes.conflicts.banner.title"));
    QFont semibold = m_title->font();
    semibold.setPointSizeF(semibold.pointSizeF() * 0.92);
    semibold.setWeight(QFont::DemiBold);
    m_title->setFont(semibold);
    column->addWidget(m_title);
    m_body = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    m_body->setWordWrap(true);
    column->addWidget(m_body);
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(6);
    column->addLayout(m_lines);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_review = smallButton(this, m_callbacks.onReview);
    m_review->setObjectName(QStringLiteral("notes.conflicts.banner.review"));
    m_help = new HelpArticleButton(
        QStringLiteral("notes"), QStringLiteral("sync-conflicts"), m_callbacks.openHelpArticle, this);
    m_help->setObjectName(QStringLiteral("notes.conflicts.banner.help"));
    m_dismiss = smallButton(this, m_callbacks.onDismiss);
    m_dismiss->setObjectName(QStringLiteral("notes.conflicts.banner.dismiss"));
    buttons->addWidget(m_review, 0, Qt::AlignVCenter);
    buttons->addWidget(m_help, 0, Qt::AlignVCenter);
    buttons->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &NotesConflictBanner::refresh);
    // Has to come last, as refresh() writes to the labels, buttons and line layout created above.
    refresh();
}

void NotesConflictBanner::setConflicts(const QList<NotesSyncPayload::Note> &conflicts)
{
    // An equal list keeps the existing labels. Order counts, so the same notes in another order
    // rebuild the lines.
    if (conflicts == m_conflicts)
        return;
    m_conflicts = conflicts;
    refresh();
}

QString NotesConflictBanner::title() const
{
    return m_title->text();
}

QStringList NotesConflictBanner::lines() const
{
    QStringList texts;
    for (int index = 0; index < m_lines->count(); ++index)
        if (auto *line = qobject_cast<QLabel *>(m_lines->itemAt(index)->widget()))
            texts.append(line->text());
    return texts;
}

void NotesConflictBanner::refresh()
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    m_title->setText(uiCountText(u"notes.conflicts.title", m_conflicts.size()));
    m_body->setText(language.t(u"notes.conflicts.body"));
    m_review->setText(language.t(u"notes.conflicts.review"));
    m_dismiss->setText(language.t(u"notes.conflicts.dismiss"));
    // takeAt() returns null once the layout is empty, which ends the loop. A layout item does not
    // own its widget, so both are deleted; otherwise the old labels would stay visible as children
    // of the banner.
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Every entry gets its line, however many there are.
    for (const NotesSyncPayload::Note &conflict : m_conflicts) {
        QLabel *line = ScreenStyle::label(this, ScreenStyle::TextRole::Caption);
        // Set so that a title such as "<b>x</b>" appears literally; by default a label guesses
        // whether its text is rich text.
        line->setTextFormat(Qt::PlainText);
        line->setText(
            QStringLiteral("\u2022 ") + (conflict.title.isEmpty() ? language.t(u"notes.untitled") : conflict.title));
        m_lines->addWidget(line);
    }
}

} // namespace murmela

#include "moc_NotesConflictBanner.cpp"
