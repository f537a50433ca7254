#pragma once

#include "mind/ui/chat/MindChatStyle.h"

class QLabel;
class QToolButton;

namespace murmela {

// One code block of an answer: its language in capitals, the sandbox hint, a copy button and
// the code in a monospaced font the user can select.
class MindCodeFenceView final : public MindChatCard
{
    Q_OBJECT

public:
    // How long the button says the code was copied.
    static constexpr int kCopiedMs = 1600;

    MindCodeFenceView(const QString &language, const QString &code, QWidget *parent = nullptr);

    QString language() const { return m_language; }
    QString code() const { return m_code; }
    bool copied() const { return m_copied; }
    QToolButton *copyButton() const { return m_copy; }

    // Puts the code alone on the clipboard.
    void copy();

private:
    void showCopied(bool copied);

    QString m_language;
    QString m_code;
    bool m_copied = false;
    int m_copyRound = 0;
    QToolButton *m_copy;
};

} // namespace murmela
