/*
 * Lays out the chat column as a stack of slots and fills them from the window model. The
 * constructor builds the fixed parts: header, learning bar and disclaimer, with a placeholder
 * where setChatBody() later puts the real chat. refresh() is the one way in for new state: it
 * remembers the notebook, sets the buttons and chips, then brings the hero, the cards and the
 * action items up to date. Clicks go the other way, into the model, its learning preferences or
 * the callbacks, and the widgets are drawn from those again on the next refresh. A replaced part
 * is hidden at once and deleted later, since its own click may have caused the refresh.
 */
#include "mind/ui/workspace/MindChatColumnPane.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/HelpArticleButton.h"
#include "foundation/ui/InstantMenuButton.h"
#include "foundation/ui/PickedButton.h"
#include "foundation/ui/ScreenStyle.h"
#include "mind/chat/MindChatExport.h"
#include "mind/chat/MindChatPieces.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/renderers/MindActionItemExtractor.h"
#include "mind/window/MindWindowModel.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// Small wrapping text, sized relative to the label's own font: at 10 points a scale of 0.85 gives
// 8.5. The format is plain text because captions also carry words from the chat state, and markup
// in them must show as typed. The label has no parent until a layout takes it.
QLabel *caption(const QString &text, double scale = 0.85, bool bold = false)
{
    auto *label = plainLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    if (bold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// Works on its own copy, so the caller's colour keeps its alpha. `alpha` runs from 0 to 1.
QColor tint(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// A card of the answer's extras: its items stacked on a tinted rounded rectangle.
QFrame *card(const QString &objectName, const QColor &fill, int radius, const QColor &border = Qt::transparent)
{
    // The style's selector is the object name, which keeps the border and fill off the labels and
    // buttons inside the card. Colours are written as HexArgb because the short form drops the
    // alpha: a tint of 0.08 becomes an alpha byte of 20, written as 14 in hex.
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(objectName, fill.name(QColor::HexArgb), border.name(QColor::HexArgb), QString::number(radius)));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    return frame;
}

QPushButton *outlinedButton(const QString &text, const QString &iconName, int fallback, const QString &objectName)
{
    // In a narrow column the header's buttons give way to their icons; the help link stays whole.
    auto *button = new MindElidingButton(mindIcon(iconName, fallback), text);
    button->setObjectName(objectName);
    button->setFlat(true);
    return button;
}

// The palette's highlight stands for the accent, so the cards follow whichever palette the caller
// passes.
QColor accent(const QPalette &palette)
{
    return palette.color(QPalette::Highlight);
}

// The order here is the order of the chips on screen, and an index into this list is also an index
// into m_personaChips. The empty entry must stay first: setPersona() falls back to index 0 to mean
// no persona.
const QList<std::optional<MindChatAPIPersonaID>> &personaChips()
{
    static const QList<std::optional<MindChatAPIPersonaID>> chips {std::nullopt, MindChatAPIPersonaID::Tutor,
        MindChatAPIPersonaID::Analyst, MindChatAPIPersonaID::Skeptic, MindChatAPIPersonaID::Eli5};
    return chips;
}

// Builds the text key from the persona's raw value with its first letter raised, so a raw value of
// "tutor" gives "mind.chat.apiPersonaTutor". The raw value must not be empty, as its first
// character is written to. A new persona needs a text under the key made this way.
QString personaLabelKey(std::optional<MindChatAPIPersonaID> persona)
{
    if (!persona)
        return QStringLiteral("mind.chat.apiPersonaNone");
    QString raw = rawValue(*persona);
    raw[0] = raw[0].toUpper();
    return QStringLiteral("mind.chat.apiPersona") + raw;
}

} // namespace

QStringList MindChatColumnPane::pipeline()
{
    return {
        QStringLiteral("retrieving"), QStringLiteral("grounding"), QStringLiteral("drafting"), QStringLiteral("done")};
}

// The model is used without a null check from here on and must outlive the pane. The header and
// the learning bar are both built here, before refresh() can run, because refresh() touches their
// buttons without testing for them.
MindChatColumnPane::MindChatColumnPane(MindWindowModel *model, MindDetailPaneCallbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("mind-chat-column"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    layout->addWidget(buildHeader());
    // The slots are empty layouts that hold a place in the column, so a part made or replaced
    // later lands at its own height and not at the end.
    m_personaSlot = new QVBoxLayout;
    layout->addLayout(m_personaSlot);
    m_learningBar = buildLearningBar();
    m_learningBar->hide();
    layout->addWidget(m_learningBar);
    m_heroSlot = new QVBoxLayout;
    layout->addLayout(m_heroSlot);
    m_bodySlot = new QVBoxLayout;
    // Only the body's slot has a stretch, so the chat takes the height that the other parts leave
    // over.
    layout->addLayout(m_bodySlot, 1);
    auto *placeholder = plainLabel(mindText(u"mind.pane.chat"));
    placeholder->setObjectName(QStringLiteral("mind-chat-body-placeholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setStyleSheet(QStringLiteral("color: %1;").arg(MindPaneColors::muted(mindPalette(this)).name()));
    setChatBody(placeholder);
    m_cardsSlot = new QVBoxLayout;
    layout->addLayout(m_cardsSlot);
    m_actionsSlot = new QVBoxLayout;
    layout->addLayout(m_actionsSlot);
    auto *disclaimer = caption(mindText(u"mind.chat.disclaimer"), 0.8);
    disclaimer->setObjectName(QStringLiteral("mind-chat-disclaimer"));
    disclaimer->setAlignment(Qt::AlignCenter);
    ScreenStyle::applyTone(disclaimer, ScreenStyle::Tone::Secondary);
    layout->addWidget(disclaimer);
}

// Takes over `body` and schedules the previous one for deletion, so a caller must pass a new
// widget and drop pointers to the old one. Null is allowed and leaves the slot empty.
void MindChatColumnPane::setChatBody(QWidget *body)
{
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    if (body) {
        body->setParent(this);
        m_bodySlot->addWidget(body);
    }
}

// Adds to the slot and replaces nothing: a second call puts a second row below the first. Unlike
// setChatBody(), it needs a widget that is not null.
void MindChatColumnPane::setPersonaRow(QWidget *row)
{
    row->setParent(this);
    m_personaSlot->addWidget(row);
}

QWidget *MindChatColumnPane::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(mindPaneTitle(mindText(u"mind.chatTitle"), QStringLiteral("user-available"), -1));
    row->addStretch(1);
    m_researchButton = outlinedButton(mindText(u"mind.researchWizard.title"), QStringLiteral("applications-internet"),
        QStyle::SP_DriveNetIcon, QStringLiteral("mind-research-wizard-open"));
    m_researchButton->setToolTip(mindText(u"mind.researchWizard.title"));
    connect(m_researchButton, &QPushButton::clicked, this, &MindChatColumnPane::researchWizardRequested);
    row->addWidget(m_researchButton);
    row->addWidget(new HelpArticleButton(QStringLiteral("mind"), QStringLiteral("deep-research")));
    auto *configure = outlinedButton(mindText(u"mind.chat.configure"), QStringLiteral("preferences-system"),
        QStyle::SP_FileDialogDetailedView, QStringLiteral("mind-chat-configure"));
    // The choice is kept in a flag as well as on the bar, because refresh() sets the bar's
    // visibility again from that flag.
    connect(configure, &QPushButton::clicked, this, [this] {
        m_showLearningChrome = !m_showLearningChrome;
        m_learningBar->setVisible(m_showLearningChrome);
    });
    row->addWidget(configure);
    m_export = new InstantMenuButton;
    m_export->setObjectName(QStringLiteral("mind-chat-export"));
    m_export->setText(mindText(u"mind.chat.export"));
    m_export->setAutoRaise(true);
    // The button is made the menu's parent because setMenu() does not take ownership.
    auto *menu = new QMenu(m_export);
    for (const MindChatExportFormat format : MindChatExport::allFormats()) {
        // Each action holds its own copy of the format. The callback is optional, so it is tested
        // when the action is chosen; without one the choice does nothing.
        connect(menu->addAction(MindChatExport::label(format)), &QAction::triggered, this, [this, format] {
            if (m_callbacks.exportChat)
                m_callbacks.exportChat(format);
        });
    }
    m_export->setMenu(menu);
    row->addWidget(m_export);
    return header;
}

QWidget *MindChatColumnPane::buildLearningBar()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("mind-chat-learning-bar"));
    bar->setStyleSheet(QStringLiteral("#mind-chat-learning-bar { background: %1; border-radius: 12px; }")
                           .arg(MindPaneColors::inset(mindPalette(this)).name()));
    auto *layout = new QVBoxLayout(bar);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    m_learningToggle = new QCheckBox(mindText(u"mind.chat.learningMode"));
    m_learningToggle->setObjectName(QStringLiteral("mind-chat-learning-toggle"));
    // toggled() also fires when refresh() ticks the box to match the preferences. They already
    // hold that value then, so the comparison keeps the pane from writing it back.
    connect(m_learningToggle, &QCheckBox::toggled, this, [this](bool on) {
        if (m_model->learningPrefs().learningMode() != on)
            m_model->learningPrefs().setLearningMode(on);
    });
    layout->addWidget(m_learningToggle);
    auto *hint = caption(mindText(u"mind.chat.learningModeHint"), 0.8);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(MindPaneColors::muted(mindPalette(this)).name()));
    layout->addWidget(hint);
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("mind-chat-api-persona-chips"));
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    for (int i = 0; i < personaChips().size(); ++i) {
        const auto persona = personaChips().at(i);
        auto *chip = new QPushButton(mindText(personaLabelKey(persona)));
        chip->setObjectName(
            QStringLiteral("mind-chat-api-persona-") + (persona ? rawValue(*persona) : QStringLiteral("none")));
        chip->setCheckable(true);
        // The chip carries its index, from which both functions find the persona. The checked
        // state passed in is ignored: setPersona() works out from the stored choice whether the
        // click sets or clears.
        onCheckedByUser(
            chip, this, [this, i] { return personaChips().at(i) == m_model->learningPrefs().apiPersonaID(); },
            [this, i](bool) { setPersona(i); });
        chipRow->addWidget(chip);
        m_personaChips.append(chip);
    }
    chipRow->addStretch(1);
    layout->addWidget(chips);
    // The preferences can change from elsewhere too, so the pane listens to them and refreshes
    // with the notebook it was last given.
    connect(&m_model->learningPrefs(), &MindChatLearningPrefs::changed, this,
        [this] { refresh(m_notebookID, m_notebookTitle, m_notebookCreatedAt); });
    return bar;
}

