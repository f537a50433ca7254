/*
 * Shows the compose window: a sidebar with persona and history, and an editor column with the form
 * and the generated draft. The model and its draft controller hold the state, and the widgets
 * mirror it. User input is written to a copy of the form and given to `ComposeModel::edit`;
 * signals from model or controller bring the state back through `syncFields`, and the model's also
 * rebuild the sidebar and the result from nothing. `m_syncing` keeps that way back from being
 * taken for user input. The model hears `show` once, and `windowClosed` when a view that was shown
 * hides or is destroyed.
 */
#include "compose/ui/ComposeView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "compose/window/ComposeDraftController.h"
#include "foundation/ui/HelpArticleButton.h"
#include "foundation/ui/LongText.h"
#include "foundation/ui/ScreenStyle.h"
#include "mind/ui/citations/MindCitationCardsView.h"

namespace murmela {

namespace {

using ScreenStyle::TextRole;
using ScreenStyle::Tone;

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Empties a layout for a rebuild. Widgets are deleted at once, not later, so a button must not
// trigger this directly from its own click signal. Nested layouts are emptied first, because
// deleting a layout leaves its widgets alive.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clear(inner);
        delete item;
    }
}

QLabel *wrapped(QWidget *parent, const QString &text, TextRole role, Tone tone = Tone::Primary, bool bold = false)
{
    QLabel *label = ScreenStyle::label(parent, role, tone, bold);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

// A labelled multi-line field of `minLines` to `maxLines` lines.
QWidget *labeledField(QWidget *parent, const QString &title, const QString &placeholder, int minLines, int maxLines,
    bool mono, QPlainTextEdit **edit)
{
    auto *field = new QWidget(parent);
    auto *layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLabel *label = wrapped(field, title, TextRole::Caption, Tone::Primary, true);
    layout->addWidget(label);
    *edit = new QPlainTextEdit(field);
    (*edit)->setPlaceholderText(placeholder);
    (*edit)->setTabChangesFocus(true);
    if (mono)
        (*edit)->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Read after the font is set, since the fixed font can have another line height.
    const int line = (*edit)->fontMetrics().lineSpacing();
    // Frame and document margin count on both sides. With a line height of 17, a frame of 1 and a
    // margin of 4 this is 10, so 2 to 6 lines give heights from 44 to 112.
    const int frame = 2 * ((*edit)->frameWidth() + int((*edit)->document()->documentMargin()));
    (*edit)->setMinimumHeight(minLines * line + frame);
    (*edit)->setMaximumHeight(maxLines * line + frame);
    // Ties the title to the field, so that a screen reader names the field by it.
    label->setBuddy(*edit);
    layout->addWidget(*edit);
    return field;
}

QScrollArea *scrolling(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

} // namespace

// The columns come first, as `syncFields` and the two rebuilds write into widgets and layouts
// created with them. The model is a child object of the view, so it is still alive in the
// destructor's body. The draft controller is passed by reference and not owned here.
ComposeView::ComposeView(ComposeDraftController &draft, std::optional<ComposeContextPrefill> prefill,
    ComposeModel::Environment environment, QWidget *parent)
    : QWidget(parent)
    , m_model(new ComposeModel(draft, std::move(prefill), std::move(environment), this))
{
    setObjectName(QStringLiteral("compose-view"));
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);

    auto *sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("compose-sidebar"));
    m_sidebar = new QVBoxLayout(sidebar);
    m_sidebar->setContentsMargins(12, 12, 12, 12);
    m_sidebar->setSpacing(10);
    QScrollArea *sidebarArea = scrolling(sidebar);
    sidebarArea->setMinimumWidth(240);
    splitter->addWidget(sidebarArea);
    splitter->addWidget(scrolling(buildEditorColumn()));
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 680});
    root->addWidget(splitter);
    setMinimumSize(920, 580);

    connect(m_model, &ComposeModel::changed, this, &ComposeView::onModelChanged);
    // A change of the form refreshes the fields alone; the sidebar and the result wait for
    // `changed`.
    connect(&draft, &ComposeDraftController::draftChanged, this, &ComposeView::syncFields);
    syncFields();
    rebuildSidebar();
    rebuildResult();
}

