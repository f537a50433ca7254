/*
 * Lets the user pick, edit, import, export and sync personas held in a SelfPersonaStore. The
 * editor sheet works on its own draft and touches the store only on save or delete; it then emits
 * changedStore(), which makes the section push the list to the service. The section redraws in
 * refresh() when the store reports a change, and after its own coroutines set m_busy or m_error.
 * File dialogs come in through SelfPersonaFiles and answer by callback, possibly after the section
 * is gone, hence the QPointer checks.
 */
#include "self/ui/sections/SelfPersonaView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/SettingsFiles.h"
#include "foundation/ui/InstantMenuButton.h"
#include "foundation/L10n/UiText.h"
#include "self/client/SelfClient.h"
#include "self/personas/PersonaVoices.h"
#include "self/personas/SelfPersonaStore.h"
#include "foundation/ui/PickedButton.h"

namespace murmela {

using namespace SelfSections;
using namespace Qt::StringLiterals;

namespace {

constexpr const char *kExportName = "persona.murmela-persona.json";

// The order here is the order in the voice box. A voice missing from this table would leave the
// box without a selection, and draft() would then save the default voice.
const std::pair<PersonaVoice, const char16_t *> kVoiceKeys[]
    = {{PersonaVoice::defaultVoice, u"self.persona.voiceDefault"}, {PersonaVoice::warm, u"self.persona.voiceWarm"},
        {PersonaVoice::professional, u"self.persona.voiceProfessional"},
        {PersonaVoice::energetic, u"self.persona.voiceEnergetic"}, {PersonaVoice::calm, u"self.persona.voiceCalm"}};

// The slider counts hundredths, 0.2 to 1.0.
constexpr int kTemperatureScale = 100;

// A text field of fixed height: with a line spacing of 20 and 3 lines it is 72 pixels high, and
// longer text scrolls inside. Tab moves to the next field instead of being typed.
QPlainTextEdit *growingField(const QString &placeholder, int lines, QWidget *parent)
{
    auto *field = new QPlainTextEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setTabChangesFocus(true);
    field->setFixedHeight(field->fontMetrics().lineSpacing() * lines + 12);
    return field;
}

// Opens `dialog` without a nested loop; `done` once, with the chosen file or none.
void answerOnce(QFileDialog *dialog, std::function<void(std::optional<QString>)> done)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNameFilter(u"JSON (*.json)"_s);
    // Shared by both lambdas, which each hold a copy of the pointer and outlive this call. It
    // keeps a rejection that follows a choice from answering a second time.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString &path) {
        *answered = true;
        done(path);
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done, answered] {
        if (!*answered)
            done(std::nullopt);
    });
    dialog->open();
}

} // namespace

