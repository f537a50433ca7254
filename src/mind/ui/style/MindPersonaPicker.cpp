/*
 * Shows the personas of a store as a row of chips and edits one of them in a dialog. The row is
 * built anew from the store at construction and whenever the store signals a change, so a click on
 * a chip only writes to the store and never restyles the row itself. The dialog works on its own
 * copy and reports save or delete by signal, which the row turns into store writes. After a build
 * or a resize the names are cut to the width at hand.
 */
#include "mind/ui/style/MindPersonaPicker.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "mind/style/MindTheme.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Spaces and tabs only: a name that ends in a line break still counts as a name.
bool blankName(const QString &name)
{
    // An empty name runs no pass of the loop and counts as blank, as does a space followed by a
    // tab; " a" does not.
    for (const QChar c : name)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    return true;
}

// A QSlider holds whole numbers only, so 0.0 to 1.0 is spread over these steps: 0.4 is step 400,
// and one step is 0.001, finer than the two decimals shown.
constexpr int kSliderSteps = 1000;

// The active chip is tinted purple; its text stays readable over the tint on this window.
QString activeChipStyle(const QPalette &palette)
{
    const QColor purple(0x8e, 0x44, 0xad);
    const QColor window = palette.color(QPalette::Window);
    // The purple is mixed in by hand, 18 parts to 82, which gives an opaque colour that the
    // contrast check below can take as a surface. On a white window the red channel is 0.82 +
    // 0.557 * 0.18, about 0.92.
    const QColor tint = QColor::fromRgbF(float(window.redF() * 0.82 + purple.redF() * 0.18),
        float(window.greenF() * 0.82 + purple.greenF() * 0.18), float(window.blueF() * 0.82 + purple.blueF() * 0.18));
    const QColor text = MindColorContrast::readable({window, tint}, QColor(0xb1, 0x5d, 0xd6), 4.5);
    return QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 6px; padding: 3px 8px; "
                          "background: %3; }")
        .arg(text.name(), purple.name(), tint.name());
}

// Red for the destructive button, readable on the sheet.
// A style sheet resolves against the desktop's palette, not the sheet's: the face and the frame
// are named as well, so that the red reads on the face the button shows under either scheme.
QString destructiveStyle(const QPalette &palette)
{
    const QColor face = palette.color(QPalette::Button);
    const QColor red
        = MindColorContrast::readable({palette.color(QPalette::Window), face}, QColor(0xd9, 0x53, 0x4f), 4.5);
    return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 5px;"
                          " padding: 4px 12px; }")
        .arg(red.name(), face.name(), palette.color(QPalette::Mid).lighter(130).name());
}

} // namespace

// Built on the first call and shared from then on, so the reference stays valid between calls. The
// order here is the order of the editor's buttons. A name is stored as the persona's avatar just
// as it stands, and one added here also needs an entry in avatarIcon, or its button shows a
// letter.
const QStringList &MindPersonaEditorSheet::avatarChoices()
{
    static const QStringList choices {QStringLiteral("person.fill"), QStringLiteral("magnifyingglass"),
        QStringLiteral("book.fill"), QStringLiteral("briefcase.fill"), QStringLiteral("sparkles"),
        QStringLiteral("brain.head.profile"), QStringLiteral("graduationcap.fill"), QStringLiteral("lightbulb.fill")};
    return choices;
}

// Tries the desktop names listed for the symbol in turn and takes the first one the icon theme
// has. An unknown symbol yields an empty list, so the loop does not run and the null icon is
// returned; the editor then shows a letter and the chip its name alone.
QIcon MindPersonaPicker::avatarIcon(const QString &symbol)
{
    static const QHash<QString, QStringList> names {
        {QStringLiteral("person.fill"), {QStringLiteral("avatar-default"), QStringLiteral("user-available")}},
        {QStringLiteral("magnifyingglass"), {QStringLiteral("edit-find"), QStringLiteral("system-search")}},
        {QStringLiteral("book.fill"),
            {QStringLiteral("accessories-dictionary"), QStringLiteral("x-office-address-book")}},
        {QStringLiteral("briefcase.fill"), {QStringLiteral("applications-office"), QStringLiteral("folder-templates")}},
        {QStringLiteral("sparkles"), {QStringLiteral("starred"), QStringLiteral("emblem-favorite")}},
        {QStringLiteral("brain.head.profile"),
            {QStringLiteral("applications-science"), QStringLiteral("emblem-system")}},
        {QStringLiteral("graduationcap.fill"), {QStringLiteral("applications-education"), QStringLiteral("help-faq")}},
        {QStringLiteral("lightbulb.fill"), {QStringLiteral("dialog-information"), QStringLiteral("help-hint")}},
    };
    for (const QString &name : names.value(symbol))
        if (QIcon::hasThemeIcon(name))
            return themedIcon(name);
    return {};
}

