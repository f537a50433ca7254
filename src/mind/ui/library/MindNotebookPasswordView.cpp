/*
 * Shows one of four pages for a notebook's password: verify, set, remove or enable. The first show
 * looks up the lock state, and the buttons start coroutines that verify, set or remove the
 * password. The page is never stored: update derives it, and every button's state, from m_mode,
 * m_locked, m_lockKnown, m_verified and m_busy, so a change to these must be followed by update.
 * The view may be destroyed during a co_await, so a coroutine that uses members afterwards first
 * checks a QPointer to it.
 */
#include "mind/ui/library/MindNotebookPasswordView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/library/MindNotebookKeychain.h"
#include "mind/window/MindCallOutcome.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString label(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Made without a parent; the layout in screenPage gives it one.
QLineEdit *secureField(const QString &placeholder, const QString &name)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    return field;
}

QPushButton *button(const QString &label, const QString &name)
{
    auto *made = new QPushButton(label);
    made->setObjectName(name);
    return made;
}

// Adding the widgets to the layouts makes them children of the page, which then owns them. Either
// list may be empty, as on the enable page, which has no rows. The stretches keep the buttons to
// the left and the content at the top.
QWidget *screenPage(std::initializer_list<QWidget *> rows, std::initializer_list<QWidget *> buttons)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *row : rows)
        layout->addWidget(row);
    auto *line = new QHBoxLayout;
    for (QWidget *b : buttons)
        line->addWidget(b);
    line->addStretch(1);
    layout->addLayout(line);
    layout->addStretch(1);
    return page;
}

} // namespace

// The keychain is used without a null test by the lookup, verify and change coroutines, so it must
// be a valid object for as long as the view lives.
MindNotebookPasswordView::MindNotebookPasswordView(QString notebookID, QString notebookTitle,
    std::function<void()> onUnlocked, MindNotebookKeychain *keychain, QWidget *parent)
    : QWidget(parent)
    , m_notebookID(std::move(notebookID))
    , m_onUnlocked(std::move(onUnlocked))
    , m_keychain(keychain)
    , m_screens(new QStackedWidget)
    , m_verifyField(secureField(label(u"mind.password.placeholder"), QStringLiteral("mindPasswordVerifyField")))
    , m_unlock(button(label(u"mind.password.unlock"), QStringLiteral("mindPasswordUnlock")))
    , m_change(button(label(u"mind.password.change"), QStringLiteral("mindPasswordChange")))
    , m_toRemove(button(label(u"mind.password.remove"), QStringLiteral("mindPasswordToRemove")))
    , m_newField(secureField(label(u"mind.password.newPlaceholder"), QStringLiteral("mindPasswordNewField")))
    , m_confirmField(
          secureField(label(u"mind.password.confirmPlaceholder"), QStringLiteral("mindPasswordConfirmField")))
    , m_save(button(label(u"mind.password.save"), QStringLiteral("mindPasswordSave")))
    , m_removeField(secureField(label(u"mind.password.placeholder"), QStringLiteral("mindPasswordRemoveField")))
    , m_remove(button(label(u"mind.password.remove"), QStringLiteral("mindPasswordRemove")))
    , m_enable(button(label(u"mind.password.enable"), QStringLiteral("mindPasswordEnable")))
    , m_errorLabel(plainLabel())
{
    setObjectName(QStringLiteral("mindNotebookPasswordView"));
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto *heading = plainLabel(notebookTitle);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *subtitle = plainLabel(label(u"mind.password.subtitle"));
    subtitle->setWordWrap(true);
    subtitle->setEnabled(false);
    layout->addWidget(subtitle);
    auto *hint = plainLabel(label(u"mind.password.currentHint"));
    // update finds the hint by this name, so the two must stay the same.
    hint->setObjectName(QStringLiteral("mindPasswordCurrentHint"));
    hint->setWordWrap(true);
    hint->setEnabled(false);
    // The order of these four calls sets the indexes 0 to 3 that update picks from.
    m_screens->addWidget(screenPage({m_verifyField, hint}, {m_unlock, m_change, m_toRemove}));
    m_screens->addWidget(screenPage({m_newField, m_confirmField}, {m_save}));
    m_screens->addWidget(screenPage({m_removeField}, {m_remove}));
    m_screens->addWidget(screenPage({}, {m_enable}));
    layout->addWidget(m_screens);
    m_errorLabel->setObjectName(QStringLiteral("mindPasswordError"));
    m_errorLabel->setWordWrap(true);
    ScreenStyle::applyTone(m_errorLabel, ScreenStyle::Tone::Danger);
    layout->addWidget(m_errorLabel);
    layout->addStretch(1);

    // Each edit runs update again, which is how the buttons turn on and off while the user types.
    for (QLineEdit *field : {m_verifyField, m_newField, m_confirmField, m_removeField})
        connect(field, &QLineEdit::textChanged, this, &MindNotebookPasswordView::update);
    connect(
        m_unlock, &QPushButton::clicked, this, [this] { detach(verify(), QStringLiteral("Mind password verify")); });
    connect(
        m_save, &QPushButton::clicked, this, [this] { detach(setPassword(), QStringLiteral("Mind password set")); });
    connect(m_remove, &QPushButton::clicked, this,
        [this] { detach(removePassword(), QStringLiteral("Mind password remove")); });
    connect(m_change, &QPushButton::clicked, this, [this] {
        m_newField->clear();
        setMode(Mode::Set);
    });
    connect(m_toRemove, &QPushButton::clicked, this, [this] { setMode(Mode::Remove); });
    connect(m_enable, &QPushButton::clicked, this, [this] { setMode(Mode::Set); });
    update();
}

