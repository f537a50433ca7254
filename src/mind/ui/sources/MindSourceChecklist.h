#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace murmela {

// A scrolling column of checkboxes, one per address, each labelled by its title (the address when
// the title is empty) over the address. Used by the site pages and the research hits.
class MindSourceChecklist final : public QWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        QString url;
        QString title;
        bool operator==(const Entry &) const = default;
    };

    explicit MindSourceChecklist(int maxHeight, QWidget *parent = nullptr);

    // Rebuilds the rows only when the entries changed; the ticks follow `selected`.
    void setEntries(const QList<Entry> &entries, const QSet<QString> &selected);

Q_SIGNALS:
    void toggled(const QString &url, bool selected);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void wearWindowsPalette();

    QList<Entry> m_entries;
    int m_maxHeight;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rows;
};

} // namespace murmela