// No chip, or an index outside the list, comes out as no persona. With Tutor stored, index 1
// (Tutor again) stores nothing, while index 2 replaces it with Analyst.
void MindChatColumnPane::setPersona(std::optional<int> chip)
{
    const auto persona = personaChips().value(chip.value_or(0));
    MindChatLearningPrefs &prefs = m_model->learningPrefs();
    // The chosen persona's chip again clears the choice.
    prefs.setAPIPersona(persona && prefs.apiPersonaID() == persona ? std::nullopt : persona);
    // A click flips a checkable button by itself, whatever the stored choice is. Refreshing here
    // sets all the chips from the preferences again, so at most the one that matches stays
    // checked.
    refresh(m_notebookID, m_notebookTitle, m_notebookCreatedAt);
}

void MindChatColumnPane::refresh(const QString &notebookID, const QString &notebookTitle, const QString &createdAt)
{
    // Stored before anything is rebuilt, since the hero reads the title and date and the action
    // items compare the ID. Calls from inside the pane pass these same members, and assigning a
    // string to itself changes nothing.
    m_notebookID = notebookID;
    m_notebookTitle = notebookTitle;
    m_notebookCreatedAt = createdAt;
    const bool busy = m_model->busy();
    const bool offline = m_model->showingOffline();
    m_researchButton->setEnabled(!busy && !offline);
    m_export->setVisible(!m_model->chatMessages().isEmpty());
    m_learningBar->setVisible(m_showLearningChrome);
    const MindChatLearningPrefs &prefs = m_model->learningPrefs();
    m_learningToggle->setEnabled(!busy && !offline);
    if (m_learningToggle->isChecked() != prefs.learningMode())
        m_learningToggle->setChecked(prefs.learningMode());
    for (int i = 0; i < m_personaChips.size(); ++i)
        m_personaChips.at(i)->setChecked(personaChips().at(i) == prefs.apiPersonaID());
    rebuildHero();
    rebuildCards();
    refreshActionItems();
}