// Counts characters as a reader sees them, not UTF-16 units. An "a" followed by "e" and a
// combining accent is three units, but the boundaries fall at 1 and 3, so the result is 2. At the
// end toNextBoundary gives -1, and empty text counts 0.
int MindNotebookPasswordView::visibleLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

void MindNotebookPasswordView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The exchange marks the view as shown and tests the old value in one step, so hiding and
    // showing it again starts no second lookup.
    if (!std::exchange(m_shownOnce, true))
        detach(refreshLockState(), QStringLiteral("Mind lock state"));
}

void MindNotebookPasswordView::setMode(Mode mode)
{
    m_mode = mode;
    update();
}

void MindNotebookPasswordView::update()
{
    // The enable page is the fallback. Verify mode on a notebook known to be unlocked lands there,
    // as do Set mode while the lock state is unknown and Remove mode without a lock. Verify mode
    // with an unknown state shows page 0.
    int page = 3;
    if (m_mode == Mode::Set && (m_locked || m_lockKnown))
        page = 1;
    else if ((m_locked || !m_lockKnown) && m_mode == Mode::Verify)
        page = 0;
    else if (m_locked && m_mode == Mode::Remove)
        page = 2;
    m_screens->setCurrentIndex(page);
    m_unlock->setEnabled(!m_busy && visibleLength(m_verifyField->text()) >= kMinimumLength);
    // Only someone who has just shown the current password may replace or remove it.
    m_change->setVisible(m_verified);
    m_toRemove->setVisible(m_verified);
    m_unlock->setVisible(!m_verified);
    m_verifyField->setVisible(!m_verified);
    if (auto *hint = findChild<QLabel *>(QStringLiteral("mindPasswordCurrentHint")))
        hint->setVisible(!m_verified);
    // Both conditions count: the new password needs the minimum number of visible characters and
    // must equal the confirmation exactly.
    m_save->setEnabled(
        !m_busy && visibleLength(m_newField->text()) >= kMinimumLength && m_newField->text() == m_confirmField->text());
    // The minimum length is not applied here; any text that is not empty can be sent.
    m_remove->setEnabled(!m_busy && !m_removeField->text().isEmpty());
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
}

// Asks for the lock state and picks the page from it. Without a session it ends quietly and leaves
// the page as it was.
QCoro::Task<void> MindNotebookPasswordView::refreshLockState()
{
    QPointer guard(this);
    // A verify that answers while this look is under way has the last word.
    const int answers = m_lockAnswers;
    // The guard is tested first, so the counter is not read from a destroyed view.
    const auto stale = [&] { return !guard || m_lockAnswers != answers; };
    auto pendingMindHostSession = mindHostSession();
    const auto found = co_await std::move(pendingMindHostSession);
    if (stale() || !found)
        co_return;
    auto pendingOutcomeOf
        = outcomeOf([&] { return MindClient::notebookLockState(found->baseURL, found->token, m_notebookID); });
    const auto state = co_await std::move(pendingOutcomeOf);
    if (stale())
        co_return;
    if (!state) {
        m_error = state.failure;
        update();
        co_return;
    }
    m_locked = state.value->locked;
    // Must be set before setMode(Mode::Set) below, or update would show the enable page instead of
    // the new password fields.
    m_lockKnown = true;
    if (!m_locked) {
        setMode(Mode::Set);
        co_return;
    }
    auto pendingLoadUnlockToken = m_keychain->loadUnlockToken(m_notebookID);
    const auto token = co_await std::move(pendingLoadUnlockToken);
    if (stale())
        co_return;
    // A stored token counts as unlocked without asking for the password. m_verified is left alone,
    // so this path does not reveal Change and Remove.
    if (token) {
        update();
        if (m_onUnlocked)
            m_onUnlocked();
        co_return;
    }
    setMode(Mode::Verify);
}

