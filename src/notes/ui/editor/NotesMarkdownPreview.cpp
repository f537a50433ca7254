/*
 * Turns a note body into formatted text blocks and shows them in a browser widget as tall as its
 * text. lines() splits the body and classifies each piece by its leading marker; render() writes
 * one block per piece and runs inlineBold() on paragraphs alone. The widget keeps the classified
 * lines, so a font change can draw them again without the body. Each redraw ends in fitHeight(),
 * which a resize also runs because wrapping depends on the width.
 */
#include "notes/ui/editor/NotesMarkdownPreview.h"

#include <cmath>

#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace murmela {

namespace NotesMarkdownPreview {

namespace {

// Spaces, tabs and the other space separators; a line holds no line breaks.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// A line of blanks alone gives an empty string: the first loop brings start up to end, and the
// second then has nothing to do.
QString trimmedBlanks(const QString &line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line.at(start)))
        ++start;
    while (end > start && isBlank(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

// Markers are looked for in the trimmed line, so "  ## Plan" is a heading2 with the text "Plan". A
// lone "- " is trimmed to "-", matches no marker and stays a paragraph.
PreviewLine classify(int id, const QString &line)
{
    const QString t = trimmedBlanks(line);
    struct Marker
    {
        QStringView prefix;
        PreviewLine::Kind kind;
    };
    // Order matters: longer headings first, tasks before bullets.
    static constexpr Marker kMarkers[] = {
        {u"### ", PreviewLine::Kind::heading3},
        {u"## ", PreviewLine::Kind::heading2},
        {u"# ", PreviewLine::Kind::heading1},
        {u"- [x] ", PreviewLine::Kind::taskDone},
        {u"- [X] ", PreviewLine::Kind::taskDone},
        {u"- [ ] ", PreviewLine::Kind::taskOpen},
        {u"- ", PreviewLine::Kind::bullet},
        {u"* ", PreviewLine::Kind::bullet},
    };
    for (const Marker &marker : kMarkers) {
        if (t.startsWith(marker.prefix))
            return {id, marker.kind, t.mid(marker.prefix.size())};
    }
    if (t.isEmpty())
        return {id, PreviewLine::Kind::spacer, QString()};
    // The untrimmed line, so that a paragraph keeps its indentation.
    return {id, PreviewLine::Kind::paragraph, line};
}

} // namespace

QList<PreviewLine> lines(const QString &body)
{
    // Empty pieces must stay, since the id is the piece's index and a blank line becomes a spacer.
    // An empty body gives one spacer.
    const QStringList pieces = body.split(u'\n', Qt::KeepEmptyParts);
    QList<PreviewLine> result;
    result.reserve(pieces.size());
    for (qsizetype i = 0; i < pieces.size(); ++i)
        result.append(classify(int(i), pieces.at(i)));
    return result;
}

// In "a **b** c" the pair is found at 2 and 5, which gives plain "a ", bold "b" and, searching on
// from 7, plain " c".
QList<Span> inlineBold(const QString &text)
{
    static const QString kMarker = QStringLiteral("**");
    QList<Span> spans;
    // Joins neighbouring plain runs: "a****b" has an empty pair, which adds no span, and comes out
    // as the single run "ab".
    auto appendPlain = [&spans](const QString &plain) {
        if (plain.isEmpty())
            return;
        if (!spans.isEmpty() && !spans.last().bold)
            spans.last().text += plain;
        else
            spans.append({plain, false});
    };
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(kMarker, from);
        if (open < 0) {
            appendPlain(text.mid(from));
            break;
        }
        appendPlain(text.mid(from, open - from));
        const qsizetype close = text.indexOf(kMarker, open + 2);
        if (close < 0) {
            // The text before the marker is already added, so the rest starts at the marker itself
            // and joins that run.
            appendPlain(text.mid(open));
            break;
        }
        if (close > open + 2)
            spans.append({text.mid(open + 2, close - open - 2), true});
        from = close + 2;
    }
    return spans;
}

void render(const QList<PreviewLine> &lines, QTextDocument &document)
{
    document.clear();
    QTextCursor cursor(&document);
    const QFont base = document.defaultFont();
    // The point size is -1 for a font sized in pixels; the heading factors then need another base.
    const qreal basePoints = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    bool first = true;
    for (const PreviewLine &line : lines) {
        QTextBlockFormat block;
        block.setBottomMargin(6);
        QTextCharFormat format;
        QString prefix;
        switch (line.kind) {
        case PreviewLine::Kind::heading1:
            format.setFontPointSize(basePoints * 1.6);
            format.setFontWeight(QFont::Bold);
            break;
        case PreviewLine::Kind::heading2:
            format.setFontPointSize(basePoints * 1.35);
            format.setFontWeight(QFont::Bold);
            break;
        case PreviewLine::Kind::heading3:
            format.setFontPointSize(basePoints * 1.15);
            format.setFontWeight(QFont::DemiBold);
            break;
        case PreviewLine::Kind::bullet:
            format.setFontPointSize(basePoints * 0.9);
            prefix = QStringLiteral("\u25CF  ");
            break;
        case PreviewLine::Kind::taskOpen:
            prefix = QStringLiteral("\u2610  ");
            break;
        case PreviewLine::Kind::taskDone:
            prefix = QStringLiteral("\u2611  ");
            format.setFontStrikeOut(true);
            format.setForeground(QColor(128, 128, 128));
            break;
        case PreviewLine::Kind::spacer:
            block.setLineHeight(4, QTextBlockFormat::MinimumHeight);
            break;
        case PreviewLine::Kind::paragraph:
            break;
        }
        // A cleared document still has one empty block. The first line reuses it, as inserting
        // there would leave a gap on top. Later blocks start with a fresh character format, so a
        // heading's size or a done task's strike-out does not carry over.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, QTextCharFormat());
        first = false;
        // Bold pairs are read here alone; in headings, bullets and tasks the asterisks show as
        // typed.
        if (line.kind == PreviewLine::Kind::paragraph) {
            for (const Span &span : inlineBold(line.text)) {
                QTextCharFormat run = format;
                if (span.bold)
                    run.setFontWeight(QFont::Bold);
                cursor.insertText(span.text, run);
            }
            continue;
        }
        cursor.insertText(prefix + line.text, format);
    }
}

} // namespace NotesMarkdownPreview