// Keeps one extractor per notebook. It is given the notebook's ID when made, so moving from
// notebook A to B drops it and makes another, while a new answer in the same notebook only changes
// its text. With no answer it is removed and none is made.
void MindChatColumnPane::refreshActionItems()
{
    const QString answer = m_model->lastAssistantMessage();
    if (m_actions && (answer.isEmpty() || m_actionsNotebookID != m_notebookID)) {
        m_actions->hide();
        m_actions->deleteLater();
        // Cleared at once, although the widget lives until the event loop deletes it: the test
        // below decides by this pointer whether to make a new one.
        m_actions = nullptr;
    }
    if (answer.isEmpty())
        return;
    if (!m_actions) {
        // A chip replaces what the composer holds; the user sends it as usual.
        m_actions
            = new MindActionItemExtractor(m_notebookID, [this](const QString &text) { m_model->setChatInput(text); });
        m_actionsNotebookID = m_notebookID;
        m_actionsSlot->addWidget(m_actions);
    }
    m_actions->setText(answer);
}

// Makes the hero anew on each refresh, or leaves the slot without one once the chat has something
// to show.
void MindChatColumnPane::rebuildHero()
{
    if (m_heroHolder) {
        // Hidden now, deleted later: a click on the old hero may be what led here.
        m_heroHolder->hide();
        m_heroHolder->deleteLater();
    }
    // Hiding the holder does not mark the hero inside it as hidden, and shownItems() asks the hero
    // itself. Without this the old hero would still be listed until its deletion.
    if (m_hero)
        m_hero->hide();
    // Streaming content that is set but still empty counts as a running answer, so the hero goes
    // before the first words arrive.
    const bool empty = m_model->chatMessages().isEmpty() && !m_model->streamingContent().has_value();
    if (!empty)
        return;
    const QList<MindClient::Source> sources = m_model->sources();
    // Sources and ready sources are told apart: with three sources of which none is ready, the
    // hero invites a conversation but offers no starter questions. They appear from the first
    // ready one.
    int ready = 0;
    for (const MindClient::Source &source : sources)
        ready += source.status == u"ready" ? 1 : 0;
    auto *hero = new QWidget;
    hero->setObjectName(QStringLiteral("mind-chat-empty-hero"));
    auto *layout = new QVBoxLayout(hero);
    layout->setSpacing(sources.isEmpty() ? 12 : 14);
    layout->setContentsMargins(0, 20, 0, 20);
    auto *icon = plainLabel();
    icon->setAlignment(Qt::AlignCenter);
    const QString muted = MindPaneColors::muted(mindPalette(this)).name();
    QFont titleFont = font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    if (!sources.isEmpty()) {
        hero->setProperty("variant", QStringLiteral("start"));
        icon->setPixmap(mindIcon(QStringLiteral("mail-reply-all"), -1).pixmap(40, 40));
        layout->addWidget(icon);
        auto *title = plainLabel(mindText(u"mind.chat.startConversation"));
        title->setFont(titleFont);
        title->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        auto *hint = caption(mindText(u"mind.chat.startConversationHint"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(muted));
        layout->addWidget(hint);
        if (ready >= 1) {
            auto *starters = new QWidget;
            starters->setObjectName(QStringLiteral("mind-chat-empty-starters"));
            starters->setMaximumWidth(420);
            auto *list = new QVBoxLayout(starters);
            list->setSpacing(8);
            for (const char16_t *key : {u"mind.chat.emptyStarter1", u"mind.chat.emptyStarter2",
                     u"mind.chat.emptyStarter3", u"mind.chat.emptyStarter4"}) {
                // A narrow column cuts a starter short; the whole question is its tooltip.
                auto *row = new MindElidingButton(QIcon(), mindText(key));
                row->setObjectName(QStringLiteral("mind-chat-starter"));
                const QPalette colours = mindPalette(this);
                row->setStyleSheet(QStringLiteral("QPushButton { color: %3; text-align: left; padding: 10px 12px;"
                                                  " background: %1; border: 1px solid %2; border-radius: 10px; }")
                                       .arg(MindPaneColors::inset(colours).name(),
                                           MindPaneColors::border(colours).name(QColor::HexArgb),
                                           colours.color(QPalette::ButtonText).name(QColor::HexArgb)));
                // The key is kept and not the text, so the question is looked up at the moment of
                // the click. It goes into the composer's input, where the user can still change
                // it.
                const QString textKey = QString::fromUtf16(key);
                connect(
                    row, &QPushButton::clicked, this, [this, textKey] { m_model->setChatInput(mindText(textKey)); });
                list->addWidget(row);
            }
            layout->addWidget(starters, 0, Qt::AlignHCenter);
        }
    } else {
        hero->setProperty("variant", QStringLiteral("empty"));
        icon->setPixmap(mindIcon(QStringLiteral("folder"), QStyle::SP_DirIcon).pixmap(44, 44));
        layout->addWidget(icon);
        // A title made only of spaces counts as missing. Any other title is shown as it is, with
        // its outer spaces kept.
        const QString title
            = m_notebookTitle.trimmed().isEmpty() ? mindText(u"mind.library.untitled") : m_notebookTitle;
        auto *titleLabel = plainLabel(title);
        titleLabel->setObjectName(QStringLiteral("mind-chat-hero-title"));
        titleLabel->setTextFormat(Qt::PlainText);
        titleLabel->setFont(titleFont);
        titleLabel->setAlignment(Qt::AlignCenter);
        layout->addWidget(titleLabel);
        // This branch runs only without sources, so the count filled in here is 0.
        auto *meta = caption(AppLanguageStore::fillPlaceholders(mindText(u"mind.chat.notebookMeta"),
            {QString::number(sources.size()), formatNotebookDate(m_notebookCreatedAt)}));
        meta->setObjectName(QStringLiteral("mind-chat-hero-meta"));
        meta->setAlignment(Qt::AlignCenter);
        meta->setStyleSheet(QStringLiteral("color: %1;").arg(muted));
        layout->addWidget(meta);
    }
    m_hero = hero;
    // In a short window the hero scrolls: the composer below it keeps the room it needs.
    auto *holder = new QScrollArea;
    holder->setObjectName(QStringLiteral("mind-chat-empty-hero-scroll"));
    holder->setFrameShape(QFrame::NoFrame);
    holder->setWidgetResizable(true);
    holder->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    holder->viewport()->setAutoFillBackground(false);
    mindOpaqueScrollBar(holder);
    // The scroll area becomes the hero's owner, so deleting the holder on the next rebuild deletes
    // the hero with it.
    holder->setWidget(hero);
    m_heroHolder = holder;
    m_heroSlot->addWidget(holder);
}

// Builds all the cards afresh from the chat state, in a fixed order and each under its own
// condition. What the buttons show as enabled is settled here too, so a change of busy state or
// selection reaches them with the next rebuild.
void MindChatColumnPane::rebuildCards()
{
    if (m_cards) {
        m_cards->hide();
        m_cards->deleteLater();
    }
    // A reference into the model, meant for this build only. The click handlers keep copies of a
    // question or an address, or ask the model again, and do not hold on to it.
    const MindChatState &chat = m_model->chatState();
    const QPalette &colours = mindPalette(this);
    auto *cards = new QWidget;
    auto *layout = new QVBoxLayout(cards);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QString secondary = MindPaneColors::muted(colours).name();

    if (!chat.followUpQuestions.isEmpty()) {
        auto *strip = new QWidget;
        strip->setObjectName(QStringLiteral("mind-chat-follow-ups"));
        auto *stripLayout = new QVBoxLayout(strip);
        stripLayout->setContentsMargins(0, 0, 0, 0);
        stripLayout->setSpacing(4);
        auto *label = caption(mindText(u"mind.chat.followUps").toUpper(), 0.8, true);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
        stripLayout->addWidget(label);
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        for (const QString &question : chat.followUpQuestions) {
            auto *button = new QPushButton(question);
            connect(button, &QPushButton::clicked, this, [this, question] { m_model->setChatInput(question); });
            row->addWidget(button);
        }
        row->addStretch(1);
        auto *scroll = new QScrollArea;
        auto *rowWidget = new QWidget;
        // The buttons went into a layout without a parent; setting it on the widget makes them
        // that widget's children.
        rowWidget->setLayout(row);
        scroll->setWidget(rowWidget);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Measured after the buttons are in the row, as the hint comes from them. The vertical bar
        // is off, so the height has to fit one row, and questions too long for the column scroll
        // sideways.
        scroll->setFixedHeight(rowWidget->sizeHint().height() + 4);
        stripLayout->addWidget(scroll);
        layout->addWidget(strip);
    }
    // Statistics need at least two listings: for a single price the lowest, highest, average and
    // median are all that same price.
    if (chat.priceStats && chat.priceStats->count > 1) {
        const MindClient::PriceStats &stats = *chat.priceStats;
        QFrame *price = card(QStringLiteral("mind-chat-price-stats"), tint(accent(colours), 0.08f), 8);
        auto *title = caption(mindText(u"mind.chat.priceStatsTitle"), 0.85, true);
        title->setStyleSheet(QStringLiteral("color: %1;").arg(accent(colours).name()));
        price->layout()->addWidget(title);
        price->layout()->addWidget(caption(AppLanguageStore::fillPlaceholders(mindText(u"mind.chat.priceStatsListings"),
                                               {QString::number(stats.count)}),
            0.8));
        auto *cells = new QHBoxLayout;
        cells->setSpacing(12);
        const QList<std::pair<const char16_t *, qint64>> values {{u"mind.chat.priceStatsMin", stats.min_rub},
            {u"mind.chat.priceStatsMax", stats.max_rub}, {u"mind.chat.priceStatsAvg", stats.avg_rub},
            {u"mind.chat.priceStatsMedian", stats.median_rub}};
        for (const auto &[key, value] : values) {
            auto *cell = new QVBoxLayout;
            cell->setSpacing(2);
            auto *name = caption(mindText(key), 0.8);
            name->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
            cell->addWidget(name);
            cell->addWidget(caption(formatRub(value), 0.85, true));
            cells->addLayout(cell);
        }
        cells->addStretch(1);
        // layout() answers a plain QLayout, which cannot take a nested layout. The cast holds
        // because card() gives its frame a QVBoxLayout, and it must change if card() does.
        static_cast<QVBoxLayout *>(price->layout())->addLayout(cells);
        layout->addWidget(price, 0, Qt::AlignLeft);
    }
    const QColor red = MindPaneColors::readable(QColor(255, 69, 58), colours);
    if (chat.marketplaceBlocked) {
        QFrame *blocked = card(QStringLiteral("mind-chat-marketplace-blocked"), tint(QColor(Qt::red), 0.08f), 8);
        // Compared as optionals, so a block without a reason is simply unequal and gets the
        // general title.
        const bool avito = chat.marketplaceBlockReason == std::optional<QString>(QStringLiteral("avito_ip_block"));
        auto *title = caption(
            mindText(avito ? u"mind.chat.marketplaceBlockedAvito" : u"mind.chat.marketplaceBlockedTitle"), 0.85, true);
        title->setObjectName(QStringLiteral("mind-chat-marketplace-title"));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(red.name()));
        blocked->layout()->addWidget(title);
        blocked->layout()->addWidget(caption(mindText(u"mind.chat.marketplaceBlockedBody"), 0.8));
        auto *paste = new QPushButton(mindText(u"mind.chat.marketplacePasteHtml"));
        paste->setObjectName(QStringLiteral("mind-chat-marketplace-paste"));
        paste->setFlat(true);
        paste->setEnabled(!m_model->busy());
        connect(paste, &QPushButton::clicked, this, [this] {
            if (m_callbacks.openMarketplacePasteSheet)
                m_callbacks.openMarketplacePasteSheet();
        });
        blocked->layout()->addWidget(paste);
        layout->addWidget(blocked, 0, Qt::AlignLeft);
    }
    // A step that is set but empty gets no card, just like one that is missing.
    if (chat.autoFlowStep && !chat.autoFlowStep->isEmpty()) {
        QFrame *flow = card(QStringLiteral("mind-chat-auto-flow"), tint(accent(colours), 0.08f), 8);
        auto *line = caption(*chat.autoFlowStep, 0.85, true);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(accent(colours).name()));
        flow->layout()->addWidget(line);
        layout->addWidget(flow);
    }
    if (chat.coverageGap) {
        const QColor orange = MindPaneColors::readable(QColor(255, 149, 0), colours);
        QFrame *gap = card(QStringLiteral("mind-chat-coverage-gap"), tint(QColor(255, 149, 0), 0.08f), 8);
        auto *title = caption(mindText(u"mind.chat.coverageGapTitle"), 0.85, true);
        title->setStyleSheet(QStringLiteral("color: %1;").arg(orange.name()));
        gap->layout()->addWidget(title);
        gap->layout()->addWidget(caption(mindText(u"mind.chat.coverageGapBody"), 0.8));
        // The query line is an extra: without one the card still shows its text and the button.
        if (chat.findSourcesQuery && !chat.findSourcesQuery->isEmpty()) {
            auto *query = caption(*chat.findSourcesQuery, 0.8);
            query->setWordWrap(false);
            // Replaces the caption's font whole, so the size is the system's fixed-width size and
            // not the scaled one.
            query->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            gap->layout()->addWidget(query);
        }
        auto *find = new QPushButton(mindText(u"mind.chat.coverageGapFindSources"));
        find->setObjectName(QStringLiteral("mind-chat-coverage-find"));
        connect(find, &QPushButton::clicked, this, [this] {
            // The callback starts work that outlasts the click, so it is detached under a name and
            // not waited for. The notebook's ID is read at the click, not when the card was built.
            if (m_callbacks.findSourcesFromChat)
                detach(m_callbacks.findSourcesFromChat(m_notebookID), QStringLiteral("Mind find sources"));
        });
        gap->layout()->addWidget(find);
        layout->addWidget(gap, 0, Qt::AlignLeft);
    }
    if (!chat.researchHits.isEmpty()) {
        const QColor purple(175, 82, 222);
        QFrame *research
            = card(QStringLiteral("mind-chat-research-hits"), tint(purple, 0.06f), 12, tint(purple, 0.25f));
        auto *head = new QHBoxLayout;
        auto *label = caption(mindText(u"mind.chat.researchPreview").toUpper(), 0.8, true);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
        head->addWidget(label);
        head->addStretch(1);
        auto *dismiss = new QPushButton(mindText(u"mind.chat.researchDismiss"));
        dismiss->setObjectName(QStringLiteral("mind-chat-research-dismiss"));
        dismiss->setFlat(true);
        connect(dismiss, &QPushButton::clicked, this, [this] { m_model->dismissResearchHits(); });
        head->addWidget(dismiss);
        static_cast<QVBoxLayout *>(research->layout())->addLayout(head);
        for (const MindClient::ResearchHit &hit : chat.researchHits) {
            // Up to three lines: the title, the address and the snippet if there is one. A hit
            // without a title has its address on the first line as well.
            QString text = hit.title.isEmpty() ? hit.url : hit.title;
            text += u'\n' + hit.url;
            if (hit.snippet && !hit.snippet->isEmpty())
                text += u'\n' + *hit.snippet;
            auto *tick = new QCheckBox(text);
            tick->setObjectName(QStringLiteral("mind-chat-research-hit"));
            // Set before the signal is connected, so building the list does not write the
            // selection back into the model.
            tick->setChecked(chat.researchSelected.contains(hit.url));
            const QString url = hit.url;
            connect(tick, &QCheckBox::toggled, this, [this, url](bool on) {
                // Starts from the model's selection at the time of the click, not from the one the
                // card was built with. Ticking A and then B reads {A} and stores {A, B}; a set
                // captured earlier would lose A.
                QSet<QString> selected = m_model->chatState().researchSelected;
                if (on)
                    selected.insert(url);
                else
                    selected.remove(url);
                m_model->setResearchSelected(selected);
            });
            research->layout()->addWidget(tick);
        }
        auto *ingest = new QPushButton(mindText(u"mind.chat.researchIngest"));
        ingest->setObjectName(QStringLiteral("mind-chat-research-ingest"));
        ingest->setEnabled(!m_model->busy() && !chat.researchSelected.isEmpty());
        connect(ingest, &QPushButton::clicked, this, [this] {
            if (m_callbacks.ingestResearchHits)
                detach(m_callbacks.ingestResearchHits(m_notebookID), QStringLiteral("Mind research ingest"));
        });
        research->layout()->addWidget(ingest);
        layout->addWidget(research, 0, Qt::AlignLeft);
    }
    // Kept even when no condition above held; the holder is then empty and shownItems() finds
    // nothing in it.
    m_cards = cards;
    m_cardsSlot->addWidget(cards);
}

// Answers the object names of the optional parts now showing, grouped by part and not by their
// place on screen. The chat body, persona row and disclaimer are left out.
QStringList MindChatColumnPane::shownItems() const
{
    QStringList shown;
    // isVisibleTo() asks whether the bar would show if the pane did, so the answer does not depend
    // on the window being on screen.
    if (m_learningBar->isVisibleTo(this))
        shown.append(m_learningBar->objectName());
    if (m_hero && !m_hero->isHidden())
        shown.append(m_hero->objectName());
    if (m_export->isVisibleTo(this))
        shown.append(m_export->objectName());
    if (m_cards) {
        // Only direct children count, which are the cards themselves; the named buttons and labels
        // inside them stay out of the list.
        for (QWidget *item : m_cards->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!item->isHidden())
                shown.append(item->objectName());
        }
    }
    if (m_actions && !m_actions->isHidden())
        shown.append(m_actions->objectName());
    return shown;
}

} // namespace murmela

#include "moc_MindChatColumnPane.cpp"