// Fetches the session, then marks the view busy and clears the old error. An empty result means
// there is no session or the view is gone, so the caller must return without touching members.
// After a session is returned, the caller has to reset m_busy itself.
QCoro::Task<std::optional<MindHostSession>> MindNotebookPasswordView::beginCall()
{
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    std::optional<MindHostSession> found = co_await std::move(pendingMindHostSession);
    if (!guard || !found)
        co_return std::nullopt;
    m_busy = true;
    m_error.reset();
    update();
    co_return found;
}

// Sends the typed password, and on success stores the unlock token and tells the host.
QCoro::Task<void> MindNotebookPasswordView::verify()
{
    QPointer guard(this);
    auto pendingBeginCall = beginCall();
    const auto found = co_await std::move(pendingBeginCall);
    if (!found)
        co_return;
    auto pendingOutcomeOf = outcomeOf([&] {
        return MindClient::verifyNotebookPassword(found->baseURL, found->token, m_notebookID, m_verifyField->text());
    });
    const auto answer = co_await std::move(pendingOutcomeOf);
    if (!guard)
        co_return;
    // Raised for a failed answer too, so a lookup still under way is dropped in either case.
    ++m_lockAnswers;
    if (!answer) {
        m_error = answer.failure;
    } else if (answer.value->ok && answer.value->unlock_token) {
        // Saved before m_onUnlocked runs, so the token is already stored when the host reacts.
        auto pendingSaveUnlockToken = m_keychain->saveUnlockToken(m_notebookID, *answer.value->unlock_token);
        co_await std::move(pendingSaveUnlockToken);
        // Saving is another suspension, so the earlier check no longer holds.
        if (!guard)
            co_return;
        m_locked = true;
        m_lockKnown = true;
        m_verified = true;
        // The typed password does not stay in the field once it has been accepted.
        m_verifyField->clear();
        m_busy = false;
        update();
        // Comes last, after busy is reset and the page refreshed; no member is used after it.
        if (m_onUnlocked)
            m_onUnlocked();
        co_return;
    }
    m_busy = false;
    update();
}

// Shared course of setting and removing: begin the call, run it, drop the stored token, then let
// `changed` write the new state. On failure `changed` is not run, so mode and lock state stay as
// they were and the error is shown.
template <typename Call>
QCoro::Task<void> MindNotebookPasswordView::changePassword(Call call, std::function<void()> changed)
{
    QPointer guard(this);
    auto pendingBeginCall = beginCall();
    const auto found = co_await std::move(pendingBeginCall);
    if (!found)
        co_return;
    auto pendingFailureOf = failureOf([&] { return call(*found); });
    const auto failure = co_await std::move(pendingFailureOf);
    if (!guard)
        co_return;
    if (failure) {
        m_error = failure;
    } else {
        // A token left behind would let a later refreshLockState report the notebook as unlocked
        // without asking for the password.
        auto pendingDeleteUnlockToken = m_keychain->deleteUnlockToken(m_notebookID);
        co_await std::move(pendingDeleteUnlockToken);
        if (!guard)
            co_return;
        // Runs while m_busy is still set; the update at the end shows what it wrote.
        changed();
    }
    m_busy = false;
    update();
}

QCoro::Task<void> MindNotebookPasswordView::setPassword()
{
    // A password already on the notebook is replaced only after it was verified here.
    if (m_locked && !m_verified)
        co_return;
    auto pendingChangePassword = changePassword(
        [this](const MindHostSession &session) {
            // The field is read when the call is made, after the session has arrived.
            return MindClient::setNotebookPassword(session.baseURL, session.token, m_notebookID, m_newField->text());
        },
        [this] {
            m_locked = true;
            m_lockKnown = true;
            // The view falls back to asking for the password: locked and in Verify mode gives page
            // 0, with Change and Remove hidden until the new password is verified.
            m_verified = false;
            // Set directly, since changePassword ends with update.
            m_mode = Mode::Verify;
            m_newField->clear();
            m_confirmField->clear();
        });
    co_await std::move(pendingChangePassword);
}

QCoro::Task<void> MindNotebookPasswordView::removePassword()
{
    // A verification in this view comes first, and the password typed on the remove page is sent
    // as well.
    if (!m_verified)
        co_return;
    auto pendingChangePassword = changePassword(
        [this](const MindHostSession &session) {
            return MindClient::clearNotebookPassword(
                session.baseURL, session.token, m_notebookID, m_removeField->text());
        },
        [this] {
            m_locked = false;
            m_lockKnown = true;
            m_verified = false;
            // With the state known and no lock, Set mode gives page 1, so a new password can be
            // entered straight away.
            m_mode = Mode::Set;
            m_removeField->clear();
        });
    co_await std::move(pendingChangePassword);
}

} // namespace murmela

#include "moc_MindNotebookPasswordView.cpp"
