/*
 * Lays out the setup column and keeps it in step with the window's model. User input goes straight
 * to the model, and the model's changed signal leads to refresh, which reads the state again and
 * sets texts and visibility. The sections in between come from outside: slotHost makes an empty
 * host per slot, placeSection fills it and takeSections hands the contents back. Everything that
 * needs an account sits in one inner widget, so signing out hides it in a single step.
 */
#include "self/ui/window/SelfSetupColumn.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/UiText.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/ui/PickedButton.h"
#include "mind/ui/citations/MindCitationCardsView.h"
#include "self/ui/sections/SelfSectionSupport.h"
#include "self/ui/window/SelfBanners.h"
#include "self/window/SelfSyncStatus.h"
#include "self/window/SelfWindowModel.h"

namespace murmela {

namespace {

// Differs from the caption in SelfSections: the secondary colour is set as a palette role, not as
// a fixed colour, so it follows a change of scheme without being set again.
QLabel *caption(QWidget *parent, const QString &name, bool secondary = true)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Compares length, order and these four fields. A citation that differs only in some other field
// counts as the same and does not rebuild the cards; a field newly shown on a card has to be added
// here.
bool sameCitations(const QList<MindClient::Citation> &a, const QList<MindClient::Citation> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const auto &x, const auto &y) {
        return x.index == y.index && x.chunk_id == y.chunk_id && x.source_title == y.source_title
            && x.excerpt == y.excerpt;
    });
}

// The two arrays give the order on screen, before and after the brief and setup boxes. A slot
// needs an entry in one of them to get a host; without it, placeSection and section throw from
// `at`.
const SelfSetupSlot kBeforeBrief[] = {SelfSetupSlot::memorySearch, SelfSetupSlot::insight, SelfSetupSlot::episodes,
    SelfSetupSlot::life, SelfSetupSlot::lifeScripts};
const SelfSetupSlot kAfterSetup[] = {SelfSetupSlot::persona, SelfSetupSlot::briefTemplates, SelfSetupSlot::permissions,
    SelfSetupSlot::contextPanel, SelfSetupSlot::coPilot};

} // namespace

