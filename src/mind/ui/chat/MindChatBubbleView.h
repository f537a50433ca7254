#pragma once

#include <functional>

#include <QWidget>

#include <QCoro/QCoroTask>

#include "mind/chat/MindChatPieces.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace murmela {

class MindChatCard;
class MindChatRichContentView;

// One chat message: a question on the right, an answer on the left with its rich content, its
// images and PDFs, the disclosure of its cited sources, and under an answer the copy, feedback
// and save-as-insight actions.
class MindChatBubbleView final : public QWidget
{
    Q_OBJECT

public:
    // Stores an answer as an insight of a notebook; true when the service kept it.
    using InsightSaver = std::function<QCoro::Task<bool>(QString notebookID, MindChatMessage message)>;

    MindChatBubbleView(MindChatMessage message, QString notebookID, QWidget *parent = nullptr);

    const MindChatMessage &message() const { return m_message; }
    // The text of a message still streaming: only the text is drawn again.
    void setText(const QString &text);

    // The service's save by default.
    static void setInsightSaver(InsightSaver saver);

    MindChatRichContentView *richContent() const { return m_rich; }
    QLabel *plainText() const { return m_plain; }
    // Opens the whole of a text shown in part; hidden while it is shown whole.
    QPushButton *wholeTextButton() const { return m_whole; }
    QToolButton *copyButton() const { return m_copy; }
    QToolButton *saveButton() const { return m_save; }
    QToolButton *sourcesToggle() const { return m_sourcesToggle; }
    QWidget *sourcesList() const { return m_sources; }
    QLabel *insightErrorLine() const { return m_insightError; }
    bool insightBusy() const { return m_insightBusy; }
    bool insightSaved() const { return m_insightSaved; }

    // Puts the message text, unchanged, alone on the clipboard.
    void copy();
    void saveInsight();

Q_SIGNALS:
    // The user asked for the preview of `citation`.
    void citationActivated(const murmela::MindChatCitation &citation);

private:
    void addAttachments(QLayout *layout);
    void addSources(QLayout *layout);
    void addActions(QLayout *layout);
    void showInsightState();

    MindChatMessage m_message;
    QString m_notebookID;
    MindChatCard *m_card = nullptr;
    MindChatRichContentView *m_rich = nullptr;
    QLabel *m_plain = nullptr;
    QPushButton *m_whole = nullptr;
    QToolButton *m_copy = nullptr;
    QToolButton *m_save = nullptr;
    QToolButton *m_sourcesToggle = nullptr;
    QWidget *m_sources = nullptr;
    QLabel *m_insightError = nullptr;
    bool m_insightBusy = false;
    bool m_insightSaved = false;
    bool m_insightFailed = false;
};

} // namespace murmela