ComposeView::~ComposeView()
{
    // While the base class is being destroyed, a hide no longer reaches this class's `hideEvent`,
    // so the close is reported here. After an ordinary hide this is a further call, which
    // `windowClosed` has to accept.
    if (m_shown)
        m_model->windowClosed();
}

// Creates the widgets that `syncFields` works on, and `m_result`, which stays empty until
// `rebuildResult` fills it. The column is returned without a parent; the scroll area takes it
// over.
QWidget *ComposeView::buildEditorColumn()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(16);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(wrapped(column, t(u"compose.title"), TextRole::Title2, Tone::Primary, true));
    titles->addWidget(wrapped(column, t(u"compose.subtitle"), TextRole::Caption, Tone::Secondary));
    header->addLayout(titles, 1);
    header->addWidget(
        new HelpArticleButton(QStringLiteral("compose"), QStringLiteral("basics"), column), 0, Qt::AlignTop);
    layout->addLayout(header);

    m_banner = wrapped(column, {}, TextRole::Caption, Tone::Secondary);
    m_banner->setObjectName(QStringLiteral("compose-prefill-banner"));
    layout->addWidget(m_banner);

    layout->addWidget(wrapped(column, t(u"compose.intentTitle"), TextRole::Caption, Tone::Primary, true));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_intents = new QButtonGroup(this);
    // Auto-exclusion has no effect on buttons in a group, and this group is not exclusive, so the
    // segments do not uncheck one another. `syncFields` does it, by checking just the segment of
    // the form's intent.
    m_intents->setExclusive(false);
    for (const QString &intent : ComposeModel::intents()) {
        // A push button: a screen reader hears an exclusive one as a radio button (a tool
        // button is always a check box to it).
        auto *segment = new QPushButton(ComposeModel::intentLabel(intent), column);
        // `syncFields` finds the segment by this name, so the prefix must be the same in both
        // places.
        segment->setObjectName(QStringLiteral("compose-intent-") + intent);
        segment->setCheckable(true);
        // One of them is chosen: a screen reader hears radio buttons, not check boxes.
        segment->setAutoExclusive(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_intents->addButton(segment);
        segments->addWidget(segment);
        // Toggled, not clicked: an assistive technology's toggle action clicks nothing.
        connect(segment, &QPushButton::toggled, this, [this, intent](bool checked) {
            if (m_syncing)
                return;
            if (!checked) {
                // The intent in use cannot be unchosen: its segment is checked again.
                QMetaObject::invokeMethod(this, &ComposeView::syncFields, Qt::QueuedConnection);
                return;
            }
            // Changes one field of a copy and passes the whole form on, so the rest stays as it
            // was.
            ComposeDraft form = m_model->draftController().draft();
            form.intent = intent;
            m_model->edit(form);
        });
    }
    layout->addLayout(segments);

    auto *profileRow = new QHBoxLayout;
    QLabel *profileLabel = wrapped(column, t(u"compose.profile"), TextRole::Caption, Tone::Primary, true);
    profileRow->addWidget(profileLabel);
    m_profile = new QComboBox(column);
    m_profile->setObjectName(QStringLiteral("compose-profile"));
    // The raw value rides along as item data: it goes into the form, and `syncFields` looks it up.
    for (const QString &profile : ComposeModel::profiles())
        m_profile->addItem(ComposeModel::profileLabel(profile), profile);
    profileLabel->setBuddy(m_profile);
    profileRow->addWidget(m_profile);
    profileRow->addStretch(1);
    layout->addLayout(profileRow);
    // `activated` comes from the user's choice and not from `setCurrentIndex`, so no check of
    // `m_syncing` is needed.
    connect(m_profile, &QComboBox::activated, this, [this](int index) {
        ComposeDraft form = m_model->draftController().draft();
        form.profile = m_profile->itemData(index).toString();
        m_model->edit(form);
    });

    // These three calls also store their editors through the last argument, so the editors can be
    // named and connected only after them.
    m_instructionField = labeledField(
        column, t(u"compose.instruction"), t(u"compose.instructionPlaceholder"), 2, 6, false, &m_instruction);
    m_threadField = labeledField(column, t(u"compose.thread"), t(u"compose.threadPlaceholder"), 8, 12, true, &m_thread);
    m_textField = labeledField(column, t(u"compose.text"), t(u"compose.textPlaceholder"), 6, 10, false, &m_text);
    m_instruction->setObjectName(QStringLiteral("compose-instruction"));
    m_thread->setObjectName(QStringLiteral("compose-thread"));
    m_text->setObjectName(QStringLiteral("compose-text"));
    for (QPlainTextEdit *edit : {m_instruction, m_thread, m_text})
        connect(edit, &QPlainTextEdit::textChanged, this, &ComposeView::onFieldEdited);
    layout->addWidget(m_instructionField);
    layout->addWidget(m_threadField);
    layout->addWidget(m_textField);

    auto *actions = new QHBoxLayout;
    m_generate = new QPushButton(t(u"compose.generate"), column);
    m_generate->setObjectName(QStringLiteral("compose-generate"));
    m_generate->setDefault(true);
    // A click handler cannot await, so the coroutine is handed to `detach`.
    connect(m_generate, &QPushButton::clicked, this,
        [this] { detach(m_model->generate(), QStringLiteral("compose generate")); });
    actions->addWidget(m_generate);
    m_busy = new QProgressBar(column);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumWidth(120);
    actions->addWidget(m_busy);
    actions->addStretch(1);
    layout->addLayout(actions);

    m_result = new QVBoxLayout;
    m_result->setSpacing(10);
    // Must be part of the column before `rebuildResult` runs, which asks it for its parent widget.
    layout->addLayout(m_result);
    layout->addStretch(1);
    return column;
}

void ComposeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts the model; showing the view again after a hide does not.
    if (m_shown)
        return;
    m_shown = true;
    m_model->show();
}

void ComposeView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_shown)
        m_model->windowClosed();
}

void ComposeView::onModelChanged()
{
    syncFields();
    rebuildSidebar();
    rebuildResult();
}

// Runs for an edit in one of the three editors and reads all three, also those hidden for the
// present intent, so their texts are kept when the intent changes.
void ComposeView::onFieldEdited()
{
    if (m_syncing)
        return;
    ComposeDraft form = m_model->draftController().draft();
    form.instruction = m_instruction->toPlainText();
    form.thread = m_thread->toPlainText();
    form.text = m_text->toPlainText();
    m_model->edit(form);
}

// Copies the form into the widgets and derives from it and the model what is visible and enabled.
// It can run while the user is typing, so it leaves alone a text that already matches.
void ComposeView::syncFields()
{
    const ComposeDraft form = m_model->draftController().draft();
    // The setters below emit their signals at once. Without the flag, filling in a new thread
    // would run `onFieldEdited` while `m_text` still held its old text, and that old text would be
    // written into the form.
    m_syncing = true;
    for (QAbstractButton *segment : m_intents->buttons())
        segment->setChecked(segment->objectName() == QStringLiteral("compose-intent-") + form.intent);
    const int profile = m_profile->findData(form.profile);
    if (profile >= 0) {
        m_profile->setCurrentIndex(profile);
    } else {
        // A value this version does not list still shows as itself.
        m_profile->setCurrentIndex(-1);
        m_profile->setPlaceholderText(form.profile);
    }
    for (const auto &[edit, value] : {std::pair {m_instruction, &form.instruction}, std::pair {m_thread, &form.thread},
             std::pair {m_text, &form.text}}) {
        // `setPlainText` puts the cursor at the start and clears the undo history, so it must not
        // run for the text just typed.
        if (edit->toPlainText() != *value)
            edit->setPlainText(*value);
    }
    m_syncing = false;

    // A reply shows instruction and thread, "compose" the instruction, and other intents neither;
    // the model alone decides on the text field.
    const bool reply = form.intent == QLatin1String("reply");
    m_instructionField->setVisible(reply || form.intent == QLatin1String("compose"));
    m_threadField->setVisible(reply);
    m_textField->setVisible(m_model->needsText());
    if (const auto source = m_model->prefillSource()) {
        m_banner->setText(*source == ComposeContextSource::Selection ? t(u"compose.prefillBannerSelection")
                                                                     : t(u"compose.prefillBannerClipboard"));
        m_banner->show();
    } else {
        m_banner->hide();
    }
    // Needs all three: no request running, a form the model can generate from, and a signed-in
    // user.
    m_generate->setEnabled(!m_model->busy() && m_model->canGenerate() && m_model->isLoggedIn());
    m_busy->setVisible(m_model->busy());
}