SelfSetupColumn::SelfSetupColumn(SelfWindowModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_banner(new SelfErrorBannerView(this))
    , m_notes(caption(this, QStringLiteral("self-section-notes"), false))
    , m_signIn(caption(this, QStringLiteral("self-sign-in-required")))
    , m_signedIn(new QWidget(this))
{
    setObjectName(QStringLiteral("self-setup-column"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(m_banner);
    layout->addWidget(m_notes);
    m_signIn->setText(uitext::t(u"self.signInRequired"));
    layout->addWidget(m_signIn);
    layout->addWidget(m_signedIn);
    layout->addStretch(1);

    auto *rows = new QVBoxLayout(m_signedIn);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    m_loading = new QProgressBar(m_signedIn);
    m_loading->setRange(0, 0);
    m_loading->setMaximumHeight(6);
    m_loading->setTextVisible(false);
    rows->addWidget(m_loading);
    for (SelfSetupSlot slot : kBeforeBrief)
        rows->addWidget(slotHost(slot));

    m_brief = new QGroupBox(uitext::t(u"self.briefTitle"), m_signedIn);
    m_brief->setObjectName(QStringLiteral("self-brief"));
    auto *brief = new QVBoxLayout(m_brief);
    m_briefSummary = new QLabel(m_brief);
    m_briefSummary->setWordWrap(true);
    m_briefSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_briefWords = caption(m_brief, QStringLiteral("self-brief-words"));
    brief->addWidget(m_briefSummary);
    brief->addWidget(m_briefWords);
    rows->addWidget(m_brief);

    auto *setup = new QGroupBox(uitext::t(u"self.setupTitle"), m_signedIn);
    setup->setObjectName(QStringLiteral("self-setup"));
    auto *setupRows = new QVBoxLayout(setup);
    m_bio = new QPlainTextEdit(setup);
    m_bio->setObjectName(QStringLiteral("self-bio"));
    m_bio->setPlaceholderText(uitext::t(u"self.bioPlaceholder"));
    // Keeps the field between three and six lines of its font, plus 12 pixels. With a line spacing
    // of 16 that is 60 to 108 pixels; longer text scrolls.
    const int line = m_bio->fontMetrics().lineSpacing();
    m_bio->setMinimumHeight(line * 3 + 12);
    m_bio->setMaximumHeight(line * 6 + 12);
    m_cloudSync = new QCheckBox(uitext::t(u"self.cloudSync"), setup);
    m_cloudSync->setObjectName(QStringLiteral("self-cloud-sync"));
    m_save = new QPushButton(uitext::t(u"self.savePersona"), setup);
    m_save->setObjectName(QStringLiteral("self-save-persona"));
    setupRows->addWidget(m_bio);
    setupRows->addWidget(m_cloudSync);
    setupRows->addWidget(m_save, 0, Qt::AlignLeft);
    rows->addWidget(setup);
    // Filled before textChanged is connected, so the first text is not written back to the model.
    m_bio->setPlainText(m_model->bioInput());
    connect(m_bio, &QPlainTextEdit::textChanged, this, [this] { m_model->setBioInput(m_bio->toPlainText()); });
    // The comparison ends the round trip of a keystroke from field to model and back. Without it
    // setPlainText would run on text being typed, moving the cursor to the start and dropping the
    // undo history.
    connect(m_model, &SelfWindowModel::bioInputChanged, this, [this](const QString &text) {
        if (m_bio->toPlainText() != text)
            m_bio->setPlainText(text);
    });
    connect(m_cloudSync, &QCheckBox::toggled, m_model, &SelfWindowModel::setCloudSync);
    // A slot cannot await the task, so it is handed to detach with a name for it.
    connect(m_save, &QPushButton::clicked, this,
        [this] { detach(m_model->savePersona(), QStringLiteral("Self bio save")); });

    for (SelfSetupSlot slot : kAfterSetup)
        rows->addWidget(slotHost(slot));

    m_live = new QGroupBox(uitext::t(u"self.companion.liveTitle"), m_signedIn);
    m_live->setObjectName(QStringLiteral("self-live"));
    auto *live = new QVBoxLayout(m_live);
    QLabel *hint = caption(m_live, QStringLiteral("self-live-hint"));
    hint->setText(uitext::t(u"self.companion.liveHint"));
    m_liveTranscript = caption(m_live, QStringLiteral("self-live-transcript"), false);
    m_liveSummary = caption(m_live, QStringLiteral("self-live-summary"), false);
    QFont bold = m_liveSummary->font();
    bold.setBold(true);
    m_liveSummary->setFont(bold);
    m_liveButton = new QPushButton(m_live);
    m_liveButton->setObjectName(QStringLiteral("self-live-button"));
    live->addWidget(hint);
    live->addWidget(m_liveTranscript);
    live->addWidget(m_liveSummary);
    live->addWidget(m_liveButton, 0, Qt::AlignLeft);
    rows->addWidget(m_live);
    connect(m_liveButton, &QPushButton::clicked, this,
        [this] { detach(m_model->toggleLive(), QStringLiteral("Self live mode")); });

    m_sync = new QGroupBox(uitext::t(u"self.sync.title"), m_signedIn);
    m_sync->setObjectName(QStringLiteral("self-sync"));
    auto *sync = new QVBoxLayout(m_sync);
    m_syncLine = caption(m_sync, QStringLiteral("self-sync-line"), false);
    auto *syncNow = new QPushButton(uitext::t(u"self.sync.now"), m_sync);
    syncNow->setObjectName(QStringLiteral("self-sync-now"));
    sync->addWidget(m_syncLine);
    sync->addWidget(syncNow, 0, Qt::AlignLeft);
    rows->addWidget(m_sync);
    connect(
        syncNow, &QPushButton::clicked, this, [this] { detach(m_model->syncNow(), QStringLiteral("Self sync now")); });

    auto *modeRow = new QWidget(m_signedIn);
    modeRow->setObjectName(QStringLiteral("self-mode-picker"));
    auto *modeRows = new QVBoxLayout(modeRow);
    modeRows->setContentsMargins(0, 0, 0, 0);
    modeRows->addWidget(new QLabel(uitext::t(u"self.modeTitle"), modeRow));
    auto *modes = new QHBoxLayout;
    modes->setSpacing(0);
    modeRows->addLayout(modes);
    // A button group is exclusive by default, so one mode at a time is checked.
    m_modes = new QButtonGroup(this);
    for (const QString &mode : SelfWindowModel::kModes) {
        auto *button = new QPushButton(SelfWindowModel::modeLabel(mode), modeRow);
        button->setCheckable(true);
        button->setMinimumWidth(0);
        // With the width hint ignored the buttons share the row evenly, and a long label cannot
        // force the column wider.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Ties the button to its mode without relying on label or position; both the pick below
        // and refresh read it.
        button->setProperty("mode", mode);
        m_modes->addButton(button);
        modes->addWidget(button);
    }
    rows->addWidget(modeRow);
    // Buttons added without an id get negative ones from the group, so the id is no index into
    // kModes and is resolved through the group.
    onPicked(m_modes, this, [this](int id) { m_model->setMode(m_modes->button(id)->property("mode").toString()); });

    connect(m_model, &SelfWindowModel::changed, this, &SelfSetupColumn::refresh);
    // Comes last, as refresh touches the widgets made above. The signal tells only of later
    // changes, so the first state has to be read here.
    refresh();
}

// Makes the hidden, empty host of one slot and records it in m_hosts. Meant for one call per slot:
// emplace keeps the first host, and a second would stand in the layout without ever being filled.
QWidget *SelfSetupColumn::slotHost(SelfSetupSlot slot)
{
    auto *host = new QWidget(m_signedIn);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    host->setVisible(false);
    m_hosts.emplace(slot, host);
    return host;
}

// Puts `section` in its slot, where the host becomes its parent, or empties the slot when null.
// The section placed before is deleted at once, so this must not be called from one of its own
// signals, nor with the very widget that is already there.
void SelfSetupColumn::placeSection(SelfSetupSlot slot, QWidget *section)
{
    QWidget *host = m_hosts.at(slot);
    while (QLayoutItem *item = host->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (section)
        host->layout()->addWidget(section);
    refresh();
}

QWidget *SelfSetupColumn::section(SelfSetupSlot slot) const
{
    QLayoutItem *item = m_hosts.at(slot)->layout()->itemAt(0);
    return item ? item->widget() : nullptr;
}

// Hands the placed sections to the caller, who then owns them: they have no parent and are hidden
// until placed again. The hosts stay, so placeSection can fill them afterwards. Empty slots are
// left out of the map.
std::map<SelfSetupSlot, QWidget *> SelfSetupColumn::takeSections()
{
    std::map<SelfSetupSlot, QWidget *> taken;
    for (const auto &[slot, host] : m_hosts) {
        if (QWidget *placed = section(slot)) {
            host->layout()->removeWidget(placed);
            placed->setParent(nullptr);
            taken.emplace(slot, placed);
        }
    }
    return taken;
}

void SelfSetupColumn::refresh()
{
    const std::optional<SelfErrorKind> kind = m_model->blockKind();
    m_banner->setVisible(m_model->chatBlocked());
    if (m_model->chatBlocked()) {
        // The kind is read without a check, so the model must give one whenever chat is blocked.
        // An empty m_openPrivacy leaves the banner without its privacy button.
        m_banner->present(*kind, m_openPrivacy, [this] { m_model->setCloudSync(true); });
    }
    // Set as shown: the scheme may have changed since.
    const QString warning
        = QStringLiteral("color: %1;").arg(SelfSections::tint(this, SelfSections::Tint::warning).name());
    // Setting a style sheet makes Qt work out the label's style again, so an unchanged one is left
    // alone.
    if (m_notes->styleSheet() != warning)
        m_notes->setStyleSheet(warning);
    m_notes->setVisible(m_model->sectionNotes().has_value());
    m_notes->setText(m_model->sectionNotes().value_or(QString()));
    const bool signedIn = m_model->signedIn();
    m_signIn->setVisible(!signedIn);
    m_signedIn->setVisible(signedIn);
    // What follows lies inside the hidden m_signedIn, so its old contents can stay until the next
    // signed-in refresh.
    if (!signedIn)
        return;
    const bool session = m_model->knownSession().has_value();
    m_loading->setVisible(m_model->loading());
    for (const auto &[slot, host] : m_hosts) {
        const bool placed = host->layout()->count() > 0;
        // Being signed in and having a known session are separate: with the first alone, a placed
        // memory search shows while a placed persona section stays hidden.
        host->setVisible(placed && (slot == SelfSetupSlot::memorySearch || session));
    }

    const std::optional<SelfClient::Brief> brief = m_model->brief();
    m_brief->setVisible(brief.has_value());
    if (brief) {
        m_briefSummary->setText(brief->summary);
        m_briefWords->setVisible(brief->words_this_week.has_value());
        if (brief->words_this_week) {
            m_briefWords->setText(uiCountText(u"self.wordsWeek", *brief->words_this_week));
        }
        // The cards keep which one is open; they are made again only for other citations.
        const QList<MindClient::Citation> citations = brief->citations.value_or(QList<MindClient::Citation>());
        if (!sameCitations(citations, m_shownCitations)) {
            m_shownCitations = citations;
            // The pointer is cleared along with the widget, because an empty list makes no new
            // cards and the next change deletes through it again.
            delete m_briefCitations;
            m_briefCitations = nullptr;
            if (!citations.isEmpty()) {
                m_briefCitations = new MindCitationCardsView(citations, uitext::t(u"self.citationsTitle"), m_brief);
                m_briefCitations->setObjectName(QStringLiteral("self-brief-citations"));
                m_brief->layout()->addWidget(m_briefCitations);
            }
        }
    }
    {
        // Without the block, setChecked would emit toggled and send the model's own value back to
        // it as if the user had clicked.
        const QSignalBlocker block(m_cloudSync);
        m_cloudSync->setChecked(m_model->cloudSync());
    }
    // A bio of spaces alone counts as empty and cannot be saved.
    m_save->setEnabled(!m_model->busy() && !m_model->bioInput().trimmed().isEmpty());

    m_live->setVisible(session);
    // Of a transcript of eight lines, the first six are shown and the last two left out.
    m_liveTranscript->setVisible(!m_model->liveTranscript().isEmpty());
    // At most six lines of what live mode heard.
    m_liveTranscript->setText(m_model->liveTranscript().split(QLatin1Char('\n')).mid(0, 6).join(QLatin1Char('\n')));
    m_liveSummary->setVisible(!m_model->liveSummary().isEmpty());
    m_liveSummary->setText(m_model->liveSummary());
    m_liveButton->setText(
        m_model->liveRunning() ? uitext::t(u"self.companion.liveStop") : uitext::t(u"self.companion.liveStart"));

    m_sync->setVisible(session);
    const int backlog = m_model->syncBacklog();
    const std::optional<QString> line = SelfSyncStatus::statusLine(backlog, m_model->lastSyncedAt());
    m_syncLine->setVisible(line.has_value());
    m_syncLine->setText(line.value_or(QString()));
    // One waiting item is enough for the warning colour; at 0 the empty style gives the line its
    // normal colour back.
    if (const QString style = backlog >= 1 ? warning : QString(); m_syncLine->styleSheet() != style)
        m_syncLine->setStyleSheet(style);
    // Qt ignores unchecking the checked button of an exclusive group, so the old mode goes off
    // when the new one is checked. If no button matches the model's mode, the earlier one stays
    // checked.
    for (QAbstractButton *button : m_modes->buttons())
        button->setChecked(button->property("mode").toString() == m_model->mode());
}

} // namespace murmela

#include "moc_SelfSetupColumn.cpp"
