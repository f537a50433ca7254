/*
 * Shows one meeting of the service and hands the user's question, template choice and hub request
 * to its model. The constructor builds the widgets, wires them to the model and calls refresh()
 * once; afterwards each changed signal runs refresh(), which writes the model's state into the
 * widgets again. load() is apart from construction, so the code that opens the dialog decides when
 * the request starts. Since refresh() also writes into the inputs, the question field and the
 * template picker are wired so that the model's own values do not come back as edits.
 */
#include "meetings/ui/MeetingDetailView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/LongText.h"
#include "foundation/ui/ScreenStyle.h"
#include "meetings/window/MeetingDetailModel.h"

namespace murmela {

MeetingDetailView::MeetingDetailView(
    MeetingDetailModel *model, std::function<void(const QUrl &)> opener, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_open(std::move(opener))
{
    // The model must not be null, as it is used here without a check, and its creator must not
    // delete it: the dialog does.
    m_model->setParent(this);
    AppLanguageStore &language = AppLanguageStore::shared();
    setObjectName(QStringLiteral("meetings-detail"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(620, 460);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    m_title = ScreenStyle::label(this, ScreenStyle::TextRole::Title2, ScreenStyle::Tone::Primary, true);
    m_error = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Danger);
    m_error->setWordWrap(true);
    m_tabs = new QTabWidget(this);
    m_summary = new QTextBrowser(this);
    m_summary->setObjectName(QStringLiteral("meetings-summary"));
    m_tabs->addTab(m_summary, QStringLiteral("Summary"));
    m_transcript = new QTextBrowser(this);
    m_transcript->setObjectName(QStringLiteral("meetings-transcript"));
    m_tabs->addTab(m_transcript, QStringLiteral("Transcript"));
    auto *askPane = new QWidget(this);
    auto *askColumn = new QVBoxLayout(askPane);
    askColumn->setSpacing(8);
    m_question = new QLineEdit(askPane);
    m_question->setPlaceholderText(QStringLiteral("Ask about this meeting"));
    m_ask = new QPushButton(QStringLiteral("Ask"), askPane);
    m_ask->setObjectName(QStringLiteral("meetings-ask"));
    m_answer = new QTextBrowser(askPane);
    m_answer->setObjectName(QStringLiteral("meetings-answer"));
    askColumn->addWidget(m_question);
    askColumn->addWidget(m_ask, 0, Qt::AlignLeft);
    askColumn->addWidget(m_answer, 1);
    m_tabs->addTab(askPane, QStringLiteral("Ask"));
    auto *templateRow = new QHBoxLayout;
    m_templateLabel = ScreenStyle::label(this, ScreenStyle::TextRole::Body);
    m_templateLabel->setText(QStringLiteral("Summary template"));
    m_template = new QComboBox(this);
    m_template->setObjectName(QStringLiteral("meetings-template"));
    templateRow->addWidget(m_templateLabel);
    templateRow->addWidget(m_template, 1);
    auto *hub = new QPushButton(language.t(u"meetings.openInHub"), this);
    QLabel *hubHint = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    hubHint->setWordWrap(true);
    hubHint->setText(language.t(u"meetings.openInHubHint"));
    column->addWidget(m_title);
    column->addWidget(m_error);
    column->addWidget(m_tabs, 1);
    column->addLayout(templateRow);
    column->addWidget(hub, 0, Qt::AlignLeft);
    column->addWidget(hubHint);

    connect(m_model, &MeetingDetailModel::changed, this, &MeetingDetailView::refresh);
    // Every change of the text, typed or set through accessibility.
    connect(m_question, &QLineEdit::textChanged, m_model, [this](const QString &text) {
        // When refresh() puts "Why?" from the model into the field, textChanged brings "Why?"
        // here, and the equal text ends the round trip.
        if (text != m_model->question())
            m_model->setQuestion(text);
    });
    connect(m_ask, &QPushButton::clicked, this, [this] { detach(m_model->ask(), QStringLiteral("meeting question")); });
    // activated reports a choice by the user, not setCurrentIndex(), so refilling the picker in
    // refresh() does not call selectTemplate().
    connect(m_template, &QComboBox::activated, this, [this](int index) {
        detach(m_model->selectTemplate(m_template->itemData(index).toString()), QStringLiteral("meeting template"));
    });
    // Without a hub URL the click does nothing; the opener is tested too, because calling an empty
    // std::function throws.
    connect(hub, &QPushButton::clicked, this, [this] {
        if (const std::optional<QUrl> url = m_model->hubURL(); url && m_open)
            m_open(*url);
    });
    refresh();
}

void MeetingDetailView::load()
{
    // exchange() returns the old value while setting the new one: the first call gets false and
    // goes on, later ones get true and return, even if the first load failed.
    if (std::exchange(m_loaded, true))
        return;
    detach(m_model->load(), QStringLiteral("meeting details"));
}

// Has to cope with a model that has loaded nothing yet: a missing transcript or answer gives an
// empty text, and a missing meeting hides the template picker.
void MeetingDetailView::refresh()
{
    m_title->setText(m_model->titleText());
    setWindowTitle(m_model->titleText());
    m_error->setText(m_model->error().value_or(QString()));
    m_error->setVisible(m_model->error().has_value());
    // The service's texts in paragraphs of bounded length: a view lays out each paragraph whole,
    // and one unbroken run of a megabyte would hold it for minutes.
    m_summary->setPlainText(LongText::inPieces(m_model->summaryText()));

    // One selectable text: the speaker in small bold over each segment.
    QString transcript;
    if (const auto body = m_model->transcript()) {
        for (const auto &segment : body->segments) {
            // Names and texts are escaped because the result goes to setHtml(), where a "<" in
            // them would be read as markup.
            transcript += QStringLiteral("<p><small><b>") + m_model->speakerName(segment.speaker_id).toHtmlEscaped()
                + QStringLiteral("</b></small><br>");
            // The loop body runs at least once, so that an empty segment still closes the
            // paragraph opened for its speaker. If pieceEnd() cut a text of 1500 characters at
            // 900, the first pass would add 0 to 900 to the speaker's paragraph and the second
            // would put 900 to 1500 in one of its own.
            qsizetype at = 0;
            do {
                const qsizetype end = LongText::pieceEnd(segment.text, at, segment.text.size());
                transcript += (at > 0 ? QStringLiteral("<p>") : QString())
                    + segment.text.mid(at, end - at).toHtmlEscaped() + QStringLiteral("</p>");
                at = end;
            } while (at < segment.text.size());
        }
    }
    m_transcript->setHtml(transcript);
    // setText() moves the cursor to the end and clears the undo history, so the field is left
    // alone while it already matches.
    if (m_question->text() != m_model->question())
        m_question->setText(m_model->question());
    m_ask->setEnabled(m_model->canAsk());
    QString answer;
    if (const auto reply = m_model->answer()) {
        answer = reply->answer;
        for (const auto &citation : reply->citations.value_or(QList<MeetingsClient::AskCitation> {}))
            answer += u'\n' + MeetingDetailModel::citationLine(citation);
    }
    m_answer->setPlainText(LongText::inPieces(answer));

    const bool picker = m_model->meeting() && !m_model->templates().isEmpty();
    m_templateLabel->setVisible(picker);
    m_template->setVisible(picker);
    // Clearing and refilling changes the current index several times; the blocker keeps those
    // steps quiet until refresh() returns.
    const QSignalBlocker quiet(m_template);
    m_template->clear();
    for (const auto &item : m_model->templates())
        m_template->addItem(item.title, item.id);
    // findData() gives -1 when the selected template is not in the list, which leaves the picker
    // with nothing chosen.
    m_template->setCurrentIndex(m_template->findData(m_model->selectedTemplateID()));
}

} // namespace murmela

#include "moc_MeetingDetailView.cpp"
