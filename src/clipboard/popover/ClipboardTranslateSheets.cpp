/*
 * Lets the user pick a target language, start a translation and then insert or copy the outcome.
 * The derived constructors call build(), which lays out the picker and three stacked pages, and
 * refresh() picks the page from the store's state. A click on translate runs startTranslation(),
 * which hands the work to the store; the answer comes back through ClipboardStore::changed, not
 * through the task. The chosen language lives behind the get and set callbacks: the picker writes
 * it, language() reads it. One sheet translates a fixed entry, the other keeps rereading the
 * clipboard by a timer and on paint.
 */
#include "clipboard/popover/ClipboardTranslateSheets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "clipboard/ClipboardStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString sheetText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

QLabel *headline(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    // Scaled from the label's own font, so the heading keeps its proportion to the rest: 10 pt
    // becomes 11 pt.
    font.setPointSizeF(font.pointSizeF() * 1.1);
    label->setFont(font);
    return label;
}

QLabel *captionHeading(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Every dictation language, in its table's order, as the library's sheet offers them too.
const QList<DictationLanguage> &languages()
{
    // Built once, on first use. A language's place in this list is also its row in the picker, and
    // the first selection, the change handler and setLanguage() convert by that index, so the
    // picker must not be sorted or filtered on its own.
    static const QList<DictationLanguage> all = [] {
        const auto values = DictationLanguageRawValues.all();
        return QList<DictationLanguage>(values.begin(), values.end());
    }();
    return all;
}

} // namespace

// Leaves the widgets to build(), which the derived constructors call. build() ends in refresh(),
// which asks the virtual canTranslate(); called from this constructor, that would reach the base
// version instead of the derived one.
ClipboardTranslateSheetBase::ClipboardTranslateSheetBase(
    ClipboardStore &store, ClipboardTranslateLanguage language, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_language(std::move(language))
{
    setFixedSize(420, 360);
}

ClipboardTranslateSheetBase::~ClipboardTranslateSheetBase() = default;

// Call it once, from the derived constructor, after the members that canTranslate() needs are set.
// The pages go in as working, result, idle, because refresh() selects them by the indices 0, 1 and
// 2; a page added between them would shift those numbers.
void ClipboardTranslateSheetBase::build(
    const QString &title, QWidget *header, bool insertIsDefault, bool resultHasHeading)
{
    m_insertIsDefault = insertIsDefault;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(headline(title, this));
    if (header)
        column->addWidget(header);

    m_picker = new QComboBox(this);
    m_picker->setAccessibleName(sheetText(u"clipboard.translateTo"));
    for (DictationLanguage each : languages())
        m_picker->addItem(sheetText(QString(u"dictation.lang."_qs + toRaw(each))), toRaw(each));
    m_picker->setCurrentIndex(int(languages().indexOf(language())));
    // Connected after the first setCurrentIndex(), so showing the stored language does not write
    // it back. A cleared selection arrives as -1 and is ignored.
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < languages().size() && m_language.set)
            m_language.set(languages().at(index));
    });
    column->addWidget(m_picker, 0, Qt::AlignLeft);

    auto *states = new QWidget(this);
    m_states = new QStackedLayout(states);

    auto *working = new QWidget(states);
    auto *workingRow = new QHBoxLayout(working);
    workingRow->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new QProgressBar(working);
    // A range from 0 to 0 makes Qt draw a busy indicator instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(80);
    spinner->setTextVisible(false);
    workingRow->addWidget(spinner);
    auto *translating = plainLabel(sheetText(u"clipboard.translating"), working);
    translating->setForegroundRole(QPalette::PlaceholderText);
    workingRow->addWidget(translating);
    workingRow->addStretch(1);
    workingRow->setAlignment(Qt::AlignTop);
    m_states->addWidget(working);

    auto *result = new QWidget(states);
    auto *resultColumn = new QVBoxLayout(result);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(result);
    // The inner widget follows the viewport's width, so the word-wrapped result breaks its lines
    // there instead of growing sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (resultHasHeading)
        scroll->setMaximumHeight(200);
    auto *inner = new QWidget(scroll);
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    innerColumn->setSpacing(8);
    if (resultHasHeading)
        innerColumn->addWidget(captionHeading(sheetText(u"clipboard.preview"), inner));
    m_result = plainLabel(inner);
    m_result->setObjectName(u"translated"_qs);
    // A translation that contains HTML tags is shown as written, not rendered.
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    innerColumn->addWidget(m_result);
    innerColumn->addStretch(1);
    scroll->setWidget(inner);
    resultColumn->addWidget(scroll);
    auto *buttons = new QHBoxLayout;
    m_insert = new QPushButton(sheetText(u"clipboard.insert"), result);
    m_copy = new QPushButton(sheetText(u"clipboard.copy"), result);
    m_cancel = new QPushButton(sheetText(u"clipboard.cancel"), result);
    // QDialog is what acts on a default button. This sheet is a plain QWidget, so keyPressEvent()
    // handles Return itself, from the same flag.
    m_insert->setDefault(insertIsDefault);
    m_insert->setAutoDefault(insertIsDefault);
    m_copy->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_insert);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    resultColumn->addLayout(buttons);
    m_states->addWidget(result);

    auto *idle = new QWidget(states);
    auto *idleColumn = new QVBoxLayout(idle);
    idleColumn->setContentsMargins(0, 0, 0, 0);
    m_translate = new QPushButton(sheetText(u"clipboard.translate"), idle);
    m_translate->setAutoDefault(false);
    idleColumn->addWidget(m_translate, 0, Qt::AlignLeft);
    m_error = plainLabel(idle);
    m_error->setObjectName(u"error"_qs);
    m_error->setWordWrap(true);
    // The system red is too light for small text on a light page; a deeper red reads there.
    const bool darkPage = palette().color(QPalette::Window).lightness() < 128;
    m_error->setStyleSheet(darkPage ? u"color: #FF6961;"_qs : u"color: #C4000F;"_qs);
    QFont caption = m_error->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.92);
    m_error->setFont(caption);
    idleColumn->addWidget(m_error);
    idleColumn->addStretch(1);
    m_states->addWidget(idle);

    column->addWidget(states, 1);

    // Asks canTranslate() again at the click: the clipboard may have been emptied since the button
    // was last enabled.
    connect(m_translate, &QPushButton::clicked, this, [this] {
        if (canTranslate())
            startTranslation();
    });
    // Takes the text from the store, not from the label, and does nothing if the result has been
    // cleared in the meantime.
    connect(m_insert, &QPushButton::clicked, this, [this] {
        if (onInsert && m_store.translateResult())
            onInsert(m_store.translateResult()->translated);
    });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // Through the store's clipboard: an own write, so no history entry comes of it.
        if (m_store.translateResult())
            m_store.copyText(m_store.translateResult()->translated);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (onDismiss)
            onDismiss();
    });
    // Whatever alters the store's translation state reaches the page this way. With the sheet as
    // receiver, Qt drops the connection when the sheet is destroyed.
    connect(&m_store, &ClipboardStore::changed, this, &ClipboardTranslateSheetBase::refresh);
    refresh();
}