// Builds from top to bottom: an error, then either the sign-in notice alone or the loading bar,
// the persona and the history. An error therefore shows to a signed-out user as well.
void ComposeView::rebuildSidebar()
{
    clear(m_sidebar);
    QWidget *host = m_sidebar->parentWidget();
    if (const auto &error = m_model->errorMessage()) {
        QLabel *line = wrapped(host, *error, TextRole::Caption, Tone::Danger);
        line->setObjectName(QStringLiteral("compose-error"));
        m_sidebar->addWidget(line);
    }
    if (!m_model->isLoggedIn()) {
        m_sidebar->addWidget(wrapped(host, t(u"compose.signInRequired"), TextRole::Body, Tone::Secondary));
        m_sidebar->addStretch(1);
        return;
    }
    if (m_model->loading()) {
        auto *spinner = new QProgressBar(host);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumHeight(6);
        m_sidebar->addWidget(spinner);
    }
    auto *persona = new QGroupBox(t(u"compose.sidebarTitle"), host);
    auto *personaLayout = new QVBoxLayout(persona);
    if (!m_model->personaBio().isEmpty())
        personaLayout->addWidget(wrapped(persona, m_model->personaBio(), TextRole::Caption));
    else
        personaLayout->addWidget(wrapped(persona, t(u"compose.noPersona"), TextRole::Caption, Tone::Secondary));
    m_sidebar->addWidget(persona);

    auto *history = new QGroupBox(t(u"compose.historyTitle"), host);
    history->setObjectName(QStringLiteral("compose-history-list"));
    auto *historyLayout = new QVBoxLayout(history);
    historyLayout->setSpacing(10);
    if (m_model->history().isEmpty())
        historyLayout->addWidget(wrapped(history, t(u"compose.historyEmpty"), TextRole::Caption, Tone::Secondary));
    for (const ComposeClient::HistoryEntry &entry : m_model->history()) {
        auto *row = new QWidget(history);
        row->setObjectName(QStringLiteral("compose-history-item-") + entry.id);
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(4);
        // Whole: the preview is short already, however many lines it wraps to.
        rowLayout->addWidget(wrapped(row, ComposeModel::historyPreview(entry), TextRole::Caption));
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        auto *restore = new QPushButton(t(u"compose.historyRestore"), row);
        restore->setFlat(true);
        ScreenStyle::applyTone(restore, Tone::Primary);
        auto *remove = new QPushButton(t(u"compose.historyDelete"), row);
        remove->setFlat(true);
        ScreenStyle::applyTone(remove, Tone::Secondary);
        buttons->addWidget(restore);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        rowLayout->addLayout(buttons);
        // Queued: the row that holds the button is rebuilt by what the click changes.
        connect(
            restore, &QPushButton::clicked, m_model, [model = m_model, entry] { model->restoreHistory(entry); },
            Qt::QueuedConnection);
        // The id is copied, since the row and its button may be gone when the call runs. With the
        // model as receiver, the call is dropped if the model is destroyed first.
        connect(
            remove, &QPushButton::clicked, m_model,
            [model = m_model, id = entry.id] { detach(model->deleteHistory(id), QStringLiteral("compose delete")); },
            Qt::QueuedConnection);
        historyLayout->addWidget(row);
    }
    m_sidebar->addWidget(history);
    m_sidebar->addStretch(1);
}