// The controls write each change into m_persona at once, so saving only has to send that copy.
// Those made in the initialiser list have no parent yet; the layouts give them one as they are
// added.
MindPersonaEditorSheet::MindPersonaEditorSheet(MindPersona persona, bool canDelete, QWidget *parent)
    : QDialog(parent)
    , m_persona(std::move(persona))
    , m_name(new QLineEdit)
    , m_prompt(new QPlainTextEdit)
    , m_temperature(new QSlider(Qt::Horizontal))
    , m_temperatureValue(plainLabel())
    , m_save(new QPushButton(t(u"notes.save")))
    , m_cancel(new QPushButton(t(u"clipboard.cancel")))
{
    // A sheet of the Mind window wears its chrome whatever the desktop's scheme: its colours below
    // are taken from that palette.
    if (MindTheme::windowOpen()) {
        // A dialog is a window of its own and would not take font and palette from its parent
        // without this attribute. Both calls must come before the delete button and the avatars
        // are styled, since those read palette() once and write the colours into their style
        // sheets.
        setAttribute(Qt::WA_WindowPropagation);
        setPalette(MindTheme::windowPalette());
    }
    setObjectName(QStringLiteral("mind-persona-editor"));
    setWindowTitle(t(u"mind.chat.persona"));
    setFixedWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *title = plainLabel(t(u"mind.chat.persona"));
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    title->setFont(headline);
    column->addWidget(title);

    m_name->setObjectName(QStringLiteral("mind-persona-name"));
    m_name->setPlaceholderText(t(u"mind.notebookTitlePlaceholder"));
    // Filled before the signal is connected, so opening the sheet does not run the handler. The
    // save button's first state is therefore set separately, further down.
    m_name->setText(m_persona.name);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &name) {
        m_persona.name = name;
        m_save->setEnabled(!blankName(name));
    });
    column->addWidget(m_name);

    m_prompt->setObjectName(QStringLiteral("mind-persona-prompt"));
    // Also filled before its signal is connected: a prompt that nobody edits is saved exactly as
    // it was stored, not as the document would give it back.
    m_prompt->setPlainText(m_persona.systemPrompt);
    m_prompt->setMinimumHeight(120);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] { m_persona.systemPrompt = m_prompt->toPlainText(); });
    column->addWidget(m_prompt);

    auto *temperatureRow = new QHBoxLayout;
    auto *temperatureLabel = plainLabel(QStringLiteral("Temperature"));
    QFont caption = temperatureLabel->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    temperatureLabel->setFont(caption);
    temperatureLabel->setForegroundRole(QPalette::PlaceholderText);
    temperatureRow->addWidget(temperatureLabel);
    m_temperature->setObjectName(QStringLiteral("mind-persona-temperature"));
    m_temperature->setRange(0, kSliderSteps);
    // The clamp only places the handle: a stored 1.4 puts it at 1000, while the copy still holds
    // 1.4. Rounding keeps a product that falls just below a whole step from landing one step too
    // low. The value is set before the connection below, or this call would itself overwrite the
    // stored number.
    m_temperature->setValue(int(std::lround(std::clamp(m_persona.temperature, 0.0, 1.0) * kSliderSteps)));
    // Only a moved slider changes the value: a stored temperature outside 0...1 is kept otherwise.
    connect(m_temperature, &QSlider::valueChanged, this, [this](int value) {
        m_persona.temperature = double(value) / kSliderSteps;
        m_temperatureValue->setText(QString::asprintf("%.2f", m_persona.temperature));
    });
    temperatureRow->addWidget(m_temperature, 1);
    // Digits of equal width in a label of fixed width keep the slider from changing length while
    // the number runs.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(caption.pointSizeF());
    m_temperatureValue->setFont(digits);
    m_temperatureValue->setFixedWidth(36);
    // Taken from the stored number and not from the slider, so that 1.4 reads 1.40 although the
    // handle stands at the end.
    m_temperatureValue->setText(QString::asprintf("%.2f", m_persona.temperature));
    temperatureRow->addWidget(m_temperatureValue);
    column->addLayout(temperatureRow);

    // Made inside the sheet, so that the style sheets below resolve against its palette (one set
    // on a widget not yet in the sheet freezes the desktop's).
    auto *avatars = new QScrollArea(this);
    avatars->setFrameShape(QFrame::NoFrame);
    avatars->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    avatars->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *avatarRow = new QWidget(avatars);
    auto *avatarLayout = new QHBoxLayout(avatarRow);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    for (const QString &symbol : avatarChoices()) {
        auto *button = new QToolButton(avatarRow);
        button->setObjectName(QStringLiteral("mind-persona-avatar-") + symbol);
        // The accessible name is also the key by which refreshAvatars finds the chosen button. It
        // must stay the raw symbol; a translated text here would leave no button marked.
        button->setAccessibleName(symbol);
        button->setToolTip(symbol);
        const QIcon icon = MindPersonaPicker::avatarIcon(symbol);
        // The letter alone can be ambiguous: "book.fill", "briefcase.fill" and
        // "brain.head.profile" all fall back to "B", and the tooltip tells them apart.
        if (icon.isNull())
            button->setText(symbol.left(1).toUpper());
        else
            button->setIcon(icon);
        button->setAutoRaise(true);
        button->setMinimumSize(34, 34);
        connect(button, &QToolButton::clicked, this, [this, symbol] {
            m_persona.avatar = symbol;
            refreshAvatars();
        });
        avatarLayout->addWidget(button);
        m_avatars.append(button);
    }
    // The buttons must be in the layout by now: this scroll area does not resize its widget, so
    // the row takes its size from its size hint when it is handed over.
    avatars->setWidget(avatarRow);
    avatars->setFixedHeight(avatarRow->sizeHint().height() + 2);
    column->addWidget(avatars);
    refreshAvatars();

    auto *buttons = new QHBoxLayout;
    if (canDelete) {
        m_delete = new QPushButton(t(u"clipboard.delete"), this);
        m_delete->setObjectName(QStringLiteral("mind-persona-delete"));
        m_delete->setStyleSheet(destructiveStyle(palette()));
        // Push buttons in a dialog are auto-default, which lets the one with the focus take the
        // Enter key. Switched off here and on cancel, so that Enter goes to the save button and
        // does not delete the persona.
        m_delete->setAutoDefault(false);
        connect(m_delete, &QPushButton::clicked, this, [this] {
            // Emitted before the sheet closes, so a directly connected receiver has already acted
            // by then. Delete ends with accept() just as save does: the signals tell the two
            // apart, the dialog's result does not.
            Q_EMIT deleteRequested();
            accept();
        });
        buttons->addWidget(m_delete);
    }
    buttons->addStretch(1);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_save->setObjectName(QStringLiteral("mind-persona-save"));
    m_save->setDefault(true);
    m_save->setEnabled(!blankName(m_persona.name));
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Repeats the rule of the enabled state at the point where the copy is sent, so that a
        // blank name is not saved even if the button were enabled by other means.
        if (blankName(m_persona.name))
            return;
        Q_EMIT saveRequested(m_persona);
        accept();
    });
    buttons->addWidget(m_save);
    column->addLayout(buttons);
}

