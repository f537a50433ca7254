/*
 * Shows the view model's selected voice item with its player, text, versions, actions and
 * translation, or a placeholder when none is selected. The constructor builds the widgets once,
 * retranslate() gives them their texts, and refresh() copies the view model's state into them.
 * Input goes the other way, to the view model or its player, and the handlers ask for the selected
 * item at the moment of the click. The constructor connects only the widgets' own signals, so
 * refresh() has to be called from outside after the state changes.
 */
#include "voice/ui/VoiceItemDetailPane.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/InstantMenuButton.h"
#include "foundation/ui/PickedButton.h"
#include "voice/ui/VoiceUiText.h"
#include "foundation/config/DictationLanguagePreferences.h"
#include "foundation/ui/ScreenStyle.h"
#include "voice/ui/FlowActions.h"
#include "voice/ui/ShownPage.h"
#include "voice/ui/VoiceLibraryView.h"
#include "voice/ui/VoiceWaveformView.h"
#include "voice/window/VoiceLibraryViewModel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

using voiceui::t;

namespace {

// A word-wrapped label that lays its text out once for each width the layouts ask about: a
// selectable label lays out its whole text twice at every height-for-width query (at the asked
// width, then back at its own), and a transcript may run to pages.
class KeptHeightLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override
    {
        // QLabel's setText() is not virtual, so a new text is noticed here, at the next query, and
        // drops the heights measured for the old one.
        if (m_keptFor != text()) {
            m_keptFor = text();
            m_kept.clear();
        }
        for (const auto &[keptWidth, height] : m_kept) {
            if (keptWidth == width)
                return height;
        }
        const int height = QLabel::heightForWidth(width);
        // With and without the scroll bar, and the splitter's own passes.
        if (m_kept.size() == 4)
            m_kept.removeFirst();
        m_kept.append({width, height});
        return height;
    }

    // A word-wrapped label finds its size hint by laying its text out at three widths, the
    // narrowest of them one word a line; in the pane, whose width the window sets, the height for
    // a width is all the layouts need.
    QSize sizeHint() const override
    {
        // Before the first resize there is no width to go by, so about 80 average characters are
        // assumed: at 7 pixels each and without margins, 560.
        const QMargins margins = contentsMargins();
        // Once placed, its own width: the layouts ask the height for the hint's width too.
        const int width = testAttribute(Qt::WA_Resized)
            ? this->width()
            : std::min(fontMetrics().averageCharWidth() * 80 + margins.left() + margins.right(), maximumWidth());
        return {width, heightForWidth(width)};
    }
    // Its widest word wide, so that a long one (a link) widens the pane rather than being cut.
    QSize minimumSizeHint() const override
    {
        // A negative width means not measured yet. The text is compared as well, since a new text
        // does not reset the number.
        if (m_widestFor != text() || m_widest < 0) {
            m_widestFor = text();
            m_widest = widestWord(m_widestFor);
        }
        const QMargins margins = contentsMargins();
        return {m_widest + margins.left() + margins.right(),
            fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
    }

protected:
    bool event(QEvent *event) override
    {
        // What else the height follows: the font, the style, the margins.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::ContentsRectChange) {
            // Cleared before QLabel handles the event, so a size asked for during that handling is
            // measured afresh.
            m_kept.clear();
            m_widest = -1;
        }
        return QLabel::event(event);
    }

private:
    // The widest of the words longest in letters: measuring those few, not every word.
    int widestWord(const QString &text) const
    {
        // Views into `text`, not copies, so they are good only while this call runs.
        QList<QStringView> longest;
        qsizetype start = -1;
        // Runs one step past the end, so that a last word with no space after it is closed too.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !text.at(i).isSpace()) {
                if (start < 0)
                    start = i;
                continue;
            }
            if (start < 0)
                continue;
            const QStringView word = QStringView(text).mid(start, i - start);
            start = -1;
            // The list holds at most four words, longest first. Lengths 3, 5, 2, 4 are kept as 5,
            // 4, 3, 2; a following 6 goes to the front and the 2 drops out, while another 2 is
            // skipped here.
            if (longest.size() == 4 && word.size() <= longest.last().size())
                continue;
            const auto at = std::find_if(
                longest.begin(), longest.end(), [&](QStringView kept) { return kept.size() < word.size(); });
            longest.insert(at, word);
            if (longest.size() > 4)
                longest.removeLast();
        }
        // The letter count only picks the candidates; the font decides, since a word with fewer
        // but broader letters can be the wider one. A text without words gives 0 here.
        int widest = 0;
        for (const QStringView word : longest)
            widest = std::max(widest, fontMetrics().horizontalAdvance(word.toString()));
        // The text layout's rounding and its cursor, as the label's own measure has them.
        return widest + 2;
    }

    // Mutable because the const size queries fill them. The pairs in m_kept are a width and its
    // height, oldest first, and belong to the text in m_keptFor.
    mutable QString m_keptFor;
    mutable QList<std::pair<int, int>> m_kept;
    mutable QString m_widestFor;
    mutable int m_widest = -1;
};