// Shows the generated draft with its notes, actions and citations, or leaves the layout empty when
// the model has none.
void ComposeView::rebuildResult()
{
    clear(m_result);
    const auto &response = m_model->draft();
    if (!response)
        return;
    QWidget *host = m_result->parentWidget();
    auto *divider = new QFrame(host);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_result->addWidget(divider);
    m_result->addWidget(wrapped(host, t(u"compose.draft"), TextRole::Headline, Tone::Primary, true));

    auto *card = new QFrame(host);
    card->setObjectName(QStringLiteral("compose-draft-card"));
    QColor fill = palette().color(QPalette::Base);
    const QColor tint = ScreenStyle::toneColor(this, Tone::Secondary);
    // Mixes 8% of the secondary tone into the base colour per channel: a base of 1.0 and a tone of
    // 0.5 give 0.96.
    fill = QColor::fromRgbF(fill.redF() * 0.92 + tint.redF() * 0.08, fill.greenF() * 0.92 + tint.greenF() * 0.08,
        fill.blueF() * 0.92 + tint.blueF() * 0.08);
    // The name selector keeps the style on the card and off the labels inside it.
    card->setStyleSheet(QStringLiteral("#compose-draft-card { background: %1; border-radius: 8px; }").arg(fill.name()));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(10, 10, 10, 10);
    // The service's text, laid out only as far as it is shown in place: the whole opens apart, and
    // Copy takes it whole.
    const QString draft = response->draft;
    QLabel *text
        = wrapped(card, LongText::inPieces(QStringView(draft).first(LongText::shownLength(draft))), TextRole::Body);
    text->setObjectName(QStringLiteral("compose-draft-text"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    cardLayout->addWidget(text);
    if (LongText::isCut(draft)) {
        auto *whole = new QPushButton(LongText::moreLine(), card);
        whole->setObjectName(QStringLiteral("compose-draft-whole"));
        whole->setFlat(true);
        // The handler has its own copy of the draft, so it shows the text this card was built from
        // even if the model has moved on.
        connect(whole, &QPushButton::clicked, this, [this, draft] { LongText::showWhole(this, {}, draft); });
        cardLayout->addWidget(whole, 0, Qt::AlignLeft);
    }
    m_result->addWidget(card);

    auto *context = new QHBoxLayout;
    context->setSpacing(12);
    // A flag the service left out counts as not used.
    for (const auto &[used, key] : {std::pair {response->life_context_used.value_or(false), u"compose.lifeContextUsed"},
             std::pair {response->graph_context_used.value_or(false), u"compose.graphContextUsed"}}) {
        if (!used)
            continue;
        QLabel *note = ScreenStyle::label(host, TextRole::Caption, Tone::Secondary);
        note->setText(t(key));
        context->addWidget(note);
    }
    context->addStretch(1);
    m_result->addLayout(context);

    auto *actions = new QWidget(host);
    actions->setObjectName(QStringLiteral("compose-draft-actions"));
    auto *actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(12);
    // As wide as its longer label: the confirmation moves nothing beside it.
    auto *copy = new QPushButton(t(u"main.copied"), actions);
    const int confirmed = copy->sizeHint().width();
    copy->setText(t(u"common.copy"));
    // Which label is longer depends on the language, so the larger width wins: 90 and 70 give 90.
    copy->setMinimumWidth(std::max(confirmed, copy->sizeHint().width()));
    // The confirmation is read from the model and not kept on the button, because the button is
    // replaced at each rebuild.
    if (m_model->copied())
        copy->setText(t(u"main.copied"));
    copy->setObjectName(QStringLiteral("compose-copy-draft"));
    // Queued like the history buttons, as a rebuild would delete the button within its own click.
    connect(copy, &QPushButton::clicked, m_model, &ComposeModel::copyDraft, Qt::QueuedConnection);
    actionsLayout->addWidget(copy);
    if (m_model->offersMail()) {
        auto *mail = new QPushButton(t(u"compose.openMailto"), actions);
        mail->setObjectName(QStringLiteral("compose-open-mailto"));
        // Written for another thread than the form's now: not handed to this one's sender.
        mail->setEnabled(m_model->mailtoURL().has_value());
        connect(mail, &QPushButton::clicked, m_model, &ComposeModel::openMailto);
        actionsLayout->addWidget(mail);
    }
    actionsLayout->addStretch(1);
    m_result->addWidget(actions);

    // Absent and empty are treated alike, here and for the citations, so no blank line or empty
    // section appears.
    if (response->disclaimer && !response->disclaimer->isEmpty())
        m_result->addWidget(wrapped(host, *response->disclaimer, TextRole::Caption2, Tone::Tertiary));
    if (response->citations && !response->citations->isEmpty())
        m_result->addWidget(new MindCitationCardsView(*response->citations, t(u"compose.citationsTitle"), host));
}

} // namespace murmela

#include "moc_ComposeView.cpp"
