#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QStringList>

#include "mind/chat/MindChatPieces.h"
#include "mind/ui/chat/MindChatStyle.h"

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;

namespace murmela {

class MindChatSourceFilterView;

// The input at the foot of a notebook's chat: the question field, the pending images and PDFs,
// the source filter, the attach menu, deep search, the voice button and the send button. It sends,
// searches and records nothing itself: it asks its host through its signals.
class MindChatInput final : public QWidget
{
    Q_OBJECT

public:
    // The files a picker returned, in pick order; empty when it was cancelled.
    using FilePicker = std::function<QStringList(QWidget *parent, bool pdf)>;

    explicit MindChatInput(QWidget *parent = nullptr);

    QString text() const;
    // Leaves the caret where it was when the text is the same.
    void setText(const QString &text);
    QList<QByteArray> pendingImages() const { return m_images; }
    QList<MindChatPDFAttachment> pendingPDFs() const { return m_pdfs; }
    void setPendingImages(const QList<QByteArray> &images);
    void setPendingPDFs(const QList<MindChatPDFAttachment> &pdfs);
    void setBusy(bool busy);
    // While an answer comes, Stop stands in for Send.
    void setAnswering(bool answering);
    void setRecording(bool recording);
    void setReadySourceCount(int count);
    void setDeepSearchAvailable(bool available);
    // The file panel by default.
    void setFilePicker(FilePicker picker) { m_picker = std::move(picker); }

    // Something to send: a non-blank text or an attachment.
    bool canSend() const;
    // Reads the files in order into the pending lists, leaving out those that cannot be read.
    void addFiles(const QStringList &paths, bool pdf);
    void removeImage(qsizetype position);
    void removePDF(const QString &id);

    QPlainTextEdit *field() const { return m_field; }
    QToolButton *sendButton() const { return m_send; }
    QToolButton *stopButton() const { return m_stop; }
    QToolButton *voiceButton() const { return m_voice; }
    QToolButton *attachButton() const { return m_attach; }
    QToolButton *deepSearchButton() const { return m_deepSearch; }
    // The chip choosing which sources a question draws on; hidden while the notebook has none.
    MindChatSourceFilterView *sourceFilter() const { return m_sourceFilter; }

Q_SIGNALS:
    // Return in the field or the send button: the host sends what the composer holds.
    void sendRequested();
    // The Stop of an answer under way.
    void stopRequested();
    void voiceToggleRequested();
    void deepSearchRequested();
    void textEdited(const QString &text);
    void attachmentsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // Where the card is too narrow for the whole row of controls, the source filter takes a
    // line of its own above them.
    void fitControls();
    void rebuildStrip();
    void pick(bool pdf);
    void fitField();

    QList<QByteArray> m_images;
    QList<MindChatPDFAttachment> m_pdfs;
    bool m_busy = false;
    bool m_recording = false;
    int m_readySources = 0;
    bool m_deepSearchAvailable = false;
    FilePicker m_picker;
    QScrollArea *m_strip;
    QHBoxLayout *m_stripRow;
    MindChatCard *m_card;
    QPlainTextEdit *m_field;
    MindChatSourceFilterView *m_sourceFilter;
    QHBoxLayout *m_controls = nullptr;
    QWidget *m_filterLine = nullptr;
    QToolButton *m_attach;
    QToolButton *m_deepSearch;
    QToolButton *m_voice;
    QToolButton *m_send;
    QToolButton *m_stop;
    bool m_answering = false;
};

} // namespace murmela
