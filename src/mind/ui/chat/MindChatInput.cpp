/*
 * Builds the chat composer: a strip of pending attachments above a card with the text field and a
 * row of controls. The state setters store a value and call refresh(), which derives labels,
 * visibility, enabling and colours from the stored state, while changes of the attachments go
 * through rebuildStrip(), which ends in refresh() and attachmentsChanged. Sending, stopping, voice
 * and deep search are only signalled; nothing here sends a message or clears the composer. Event
 * filters on the field and the card catch the Return key and layout changes, the latter to decide
 * whether the source filter needs a line of its own.
 */
#include "mind/ui/chat/MindChatInput.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBlock>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/InstantMenuButton.h"
#include "foundation/ui/ModalChoosers.h"
#include "foundation/ui/PlainLabel.h"
#include "mind/ui/chat/MindChatSourceFilterView.h"

namespace murmela {

namespace {

// The chooser pick() falls back on when no m_picker is set; `pdf` selects both the title and the
// file filter.
QStringList askForFiles(QWidget *parent, bool pdf)
{
    return ModalChoosers::openFileNames(parent,
        MindChatStyle::t(pdf ? u"mind.chat.attachPDF" : u"mind.chat.attachImage"), {},
        pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("Images (*.png *.jpg *.jpeg *.gif)"));
}

QString roundButtonSheet(const QColor &fill, const QColor &ink, int side)
{
    // A style sheet's width excludes the border, so the sides are set 2 px smaller: a side of 28
    // gives a radius of 14 and 26 px plus 1 px of border on each edge. HexArgb keeps the alpha of
    // a translucent fill.
    return QStringLiteral(
        "QToolButton { background: %1; color: %2; border: 1px solid rgba(127,127,127,40);"
        " border-radius: %3px; min-width: %4px; min-height: %4px; max-width: %4px; max-height: %4px; }"
        " QToolButton::menu-indicator { image: none; width: 0; }"
        " QToolButton:disabled { color: rgba(127,127,127,120); }")
        .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb))
        .arg(side / 2)
        .arg(side - 2);
}

// Style sheets are parsed again at each set: set one only when it changed.
void setSheet(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

QString chipSheet(const QColor &fill, const QColor &ink)
{
    // Bare declarations without a selector: the caller wraps them in a rule of its own.
    return QStringLiteral("background: %1; color: %2; border: 1px solid rgba(127,127,127,40); border-radius: 12px;"
                          " padding: 5px 10px;")
        .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb));
}

} // namespace

