/*
 * Runs a window-modal dialog over a working copy of one transform. The widgets' change signals
 * write into m_state, and refresh() derives from it what is visible and whether the save button is
 * enabled. Saving emits saveRequested with a finished copy and leaves the dialog open, so the
 * receiver has to close it or call showLimitReached(). Texts are set apart from construction, in
 * retranslate(), which runs once at the end of the constructor and again on each language
 * revision.
 */
#include "foundation/ui/TransformEditorSheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/HotkeyRecorderView.h"

namespace murmela {

namespace {
constexpr int kWidth = 440;
constexpr int kPadding = 24;
constexpr int kSpacing = 16;
} // namespace

// m_opened is copied from m_state, so m_state has to stay declared before it in the class;
// isEdited() later compares the two.
TransformEditorSheet::TransformEditorSheet(const CustomTransform &transform, QWidget *parent)
    : QDialog(parent)
    , m_state(TransformEditorState::open(transform))
    , m_opened(m_state)
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);

    m_title = ScreenStyle::label(this, ScreenStyle::TextRole::Title2, ScreenStyle::Tone::Primary, true);
    m_name = new QLineEdit(m_state.transform.name, this);
    m_prompt = new QPlainTextEdit(m_state.transform.prompt, this);
    const int line = m_prompt->fontMetrics().lineSpacing();
    // Frame and document margin on both edges, so that the limits below hold whole text lines.
    // With a 16 px line, a 1 px frame and a 4 px margin this is 10, and the field stays between 58
    // and 106 px high.
    const int frame = 2 * (m_prompt->frameWidth() + int(m_prompt->document()->documentMargin()));
    m_prompt->setMinimumHeight(3 * line + frame);
    m_prompt->setMaximumHeight(6 * line + frame);
    m_assign = new QCheckBox(this);
    m_assign->setChecked(m_state.assignShortcut);
    // Built with a binding even when the transform has no shortcut: m_state.shortcut then holds
    // the proposed one, ready for when the switch is turned on.
    m_recorder
        = new HotkeyRecorderView(m_state.shortcut, HotkeyTrigger::Tap, TransformEditorState::recorderDefault(), this);
    m_hint = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    m_hint->setWordWrap(true);
    m_enabled = new QCheckBox(this);
    m_enabled->setChecked(m_state.transform.enabled);
    m_limit = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Danger);
    m_limit->setWordWrap(true);
    // Takes no room in the layout until showLimitReached() shows it; its text is kept translated
    // while it is hidden.
    m_limit->hide();
    m_cancel = new QPushButton(this);
    m_save = new QPushButton(this);
    m_save->setDefault(true);

    layout->addWidget(m_title);
    layout->addWidget(m_name);
    layout->addWidget(m_prompt);
    layout->addWidget(m_assign);
    auto *recorderBox = new QVBoxLayout;
    recorderBox->setSpacing(4);
    recorderBox->addWidget(m_recorder);
    recorderBox->addWidget(m_hint);
    layout->addLayout(recorderBox);
    layout->addWidget(m_enabled);
    layout->addWidget(m_limit);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    // The signals are connected after the fields got their initial values, so filling them does
    // not run these handlers.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state.transform.name = text;
        refresh();
    });
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        m_state.transform.prompt = m_prompt->toPlainText();
        refresh();
    });
    connect(m_assign, &QCheckBox::toggled, this, [this](bool on) {
        m_state.assignShortcut = on;
        refresh();
    });
    // No refresh() here or for the enabled switch: neither value affects canSave() or what is
    // visible.
    connect(m_recorder, &HotkeyRecorderView::bindingChanged, this,
        [this](const HotkeyBinding &binding) { m_state.shortcut = binding; });
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) { m_state.transform.enabled = on; });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &TransformEditorSheet::onSave);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &TransformEditorSheet::retranslate);
    retranslate();
    refresh();
}

void TransformEditorSheet::showLimitReached()
{
    m_limit->show();
}

void TransformEditorSheet::onSave()
{
    // Checked again here, so that a transform with a blank name or prompt is not emitted whatever
    // the button's state.
    if (!m_state.canSave())
        return;
    // finished() builds a new value and leaves m_state as it is, so after a refused save the user
    // can go on editing and save again with a new time stamp.
    Q_EMIT saveRequested(m_state.finished());
}

void TransformEditorSheet::refresh()
{
    // Turning the switch off hides the recorder but keeps m_state.shortcut, so turning it on again
    // brings back the same binding.
    m_recorder->setVisible(m_state.assignShortcut);
    m_hint->setVisible(m_state.assignShortcut);
    m_save->setEnabled(m_state.canSave());
}

void TransformEditorSheet::retranslate()
{
    const AppLanguageStore &l10n = AppLanguageStore::shared();
    setWindowTitle(l10n.t(u"settings.transforms.editorTitle"));
    m_title->setText(l10n.t(u"settings.transforms.editorTitle"));
    m_name->setPlaceholderText(l10n.t(u"settings.transforms.name"));
    m_prompt->setPlaceholderText(l10n.t(u"settings.transforms.prompt"));
    m_assign->setText(l10n.t(u"settings.transforms.assignShortcut"));
    m_hint->setText(l10n.t(u"settings.transforms.shortcutHint"));
    m_enabled->setText(l10n.t(u"settings.transforms.enabled"));
    m_limit->setText(l10n.t(u"settings.transforms.limitReached"));
    m_cancel->setText(l10n.t(u"common.dismiss"));
    m_save->setText(l10n.t(u"common.add"));
}

} // namespace murmela

#include "moc_TransformEditorSheet.cpp"
