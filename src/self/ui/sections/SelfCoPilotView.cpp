/*
 * Passes typed instructions to a CoPilotController and shows the draft it holds. Text flows from
 * the input field to scheduleUpdate(), and draftChanged brings it back through render(). The view
 * keeps no copy of the draft: render() and onInsert() both read it from the controller, so what is
 * inserted is the controller's current draft.
 */
#include "self/ui/sections/SelfCoPilotView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/UiText.h"
#include "self/actions/CoPilotController.h"

namespace murmela {

namespace {

// Made hidden, so an empty line takes no room: render() decides on the failure line, and the first
// click on the button shows the insert message.
QLabel *caption(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setVisible(false);
    return label;
}

} // namespace

// The controller is a child of the view and is destroyed with it, so the plain pointer needs no
// delete.
SelfCoPilotView::SelfCoPilotView(SessionProvider session, SelfMailDraftBridge::Opener opener, QWidget *parent)
    : QGroupBox(uitext::t(u"self.companion.copilotTitle"), parent)
    , m_controller(new CoPilotController(std::move(session), this))
    , m_opener(std::move(opener))
    , m_to(new QLineEdit(this))
    , m_subject(new QLineEdit(this))
    , m_draft(new QLabel(this))
    , m_failure(caption(this, QStringLiteral("self-copilot-failure")))
    , m_input(new QPlainTextEdit(this))
    , m_insert(new QPushButton(uitext::t(u"self.companion.insertMail"), this))
    , m_insertMessage(caption(this, QStringLiteral("self-copilot-insert-message")))
{
    setObjectName(QStringLiteral("self-copilot"));
    m_to->setObjectName(QStringLiteral("self-copilot-to"));
    m_to->setPlaceholderText(uitext::t(u"self.companion.copilotTo"));
    m_subject->setObjectName(QStringLiteral("self-copilot-subject"));
    m_subject->setPlaceholderText(uitext::t(u"self.companion.copilotSubject"));
    m_draft->setObjectName(QStringLiteral("self-copilot-draft"));
    m_draft->setWordWrap(true);
    // Without this the label would guess the format, and a draft that looks like HTML would be
    // rendered instead of shown as written.
    m_draft->setTextFormat(Qt::PlainText);
    m_draft->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A label does not fill its own background by default; the role set next has an effect only
    // with this.
    m_draft->setAutoFillBackground(true);
    m_draft->setBackgroundRole(QPalette::AlternateBase);
    m_draft->setContentsMargins(8, 8, 8, 8);
    m_failure->setStyleSheet(QStringLiteral("color: #C25E00;"));
    m_failure->setText(uitext::t(u"self.companion.copilotFailed"));
    m_input->setObjectName(QStringLiteral("self-copilot-input"));
    m_input->setPlaceholderText(uitext::t(u"self.companion.copilotInput"));
    // Between two and five lines of text plus 12 pixels: a line spacing of 16 gives a height from
    // 44 to 92. Beyond that the field scrolls.
    const int line = m_input->fontMetrics().lineSpacing();
    m_input->setMinimumHeight(line * 2 + 12);
    m_input->setMaximumHeight(line * 5 + 12);
    m_insert->setObjectName(QStringLiteral("self-copilot-insert"));
    m_insertMessage->setForegroundRole(QPalette::PlaceholderText);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_to);
    layout->addWidget(m_subject);
    layout->addWidget(m_draft);
    layout->addWidget(m_failure);
    layout->addWidget(m_input);
    layout->addWidget(m_insert, 0, Qt::AlignLeft);
    layout->addWidget(m_insertMessage);

    // Only the instructions ask for a draft; the recipient and subject go with the next one.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        m_controller->scheduleUpdate(m_to->text(), m_subject->text(), m_input->toPlainText(), m_controller->draft());
    });
    // After construction this signal is the one thing that runs render(), so the failure line,
    // too, changes only when it fires.
    connect(m_controller, &CoPilotController::draftChanged, this, &SelfCoPilotView::render);
    connect(m_insert, &QPushButton::clicked, this, &SelfCoPilotView::onInsert);
    render();
}

void SelfCoPilotView::render()
{
    const QString draft = m_controller->draft();
    m_draft->setText(draft.isEmpty() ? uitext::t(u"self.companion.copilotDraftEmpty") : draft);
    m_draft->setForegroundRole(draft.isEmpty() ? QPalette::PlaceholderText : QPalette::WindowText);
    m_failure->setVisible(m_controller->failed());
    // Trimmed here but not above: a draft of blanks alone is shown as it is, while the button
    // stays disabled.
    m_insert->setEnabled(!draft.trimmed().isEmpty());
}

// Recipient and subject are read at the click, so edits made after the draft arrived are used. The
// returned text stays visible until the next click replaces it.
void SelfCoPilotView::onInsert()
{
    m_insertMessage->setText(
        SelfMailDraftBridge::insert(m_to->text(), m_subject->text(), m_controller->draft(), m_opener));
    m_insertMessage->setVisible(true);
}

} // namespace murmela
