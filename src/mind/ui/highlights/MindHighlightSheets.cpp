/*
 * Builds the dialogs for picking a passage out of a source's text, saving a passage as a
 * highlight, and editing or deleting a highlight. The create and edit sheets hold a model as their
 * child: input goes to it through setters, and its changed signal runs sync(), which writes
 * colour, error and button state back into the widgets. The quote and note fields are not written
 * back, so typing is not disturbed. The reader sheet has no model and keeps the passage in its
 * draft line. Cancel only emits closed; hiding the dialog is left to whoever listens.
 */
#include "mind/ui/highlights/MindHighlightSheets.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/Graphemes.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PickedButton.h"
#include "foundation/ui/ScreenStyle.h"
#include "mind/highlights/MindHighlights.h"

namespace murmela {

namespace {

// A dot of one colour; ringed in the text colour while chosen.
class ColorDot final : public QToolButton
{
public:
    explicit ColorDot(QString name)
        : m_name(std::move(name))
    {
        // MindHighlightColorRow::setCurrent finds a dot by the end of this object name, so the
        // colour must stay its last part, after a hyphen.
        setObjectName(QStringLiteral("mind-highlight-color-") + m_name);
        setCheckable(true);
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        setToolTip(m_name);
        setAccessibleName(m_name);
    }

protected:
    // QToolButton's own painting is not called, so the dot shows no frame, icon or focus mark.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(2, 2, 16, 16);
        // A name outside highlightColors() gets yellow's opacity too, in step with
        // mindHighlightSwatch, which falls back to yellow for names it does not know.
        const bool yellow = !MindClient::highlightColors().contains(m_name) || m_name == u"yellow";
        painter.setPen(Qt::NoPen);
        painter.setBrush(mindHighlightSwatch(m_name, yellow ? 0.85 : 0.7));
        painter.drawEllipse(circle);
        if (isChecked()) {
            painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
            painter.setBrush(Qt::NoBrush);
            // The disc spans 2 to 18. Moved in by 1, the ring's path runs from 3 to 17, and its
            // pen of width 2 covers 2 to 4 on the left, flush with the disc's edge. Without the
            // adjustment the ring would stick out by 1.
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
    }

private:
    QString m_name;
};

// Hands the title label and the cancel button back through the reference parameters, overwriting
// what the caller's pointers held. The row has no parent yet, so the caller has to put it into a
// layout, which then owns it through its widget.
QWidget *headerRow(QLabel *&title, const QString &text, const QString &id, QPushButton *&cancel)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    title = ScreenStyle::label(row, ScreenStyle::TextRole::Title3, ScreenStyle::Tone::Primary, true);
    title->setObjectName(id);
    title->setText(text);
    layout->addWidget(title, 1);
    cancel = new QPushButton(mindHighlightText(u"mind.library.cancel"));
    cancel->setObjectName(QStringLiteral("mind-highlight-cancel"));
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter could then
    // press Cancel.
    cancel->setAutoDefault(false);
    layout->addWidget(cancel);
    return row;
}

// Starts hidden, so the label takes no room in the layout until showError() has something to show.
QLabel *errorLabel(QWidget *parent)
{
    auto *label = ScreenStyle::label(parent, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Danger);
    label->setObjectName(QStringLiteral("mind-highlight-error"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

// The presence of a value decides, not its text: no value clears and hides the label, while an
// empty string held in the optional would still show it, blank.
void showError(QLabel *label, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

} // namespace

// The sheets call this while they are being constructed, so an open sheet keeps the texts it was
// built with.
QString mindHighlightText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Yellow has no entry in the table: it comes from the fallback, as does an empty or unknown name.
// The opacity, from 0 to 1, becomes the alpha, so blue at 0.7 is (0, 122, 255) at 70 percent.
QColor mindHighlightSwatch(const QString &name, double opacity)
{
    static const QHash<QString, QColor> colours {{QStringLiteral("green"), QColor(52, 199, 89)},
        {QStringLiteral("blue"), QColor(0, 122, 255)}, {QStringLiteral("pink"), QColor(255, 45, 85)},
        {QStringLiteral("orange"), QColor(255, 149, 0)}, {QStringLiteral("purple"), QColor(175, 82, 222)}};
    QColor colour = colours.value(name, QColor(255, 204, 0));
    colour.setAlphaF(float(opacity));
    return colour;
}

MindHighlightColorRow::MindHighlightColorRow(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const QString &name : MindClient::highlightColors()) {
        auto *dot = new ColorDot(name);
        // The first lambda tells whether this dot holds the row's current colour, the second
        // handles the user's pick. Both copy the name, because the loop variable is only a
        // reference into the list.
        onCheckedByUser(
            dot, this, [this, name] { return m_current == name; },
            [this, name](bool) {
                // The row is brought up to date before the signal, so a slot of picked already
                // finds the new colour marked.
                setCurrent(name);
                Q_EMIT picked(name);
            });
        layout->addWidget(dot);
        m_dots.append(dot);
    }
    layout->addStretch(1);
}

// Marks the dot of the given colour and unmarks the others; an empty or unknown colour leaves none
// marked. It does not emit picked itself.
void MindHighlightColorRow::setCurrent(const QString &color)
{
    // Set before the dots change, so the getter given to onCheckedByUser already answers for the
    // new colour while setChecked runs.
    m_current = color;
    // The hyphen makes the match cover the whole colour name: "-pink" fits
    // "mind-highlight-color-pink" but would not fit a name that merely ends in "pink".
    for (QToolButton *dot : std::as_const(m_dots))
        dot->setChecked(dot->objectName().endsWith(u'-' + color));
}

MindSourceHighlightReaderSheet::MindSourceHighlightReaderSheet(
    const QString &title, const QString &bodyText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("mind-highlight-reader"));
    setWindowTitle(title);
    setMinimumSize(480, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    QPushButton *cancel = nullptr;
    layout->addWidget(headerRow(m_title, title, QStringLiteral("mind-highlight-source-reader"), cancel));
    // This does not reject the dialog. A listener that answers by calling reject() gets closed a
    // second time, through the rejected connection at the end of the constructor.
    connect(cancel, &QPushButton::clicked, this, &MindSourceHighlightReaderSheet::closed);
    m_body = new QTextEdit;
    m_body->setObjectName(QStringLiteral("mind-highlight-reader-body"));
    m_body->setReadOnly(true);
    // Has to follow setReadOnly, which resets the interaction flags; in the other order selecting
    // by keyboard would be lost.
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_body->setAcceptRichText(false);
    m_body->setPlainText(bodyText.isEmpty() ? mindHighlightText(u"mind.highlights.readerEmpty") : bodyText);
    m_body->setMinimumHeight(200);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_body, 1);
    m_draft = new QLineEdit;
    m_draft->setObjectName(QStringLiteral("mind-highlight-reader-quote"));
    m_draft->setPlaceholderText(mindHighlightText(u"mind.highlights.selectionHint"));
    layout->addWidget(m_draft);
    // Widgets added to this row get the sheet as their parent once addLayout joins the row to the
    // main layout.
    auto *buttons = new QHBoxLayout;
    m_useSelection = new QPushButton(mindHighlightText(u"mind.highlights.useSelection"));
    m_useSelection->setObjectName(QStringLiteral("mind-highlight-use-selection"));
    // Pressing it must leave the focus, and so the selection, where it is.
    m_useSelection->setFocusPolicy(Qt::NoFocus);
    m_useSelection->setAutoDefault(false);
    connect(m_useSelection, &QPushButton::clicked, this, &MindSourceHighlightReaderSheet::useSelection);
    buttons->addWidget(m_useSelection);
    buttons->addStretch(1);
    m_create = new QPushButton(mindHighlightText(u"mind.highlights.createFromSelection"));
    m_create->setObjectName(QStringLiteral("mind-highlight-create-from-selection"));
    m_create->setDefault(true);
    // The draft starts empty and textChanged has not fired yet, so the starting state is set by
    // hand.
    m_create->setEnabled(false);
    connect(m_draft, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_create->setEnabled(!MindHighlights::isBlank(text)); });
    connect(m_create, &QPushButton::clicked, this, [this] {
        const QString passage = MindHighlights::quoteOf(m_draft->text());
        if (!passage.isEmpty())
            Q_EMIT createFromSelection(passage);
    });
    buttons->addWidget(m_create);
    layout->addLayout(buttons);
    connect(this, &QDialog::rejected, this, &MindSourceHighlightReaderSheet::closed);
}

QString MindSourceHighlightReaderSheet::shownTitle() const
{
    return m_title->text();
}

// Looks for text in three places and stops at the first that has some: the focused text field, the
// body, then the clipboard. Filling the draft fires textChanged, which in turn enables or disables
// the create button.
void MindSourceHighlightReaderSheet::useSelection()
{
    QString selected;
    // May be null; the casts then yield null as well and the search goes on to the body. If the
    // draft itself has the focus, its selected part replaces the whole draft: "two" selected in
    // "one two" leaves "two".
    QWidget *focused = QApplication::focusWidget();
    if (auto *edit = qobject_cast<QTextEdit *>(focused))
        selected = edit->textCursor().selectedText();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        selected = plain->textCursor().selectedText();
    else if (auto *line = qobject_cast<QLineEdit *>(focused))
        selected = line->selectedText();
    // The body keeps its selection after losing the focus, for instance to the draft line, so it
    // is still worth asking.
    if (selected.isEmpty())
        selected = m_body->textCursor().selectedText();
    if (!selected.isEmpty()) {
        // Taken whole: trimming and cutting come when the passage is handed over.
        m_draft->setText(MindHighlights::plainSelection(selected));
        return;
    }
    const QString clipboard = QGuiApplication::clipboard()->text();
    // The clipboard can hold text of any length, so it is cut here already, by graphemes so that
    // no visible character is split. An empty clipboard leaves the draft as it was.
    if (!clipboard.isEmpty())
        m_draft->setText(leadingGraphemes(clipboard, MindHighlights::kQuoteLimit));
}

MindHighlightCreateSheet::MindHighlightCreateSheet(QString notebookID, std::optional<QString> sourceID,
    QString prefillQuote, QString kind, QString createdFrom, QWidget *parent)
    : QDialog(parent)
    , m_model(new MindHighlightCreateModel(std::move(notebookID), std::move(sourceID), std::move(prefillQuote),
          std::move(kind), std::move(createdFrom), this))
{
    setObjectName(QStringLiteral("mind-highlight-create"));
    setWindowTitle(mindHighlightText(u"mind.highlights.createTitle"));
    setMinimumSize(420, 280);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    QLabel *title = nullptr;
    QPushButton *cancel = nullptr;
    layout->addWidget(headerRow(title, mindHighlightText(u"mind.highlights.createTitle"),
        QStringLiteral("mind-highlight-create-sheet"), cancel));
    // Escape rejects the dialog, which is Cancel here.
    connect(cancel, &QPushButton::clicked, this, &MindHighlightCreateSheet::closed);
    connect(this, &QDialog::rejected, this, &MindHighlightCreateSheet::closed);
    // The prefilled quote is passed to the constructor, before textChanged is connected, so it is
    // not sent back to the model as an edit.
    m_quote = new QPlainTextEdit(m_model->quote());
    m_quote->setObjectName(QStringLiteral("mind-highlight-create-quote"));
    m_quote->setMinimumHeight(100);
    connect(m_quote, &QPlainTextEdit::textChanged, this, [this] { m_model->setQuote(m_quote->toPlainText()); });
    layout->addWidget(m_quote, 1);
    m_note = new QLineEdit;
    m_note->setObjectName(QStringLiteral("mind-highlight-create-note"));
    m_note->setPlaceholderText(mindHighlightText(u"mind.highlights.notePlaceholder"));
    connect(m_note, &QLineEdit::textChanged, this, [this](const QString &text) { m_model->setNote(text); });
    layout->addWidget(m_note);
    auto *colorRow = new QHBoxLayout;
    colorRow->setSpacing(8);
    colorRow->addWidget(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary));
    // Reaches the label through its place in the layout, so it must remain the first item of
    // colorRow.
    static_cast<QLabel *>(colorRow->itemAt(0)->widget())->setText(mindHighlightText(u"mind.highlights.color"));
    m_colors = new MindHighlightColorRow;
    connect(m_colors, &MindHighlightColorRow::picked, m_model, &MindHighlightCreateModel::setColor);
    colorRow->addWidget(m_colors, 1);
    layout->addLayout(colorRow);
    m_error = errorLabel(this);
    layout->addWidget(m_error);
    m_save = new QPushButton(mindHighlightText(u"mind.highlights.save"));
    m_save->setObjectName(QStringLiteral("mind-highlight-create-save"));
    // With Cancel not auto-default either, this sheet has no default button: Enter in the note
    // line does not save.
    m_save->setAutoDefault(false);
    // The handler takes no result from save(); what comes of it reaches the sheet through the
    // model's signals connected below.
    connect(m_save, &QPushButton::clicked, this,
        [this] { detach(m_model->save(), QStringLiteral("Mind highlight create")); });
    layout->addWidget(m_save);
    connect(m_model, &MindHighlightCreateModel::changed, this, &MindHighlightCreateSheet::sync);
    connect(m_model, &MindHighlightCreateModel::created, this, &MindHighlightCreateSheet::created);
    // The signals report later changes only, so the first colour, error and button state are
    // fetched here.
    sync();
}