MindChatInput::MindChatInput(QWidget *parent)
    : QWidget(parent)
    , m_strip(new QScrollArea)
    , m_stripRow(nullptr)
    , m_card(new MindChatCard)
    , m_field(new QPlainTextEdit)
    , m_sourceFilter(new MindChatSourceFilterView)
    , m_attach(new InstantMenuButton)
    , m_deepSearch(new QToolButton)
    , m_voice(new QToolButton)
    , m_send(new QToolButton)
    , m_stop(new QToolButton)
{
    setObjectName(QStringLiteral("mindChatInput"));
    const MindChatColors colors = MindChatColors::current();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_strip->setObjectName(QStringLiteral("mindChatAttachments"));
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setWidgetResizable(true);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row's 4 px top margin and a 48 px image tile add up to this height.
    m_strip->setFixedHeight(52);
    m_strip->hide();
    layout->addWidget(m_strip);

    m_card->setColors(colors.inset, colors.hairline);
    m_card->setRadius(16);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(14, 14, 14, 14);
    card->setSpacing(6);
    m_field->setObjectName(QStringLiteral("mind-chat-input"));
    m_field->setFrameShape(QFrame::NoFrame);
    // Tab moves the focus on instead of typing a tab character.
    m_field->setTabChangesFocus(true);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                               .arg(colors.text.name(QColor::HexArgb)));
    // The field is watched for Return and the card for layout requests; both arrive in
    // eventFilter().
    m_field->installEventFilter(this);
    m_card->installEventFilter(this);
    card->addWidget(m_field);

    const QColor chipFill = [&] {
        QColor fill = colors.page;
        fill.setAlphaF(0.85f);
        return fill;
    }();
    m_filterLine = new QWidget;
    m_filterLine->setObjectName(QStringLiteral("mind-chat-filter-line"));
    auto *filterLine = new QHBoxLayout(m_filterLine);
    filterLine->setContentsMargins(0, 0, 0, 0);
    filterLine->addStretch(1);
    // fitControls() reads from this widget's hidden flag which row holds the source filter, so it
    // starts hidden while the filter starts in the controls row.
    m_filterLine->hide();
    card->addWidget(m_filterLine);
    auto *controls = new QHBoxLayout;
    m_controls = controls;
    controls->setSpacing(8);
    controls->addWidget(m_sourceFilter);

    auto *menu = new QMenu(m_attach);
    menu->addAction(MindChatStyle::t(u"mind.chat.attachImage"), this, [this] { pick(false); });
    menu->addAction(MindChatStyle::t(u"mind.chat.attachPDF"), this, [this] { pick(true); });
    m_attach->setObjectName(QStringLiteral("mindChatAttach"));
    m_attach->setText(QStringLiteral("+"));
    m_attach->setAccessibleName(MindChatStyle::t(u"mind.chat.attach"));
    m_attach->setFont(MindChatStyle::font(13, QFont::Bold));
    m_attach->setMenu(menu);
    m_attach->setStyleSheet(roundButtonSheet(chipFill, colors.secondary, 28));
    controls->addWidget(m_attach);

    m_deepSearch->setObjectName(QStringLiteral("mind-chat-deep-search"));
    m_deepSearch->setText(QStringLiteral("◎ ") + MindChatStyle::t(u"mind.chat.deepSearch"));
    m_deepSearch->setToolTip(MindChatStyle::t(u"mind.chat.findSourcesHint"));
    m_deepSearch->setFont(MindChatStyle::font(11, QFont::Medium));
    m_deepSearch->setStyleSheet(
        QStringLiteral("QToolButton {") + chipSheet(chipFill, colors.secondary) + QStringLiteral("}"));
    connect(m_deepSearch, &QToolButton::clicked, this, &MindChatInput::deepSearchRequested);
    controls->addWidget(m_deepSearch);

    m_voice->setObjectName(QStringLiteral("mind-chat-voice-button"));
    m_voice->setFont(MindChatStyle::font(12));
    connect(m_voice, &QToolButton::clicked, this, &MindChatInput::voiceToggleRequested);
    controls->addWidget(m_voice);
    controls->addStretch(1);

    m_send->setObjectName(QStringLiteral("mind-chat-send"));
    m_send->setAccessibleName(MindChatStyle::t(u"mind.chatSend"));
    m_send->setText(QStringLiteral("➤"));
    m_send->setFont(MindChatStyle::font(13, QFont::DemiBold));
    connect(m_send, &QToolButton::clicked, this, &MindChatInput::sendRequested);
    controls->addWidget(m_send);
    m_stop->setObjectName(QStringLiteral("mind-chat-stop"));
    m_stop->setAccessibleName(MindChatStyle::t(u"mind.chat.stop"));
    m_stop->setToolTip(MindChatStyle::t(u"mind.chat.stop"));
    m_stop->setText(QStringLiteral("■"));
    m_stop->setFont(MindChatStyle::font(13, QFont::DemiBold));
    m_stop->setVisible(false);
    connect(m_stop, &QToolButton::clicked, this, &MindChatInput::stopRequested);
    controls->addWidget(m_stop);
    card->addLayout(controls);
    layout->addWidget(m_card);

    // textEdited goes out only from here; setText() blocks this signal and repeats the first two
    // steps itself.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        fitField();
        refresh();
        Q_EMIT textEdited(m_field->toPlainText());
    });
    fitField();
    refresh();
}

QString MindChatInput::text() const
{
    return m_field->toPlainText();
}

void MindChatInput::setText(const QString &text)
{
    // An equal text returns early, which leaves the cursor where the user has it.
    if (text == m_field->toPlainText())
        return;
    // With the field's signals blocked, a text set from outside is not reported back as an edit,
    // so the height and the buttons are brought up to date by hand below.
    const QSignalBlocker blocker(m_field);
    m_field->setPlainText(text);
    m_field->moveCursor(QTextCursor::End);
    fitField();
    refresh();
}

// Replaces the whole list and, through rebuildStrip(), emits attachmentsChanged even when the list
// is equal to the present one, so a slot on that signal must not call back here unconditionally.
void MindChatInput::setPendingImages(const QList<QByteArray> &images)
{
    m_images = images;
    rebuildStrip();
}

void MindChatInput::setPendingPDFs(const QList<MindChatPDFAttachment> &pdfs)
{
    m_pdfs = pdfs;
    rebuildStrip();
}

// Disables attaching, deep search, voice and send; the field stays editable and the stop button is
// not affected.
void MindChatInput::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// Swaps the send button for the stop button. This is separate from busy, which governs whether
// controls respond and not which of the two is shown.
void MindChatInput::setAnswering(bool answering)
{
    m_answering = answering;
    refresh();
}

void MindChatInput::setRecording(bool recording)
{
    m_recording = recording;
    refresh();
}

void MindChatInput::setReadySourceCount(int count)
{
    m_readySources = count;
    refresh();
}