// Working is tested first, so a result still held from an earlier run stays off the page while a
// new one runs. A failure has no state of its own; it shows as Idle with an error text.
ClipboardTranslateSheetBase::State ClipboardTranslateSheetBase::state() const
{
    if (m_store.isTranslating())
        return State::Working;
    if (m_store.translateResult())
        return State::Result;
    return State::Idle;
}

// Asks the getter on each call, so a choice made in the picker counts only once the setter has
// stored it where the getter looks. English stands in when there is no getter.
DictationLanguage ClipboardTranslateSheetBase::language() const
{
    return m_language.get ? m_language.get() : DictationLanguage::En;
}

// Goes through the picker, whose change handler stores the language. Setting the language already
// selected emits no signal and so stores nothing.
void ClipboardTranslateSheetBase::setLanguage(DictationLanguage language)
{
    m_picker->setCurrentIndex(int(languages().indexOf(language)));
}

void ClipboardTranslateSheetBase::refresh()
{
    switch (state()) {
    case State::Working:
        m_states->setCurrentIndex(0);
        break;
    case State::Result:
        // The result can be dereferenced here because state() has just found it present.
        m_result->setText(m_store.translateResult()->translated);
        m_states->setCurrentIndex(1);
        break;
    case State::Idle:
        m_error->setText(m_store.translateError().value_or(QString()));
        // Without an error the label is hidden, not just empty, so it takes no room in the column.
        m_error->setVisible(m_store.translateError().has_value());
        m_translate->setEnabled(canTranslate());
        m_states->setCurrentIndex(2);
        break;
    }
}

// A result or error left in the store by another sheet must not appear here, so it is cleared
// first. The refresh that follows sets the page even if clearing emits no signal.
void ClipboardTranslateSheetBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store.clearTranslateState();
    refresh();
}

void ClipboardTranslateSheetBase::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_store.clearTranslateState();
}