// Marks the colour the model holds, whatever dot was clicked last, and lets the model decide
// whether saving is possible.
void MindHighlightCreateSheet::sync()
{
    m_colors->setCurrent(m_model->color());
    showError(m_error, m_model->errorText());
    m_save->setEnabled(m_model->canSave());
}

MindHighlightEditSheet::MindHighlightEditSheet(MindClient::Highlight highlight, QWidget *parent)
    : QDialog(parent)
    , m_model(new MindHighlightEditModel(std::move(highlight), this))
{
    setObjectName(QStringLiteral("mind-highlight-edit"));
    setWindowTitle(mindHighlightText(u"mind.highlights.editTitle"));
    setMinimumSize(400, 220);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    QLabel *title = nullptr;
    QPushButton *cancel = nullptr;
    layout->addWidget(headerRow(
        title, mindHighlightText(u"mind.highlights.editTitle"), QStringLiteral("mind-highlight-edit-sheet"), cancel));
    connect(cancel, &QPushButton::clicked, this, &MindHighlightEditSheet::closed);
    // Closing the window is Cancel too; Escape is kept from closing it (keyPressEvent).
    connect(this, &QDialog::rejected, this, &MindHighlightEditSheet::closed);
    auto *quote = ScreenStyle::label(this, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Secondary);
    quote->setObjectName(QStringLiteral("mind-highlight-edit-quote"));
    quote->setWordWrap(true);
    // Read from the model because the highlight parameter has been moved into it.
    quote->setText(m_model->highlight().quote);
    // Room for four lines and 2 pixels more: a line spacing of 16 gives 66. A longer quote is cut
    // off at the bottom, and the top alignment keeps its beginning in view.
    quote->setMaximumHeight(quote->fontMetrics().lineSpacing() * 4 + 2);
    quote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(quote);
    m_note = new QLineEdit(m_model->note());
    m_note->setObjectName(QStringLiteral("mind-highlight-edit-note"));
    m_note->setPlaceholderText(mindHighlightText(u"mind.highlights.notePlaceholder"));
    connect(m_note, &QLineEdit::textChanged, this, [this](const QString &text) { m_model->setNote(text); });
    layout->addWidget(m_note);
    m_colors = new MindHighlightColorRow;
    connect(m_colors, &MindHighlightColorRow::picked, m_model, &MindHighlightEditModel::setColor);
    layout->addWidget(m_colors);
    m_error = errorLabel(this);
    layout->addWidget(m_error);
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    m_delete = new QPushButton(mindHighlightText(u"mind.highlights.delete"));
    m_delete->setObjectName(QStringLiteral("mind-highlight-delete"));
    m_delete->setAutoDefault(false);
    ScreenStyle::applyTone(m_delete, ScreenStyle::Tone::Danger);
    connect(m_delete, &QPushButton::clicked, this,
        [this] { detach(m_model->remove(), QStringLiteral("Mind highlight delete")); });
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    m_save = new QPushButton(mindHighlightText(u"mind.highlights.save"));
    m_save->setObjectName(QStringLiteral("mind-highlight-edit-save"));
    // Unlike in the create sheet, Enter in the note line saves.
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this,
        [this] { detach(m_model->save(), QStringLiteral("Mind highlight edit")); });
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_model, &MindHighlightEditModel::changed, this, &MindHighlightEditSheet::sync);
    connect(m_model, &MindHighlightEditModel::saved, this, &MindHighlightEditSheet::saved);
    connect(m_model, &MindHighlightEditModel::deleted, this, &MindHighlightEditSheet::deleted);
    sync();
}

// Escape is accepted without reaching QDialog, which would reject the dialog and so emit closed.
// Other keys must go on to the base class, which lets Enter press the default button.
void MindHighlightEditSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MindHighlightEditSheet::sync()
{
    m_colors->setCurrent(m_model->color());
    showError(m_error, m_model->errorText());
    // Only a busy model blocks saving; unlike the create sheet, this one asks nothing about the
    // content.
    m_save->setEnabled(!m_model->busy());
}

} // namespace murmela

#include "moc_MindHighlightSheets.cpp"