// Restyles all the buttons rather than just two, so it needs no memory of the previous choice. An
// avatar that is not among the choices marks no button and stays in the copy until one is clicked.
void MindPersonaEditorSheet::refreshAvatars()
{
    // The ink named too: a style sheet resolves against the desktop's palette, not the sheet's.
    const QString ink = palette().color(QPalette::WindowText).name();
    for (QToolButton *button : std::as_const(m_avatars)) {
        const bool chosen = button->accessibleName() == m_persona.avatar;
        button->setStyleSheet(chosen
                ? QStringLiteral("QToolButton { color: %1; background: rgba(128, 0, 128, 0.2); border-radius: "
                                 "14px; padding: 8px; }")
                      .arg(ink)
                : QStringLiteral("QToolButton { color: %1; background: transparent; padding: 8px; }").arg(ink));
    }
}

// The store is kept by reference and used by later clicks, so it must outlive this row.
MindPersonaPicker::MindPersonaPicker(MindPersonaStore &store, QWidget *parent)
    : QScrollArea(parent)
    , m_store(store)
    , m_row(nullptr)
{
    setObjectName(QStringLiteral("mind-persona-picker"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row follows the viewport's width. As both scroll bars are off, a row that is too wide
    // would simply be cut off at the edge, which is why fitChips shortens the names.
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&store, &MindPersonaStore::changed, this, &MindPersonaPicker::rebuild);
    rebuild();
}

// Fills a new content widget first and swaps it in at the end. The swap deletes the old buttons,
// so pointers taken earlier from chips(), addButton() or editButton() must be fetched again after
// a change of the store.
void MindPersonaPicker::rebuild()
{
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_row = new QHBoxLayout(content);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    m_chips.clear();
    const QList<MindPersona> personas = m_store.personas();
    for (const MindPersona &persona : personas) {
        auto *chip = new QPushButton(persona.name);
        chip->setObjectName(QStringLiteral("mind-persona-chip"));
        // The chip's text may be cut later; the full name is kept here so that fitChips can
        // measure it and bring it back when the row grows.
        chip->setProperty("wholeName", persona.name);
        chip->setToolTip(persona.name);
        chip->setAccessibleName(persona.name);
        chip->setIcon(avatarIcon(persona.avatar));
        QFont caption = chip->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        chip->setFont(caption);
        const bool active = persona.id == m_store.activePersonaID();
        chip->setProperty("active", active);
        // Made before the row stands in the Mind window: its chrome's colours, whatever the scheme.
        const QPalette colours = MindTheme::windowOpen() ? MindTheme::windowPalette() : palette();
        chip->setStyleSheet(active
                ? activeChipStyle(colours)
                : QStringLiteral(
                    "QPushButton { color: %1; background: transparent; border: 1px solid rgba(128, 128, 128, 0.5); "
                    "border-radius: 6px; padding: 3px 8px; }")
                      .arg(colours.color(QPalette::ButtonText).name(QColor::HexArgb)));
        // The click handler keeps a copy of the id, because the persona it comes from is gone with
        // the local list once this method returns.
        const QUuid id = persona.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { m_store.selectPersona(id); });
        m_row->addWidget(chip);
        m_chips.append(chip);
    }
    // The former plus button goes with the old row. Without this reset, fitChips would read a
    // deleted button when the store has no slot left.
    m_add = nullptr;
    if (personas.size() < MindPersonaStore::kMaxSlots) {
        m_add = new QPushButton(QStringLiteral("+"));
        m_add->setObjectName(QStringLiteral("mind-persona-add"));
        m_add->setFixedWidth(32);
        m_add->setToolTip(t(u"mind.chat.persona"));
        m_add->setAccessibleName(t(u"mind.chat.persona"));
        connect(m_add, &QPushButton::clicked, this, [this] {
            // This persona has a fresh id and is not in the store yet, so the editor offers no
            // delete button, and cancelling leaves the store as it was.
            openEditor({QUuid::createUuid(), t(u"mind.chat.persona"), QString(), 0.4, QStringLiteral("sparkles")});
        });
        m_row->addWidget(m_add);
    }
    m_edit = new QPushButton(QStringLiteral("✎"));
    m_edit->setObjectName(QStringLiteral("mind-persona-edit"));
    m_edit->setFlat(true);
    m_edit->setFixedWidth(32);
    m_edit->setAccessibleName(t(u"mind.chat.persona"));
    // The active persona is read at the click, not when the row is built.
    connect(m_edit, &QPushButton::clicked, this, [this] { openEditor(m_store.activePersona()); });
    m_row->addWidget(m_edit);
    m_row->addStretch(1);
    // The members must point into the new row by now, since the height set next can cause a
    // resize, which runs fitChips on them.
    setWidget(content); // the previous row goes with it
    setFixedHeight(content->sizeHint().height() + 2);
    fitChips();
}