// Return inserts only on the result page of a sheet built with insertIsDefault, and it goes
// through the button's click so that both ways share one handler. Keys not used here go on to
// QWidget, which lets them travel to the parent.
void ClipboardTranslateSheetBase::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && m_insertIsDefault && state() == State::Result) {
        m_insert->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && onDismiss) {
        onDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

ClipboardPopoverTranslateSheet::ClipboardPopoverTranslateSheet(
    ClipboardEntry entry, ClipboardStore &store, ClipboardTranslateLanguage language, QWidget *parent)
    : ClipboardTranslateSheetBase(store, std::move(language), parent)
    , m_entry(std::move(entry))
{
    // No header, since the entry is already chosen; Return inserts and the result gets a heading.
    build(sheetText(u"clipboard.translateTo"), nullptr, true, true);
}

// The store gets the entry's full text and the language's code. The task is detached, so this
// returns at once and the page changes when the store reports.
void ClipboardPopoverTranslateSheet::startTranslation()
{
    auto task = store().translateText(m_entry.text, toRaw(language()));
    detach(std::move(task), QStringLiteral("clipboard entry translation"));
}

ClipboardCurrentTranslateSheet::ClipboardCurrentTranslateSheet(
    ClipboardStore &store, ClipboardTranslateLanguage language, QWidget *parent)
    : ClipboardTranslateSheetBase(store, std::move(language), parent)
{
    // The header's labels must exist before build() takes the header in, and readPasteboard() must
    // come after build() because it uses the translate button.
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_heading = captionHeading(sheetText(u"clipboard.currentClipboard"), header);
    m_preview = plainLabel(header);
    m_preview->setObjectName(u"pasteboardPreview"_qs);
    m_preview->setTextFormat(Qt::PlainText);
    m_preview->setWordWrap(true);
    QFont caption = m_preview->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.92);
    m_preview->setFont(caption);
    // Room for four lines and 2 pixels more; with a line spacing of 16 that is 66 pixels. Longer
    // text is cut off in the preview only.
    m_preview->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 4 + 2);
    m_noText = plainLabel(sheetText(u"clipboard.noClipboardText"), header);
    m_noText->setObjectName(u"noClipboardText"_qs);
    m_noText->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_heading);
    column->addWidget(m_preview);
    column->addWidget(m_noText);
    build(sheetText(u"clipboard.translateCurrent"), header, false, false);
    readPasteboard();
    // The clipboard changes without telling the sheet: look again while it is open.
    m_follow = new QTimer(this);
    m_follow->setInterval(750);
    connect(m_follow, &QTimer::timeout, this, &ClipboardCurrentTranslateSheet::readPasteboard);
    m_follow->start();
}

// Trimming makes a clipboard of nothing but spaces or line breaks count as empty, both for the
// preview and for canTranslate().
QString ClipboardCurrentTranslateSheet::pasteboardPreview() const
{
    return store().pasteboardText().trimmed();
}

bool ClipboardCurrentTranslateSheet::canTranslate() const
{
    return !pasteboardPreview().isEmpty();
}

// Passes only the language, not the preview's trimmed text; the store works from the clipboard
// itself.
void ClipboardCurrentTranslateSheet::startTranslation()
{
    auto task = store().translatePasteboard(toRaw(language()));
    detach(std::move(task), QStringLiteral("clipboard translation"));
}

// Reads before drawing, so a repaint does not wait for the next timer tick to show new clipboard
// text.
void ClipboardCurrentTranslateSheet::paintEvent(QPaintEvent *event)
{
    readPasteboard();
    ClipboardTranslateSheetBase::paintEvent(event);
}

void ClipboardCurrentTranslateSheet::readPasteboard()
{
    const QString text = pasteboardPreview();
    const bool has = !text.isEmpty();
    if (m_preview->text() != text)
        m_preview->setText(text);
    // Only on a change, so that reading at a drawing does not ask for another one.
    if (m_heading->isVisibleTo(this) != has || m_noText->isVisibleTo(this) == has) {
        // isVisibleTo() looks at the labels' own hidden flags, so the test also works before the
        // sheet is shown. In the constructor no label has been hidden yet, so one half of the test
        // is true whether there is text or not, and the first read sets all three.
        m_heading->setVisible(has);
        m_preview->setVisible(has);
        m_noText->setVisible(!has);
    }
    // Limited to Idle, the page that holds this button; refresh() sets it again on the way back
    // there.
    if (state() == State::Idle && translateButton()->isEnabled() != has)
        translateButton()->setEnabled(has);
}

} // namespace murmela

#include "moc_ClipboardTranslateSheets.cpp"
