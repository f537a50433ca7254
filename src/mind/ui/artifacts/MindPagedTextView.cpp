/*
 * Splits a long text into index ranges up front and puts one range at a time into a text browser.
 * pageStarts() fixes the cuts once in the constructor; the buttons call showPage(), which slices
 * the stored text between two neighbouring starts. The starts are indexes into m_text, so the two
 * must stay in step.
 */
#include "mind/ui/artifacts/MindPagedTextView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>

#include "mind/ui/artifacts/MindArtifactStyle.h"

namespace murmela {

namespace {

namespace Style = MindArtifactStyle;

} // namespace

QList<qsizetype> MindPagedTextView::pageStarts(QStringView text, qsizetype pageChars)
{
    QList<qsizetype> starts {0};
    qsizetype start = 0;
    while (text.size() - start > pageChars) {
        qsizetype end = start + pageChars;
        // The loop condition keeps both this slice and text.at(end) in range. With pageChars 10,
        // 25 characters and a newline at index 7, the next page starts at 8, so the newline stays
        // on the page it ends.
        const qsizetype newline = text.sliced(start, pageChars).lastIndexOf(u'\n');
        // A newline at offset 0 does not count: cutting there would give a page holding nothing
        // but that newline.
        if (newline > 0)
            end = start + newline + 1;
        else if (text.at(end).isLowSurrogate())
            --end; // a character is never cut in two
        starts.append(end);
        start = end;
    }
    return starts;
}

// m_starts is built from m_text, not from the moved-out parameter, so m_text has to stay declared
// first.
MindPagedTextView::MindPagedTextView(QString text, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_starts(pageStarts(m_text, pageChars))
{
    setObjectName(QStringLiteral("mind-paged-text"));
    QVBoxLayout *layout = Style::column(this, 6);
    m_browser = new QTextBrowser;
    layout->addWidget(m_browser);
    m_bar = new QWidget;
    m_bar->setObjectName(QStringLiteral("mind-paged-text-bar"));
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char16_t *key, const char *id) {
        auto *b = new QPushButton(Style::t(key));
        b->setObjectName(QString::fromLatin1(id));
        b->setFlat(true);
        QFont font = b->font();
        font.setPointSizeF(QFont().pointSizeF() * 0.85);
        b->setFont(font);
        return b;
    };
    m_previous = button(u"mind.studioSlidePrev", "mind-paged-text-previous");
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    m_next = button(u"mind.studioSlideNext", "mind-paged-text-next");
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    m_position = Style::label(QString(), ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Secondary);
    m_position->setObjectName(QStringLiteral("mind-paged-text-position"));
    bar->addWidget(m_previous);
    bar->addStretch(1);
    bar->addWidget(m_position);
    bar->addStretch(1);
    bar->addWidget(m_next);
    layout->addWidget(m_bar);
    m_bar->setVisible(m_starts.size() > 1);
    showPage(0);
}

void MindPagedTextView::showPage(qsizetype page)
{
    page = std::clamp<qsizetype>(page, 0, m_starts.size() - 1);
    // m_page begins at -1, so the constructor's showPage(0) gets past this check.
    if (page == m_page)
        return;
    m_page = page;
    const qsizetype start = m_starts.at(page);
    // The last page has no next start and runs to the text's end; for an empty text that is 0 to
    // 0.
    const qsizetype end = page + 1 < m_starts.size() ? m_starts.at(page + 1) : m_text.size();
    m_browser->setPlainText(m_text.sliced(start, end - start));
    m_browser->verticalScrollBar()->setValue(0);
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < m_starts.size());
    m_position->setText(
        Style::t(u"mind.citationPreview.page")
            .replace(QStringLiteral("{n}"), QStringLiteral("%1 / %2").arg(page + 1).arg(m_starts.size())));
}

} // namespace murmela

#include "moc_MindPagedTextView.cpp"