// A box of selectable text on a faint fill with rounded corners.
QWidget *textBox(QWidget *parent, double opacity, QLabel **text, QLabel **caption = nullptr)
{
    // The caller gets the inner labels through the pointers, while the box owns them. The text is
    // set as plain text, so markup in a transcript shows as it was written.
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("voiceTextBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The style sheet takes alpha from 0 to 255: an opacity of 0.06 becomes 15, 0.08 becomes 20.
    const int alpha = int(opacity * 255);
    box->setStyleSheet(
        QStringLiteral("#voiceTextBox { background: rgba(128, 128, 128, %1); border-radius: 8px; }").arg(alpha));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    if (caption) {
        *caption = ScreenStyle::label(box, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
        column->addWidget(*caption);
    }
    *text = new KeptHeightLabel(box);
    (*text)->setWordWrap(true);
    (*text)->setTextFormat(Qt::PlainText);
    (*text)->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    (*text)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(*text);
    return box;
}

} // namespace

VoiceItemDetailPane::VoiceItemDetailPane(VoiceLibraryViewModel &vm, QWidget *parent)
    : QScrollArea(parent)
    , m_vm(vm)
{
    // The page follows the viewport's width, and its height follows from that width, so long texts
    // wrap and scroll downwards.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    m_pages = new ShownPage(this);
    setWidget(m_pages);

    m_placeholder = ScreenStyle::label(m_pages, ScreenStyle::TextRole::Title3, ScreenStyle::Tone::Secondary);
    m_placeholder->setAlignment(Qt::AlignCenter);
    // The order of the addPage() calls fixes the indexes: the placeholder is 0, which
    // showsPlaceholder() tests, and the content added last is 1. refresh() switches between them
    // by number.
    m_pages->addPage(m_placeholder);

    auto *content = new QWidget(m_pages);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    // Player block.
    auto *player = new QVBoxLayout;
    player->setSpacing(8);
    m_waveform = new VoiceWaveformView(QString(), 56, content);
    player->addWidget(m_waveform);
    m_audioMissing = ScreenStyle::label(content, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Secondary);
    player->addWidget(m_audioMissing);
    m_controls = new QWidget(content);
    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);
    m_play = new QToolButton(m_controls);
    m_play->setAutoRaise(true);
    m_play->setIconSize(QSize(36, 36));
    m_back = new QToolButton(m_controls);
    m_forward = new QToolButton(m_controls);
    m_back->setText(QStringLiteral("−5"));
    m_forward->setText(QStringLiteral("+5"));
    m_slider = new QSlider(Qt::Horizontal, m_controls);
    // Shown with each picked row, it must not take the keyboard: Space and the arrows belong to
    // the player, through the pane and the list.
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_time = ScreenStyle::label(m_controls, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    m_rate = new InstantMenuButton(m_controls);
    m_rate->setPopupMode(QToolButton::InstantPopup);
    m_rate->setFixedWidth(56);
    auto *rates = new QMenu(m_rate);
    for (const auto &[label, value] : {std::pair {"1×", 1.0}, {"1.5×", 1.5}, {"2×", 2.0}}) {
        // A plain copy for the handler, because a lambda could not capture a structured binding
        // before C++20.
        const double rate = value;
        rates->addAction(QString::fromUtf8(label), this, [this, rate] { m_vm.player().setRate(rate); });
    }
    m_rate->setMenu(rates);
    controls->addWidget(m_play);
    controls->addWidget(m_back);
    controls->addWidget(m_forward);
    controls->addWidget(m_slider, 1);
    controls->addWidget(m_time);
    controls->addWidget(m_rate);
    player->addWidget(m_controls);
    column->addLayout(player);

    connect(m_play, &QToolButton::clicked, this, [this] { m_vm.player().toggle(); });
    connect(m_back, &QToolButton::clicked, this, [this] { m_vm.player().seekBy(-5); });
    connect(m_forward, &QToolButton::clicked, this, [this] { m_vm.player().seekBy(5); });
    // While the handle is held, refresh() leaves the slider alone; otherwise the playback position
    // would pull it from under the pointer.
    connect(m_slider, &QSlider::sliderPressed, this, [this] { m_sliding = true; });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        // Cleared before the seek, so that a refresh caused by the seek may set the slider again.
        m_sliding = false;
        // The slider counts thousandths of the player's unit: a value of 2500 seeks to 2.5.
        m_vm.player().seekTo(m_slider->value() / 1000.0);
    });
    // Covers steps such as a click beside the handle. Qt emits this signal before the slider's
    // value changes, so the seek is queued and reads the new value. SliderMove is what a drag
    // reports, and a drag seeks on release.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            QMetaObject::invokeMethod(
                this, [this] { m_vm.player().seekTo(m_slider->value() / 1000.0); }, Qt::QueuedConnection);
    });

    // Text block.
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    m_polishedTab = new QPushButton(content);
    m_rawTab = new QPushButton(content);
    // A button group is exclusive by default, so checking one tab unchecks the other.
    auto *group = new QButtonGroup(this);
    for (QPushButton *tab : {m_polishedTab, m_rawTab}) {
        tab->setCheckable(true);
        group->addButton(tab);
        tabs->addWidget(tab);
    }
    tabs->addStretch(1);
    // Compares the buttons, not a number, since addButton() without an id hands out ids of its
    // own.
    onPicked(group, this, [this, group](int id) { m_vm.setShowRaw(group->button(id) == m_rawTab); });
    column->addLayout(tabs);
    column->addWidget(textBox(content, 0.06, &m_text));

    // Every text the item had, to bring one back.
    m_versionsRow = new QWidget(content);
    auto *versions = new QHBoxLayout(m_versionsRow);
    versions->setContentsMargins(0, 0, 0, 0);
    versions->setSpacing(8);
    m_versionsTitle = ScreenStyle::label(m_versionsRow, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    m_versions = new QComboBox(m_versionsRow);
    m_versions->setObjectName(QStringLiteral("voice-versions"));
    // The box's width comes from the 24 characters below, not from its longest entry, so long
    // transcript lines do not widen the pane.
    m_versions->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_versions->setMinimumContentsLength(24);
    // Reached with Tab but not focused by a click, so using the mouse here does not take Space and
    // the arrows from the player.
    m_versions->setFocusPolicy(Qt::TabFocus);
    m_restore = new QPushButton(m_versionsRow);
    m_restore->setFocusPolicy(Qt::TabFocus);
    m_restore->setObjectName(QStringLiteral("voice-restore-version"));
    versions->addWidget(m_versionsTitle);
    versions->addWidget(m_versions, 1);
    versions->addWidget(m_restore);
    column->addWidget(m_versionsRow);
    // The role after the user role holds whether the entry is the active version, which there is
    // no point in restoring. refreshVersions() sets it.
    connect(m_versions, &QComboBox::currentIndexChanged, this,
        [this] { m_restore->setEnabled(!m_versions->currentData(Qt::UserRole + 1).toBool()); });
    connect(m_restore, &QPushButton::clicked, this, [this] {
        // The default role holds the version's id. An empty box gives an empty string, and nothing
        // is restored.
        const QString version = m_versions->currentData().toString();
        if (const std::optional<VoiceItem> item = m_vm.selected(); item && !version.isEmpty())
            m_vm.restoreVersion(*item, version);
    });

    // Actions block.
    m_actionsTitle = ScreenStyle::label(content, ScreenStyle::TextRole::Headline, ScreenStyle::Tone::Primary, true);
    column->addWidget(m_actionsTitle);
    m_actions = new FlowActions(content);
    // Wraps an action so that it gets the item selected at the click, not the one selected when
    // the button was built, and does nothing when none is.
    const auto selectedDo = [this](auto action) {
        return [this, action] {
            if (const std::optional<VoiceItem> item = m_vm.selected())
                action(*item);
        };
    };
    // The first handler shows the pattern: the key names the button's text, and showRaw() is read
    // at the click, so the copy follows the tab shown then.
    connect(addAction("common.copy"), &QPushButton::clicked, this,
        selectedDo([this](const VoiceItem &item) { m_vm.copyText(item, m_vm.showRaw()); }));
    connect(addAction("voice.toNote"), &QPushButton::clicked, this,
        selectedDo([this](const VoiceItem &item) { m_vm.saveNote(item); }));
    connect(addAction("voice.toReminder"), &QPushButton::clicked, this,
        selectedDo([this](const VoiceItem &item) { m_vm.createReminder(item); }));
    connect(addAction("history.sendToMind"), &QPushButton::clicked, this,
        selectedDo([this](const VoiceItem &item) { m_vm.beginSendToMind(item); }));
    connect(addAction("voice.retranscribe"), &QPushButton::clicked, this, selectedDo([this](const VoiceItem &item) {
        auto task = m_vm.retranscribe(item);
        detach(std::move(task), QStringLiteral("voice re-transcription"));
    }));
    connect(addAction("voice.polish"), &QPushButton::clicked, this, selectedDo([this](const VoiceItem &item) {
        auto task = m_vm.polishLogical(item);
        detach(std::move(task), QStringLiteral("voice rewrite"));
    }));
    // Has no click handler, as its menu does the work. The member must be set before
    // buildTranslateMenu(), which makes the button the menu's parent.
    m_translate = addAction("voice.translate");
    buildTranslateMenu();
    connect(addAction("voice.pin"), &QPushButton::clicked, this,
        selectedDo([this](const VoiceItem &item) { m_vm.togglePin(item); }));
    QPushButton *remove = addAction("clipboard.delete");
    ScreenStyle::applyTone(remove, ScreenStyle::Tone::Danger);
    // The pane deletes nothing itself: it only emits the signal and leaves the rest to whoever
    // listens.
    connect(remove, &QPushButton::clicked, this, &VoiceItemDetailPane::deleteRequested);
    column->addWidget(m_actions);

    m_translationBox = textBox(content, 0.08, &m_translation, &m_translationCaption);
    column->addWidget(m_translationBox);
    m_message = ScreenStyle::label(content, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    // Takes the spare height of a tall window, so the blocks above stay together at the top.
    column->addStretch(1);
    m_pages->addPage(content);
}

// Makes a button without text and files it under its key, from which retranslate() sets the text.
// The grid must exist first, as it is the button's parent.
QPushButton *VoiceItemDetailPane::addAction(const char *key)
{
    auto *button = new QPushButton(m_actions);
    button->setFocusPolicy(Qt::TabFocus);
    m_actions->addWidget(button);
    m_actionButtons.append({QString::fromLatin1(key), button});
    return button;
}

// Finds a button by its key, or returns null. refresh() uses the result unchecked for
// "voice.retranscribe" and "voice.pin", so both keys must stay among those the constructor adds.
QPushButton *VoiceItemDetailPane::actionButton(const QString &key) const
{
    for (const auto &[name, button] : m_actionButtons) {
        if (name == key)
            return button;
    }
    return nullptr;
}

void VoiceItemDetailPane::buildTranslateMenu()
{
    auto *menu = new QMenu(m_translate);
    for (const DictationLanguage language : DictationLanguageRawValues.all()) {
        // The raw value is copied into each handler; only the label is upper-cased. A raw value
        // "de" would be listed as "DE" and passed on as "de".
        const QString target = toRaw(language);
        menu->addAction(target.toUpper(), this, [this, target] {
            if (const std::optional<VoiceItem> item = m_vm.selected()) {
                auto task = m_vm.translate(*item, target);
                detach(std::move(task), QStringLiteral("voice translation"));
            }
        });
    }
    // The button does not take ownership of a menu set on it; the parent given above does that.
    m_translate->setMenu(menu);
    InstantMenuButton::openMenuAtOnce(m_translate);
}

// Must run once before the pane has its labels, and again whenever the language changes.
void VoiceItemDetailPane::retranslate()
{
    m_placeholder->setText(t(u"voice.selectItem"));
    m_polishedTab->setText(t(u"voice.polished"));
    m_rawTab->setText(t(u"voice.raw"));
    m_actionsTitle->setText(t(u"voice.actions"));
    m_versionsTitle->setText(t(u"voice.versions"));
    m_restore->setText(t(u"voice.restoreVersion"));
    // Makes refreshVersions() build its list again even for the same versions, because the entries
    // contain dates written in the app's language.
    m_versionsOf.clear();
    m_back->setAccessibleName(t(u"voice.back5"));
    m_back->setToolTip(t(u"voice.back5"));
    m_forward->setAccessibleName(t(u"voice.forward5"));
    m_forward->setToolTip(t(u"voice.forward5"));
    m_rate->setAccessibleName(t(u"voice.speed"));
    m_rate->setToolTip(t(u"voice.speed"));
    for (const auto &[key, button] : m_actionButtons)
        button->setText(t(key));
    // Last, because some texts depend on the state: the loop above labels the pin button
    // "voice.pin", and this corrects it for a pinned item.
    refresh();
}

bool VoiceItemDetailPane::showsPlaceholder() const
{
    return m_pages->currentIndex() == 0;
}

bool VoiceItemDetailPane::showsPlayerControls() const
{
    // isHidden() tells whether the controls themselves were hidden, so the answer also holds
    // before the window is shown. With no item selected it is still that of the last item.
    return !m_controls->isHidden();
}

// Can be called at any time and as often as needed. Without a selection it only switches the page,
// and the hidden widgets keep the last item's content.
void VoiceItemDetailPane::refresh()
{
    const std::optional<VoiceItem> item = m_vm.selected();
    m_pages->setCurrentIndex(item ? 1 : 0);
    if (!item)
        return;
    const VoicePlayerModel &player = m_vm.player();
    // A player with nothing loaded may report a duration of 0, which must not be divided by. 15 of
    // 60 gives 0.25.
    const double progress = player.duration() > 0 ? player.currentTime() / player.duration() : 0;
    m_waveform->setPeaksJSON(item->waveformJSON);
    m_waveform->setProgress(progress);
    const bool audio = !m_vm.isAudioMissing(*item);
    // A waveform of audio that is gone would promise what cannot play.
    m_waveform->setVisible(audio);
    m_audioMissing->setVisible(!audio);
    // Two cases: the file cannot be found although the item does not say so, or the item itself is
    // marked as having no audio.
    m_audioMissing->setText(
        m_vm.isAudioFileGone(*item) && !item->audioMissing ? t(u"voice.audioFileGone") : t(u"voice.audioMissing"));
    m_controls->setVisible(audio);
    m_play->setIcon(themedIcon(
        player.isPlaying() ? QStringLiteral("media-playback-pause") : QStringLiteral("media-playback-start")));
    m_play->setText(player.isPlaying() ? QStringLiteral("❚❚") : QStringLiteral("▶"));
    // The sign set as text above is seen only when the theme has no such icon; the button would be
    // blank otherwise.
    m_play->setToolButtonStyle(m_play->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    m_play->setAccessibleName(player.isPlaying() ? t(u"voice.pause") : t(u"voice.play"));
    m_play->setToolTip(m_play->accessibleName());
    if (!m_sliding) {
        // The range comes before the value, which Qt clamps to it. A duration of 83.5 gives 0 to
        // 83500, and one of 0 still gives 0 to 10. Neither call triggers actionTriggered, so
        // following the playback causes no seek.
        m_slider->setRange(0, int(std::max(player.duration(), 0.01) * 1000));
        m_slider->setValue(int(player.currentTime() * 1000));
    }
    m_time->setText(VoiceLibraryView::durationText(qint64(player.currentTime() * 1000)).isEmpty()
            ? QStringLiteral("0:00")
            : VoiceLibraryView::durationText(qint64(player.currentTime() * 1000)));
    // One decimal with a point in every language: 1 shows as "1.0×", 1.5 as "1.5×".
    m_rate->setText(QString::asprintf("%.1f", player.rate()) + QStringLiteral("×"));
    if (player.errorMessage())
        m_time->setToolTip(*player.errorMessage());

    m_polishedTab->setChecked(!m_vm.showRaw());
    m_rawTab->setChecked(m_vm.showRaw());
    m_text->setText(m_vm.showRaw() ? item->rawText : item->displayText());
    refreshVersions(*item);
    // Needs the audio, and stays off while the item is being processed, so this button cannot
    // start a second run meanwhile.
    actionButton(QStringLiteral("voice.retranscribe"))->setEnabled(audio && !m_vm.processingIDs().contains(item->id));
    actionButton(QStringLiteral("voice.pin"))->setText(item->pinned ? t(u"voice.unpin") : t(u"voice.pin"));

    m_translationBox->setVisible(!item->translatedText.isEmpty());
    m_translationCaption->setText(AppLanguageStore::fillPlaceholders(t(u"voice.translation"), {item->translatedLang}));
    m_translation->setText(item->translatedText);
    m_message->setVisible(m_vm.message().has_value());
    m_message->setText(m_vm.message().value_or(QString()));
    // New labels can change the height of the buttons' row, and FlowActions itself announces a new
    // size only when a widget is added.
    m_actions->updateGeometry();
}

void VoiceItemDetailPane::refreshVersions(const VoiceItem &item)
{
    // The versions come from the store's queue: the list is built again when they have come.
    const QList<VoiceTranscriptVersion> versions = m_vm.versions(item);
    // Building the list again would lose the entry the user has just picked, so an unchanged list
    // of the same item is left as it is.
    if (item.id == m_versionsOf && versions == m_shownVersions)
        return;
    m_versionsOf = item.id;
    m_shownVersions = versions;
    // Clearing and filling move the current index, and the handler would run before an entry has
    // its active flag. With the signals held back, the restore button is set by hand at the end.
    const QSignalBlocker quiet(m_versions);
    m_versions->clear();
    const QLocale locale(toRaw(AppLanguageStore::shared().current()));
    for (const VoiceTranscriptVersion &version : versions) {
        const QString text = version.polishedText.trimmed().isEmpty() ? version.rawText : version.polishedText;
        // Line breaks and runs of spaces become single spaces, so that each version is one line.
        QString line = text.simplified();
        if (line.size() > 48)
            line = line.left(47) + QStringLiteral("…");
        m_versions->addItem(
            locale.toString(version.createdAt.toLocalTime(), QLocale::ShortFormat) + QStringLiteral(" · ") + line,
            version.id);
        // A second role beside the id that addItem() stored, read when the restore button is
        // enabled or disabled.
        m_versions->setItemData(m_versions->count() - 1, version.isActive, Qt::UserRole + 1);
    }
    // One text is nothing to choose from.
    m_versionsRow->setVisible(versions.size() >= 2);
    // The first entry added to an empty box becomes the current one, so this looks at the first
    // version in the list.
    m_restore->setEnabled(!m_versions->currentData(Qt::UserRole + 1).toBool());
}

void VoiceItemDetailPane::keyPressEvent(QKeyEvent *event)
{
    // The player's keys come first, handled by the same function the library view offers; whatever
    // it declines scrolls the pane as usual.
    if (VoiceLibraryView::handleKey(m_vm, event->key())) {
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void VoiceItemDetailPane::mousePressEvent(QMouseEvent *event)
{
    // A press that no child widget took gives the pane the keyboard, so the next keys arrive in
    // keyPressEvent().
    setFocus(Qt::MouseFocusReason);
    QScrollArea::mousePressEvent(event);
}

} // namespace murmela

#include "moc_VoiceItemDetailPane.cpp"