void MindPersonaPicker::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so that the row is fitted to the new viewport before the names
    // are measured against it.
    QScrollArea::resizeEvent(event);
    fitChips();
}

// Works out how much width the chips may share, finds the one cap that makes them fit, then sets
// each name whole or cut. It starts from the full names each time, so a row that widens gets its
// names back.
void MindPersonaPicker::fitChips()
{
    // This also covers a call before the first build, when m_row and m_edit are still null.
    if (m_chips.isEmpty())
        return;
    const int spacing = m_row->spacing();
    // Takes off the pencil and the gaps. With a viewport of 400, three chips, spacing 6 and both
    // buttons 32 wide, 400 - 32 - 24 leaves 344, and the plus button with its gap brings that to
    // 306.
    int room = viewport()->width() - m_edit->width() - spacing * (int(m_chips.size()) + 1);
    if (m_add)
        room -= m_add->width() + spacing;
    // Each chip's frame, padding and icon, and its whole width.
    QList<int> chrome;
    QList<int> whole;
    for (QPushButton *chip : std::as_const(m_chips)) {
        const QFontMetrics metrics = chip->fontMetrics();
        // The text shown now, perhaps already cut, is subtracted from the hint, so the rest does
        // not depend on earlier cuts. A hint of 90 with 50 of text leaves 40; a full name of 120
        // then makes a whole width of 160.
        chrome.append(chip->sizeHint().width() - metrics.horizontalAdvance(chip->text()));
        whole.append(chrome.last() + metrics.horizontalAdvance(chip->property("wholeName").toString()));
    }
    // The widest chips are cut to one width, the least cut that makes them all fit.
    QList<int> sorted = whole;
    std::sort(sorted.begin(), sorted.end());
    int cap = sorted.last();
    int left = room;
    // Goes from narrow to wide and lets each chip that needs less than an equal share leave its
    // surplus to the others. Widths 60, 100 and 200 in a room of 300: the shares are 100, then 240
    // / 2 = 120, then 140, so the cap is 140 and only the last chip is cut. If all fit, the cap
    // stays at the widest and nothing is cut.
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const int share = left / int(sorted.size() - i);
        if (sorted[i] > share) {
            cap = share;
            break;
        }
        left -= sorted[i];
    }
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        QPushButton *chip = m_chips[i];
        const QString name = chip->property("wholeName").toString();
        const QFontMetrics metrics = chip->fontMetrics();
        // Lower limit for a cut name, also when the room is tiny or negative: the row may then be
        // too wide, but the chip still gets space for a wide letter and the ellipsis. Otherwise a
        // cap of 140 with 40 of frame and icon leaves 100 for the name.
        const int least = metrics.horizontalAdvance(QStringLiteral("W\u2026"));
        const QString shown
            = whole[i] <= cap ? name : metrics.elidedText(name, Qt::ElideRight, std::max(least, cap - chrome[i]));
        if (shown != chip->text())
            chip->setText(shown);
    }
}

