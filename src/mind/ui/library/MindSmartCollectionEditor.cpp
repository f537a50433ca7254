/*
 * Builds the form of the dialog and sends what it holds to the service. Pressing the button starts
 * save(), which first gets an access token, then makes the service call, and in the end either
 * accepts the dialog or puts the failure in m_error. update() derives the button's state and the
 * error line from the title, m_saving and m_error, so it has to run after one of them changes
 * while the dialog stays open.
 */
#include "mind/ui/library/MindSmartCollectionEditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/window/MindCallOutcome.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString editorText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Spaces and tabs only: a line break typed at an end stays.
bool blankOfSpaces(const QString &text)
{
    // An empty text passes as well, since all_of holds for an empty range, so an untouched title
    // counts as blank.
    return std::all_of(
        text.cbegin(), text.cend(), [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

} // namespace

MindSmartCollectionEditor::MindSmartCollectionEditor(QWidget *parent)
    : QDialog(parent)
    , m_title(new QLineEdit)
    , m_filter(new QComboBox)
    , m_value(new QLineEdit)
    , m_notebook(new QLineEdit)
    , m_errorLabel(plainLabel())
    , m_save(new QPushButton(editorText(u"mind.smartCollection.save")))
{
    setObjectName(QStringLiteral("mindSmartCollectionEditor"));
    setWindowTitle(editorText(u"mind.smartCollection.edit"));
    setFixedWidth(420);
    auto *form = new QFormLayout(this);
    m_title->setObjectName(QStringLiteral("mindSmartCollectionTitle"));
    form->addRow(editorText(u"mind.smartCollection.title"), m_title);
    // The item data, not the translated label, is what save() sends as the filter.
    m_filter->addItem(editorText(u"mind.smartCollection.filterTag"), QStringLiteral("tag"));
    m_filter->addItem(editorText(u"mind.smartCollection.filterDate"), QStringLiteral("date_from"));
    m_filter->addItem(editorText(u"mind.smartCollection.filterSimilar"), QStringLiteral("similar_to"));
    form->addRow(editorText(u"mind.smartCollection.filter"), m_filter);
    form->addRow(editorText(u"mind.smartCollection.value"), m_value);
    form->addRow(editorText(u"mind.smartCollection.notebookOptional"), m_notebook);
    m_errorLabel->setObjectName(QStringLiteral("mindSmartCollectionError"));
    ScreenStyle::applyTone(m_errorLabel, ScreenStyle::Tone::Danger);
    m_errorLabel->setWordWrap(true);
    form->addRow(m_errorLabel);
    m_save->setObjectName(QStringLiteral("mindSmartCollectionSave"));
    form->addRow(m_save);
    connect(m_title, &QLineEdit::textChanged, this, &MindSmartCollectionEditor::update);
    connect(m_save, &QPushButton::clicked, this, [this] { detach(save(), QStringLiteral("Mind smart collection")); });
    // Brings the fresh form into its first state: the title is still empty, so the button starts
    // disabled, and the error line is hidden.
    update();
}

void MindSmartCollectionEditor::update()
{
    m_save->setEnabled(!m_saving && !blankOfSpaces(m_title->text()));
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
}

QCoro::Task<void> MindSmartCollectionEditor::save()
{
    // Checked again here because save() is public and can be called without going through the
    // button.
    if (m_saving || blankOfSpaces(m_title->text()))
        co_return;
    MindHost *host = MindHost::installed();
    if (!host)
        co_return;
    m_saving = true;
    update();
    // The dialog can be deleted while a call is awaited. After each co_await the guard is tested
    // before a member is touched.
    QPointer guard(this);
    QString token;
    try {
        auto pendingValidAccessToken = host->validAccessToken(host->apiBaseURL());
        token = co_await std::move(pendingValidAccessToken);
    } catch (const std::exception &) {
        // Without a token nothing is sent. The dialog stays open with its input, and clearing
        // m_saving lets the user press the button again.
        if (guard) {
            m_saving = false;
            update();
        }
        co_return;
    }
    if (!guard)
        co_return;
    auto pendingOutcomeOf = outcomeOf([&] {
        return MindClient::saveSmartCollection(host->apiBaseURL(), token, m_title->text(),
            m_filter->currentData().toString(), m_value->text(), m_notebook->text());
    });
    const auto saved = co_await std::move(pendingOutcomeOf);
    if (!guard)
        co_return;
    m_saving = false;
    if (saved) {
        accept();
        co_return;
    }
    // The input is kept, and update() shows the failure and enables the button for another try.
    m_error = saved.failure;
    update();
}

} // namespace murmela

#include "moc_MindSmartCollectionEditor.cpp"