void MindChatInput::setDeepSearchAvailable(bool available)
{
    m_deepSearchAvailable = available;
    refresh();
}

// White space alone does not count as text, but one attachment is enough without any text. Busy is
// left out here; refresh() adds it for the send button.
bool MindChatInput::canSend() const
{
    return !m_field->toPlainText().trimmed().isEmpty() || !m_images.isEmpty() || !m_pdfs.isEmpty();
}

// Appends to what is pending, so the same PDF chosen twice gives two chips, told apart by their
// new ids. The strip is rebuilt once after the loop, even when no file could be read.
void MindChatInput::addFiles(const QStringList &paths, bool pdf)
{
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        // readAll() returns what it got before a failure, so the error is checked too and a file
        // read only in part is left out.
        if (file.error() != QFileDevice::NoError)
            continue;
        if (pdf)
            m_pdfs.append(
                {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QFileInfo(path).fileName(), bytes});
        else
            m_images.append(bytes);
    }
    rebuildStrip();
}

// Positions come from the strip's buttons and hold only until the list changes; rebuildStrip()
// then numbers the tiles again. With three images, removing position 1 makes the former third
// image position 1.
void MindChatInput::removeImage(qsizetype position)
{
    if (position < 0 || position >= m_images.size())
        return;
    m_images.removeAt(position);
    rebuildStrip();
}

void MindChatInput::removePDF(const QString &id)
{
    // Going by id, the removal does not depend on the order of the chips; an unknown id removes
    // nothing, yet the strip is still rebuilt.
    m_pdfs.removeIf([&id](const MindChatPDFAttachment &pdf) { return pdf.id == id; });
    rebuildStrip();
}

bool MindChatInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Shift+Return keeps its line break; Return alone submits, whatever the state: the host
        // ignores a send while busy or with nothing to send.
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            Q_EMIT sendRequested();
            // Taking the event here keeps the field from also inserting a line break.
            return true;
        }
    }
    // A control's text or visibility changed what the row needs.
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        fitControls();
    // The layout request is only observed: it goes on to the card, which still needs it to lay
    // itself out.
    return QWidget::eventFilter(watched, event);
}

// Works the controls out afresh from the stored state, so the setters can be called in any order.
void MindChatInput::refresh()
{
    const MindChatColors colors = MindChatColors::current();
    m_field->setPlaceholderText(
        MindChatStyle::t(m_readySources == 0 ? u"mind.chatPlaceholderEmpty" : u"mind.chatPlaceholder"));
    // A screen reader names the field by what it asks for; the placeholder alone is not its name.
    m_field->setAccessibleName(m_field->placeholderText());
    // Without a ready source, attaching, deep search and voice are hidden, while the field and the
    // send button stay usable.
    const bool sources = m_readySources >= 1;
    m_attach->setVisible(sources);
    m_deepSearch->setVisible(sources && m_deepSearchAvailable);
    m_voice->setVisible(sources);
    m_attach->setEnabled(!m_busy);
    m_deepSearch->setEnabled(!m_busy);
    m_voice->setEnabled(!m_busy);
    QColor chipFill = colors.page;
    chipFill.setAlphaF(0.85f);
    m_voice->setText(m_recording ? QStringLiteral("■") : QStringLiteral("●"));
    m_voice->setToolTip(MindChatStyle::t(m_recording ? u"mind.chat.voiceStop" : u"mind.chat.voice"));
    setSheet(m_voice, roundButtonSheet(chipFill, m_recording ? QColor(0xff, 0x3b, 0x30) : colors.secondary, 28));
    // The send button's colours follow `ready` and not busy: while busy with a text entered it
    // keeps its filled look, and only the sheet's :disabled rule changes the ink.
    const bool ready = canSend();
    m_send->setEnabled(!m_busy && ready);
    m_send->setVisible(!m_answering);
    m_stop->setVisible(m_answering);
    setSheet(m_stop, roundButtonSheet(colors.ctaFill, colors.ctaForeground, 34));
    QColor idle(Qt::white);
    idle.setAlphaF(0.75f);
    setSheet(m_send,
        ready ? roundButtonSheet(colors.ctaFill, colors.ctaForeground, 34)
              : roundButtonSheet(colors.page, colors.dark ? idle : colors.secondary, 34));
}

