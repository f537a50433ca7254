/*
 * Shows one pending notebook proposal for the open note and carries out the user's answer to it.
 * reloadPending() copies the proposal from the shared pending table into m_suggestion, and
 * refresh() derives what is visible from m_suggestion, m_error and m_doneText, so a method changes
 * those fields first and calls refresh() last. apply() is a coroutine that waits for a token and
 * then for the routing; showNote() may run in between and raises m_generation, and NoteShownGuard
 * is how the coroutine notices that it should leave the widget alone.
 */
#include "notes/ui/editor/MindRoutingBanner.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/Error.h"
#include "base/Graphemes.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/ReadableInk.h"
#include "foundation/ui/TextContrast.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "notes/ui/editor/MindRouting.h"
#include "notes/ui/editor/NoteShownGuard.h"
#include "notes/ui/editor/NotesRetryRow.h"
#include "notes/ui/NotesSession.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// Counted in graphemes, as the user sees characters, so an emoji built from several code points is
// kept or dropped whole.
constexpr qsizetype kRoutingPreviewLength = 240;

QLabel *caption(const QString &text, QWidget *parent, bool semibold = false)
{
    auto *label = plainLabel(parent);
    // The preview of the note's body goes through here; as plain text, any markup typed in it is
    // shown rather than interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// The accent as the chip's text, readable on the chip's tint over the window.
QString routingChipStyle(const QPalette &colours)
{
    // The same colour is written out in the style sheet below; change both together, or the ink is
    // chosen against a tint that is not drawn.
    const QColor tint(127, 127, 255, 46);
    // The card may stand on the window, a field or an inset colour.
    QList<QColor> grounds;
    // Each role adds its bare colour and that colour under the tint, which makes eight grounds for
    // the ink to stand out from.
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
        grounds << colours.color(role) << TextContrast::over(tint, colours.color(role));
    const QColor ink = ReadableInk::nearest(grounds, colours.color(QPalette::Highlight), TextContrast::kMinimum);
    return QStringLiteral(
        "QLabel { color: %1; background: rgba(127, 127, 255, 46); border-radius: 6px; padding: 3px 8px; }")
        .arg(ink.name());
}

} // namespace

