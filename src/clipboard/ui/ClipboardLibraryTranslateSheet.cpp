/*
 * A dialog that has the store translate one entry and shows one of three pages: the start button
 * with any error, a busy bar, or the result. It keeps no progress of its own. startTranslation
 * hands the work to the store, whose changed signal leads to refresh, and refresh picks the page
 * from what the store holds at that moment. Because that state lives in the store and outlasts the
 * sheet, it is cleared both when a sheet is built and when it finishes.
 */
#include "clipboard/ui/ClipboardLibraryTranslateSheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ui/ClipboardTexts.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/DictationLanguagePreferences.h"
#include "platform/Pasteboard.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using ClipboardTexts::t;

namespace {

// These values are the page indexes of m_states, so the pages must be inserted in this order.
enum TranslatePage { kIdlePage, kTranslatingPage, kResultPage };

} // namespace

ClipboardLibraryTranslateSheet::ClipboardLibraryTranslateSheet(ClipboardEntry entry, ClipboardStore &store,
    QString &language, std::function<void(const QString &)> onInsert, QWidget *parent)
    : QDialog(parent)
    , m_entry(std::move(entry))
    , m_store(store)
    , m_language(language)
    , m_onInsert(std::move(onInsert))
{
    setWindowTitle(t(u"clipboard.translateTo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto *title = plainLabel(t(u"clipboard.translateTo"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    layout->addWidget(title);

    m_picker = new QComboBox(this);
    for (DictationLanguage code : DictationLanguageRawValues.all()) {
        const QString raw = toRaw(code);
        m_picker->addItem(t(QString(QStringLiteral("dictation.lang.") + raw)), raw);
    }
    // Chosen before the connection below, so showing the current language does not write it back.
    m_picker->setCurrentIndex(std::max(0, m_picker->findData(m_language)));
    connect(m_picker, &QComboBox::currentIndexChanged, this,
        [this](int index) { m_language = m_picker->itemData(index).toString(); });
    layout->addWidget(m_picker, 0, Qt::AlignLeft);

    m_states = new QStackedWidget(this);
    auto *idle = new QWidget(m_states);
    auto *idleLayout = new QVBoxLayout(idle);
    idleLayout->setContentsMargins(0, 0, 0, 0);
    m_translate = new QPushButton(t(u"clipboard.translate"), idle);
    connect(m_translate, &QPushButton::clicked, this, &ClipboardLibraryTranslateSheet::startTranslation);
    // The error sits on the idle page, so after a failure the reason appears under the button that
    // tries again.
    m_error = plainLabel(idle);
    m_error->setWordWrap(true);
    ScreenStyle::applyTone(m_error, ScreenStyle::Tone::Danger);
    idleLayout->addWidget(m_translate, 0, Qt::AlignLeft);
    idleLayout->addWidget(m_error);
    idleLayout->addStretch(1);

    auto *translating = new QWidget(m_states);
    auto *translatingLayout = new QHBoxLayout(translating);
    translatingLayout->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new QProgressBar(translating);
    // An empty range makes the bar show activity without a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(80);
    translatingLayout->addWidget(spinner);
    translatingLayout->addWidget(plainLabel(t(u"clipboard.translating"), translating));
    translatingLayout->addStretch(1);

    auto *result = new QWidget(m_states);
    auto *resultLayout = new QVBoxLayout(result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    m_result = new QTextBrowser(result);
    m_result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    resultLayout->addWidget(m_result, 1);
    auto *buttons = new QHBoxLayout;
    m_insert = new QPushButton(t(u"clipboard.insert"), result);
    m_copy = new QPushButton(t(u"clipboard.copy"), result);
    m_cancel = new QPushButton(t(u"clipboard.cancel"), result);
    connect(m_insert, &QPushButton::clicked, this, [this] {
        // The result is looked up at the press, not captured earlier, because the store may have
        // replaced or dropped it. The sheet does not close itself here; that is left to the
        // callback.
        if (m_onInsert && m_store.translateResult())
            m_onInsert(m_store.translateResult()->translated);
    });
    // The pasteboard knows its own writes, so the history does not record this one.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_store.translateResult())
            m_store.copyText(m_store.translateResult()->translated);
    });
    // Rejecting emits finished, which clears the store's translation state through the connection
    // below.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_insert);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    resultLayout->addLayout(buttons);

    m_states->insertWidget(kIdlePage, idle);
    m_states->insertWidget(kTranslatingPage, translating);
    m_states->insertWidget(kResultPage, result);
    layout->addWidget(m_states, 1);

    ClipboardTexts::makeSheet(*this);
    // Runs before the first refresh, so the result or error of an earlier sheet is not shown for
    // this entry.
    m_store.clearTranslateState();
    connect(&m_store, &ClipboardStore::changed, this, &ClipboardLibraryTranslateSheet::refresh);
    connect(this, &QDialog::finished, this, [this] { m_store.clearTranslateState(); });
    // No signal has arrived yet, so the first page and its size are set by hand.
    refresh();
}

ClipboardLibraryTranslateSheet::~ClipboardLibraryTranslateSheet() = default;

// A running request comes first, so a result the store may still hold is not shown while a new one
// is on its way.
ClipboardLibraryTranslateSheet::State ClipboardLibraryTranslateSheet::state() const
{
    if (m_store.isTranslating())
        return State::Translating;
    return m_store.translateResult() ? State::Result : State::Idle;
}

QString ClipboardLibraryTranslateSheet::errorText() const
{
    // isHidden asks about the label's own flag. isVisible would also be false while the sheet is
    // not on screen, and an existing error would be missed.
    return m_error->isHidden() ? QString() : m_error->text();
}

QString ClipboardLibraryTranslateSheet::resultText() const
{
    return m_result->toPlainText();
}

// Starts the work and returns without waiting for it. The pages follow through the store's changed
// signal, not through a return value.
void ClipboardLibraryTranslateSheet::startTranslation()
{
    // The language read at the press is the one the request keeps.
    detach(m_store.translateText(m_entry.text, m_language), QStringLiteral("Clipboard translate"));
}

void ClipboardLibraryTranslateSheet::refresh()
{
    switch (state()) {
    case State::Translating:
        m_states->setCurrentIndex(kTranslatingPage);
        break;
    case State::Result:
        m_states->setCurrentIndex(kResultPage);
        // The signal can come while the result is unchanged. Setting the same text again would
        // lose the reader's scroll position and selection.
        if (m_result->toPlainText() != m_store.translateResult()->translated)
            m_result->setPlainText(m_store.translateResult()->translated);
        break;
    case State::Idle:
        m_states->setCurrentIndex(kIdlePage);
        m_error->setVisible(m_store.translateError().has_value());
        // Cleared when there is no error, so the hidden label keeps no old message.
        m_error->setText(m_store.translateError().value_or(QString()));
        break;
    }
    // The sheet is as large as the page it shows: the others take no room.
    for (int page = 0; page < m_states->count(); ++page)
        m_states->widget(page)->setSizePolicy(
            page == m_states->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored,
            page == m_states->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // The size policies have just changed, so the layout around the stack is asked to measure it
    // again.
    m_states->updateGeometry();
}

} // namespace murmela

#include "moc_ClipboardLibraryTranslateSheet.cpp"
