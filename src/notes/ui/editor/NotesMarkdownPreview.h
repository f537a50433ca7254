#pragma once

#include <QList>
#include <QString>
#include <QTextBrowser>

class QTextCursor;
class QTextDocument;

namespace murmela {

// One line of a note body as the preview draws it.
struct PreviewLine
{
    enum class Kind { heading1, heading2, heading3, paragraph, bullet, taskOpen, taskDone, spacer };

    // The line's zero-based index in the body.
    int id = 0;
    Kind kind = Kind::paragraph;
    // The line without its marker.
    QString text;

    bool operator==(const PreviewLine &) const = default;
};

// A light line-by-line reading of a note body: headings, bullets, tasks, gaps and bold spans.
// Nothing spans lines; anything else is a literal paragraph. Pure functions; any thread.
namespace NotesMarkdownPreview {

// A run of paragraph text, bold or plain.
struct Span
{
    QString text;
    bool bold = false;

    bool operator==(const Span &) const = default;
};

// One element per line of `body` (split at every line feed, empty pieces kept), in order.
QList<PreviewLine> lines(const QString &body);
// The runs of `text` between "**" pairs; an unclosed "**" stays literal.
QList<Span> inlineBold(const QString &text);
// Writes `lines` into `document` as blocks of plain text with formats. The user's text is only
// ever inserted as text, never read as markup.
void render(const QList<PreviewLine> &lines, QTextDocument &document);

} // namespace NotesMarkdownPreview

// The read-only, selectable rendering of preview lines.
class NotesMarkdownPreviewView final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesMarkdownPreviewView)

public:
    explicit NotesMarkdownPreviewView(QWidget *parent = nullptr);
    // The view of lines(body).
    static NotesMarkdownPreviewView *view(const QString &body, QWidget *parent = nullptr);

    void setLines(const QList<PreviewLine> &lines);
    const QList<PreviewLine> &lines() const { return m_lines; }

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void redraw();
    // As tall as its text at the current width: the host scrolls, not the view.
    void fitHeight();

    QList<PreviewLine> m_lines;
};

} // namespace murmela