// Builds the row anew on each change instead of editing it, so that the positions captured by the
// image buttons match m_images.
void MindChatInput::rebuildStrip()
{
    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    m_stripRow = new QHBoxLayout(strip);
    m_stripRow->setContentsMargins(0, 4, 0, 0);
    m_stripRow->setSpacing(6);
    const MindChatColors colors = MindChatColors::current();
    for (qsizetype i = 0; i < m_images.size(); ++i) {
        auto *tile = new QWidget;
        tile->setObjectName(QStringLiteral("mindChatPendingImage"));
        tile->setFixedSize(48, 48);
        auto *picture = plainLabel(tile);
        picture->setGeometry(0, 4, 44, 44);
        QImage image;
        // Scaled to cover the tile, then cut from the top left: a 100 × 50 image becomes 88 × 44
        // and keeps its left 44 columns. Bytes that do not decode leave the tile without a picture
        // but still with its remove button.
        if (image.loadFromData(m_images.at(i)))
            picture->setPixmap(QPixmap::fromImage(
                image.scaled(44, 44, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 44, 44)));
        // Made after the picture, so it lies above it where the two overlap, from x 32 to 44 and y
        // 4 to 16.
        auto *remove = new QToolButton(tile);
        remove->setObjectName(QStringLiteral("mindChatRemoveImage"));
        remove->setText(QStringLiteral("✕"));
        remove->setAutoRaise(true);
        remove->setGeometry(32, 0, 16, 16);
        connect(remove, &QToolButton::clicked, this, [this, i] { removeImage(i); });
        m_stripRow->addWidget(tile);
    }
    for (const MindChatPDFAttachment &pdf : m_pdfs) {
        auto *chip = new QWidget;
        chip->setObjectName(QStringLiteral("mindChatPendingPdf"));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(6, 4, 6, 4);
        row->setSpacing(4);
        auto *name = plainLabel(QStringLiteral("▤ ") + pdf.filename);
        name->setFont(MindChatStyle::font(10));
        MindChatStyle::tint(name, colors.text);
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("mindChatRemovePdf"));
        remove->setText(QStringLiteral("✕"));
        remove->setAutoRaise(true);
        // The lambda keeps its own copy of the id, because `pdf` refers into a list that may
        // change before the click.
        const QString id = pdf.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { removePDF(id); });
        row->addWidget(name);
        row->addWidget(remove);
        m_stripRow->addWidget(chip);
    }
    m_stripRow->addStretch(1);
    m_strip->setWidget(strip);
    m_strip->setVisible(!m_images.isEmpty() || !m_pdfs.isEmpty());
    // An attachment alone can make the message ready to send, so the send button is worked out
    // again before the signal goes out.
    refresh();
    Q_EMIT attachmentsChanged();
}

void MindChatInput::pick(bool pdf)
{
    const QStringList files = m_picker ? m_picker(this, pdf) : askForFiles(this, pdf);
    // A cancelled chooser gives an empty list; nothing is rebuilt or signalled then.
    if (!files.isEmpty())
        addFiles(files, pdf);
}

void MindChatInput::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitControls();
}

void MindChatInput::fitControls()
{
    // The whole row's width, the filter in it, against the card's room for it.
    int need = m_sourceFilter->sizeHint().width();
    for (QWidget *control : {static_cast<QWidget *>(m_attach), static_cast<QWidget *>(m_deepSearch),
             static_cast<QWidget *>(m_voice), static_cast<QWidget *>(m_send), static_cast<QWidget *>(m_stop)}) {
        // isHidden() is the control's own flag, so the sum is also right before the window is
        // shown, when isVisible() would be false.
        if (!control->isHidden())
            need += m_controls->spacing() + control->sizeHint().width();
    }
    const QMargins margins = m_card->layout()->contentsMargins();
    // With the card's 14 px margins an input 400 wide offers 372: a need of 372 keeps the filter
    // in the row, 373 moves it out.
    const bool ownLine = need > width() - margins.left() - margins.right();
    // Moving the filter causes another layout request, which comes back here through
    // eventFilter(); returning when the filter is already in the right row ends that round.
    if (ownLine == !m_filterLine->isHidden())
        return;
    if (ownLine) {
        // insertWidget() takes the filter out of the layout it was in; position 0 puts it before
        // the stretch, at the left.
        static_cast<QHBoxLayout *>(m_filterLine->layout())->insertWidget(0, m_sourceFilter);
    } else {
        m_controls->insertWidget(0, m_sourceFilter);
    }
    m_filterLine->setVisible(ownLine);
}

void MindChatInput::fitField()
{
    // One to five lines, scrolling beyond.
    const QFontMetrics metrics(m_field->font());
    // Counts text blocks, which line breaks separate; an empty text has one. With a line spacing
    // of 16, three blocks give a height of 58, and eight are held to five, giving 90.
    const int lines = std::clamp(int(m_field->document()->blockCount()), 1, 5);
    m_field->setFixedHeight(metrics.lineSpacing() * lines + 10);
}

} // namespace murmela

#include "moc_MindChatInput.cpp"