// The pickers with real file dialogs. Import takes only an existing file, export may name a new
// one and starts from the suggested name; both return at once and answer through the callback.
SelfPersonaFiles SelfPersonaFiles::desktop()
{
    SelfPersonaFiles files;
    files.chooseImport = [](QWidget *parent, std::function<void(std::optional<QString>)> done) {
        auto *dialog = new QFileDialog(parent, uitext::t(u"self.persona.import"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        answerOnce(dialog, std::move(done));
    };
    files.chooseExport
        = [](QWidget *parent, const QString &suggestedName, std::function<void(std::optional<QString>)> done) {
              auto *dialog = new QFileDialog(parent, uitext::t(u"self.persona.export"));
              dialog->setAcceptMode(QFileDialog::AcceptSave);
              dialog->selectFile(suggestedName);
              answerOnce(dialog, std::move(done));
          };
    return files;
}

// Fills the fields from m_draft rather than from the parameter, which has been moved from by then.
// Closing the sheet without saving leaves the store as it was.
SelfPersonaEditorSheet::SelfPersonaEditorSheet(
    SelfPersonaStore &store, std::unique_ptr<PersonaTTSPlayer> tts, SelfPersona draft, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_tts(std::move(tts))
    , m_draft(std::move(draft))
    , m_name(new QLineEdit(m_draft.name, this))
    , m_bio(growingField(uitext::t(u"self.bioPlaceholder"), 3, this))
    , m_prompt(growingField(uitext::t(u"self.persona.systemPrompt"), 6, this))
    , m_voice(new QComboBox(this))
    , m_temperature(new QSlider(Qt::Horizontal, this))
    , m_temperatureValue(new QLabel(this))
    , m_preview(new QPushButton(uitext::t(u"self.persona.previewVoice"), this))
    , m_delete(nullptr)
{
    setObjectName(u"self-persona-editor"_s);
    setWindowTitle(uitext::t(u"self.persona.edit"));
    setMinimumSize(420, 480);
    m_name->setPlaceholderText(uitext::t(u"self.persona.name"));
    m_name->setObjectName(u"self-persona-name"_s);
    m_name->setAccessibleName(uitext::t(u"self.persona.name"));
    m_bio->setObjectName(u"self-persona-bio"_s);
    m_bio->setAccessibleName(uitext::t(u"self.bioPlaceholder"));
    m_bio->setPlainText(m_draft.bio);
    m_prompt->setObjectName(u"self-persona-prompt"_s);
    m_prompt->setAccessibleName(uitext::t(u"self.persona.systemPrompt"));
    m_prompt->setPlainText(m_draft.systemPrompt);
    m_voice->setObjectName(u"self-persona-voice"_s);
    // Each item carries the voice's raw value as data, so draft() can read the choice back
    // whatever the language of the label.
    for (const auto &[voice, key] : kVoiceKeys)
        m_voice->addItem(uitext::t(key), toRaw(voice));
    m_voice->setCurrentIndex(m_voice->findData(toRaw(m_draft.voice)));
    m_temperature->setObjectName(u"self-persona-temperature"_s);
    // The range must come before the value: a new slider ends at 99, so a temperature of 1.0,
    // which is 100 here, would be cut down.
    m_temperature->setRange(20, kTemperatureScale);
    // Rounded because a product can land just under the whole number: 0.29 * 100 gives 28.999...
    // and would be truncated to 28. A stored value below 0.2 moves up to the slider's minimum.
    m_temperature->setValue(qRound(m_draft.temperature * kTemperatureScale));
    m_temperature->setAccessibleName(uitext::t(u"self.persona.temperature"));
    // Digits of one width, so the value does not jitter while the slider moves.
    m_temperatureValue->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto showTemperature = [this] {
        // Shows one decimal although the slider moves in hundredths: at 74 the label reads 0.7,
        // while draft() returns 0.74.
        m_temperatureValue->setText(QString::asprintf("%.1f", m_temperature->value() / double(kTemperatureScale)));
    };
    // Called once by hand, as the value was set before the signal was connected.
    showTemperature();
    connect(m_temperature, &QSlider::valueChanged, this, showTemperature);
    m_preview->setObjectName(u"self-persona-preview-voice"_s);
    connect(m_preview, &QPushButton::clicked, this, &SelfPersonaEditorSheet::previewVoice);
    // The sheet works without a player; the preview button then does nothing when clicked.
    if (m_tts)
        connect(m_tts.get(), &PersonaTTSPlayer::speakingChanged, this, &SelfPersonaEditorSheet::refreshSpeaking);

    auto *form = new QFormLayout;
    form->addRow(uitext::t(u"self.persona.name"), m_name);
    form->addRow(uitext::t(u"self.persona.bio"), m_bio);
    form->addRow(uitext::t(u"self.persona.systemPrompt"), m_prompt);
    form->addRow(uitext::t(u"self.persona.voice"), m_voice);
    auto *temperatureRow = new QHBoxLayout;
    temperatureRow->addWidget(m_temperature, 1);
    temperatureRow->addWidget(m_temperatureValue);
    form->addRow(uitext::t(u"self.persona.temperature"), temperatureRow);
    form->addRow(QString(), m_preview);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(uitext::t(u"clipboard.cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"self-persona-cancel"_s);
    // The default persona and the last remaining one cannot be deleted from here. In those cases
    // m_delete stays null.
    if (!m_draft.isDefault && m_store.personas().size() >= 2) {
        m_delete = buttons->addButton(uitext::t(u"self.persona.delete"), QDialogButtonBox::DestructiveRole);
        m_delete->setObjectName(u"self-persona-delete"_s);
        connect(m_delete, &QPushButton::clicked, this, &SelfPersonaEditorSheet::removePersona);
    }
    QPushButton *share = buttons->addButton(uitext::t(u"self.persona.share"), QDialogButtonBox::ActionRole);
    share->setObjectName(u"self-persona-share"_s);
    auto *shareMenu = new QMenu(share);
    QAction *exporting = shareMenu->addAction(uitext::t(u"self.persona.export"));
    exporting->setObjectName(u"self-persona-export"_s);
    // Exports what the fields hold at that moment, saved or not. The `this->` is needed because
    // the constructor's parameter `draft` hides the method.
    connect(exporting, &QAction::triggered, this, [this] { Q_EMIT exportRequested(this->draft()); });
    QAction *importing = shareMenu->addAction(uitext::t(u"self.persona.import"));
    importing->setObjectName(u"self-persona-import-file"_s);
    // The sheet only asks for an import; the section, which owns the pickers, carries it out.
    connect(importing, &QAction::triggered, this, &SelfPersonaEditorSheet::importRequested);
    share->setMenu(shareMenu);
    InstantMenuButton::openMenuAtOnce(share);
    QPushButton *saveButton = buttons->addButton(uitext::t(u"notes.save"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(u"self-persona-save"_s);
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &SelfPersonaEditorSheet::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);
}

SelfPersonaEditorSheet::~SelfPersonaEditorSheet() = default;

// Starts from a copy of m_draft, so whatever has no field in the sheet, such as the id and the
// default mark, passes through unchanged.
SelfPersona SelfPersonaEditorSheet::draft() const
{
    SelfPersona draft = m_draft;
    draft.name = m_name->text();
    draft.bio = m_bio->toPlainText();
    draft.systemPrompt = m_prompt->toPlainText();
    // With no voice selected the data is empty, and a value that maps to no voice falls back to
    // the default one.
    draft.voice = fromRaw<PersonaVoice>(m_voice->currentData().toString()).value_or(PersonaVoice::defaultVoice);
    draft.temperature = m_temperature->value() / double(kTemperatureScale);
    return draft;
}

// The system prompt is what gets spoken; the bio stands in only when there is no prompt. The
// result is empty when both are.
QString SelfPersonaEditorSheet::previewText(const SelfPersona &persona)
{
    return persona.systemPrompt.isEmpty() ? persona.bio : persona.systemPrompt;
}

void SelfPersonaEditorSheet::previewVoice()
{
    if (!m_tts)
        return;
    // Taken from the fields, so the user hears unsaved text and the voice just chosen.
    const SelfPersona edited = draft();
    m_tts->preview(previewText(edited), edited.voice, PersonaTTSPlayer::kPreviewRate);
}

void SelfPersonaEditorSheet::refreshSpeaking()
{
    // No second preview can be started while one is speaking. Runs on each speakingChanged of the
    // player.
    m_preview->setEnabled(!m_tts || !m_tts->speaking());
}

// Writes the draft to the store, makes it the active persona and closes the sheet. The store is
// changed before the signal goes out, since the section answers it by pushing the store's list.
void SelfPersonaEditorSheet::save()
{
    const SelfPersona edited = draft();
    m_store.upsert(edited);
    // Selecting comes after the upsert, because a new persona is not in the store until then.
    m_store.selectPersona(edited.id);
    Q_EMIT changedStore();
    accept();
}

// Deletes by the id the sheet was opened with; edits in the fields are dropped.
void SelfPersonaEditorSheet::removePersona()
{
    m_store.remove(m_draft.id);
    Q_EMIT changedStore();
    accept();
}

// The store is kept by reference and must outlive the section. The speech synthesizer is shared
// with the player of each editor opened.
SelfPersonaView::SelfPersonaView(SelfPersonaStore &store, SelfSessionProvider session,
    std::shared_ptr<SpeechSynthesizer> speech, SelfPersonaFiles files, QWidget *parent)
    : QGroupBox(uitext::t(u"self.persona.title"), parent)
    , m_store(store)
    , m_session(std::move(session))
    , m_speech(std::move(speech))
    , m_files(std::move(files))
    , m_progress(activityIndicator(this))
    , m_errorLine(caption(this, u"self-persona-error"_s, Tint::orange))
    , m_active(new QComboBox(this))
    , m_edit(new QPushButton(uitext::t(u"self.persona.edit"), this))
    , m_add(new QPushButton(uitext::t(u"self.persona.add"), this))
    , m_evolution(new QCheckBox(uitext::t(u"self.persona.evolution"), this))
    , m_evolveNow(new QPushButton(uitext::t(u"self.persona.evolveNow"), this))
    , m_saveCloud(new QPushButton(uitext::t(u"self.persona.saveCloud"), this))
    , m_import(new QPushButton(uitext::t(u"self.persona.import"), this))
{
    setObjectName(u"self-persona-section"_s);
    m_active->setObjectName(u"self-persona-active"_s);
    m_active->setAccessibleName(uitext::t(u"self.persona.active"));
    m_edit->setObjectName(u"self-persona-edit"_s);
    m_add->setObjectName(u"self-persona-add"_s);
    m_evolution->setObjectName(u"self-persona-evolution"_s);
    m_evolveNow->setObjectName(u"self-persona-evolve-now"_s);
    m_saveCloud->setObjectName(u"self-persona-save-cloud"_s);
    m_import->setObjectName(u"self-persona-import"_s);
    // activated comes only from the user's choice, not from refresh() refilling the box, so a
    // redraw never selects a persona in the store.
    connect(m_active, &QComboBox::activated, this,
        [this](int index) { m_store.selectPersona(m_active->itemData(index).toString()); });
    connect(m_edit, &QPushButton::clicked, this, [this] { openEditor(m_store.activePersona()); });
    // The blank persona goes only to the editor here and joins the list when it is saved;
    // cancelling leaves no empty entry.
    connect(m_add, &QPushButton::clicked, this, [this] { openEditor(SelfPersonaStore::createBlank()); });
    onCheckedByUser(
        m_evolution, this, [this] { return m_store.evolutionEnabled(); },
        [this](bool on) { detach(setEvolution(on), u"persona evolution"_s); });
    connect(m_evolveNow, &QPushButton::clicked, this, [this] { detach(evolveNow(), u"persona evolution"_s); });
    connect(m_saveCloud, &QPushButton::clicked, this, [this] { detach(saveCloud(), u"persona push"_s); });
    connect(m_import, &QPushButton::clicked, this, [this] {
        // Without a picker the button does nothing.
        if (!m_files.chooseImport)
            return;
        QPointer<SelfPersonaView> self(this);
        // Over the editor when it is open: a dialog under a modal one could not be reached.
        m_files.chooseImport(
            m_editor ? static_cast<QWidget *>(m_editor.data()) : window(), [self](std::optional<QString> path) {
                if (self)
                    detach(self->importFile(std::move(path)), u"persona import"_s);
            });
    });
    // Changes made by the editor, an import or a sync reach the widgets through this signal, so
    // the code that makes them need not redraw the list itself.
    connect(&m_store, &SelfPersonaStore::changed, this, &SelfPersonaView::refresh);

    auto *activeRow = new QFormLayout;
    activeRow->addRow(uitext::t(u"self.persona.active"), m_active);
    auto *editRow = new QHBoxLayout;
    editRow->addWidget(m_edit);
    editRow->addWidget(m_add);
    editRow->addStretch(1);
    auto *cloudRow = new QHBoxLayout;
    cloudRow->addWidget(m_evolveNow);
    cloudRow->addWidget(m_saveCloud);
    cloudRow->addWidget(m_import);
    cloudRow->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->addWidget(m_progress);
    layout->addWidget(m_errorLine);
    layout->addLayout(activeRow);
    layout->addLayout(editRow);
    layout->addWidget(m_evolution);
    layout->addLayout(cloudRow);
    refresh();
}

// Opens the sheet on a copy of `persona`. Only one is kept: an earlier one still open is dropped
// with its unsaved edits.
void SelfPersonaView::openEditor(const SelfPersona &persona)
{
    if (m_editor)
        m_editor->deleteLater();
    // Handed over as a function rather than a value, so the player can ask for the language
    // current at that time. It is a plain function pointer, so the lambda must capture nothing.
    QString (*language)() = [] { return toRaw(AppLanguageStore::shared().current()); };
    auto tts = std::make_unique<PersonaTTSPlayer>(m_speech, language);
    m_editor = new SelfPersonaEditorSheet(m_store, std::move(tts), persona, this);
    // A closed sheet deletes itself, which turns m_editor null; the file dialogs then use the
    // window as parent again.
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_editor, &SelfPersonaEditorSheet::changedStore, this, [this] { detach(push(), u"persona push"_s); });
    connect(m_editor, &SelfPersonaEditorSheet::exportRequested, this, &SelfPersonaView::exportPersona);
    // Goes through the section's own import button, so both ways in share one handler.
    connect(m_editor, &SelfPersonaEditorSheet::importRequested, m_import, &QPushButton::click);
    m_editor->open();
}

// Saves the store's list to the service. Failures, a missing session among them, are caught and
// become m_error, so callers can await it without a try of their own.
QCoro::Task<void> SelfPersonaView::push()
{
    QPointer<SelfPersonaView> self(this);
    try {
        auto asking = requireSession(m_session);
        const SelfSession session = co_await asking;
        auto pushing = m_store.saveToCloud(session.baseURL, session.token);
        co_await pushing;
        if (!self)
            co_return;
        m_error.reset();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The store keeps the list marked to push again before its next pull.
        m_error = AppLanguageStore::fillPlaceholders(uitext::t(u"self.persona.pushFailed"), {failureMessage(error)});
    }
    refresh();
}

// The push behind the button and after an import, with the buttons held off meanwhile. As push()
// turns its failures into a message, m_busy is cleared after a failed push as well.
QCoro::Task<void> SelfPersonaView::saveCloud()
{
    QPointer<SelfPersonaView> self(this);
    m_busy = true;
    refresh();
    auto pushing = push();
    co_await pushing;
    if (!self)
        co_return;
    m_busy = false;
    refresh();
}

// Has the service evolve the personas, then pulls the list to get the result. The pull must wait
// for the first call to end, or it would bring the old personas.
QCoro::Task<void> SelfPersonaView::evolveNow()
{
    QPointer<SelfPersonaView> self(this);
    m_busy = true;
    refresh();
    try {
        auto asking = requireSession(m_session);
        const SelfSession session = co_await asking;
        auto evolving = SelfClient::evolvePersona(session.baseURL, session.token);
        co_await evolving;
        // The section may have gone during the wait, and m_store is reached through it.
        if (self) {
            auto syncing = m_store.syncFromCloud(session.baseURL, session.token);
            co_await syncing;
        }
    } catch (const std::exception &) {
        // The service keeps the personas as they were; nothing of the user's is lost.
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so the buttons always come back while the section
    // exists.
    m_busy = false;
    refresh();
}

// Passes the switch to the store, which needs a session for it. Afterwards refresh() shows what
// the store holds, whether or not the call succeeded.
QCoro::Task<void> SelfPersonaView::setEvolution(bool enabled)
{
    QPointer<SelfPersonaView> self(this);
    try {
        auto asking = requireSession(m_session);
        const SelfSession session = co_await asking;
        auto setting = m_store.setEvolutionEnabled(enabled, session.baseURL, session.token);
        co_await setting;
    } catch (const std::exception &) {
        // The store keeps the switch as the user set it.
    }
    if (self)
        refresh();
}

// Adds the persona read from the file to the store, then pushes the list.
QCoro::Task<void> SelfPersonaView::importFile(std::optional<QString> path)
{
    // No path means the dialog was cancelled: nothing changes and nothing is pushed.
    if (!path)
        co_return;
    if (const std::optional<SelfPersona> persona = SelfPersonaFile::readImport(*path)) {
        // The imported persona joins the list but is not selected, unlike one saved in the editor.
        m_store.upsert(*persona);
    } else {
        m_error = uitext::t(u"self.persona.importFailed");
        refresh();
    }
    const std::optional<QString> importError = m_error;
    QPointer<SelfPersonaView> self(this);
    auto pushing = saveCloud();
    co_await pushing;
    // An unreadable file is still said after the push.
    if (self && importError && !m_error) {
        m_error = importError;
        refresh();
    }
}

// Asks for a target and writes the persona there. A cancelled dialog changes nothing, not even a
// message already shown.
void SelfPersonaView::exportPersona(const SelfPersona &persona)
{
    if (!m_files.chooseExport)
        return;
    QPointer<SelfPersonaView> self(this);
    // Encoded before the dialog opens, so the file holds the persona as it was when export was
    // chosen, even if the editor changes or closes meanwhile.
    const QByteArray document = SelfPersonaFile::encode(persona);
    m_files.chooseExport(m_editor ? static_cast<QWidget *>(m_editor.data()) : window(),
        QString::fromLatin1(kExportName), [self, document](std::optional<QString> target) {
            if (!self || !target)
                return;
            // Private like the store's own file; a failed write leaves what was there whole.
            const bool written = SettingsFiles::writePrivate(*target, document);
            // A successful export also clears whatever message stood in the error line.
            self->m_error = written ? std::nullopt : std::optional(uitext::t(u"self.persona.exportFailed"));
            self->refresh();
        });
}

// Redraws the section from the store, m_busy and m_error. It is called often and may run several
// times for one action, so it must stay free of changes to the store.
void SelfPersonaView::refresh()
{
    m_progress->setVisible(m_store.syncing());
    showLine(m_errorLine, m_error);
    // The list is refilled from scratch, which loses the selection; it is set again below from the
    // store.
    m_active->clear();
    for (const SelfPersona &persona : m_store.personas())
        m_active->addItem(persona.name, persona.id);
    // Found by id, as two personas may bear the same name.
    m_active->setCurrentIndex(m_active->findData(m_store.activePersona().id));
    // Adding stops at the store's limit: with kMaxSlots personas in the list the button is off,
    // with one fewer it is on.
    m_add->setEnabled(m_store.personas().size() < SelfPersonaStore::kMaxSlots);
    m_evolution->setChecked(m_store.evolutionEnabled());
    // Evolving by hand is offered only while evolution is switched on.
    m_evolveNow->setVisible(m_store.evolutionEnabled());
    m_evolveNow->setEnabled(!m_busy);
    m_saveCloud->setEnabled(!m_busy);
}

} // namespace murmela
