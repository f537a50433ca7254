/*
 * Builds the whole block in the constructor; afterwards only the copy button changes. A click
 * writes the stored code to the clipboard, switches the button's text and starts a timer that
 * switches it back, with a running number deciding which timer may do so.
 */
#include "mind/ui/chat/MindCodeFenceView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/chat/MindChatClipboard.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

MindCodeFenceView::MindCodeFenceView(const QString &language, const QString &code, QWidget *parent)
    : MindChatCard(parent)
    , m_language(language)
    , m_code(code)
    , m_copy(new QToolButton)
{
    setObjectName(QStringLiteral("mindCodeFence"));
    const MindChatColors colors = MindChatColors::current();
    setColors(colors.inset, colors.hairline);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    auto *header = new QHBoxLayout;
    auto *tag = plainLabel(language.toUpper());
    tag->setObjectName(QStringLiteral("mindCodeLanguage"));
    tag->setFont(MindChatStyle::font(10, QFont::DemiBold));
    MindChatStyle::tint(tag, colors.secondary);
    auto *hint = plainLabel(AppLanguageStore::shared().t(u"mind.codeSandboxHint"));
    hint->setFont(MindChatStyle::font(10));
    MindChatStyle::tint(hint, colors.secondary);
    m_copy->setObjectName(QStringLiteral("mindCodeCopy"));
    m_copy->setAutoRaise(true);
    m_copy->setCursor(Qt::PointingHandCursor);
    m_copy->setFont(MindChatStyle::font(10, QFont::DemiBold));
    MindChatStyle::tint(m_copy, colors.accentInk);
    header->addWidget(tag);
    header->addStretch(1);
    header->addWidget(hint);
    header->addWidget(m_copy);
    layout->addLayout(header);
    auto *body = MindChatStyle::selectableText(code);
    body->setObjectName(QStringLiteral("mindCodeText"));
    body->setFont(MindChatStyle::monospace(11));
    // selectableText turns wrapping on; code keeps its own line breaks, so it is turned off again.
    body->setWordWrap(false);
    MindChatStyle::tint(body, colors.text);
    layout->addWidget(body);
    // Gives the button its first text.
    showCopied(false);
    connect(m_copy, &QToolButton::clicked, this, &MindCodeFenceView::copy);
}

void MindCodeFenceView::copy()
{
    MindChatClipboard::writeText(m_code);
    showCopied(true);
    // Only the last copy's timer turns the label back.
    const int round = ++m_copyRound;
    // Clicks at 0 and 1000 ms start rounds 1 and 2. The timer at 1600 ms finds m_copyRound at 2
    // and does nothing; the one at 2600 ms restores the label. With this as context, a timer does
    // not fire into a destroyed view.
    QTimer::singleShot(kCopiedMs, this, [this, round] {
        if (round == m_copyRound)
            showCopied(false);
    });
}

// Sets flag and label together, so copied() agrees with what the button says.
void MindCodeFenceView::showCopied(bool copied)
{
    m_copied = copied;
    m_copy->setText(AppLanguageStore::shared().t(copied ? u"mind.codeCopied" : u"common.copy"));
}

} // namespace murmela

#include "moc_MindCodeFenceView.cpp"