MindRoutingBanner::MindRoutingBanner(Host host, QWidget *parent)
    : QWidget(parent)
    , m_host(std::move(host))
{
    setObjectName(QStringLiteral("notes.mindRoute"));
    // Filled in here so that openMind() can call it without a check.
    if (!m_host.openMind)
        m_host.openMind = [] { NavigationOrchestrator::shared().navigate(NavigationSection::Mind, std::nullopt); };
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("notes.mindRoute.card"));
    // An unescaped dot would end the id in the selector, and the rule would not match the card.
    card->setStyleSheet(QStringLiteral("QFrame#notes\\.mindRoute\\.card { background: palette(base);"
                                       " border: 1px solid palette(mid); border-radius: 16px; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    m_card = card;
    // What became of a sent note (saved, or waiting to be sent), once the proposal is gone.
    m_done = caption(QString(), this);
    m_done->setObjectName(QStringLiteral("notes.mindRoute.done"));
    m_done->setWordWrap(true);
    outer->addWidget(m_done);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *hint = caption(notesUiText(u"notes.mindRouteExplicitHint"), card);
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *section = caption(notesUiText(u"notes.mindRouteWindowTitle").toUpper(), card, true);
    section->setForegroundRole(QPalette::PlaceholderText);
    m_title = plainLabel(card);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("notes.mindRoute.notebook"));
    QFont semibold = m_title->font();
    semibold.setWeight(QFont::DemiBold);
    m_title->setFont(semibold);
    m_selfLife = caption(notesUiText(u"notes.mindRouteBelongsInSelfLife"), card, true);
    m_selfLife->setObjectName(QStringLiteral("notes.mindRoute.selfLifeBanner"));
    m_selfLife->setStyleSheet(routingChipStyle(card->palette()));
    titles->addWidget(section);
    titles->addWidget(m_title);
    titles->addWidget(m_selfLife, 0, Qt::AlignLeft);
    m_matched = caption(QString(), card, true);
    m_matched->setObjectName(QStringLiteral("notes.mindRoute.matched"));
    m_matched->setStyleSheet(routingChipStyle(card->palette()));
    header->addLayout(titles);
    header->addSpacing(8);
    header->addStretch(1);
    header->addWidget(m_matched, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto *confidence = new QHBoxLayout;
    auto *confidenceLabel = caption(notesUiText(u"notes.mindRouteConfidence"), card);
    confidenceLabel->setForegroundRole(QPalette::PlaceholderText);
    m_percent = caption(QString(), card, true);
    m_percent->setObjectName(QStringLiteral("notes.mindRoute.percent"));
    confidence->addWidget(confidenceLabel);
    confidence->addStretch(1);
    confidence->addWidget(m_percent);
    layout->addLayout(confidence);
    m_previewHeading = caption(notesUiText(u"notes.mindRoutePreviewBody"), card, true);
    m_previewHeading->setForegroundRole(QPalette::PlaceholderText);
    m_preview = caption(QString(), card);
    m_preview->setObjectName(QStringLiteral("notes.mindRoute.previewBody"));
    m_preview->setForegroundRole(QPalette::PlaceholderText);
    m_preview->setWordWrap(true);
    // Room for four lines: with a line spacing of 15 pixels the label stops at 60, and longer text
    // is cut off below.
    m_preview->setMaximumHeight(m_preview->fontMetrics().lineSpacing() * 4);
    layout->addWidget(m_previewHeading);
    layout->addWidget(m_preview);
    m_bar = new QProgressBar(card);
    m_bar->setObjectName(QStringLiteral("notes.mindRoute.bar"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    layout->addWidget(m_bar);
    m_alreadyIngested = caption(notesUiText(u"notes.mindRouteAlreadyIngested"), card);
    m_alreadyIngested->setObjectName(QStringLiteral("notes.mindRoute.alreadyIngested"));
    m_alreadyIngested->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_alreadyIngested);
    m_errorRow = new NotesRetryRow(card);
    m_errorRow->setObjectName(QStringLiteral("notes.mindRoute.error"));
    layout->addWidget(m_errorRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_apply = new QPushButton(notesUiText(u"notes.mindRouteApply"), card);
    m_apply->setObjectName(QStringLiteral("notes.mindRoute.apply"));
    m_apply->setAutoDefault(false);
    connect(m_apply, &QPushButton::clicked, this,
        [this] { detach(apply(), QStringLiteral("notebook routing of a note")); });
    auto *dismissButton = new QPushButton(notesUiText(u"notes.mindRouteDismiss"), card);
    dismissButton->setObjectName(QStringLiteral("notes.mindRoute.dismiss"));
    dismissButton->setAutoDefault(false);
    connect(dismissButton, &QPushButton::clicked, this, &MindRoutingBanner::dismiss);
    auto *open = new QPushButton(notesUiText(u"notes.mindRouteOpenMind"), card);
    open->setObjectName(QStringLiteral("notes.mindRoute.openMind"));
    open->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, &MindRoutingBanner::openMind);
    buttons->addWidget(m_apply);
    buttons->addWidget(dismissButton);
    buttons->addWidget(open);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Last, because refresh() touches the widgets made above.
    reloadPending();
}

int MindRoutingBanner::percent(double confidence)
{
    // Written as a negation so that NaN, which fails the comparison, ends here with the negatives.
    // Otherwise 0.876 gives 88 and 1.7 is limited to 100.
    if (!(confidence >= 0))
        return 0;
    return int(std::lround(std::min(confidence, 1.0) * 100));
}

// The ellipsis comes on top of the limit: 240 graphemes are returned whole, 241 become 240 and the
// ellipsis.
QString MindRoutingBanner::preview(const QString &body)
{
    const QString trimmed = body.trimmed();
    if (graphemeCount(trimmed) <= kRoutingPreviewLength)
        return trimmed;
    return leadingGraphemes(trimmed, kRoutingPreviewLength) + QChar(0x2026);
}

// Matches without regard to case, so "AI" and "ai" give the same label; an unknown word is shown
// as it came, and an empty one stays empty, which hides the chip.
QString MindRoutingBanner::matchedLabel(const QString &matchedBy)
{
    const QString lower = matchedBy.toLower();
    if (lower == u"rule")
        return notesUiText(u"notes.mindRouteMatchedRule");
    if (lower == u"ai")
        return notesUiText(u"notes.mindRouteMatchedAi");
    return matchedBy;
}

void MindRoutingBanner::reloadPending()
{
    m_suggestion = MindRoutingPending::shared().peek(m_host.noteID);
    // The error and the closing message belong to the proposal shown before, so they go with it.
    m_error.reset();
    m_doneText.clear();
    refresh();
}

void MindRoutingBanner::showNote(const QString &noteID)
{
    // Raised before the fields change: a coroutine started for the note before then finds its
    // guard false and does not write into this note's state.
    ++m_generation;
    m_host.noteID = noteID;
    reloadPending();
}

// The order is token, request, pending table, widget. The pending entry is keyed by the note the
// request was made for, so it can be removed even when the banner is gone.
QCoro::Task<void> MindRoutingBanner::apply()
{
    if (!m_suggestion)
        co_return;
    // A copy, since m_suggestion can be reset or replaced during the waits below.
    const Suggestion s = *m_suggestion;
    NoteShownGuard self(this);
    auto pendingToken = notesValidToken();
    const std::optional<QString> token = co_await std::move(pendingToken);
    // Without a token nothing is sent and the proposal stays as it is.
    if (!token || !self)
        co_return;
    const QString baseURL = notesApiBase();
    // A routing given by the host goes before the installed one.
    MindRouting &routing = m_host.routing ? *m_host.routing : MindRouting::shared();
    std::optional<QString> failure;
    QString done;
    try {
        QCoro::Task<QString> request = routing.apply(s.noteID, s.notebookID, baseURL, *token);
        done = co_await std::move(request);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    // Taken, the proposal goes even when the banner shows another note by now: it is not sent twice.
    if (!failure)
        MindRoutingPending::shared().remove(s.noteID);
    if (!self)
        co_return;
    if (failure) {
        // The proposal stays: the note did not reach the notebook.
        m_error = *failure;
        refresh();
        co_return;
    }
    // With the proposal gone, refresh() hides the card and leaves just the closing message, or
    // hides the whole banner when that is empty.
    m_suggestion.reset();
    m_error.reset();
    m_doneText = done;
    refresh();
}

void MindRoutingBanner::dismiss()
{
    // Removed from the table too, or the next reloadPending() would bring the proposal back.
    if (m_suggestion)
        MindRoutingPending::shared().remove(m_suggestion->noteID);
    m_suggestion.reset();
    m_error.reset();
    m_doneText.clear();
    refresh();
}

void MindRoutingBanner::openMind()
{
    m_host.openMind();
}

void MindRoutingBanner::refreshPreview()
{
    // A host without a body callback counts as an empty body, which hides the preview and its
    // heading.
    const QString text = preview(m_host.body ? m_host.body() : QString());
    m_preview->setText(text);
    m_preview->setVisible(!text.isEmpty());
    m_previewHeading->setVisible(!text.isEmpty());
}

void MindRoutingBanner::refresh()
{
    setVisible(m_suggestion.has_value() || !m_doneText.isEmpty());
    m_card->setVisible(m_suggestion.has_value());
    m_done->setText(m_doneText);
    m_done->setVisible(!m_suggestion && !m_doneText.isEmpty());
    // Below this point the card is filled in; while hidden it keeps its old texts until the next
    // proposal.
    if (!m_suggestion)
        return;
    const Suggestion &s = *m_suggestion;
    m_title->setText(s.notebookTitle);
    m_selfLife->setVisible(s.isSelfLifeNotebook);
    const QString matched = matchedLabel(s.matchedBy);
    m_matched->setText(matched);
    m_matched->setVisible(!matched.isEmpty());
    const int value = percent(s.confidence);
    m_percent->setText(QString::number(value) + QLatin1Char('%'));
    // A stub of fill even at 0, as a bar that is there.
    m_bar->setValue(std::max(value, 1));
    m_alreadyIngested->setVisible(s.alreadyIngested);
    // A note the notebook already has cannot be sent again with this button, though the proposal
    // can still be dismissed.
    m_apply->setEnabled(!s.alreadyIngested);
    m_errorRow->setVisible(m_error.has_value());
    if (m_error) {
        // The retry may be pressed much later, so the callback holds a guard and not a bare
        // pointer; apply() checks for a proposal again by itself.
        NoteShownGuard self(this);
        m_errorRow->showError(*m_error, [self] {
            if (self)
                detach(self->apply(), QStringLiteral("notebook routing of a note"));
        });
    }
    refreshPreview();
}

} // namespace murmela

#include "moc_MindRoutingBanner.cpp"