void MindPersonaPicker::openEditor(const MindPersona &persona)
{
    // One editor at a time: an open one is closed and its unsaved edits are dropped. The guarded
    // pointer turns null by itself once a closed sheet has been deleted.
    if (m_editor)
        m_editor->close();
    const QList<MindPersona> personas = m_store.personas();
    // Deleting is offered only for a persona the store already holds, and only while another would
    // remain. With a single persona the size test fails.
    const bool listed = std::any_of(
        personas.cbegin(), personas.cend(), [&persona](const MindPersona &p) { return p.id == persona.id; });
    auto *editor = new MindPersonaEditorSheet(persona, personas.size() >= 2 && listed, window());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet stays open after this call returns, and persona may be a temporary, as it is for
    // the plus button; the delete handler therefore needs its own copy of the id.
    const QUuid id = persona.id;
    connect(editor, &MindPersonaEditorSheet::saveRequested, this,
        [this](const MindPersona &edited) { m_store.upsert(edited); });
    connect(editor, &MindPersonaEditorSheet::deleteRequested, this, [this, id] { m_store.remove(id); });
    m_editor = editor;
    // open() makes the sheet modal to its window and returns at once, so the outcome arrives
    // through the two signals above.
    editor->open();
}

} // namespace murmela

#include "moc_MindPersonaPicker.cpp"