NotesMarkdownPreviewView::NotesMarkdownPreviewView(QWidget *parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setObjectName(QStringLiteral("notes.preview"));
}

NotesMarkdownPreviewView *NotesMarkdownPreviewView::view(const QString &body, QWidget *parent)
{
    auto *view = new NotesMarkdownPreviewView(parent);
    view->setLines(NotesMarkdownPreview::lines(body));
    return view;
}

void NotesMarkdownPreviewView::setLines(const QList<PreviewLine> &lines)
{
    m_lines = lines;
    redraw();
}

QSize NotesMarkdownPreviewView::sizeHint() const
{
    const QSize hint = QTextBrowser::sizeHint();
    return {hint.width(), int(document()->size().height()) + 8};
}

// Heading sizes are computed from the base font when the lines are written, so a new font needs a
// full redraw.
void NotesMarkdownPreviewView::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        redraw();
}

void NotesMarkdownPreviewView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void NotesMarkdownPreviewView::redraw()
{
    // Must come before render(), which takes its base size from the document's default font.
    document()->setDefaultFont(font());
    NotesMarkdownPreview::render(m_lines, *document());
    fitHeight();
}

void NotesMarkdownPreviewView::fitHeight()
{
    // The width goes first, because the height read next depends on where lines wrap. A text
    // height of 100.2 without a frame gives 101 + 0 + 2 = 103.
    document()->setTextWidth(viewport()->width());
    const int height = int(std::ceil(document()->size().height())) + 2 * frameWidth() + 2;
    // A new height causes another resize event and so another call; this check ends that loop once
    // the height settles.
    if (height != this->height())
        setFixedHeight(height);
}

} // namespace murmela

#include "moc_NotesMarkdownPreview.cpp"
