#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace murmela {

// A long plain text shown a page at a time: only the page on screen is laid out, so a report
// of megabytes opens as fast as a short one. Pages end at a line's end where the page has one;
// the page bar shows only when there is more than one page.
class MindPagedTextView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qsizetype pageChars = 16000;

    explicit MindPagedTextView(QString text, QWidget *parent = nullptr);

    // Where each page starts in the text, the first at 0; one page for an empty text.
    static QList<qsizetype> pageStarts(QStringView text, qsizetype pageChars);

    qsizetype pageCount() const { return m_starts.size(); }
    qsizetype page() const { return m_page; }
    void showPage(qsizetype page);

    QTextBrowser *browser() const { return m_browser; }
    QWidget *pageBar() const { return m_bar; }

private:
    QString m_text;
    QList<qsizetype> m_starts;
    qsizetype m_page = -1;
    QTextBrowser *m_browser = nullptr;
    QWidget *m_bar = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QLabel *m_position = nullptr;
};

} // namespace murmela
