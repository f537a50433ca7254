/*
 * Builds the dialog that picks a notebook and sends one clipboard entry to it. The constructor
 * creates the widgets, shows the loading state and starts a coroutine that fetches the notebooks.
 * Results and failures are written to the state members, and refresh() then derives the visible
 * page and the button from them. refresh() also runs on each change of the store, whose sending
 * flag controls the send button and the busy bar. Both the store and the notebook source are held
 * by reference and must outlive the dialog.
 */
#include "clipboard/ui/ClipboardMindPickerSheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/Error.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ui/ClipboardTexts.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using ClipboardTexts::t;

namespace {

// The values double as indexes into m_content, so the pages must be inserted there in this order.
enum PickerPage { kLoadingPage, kMessagePage, kPickerPage };

} // namespace

ClipboardMindPickerSheet::ClipboardMindPickerSheet(
    ClipboardEntry entry, ClipboardStore &store, ClipboardMindNotebooks &notebooks, QWidget *parent)
    : QDialog(parent)
    , m_entry(std::move(entry))
    , m_store(store)
    , m_source(notebooks)
{
    setWindowTitle(t(u"clipboard.mindPickNotebook"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    auto *title = plainLabel(t(u"clipboard.mindPickNotebook"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    layout->addWidget(title);

    m_content = new QStackedWidget(this);
    auto *loading = new QProgressBar(m_content);
    loading->setRange(0, 0);
    m_messageLabel = plainLabel(m_content);
    m_messageLabel->setWordWrap(true);
    m_picker = new QComboBox(m_content);
    // `activated` fires for the user's choices and not for setCurrentIndex(), so refresh() can
    // move the picker without overwriting m_selectedID.
    connect(m_picker, &QComboBox::activated, this,
        [this](int index) { m_selectedID = m_picker->itemData(index).toString(); });
    m_content->insertWidget(kLoadingPage, loading);
    m_content->insertWidget(kMessagePage, m_messageLabel);
    m_content->insertWidget(kPickerPage, m_picker);
    layout->addWidget(m_content);

    auto *buttons = new QHBoxLayout;
    m_send = new QPushButton(t(u"clipboard.mindSend"), this);
    m_cancel = new QPushButton(t(u"clipboard.cancel"), this);
    connect(m_send, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> choice = effectiveChoice())
            detach(send(*choice), QStringLiteral("Clipboard send to Mind"));
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_send);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_sending = new QProgressBar(this);
    m_sending->setRange(0, 0);
    m_sending->setMaximumSize(60, 8);
    layout->addWidget(m_sending);
    layout->addStretch(1);

    ClipboardTexts::makeSheet(*this);
    connect(&m_store, &ClipboardStore::changed, this, &ClipboardMindPickerSheet::refresh);
    // Needs all the widgets above to exist. It also has to precede the load, which may already
    // settle the state.
    refresh();
    // The coroutine runs at once up to its first suspension, so the unavailable and signed-out
    // cases are settled, and loaded() emitted, before the constructor returns. A caller can read
    // state() for those.
    detach(loadNotebooks(), QStringLiteral("Clipboard notebooks"));
}

ClipboardMindPickerSheet::~ClipboardMindPickerSheet() = default;

std::optional<QString> ClipboardMindPickerSheet::effectiveChoice() const
{
    if (m_selectedID)
        return m_selectedID;
    if (!m_notebooks.isEmpty())
        return m_notebooks.first().id;
    return std::nullopt;
}

// Empty on the other pages, even if the label still holds an earlier message.
QString ClipboardMindPickerSheet::messageText() const
{
    return m_content->currentIndex() == kMessagePage ? m_messageLabel->text() : QString();
}

QCoro::Task<void> ClipboardMindPickerSheet::loadNotebooks()
{
    if (!m_source.isAvailable()) {
        m_state = State::Unavailable;
        m_message = t(u"clipboard.mindUnavailable");
        refresh();
        Q_EMIT loaded();
        co_return;
    }
    if (!m_source.isSignedIn()) {
        m_state = State::Failed;
        m_message = t(u"notify.commandSignIn.body");
        refresh();
        Q_EMIT loaded();
        co_return;
    }
    // The dialog can be destroyed while the request is pending, so no member may be touched after
    // the await until this pointer has been checked.
    QPointer<ClipboardMindPickerSheet> self(this);
    // Stays unset on failure, which keeps a failed request apart from a successful one that
    // returned no notebooks.
    std::optional<QList<ClipboardMindNotebooks::Notebook>> listed;
    QString error;
    try {
        auto list = m_source.listNotebooks();
        listed = co_await std::move(list);
    } catch (const std::exception &failure) {
        error = describe(failure);
    }
    if (!self)
        co_return;
    if (listed) {
        m_notebooks = *listed;
        // Preselects the first notebook; without any, the choice is reset and effectiveChoice()
        // returns nothing.
        m_selectedID = m_notebooks.isEmpty() ? std::nullopt : std::optional<QString>(m_notebooks.first().id);
        m_state = m_notebooks.isEmpty() ? State::Empty : State::Listed;
        m_picker->clear();
        for (const auto &notebook : m_notebooks)
            m_picker->addItem(notebook.title, notebook.id);
    } else {
        m_state = State::Failed;
        m_message = error;
    }
    refresh();
    Q_EMIT loaded();
}

// Takes the id by value so that the coroutine owns it across the await.
QCoro::Task<void> ClipboardMindPickerSheet::send(QString notebookID)
{
    QPointer<ClipboardMindPickerSheet> self(this);
    auto task = m_store.sendToMind(m_entry, notebookID);
    co_await std::move(task);
    // `self` is tested first because m_store is reached through the dialog, which may be gone.
    // Without an action message from the store the dialog stays open for another try.
    if (self && m_store.actionMessage())
        accept();
}

void ClipboardMindPickerSheet::refresh()
{
    switch (m_state) {
    case State::Loading:
        m_content->setCurrentIndex(kLoadingPage);
        break;
    case State::Listed:
        m_content->setCurrentIndex(kPickerPage);
        // Restores the choice on every refresh: with notebooks A and B and B chosen, a store
        // change finds B at index 1 again. findData() gives -1 for an unknown id, which the max
        // turns into the first row.
        m_picker->setCurrentIndex(std::max(0, m_picker->findData(effectiveChoice().value_or(QString()))));
        break;
    case State::Empty:
        m_content->setCurrentIndex(kMessagePage);
        m_messageLabel->setForegroundRole(QPalette::PlaceholderText);
        m_messageLabel->setText(t(u"mind.selectNotebook"));
        break;
    case State::Failed:
    case State::Unavailable:
        m_content->setCurrentIndex(kMessagePage);
        m_messageLabel->setForegroundRole(QPalette::WindowText);
        ScreenStyle::applyTone(m_messageLabel, ScreenStyle::Tone::Danger);
        m_messageLabel->setText(m_message);
        break;
    }
    // The list is empty while loading and after a failure, so this also keeps sending disabled in
    // those states.
    m_send->setEnabled(!m_store.isSendingToMind() && !m_notebooks.isEmpty());
    m_sending->setVisible(m_store.isSendingToMind());
}

} // namespace murmela

#include "moc_ClipboardMindPickerSheet.cpp"
