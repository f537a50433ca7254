/*
 * Builds a scrolling list of check boxes for addresses and reports each user tick through a
 * signal. The caller owns the selection: it passes entries and selected addresses in together, and
 * the boxes are then matched to them silently. Rows are rebuilt only for changed entries, and the
 * window's palette is handed down to them whenever they are new or newly shown.
 */
#include "mind/ui/sources/MindSourceChecklist.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "mind/ui/sources/MindSheetStyle.h"
#include "foundation/ui/PaletteHandOff.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

MindSourceChecklist::MindSourceChecklist(int maxHeight, QWidget *parent)
    : QWidget(parent)
    , m_maxHeight(maxHeight)
    , m_scroll(new QScrollArea)
    , m_rows(new QVBoxLayout)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("mind-sheet-scroll-content"));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rows);
    // Takes up spare height, so a few rows stay at the top instead of spreading out.
    column->addStretch(1);
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_scroll);
}

void MindSourceChecklist::setEntries(const QList<Entry> &entries, const QSet<QString> &selected)
{
    if (entries != m_entries) {
        m_entries = entries;
        // takeAt() gives up ownership of the item, and deleting an item does not delete its
        // widget, so both are deleted here.
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const Entry &entry : entries) {
            auto *row = new QWidget;
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto *box = new QCheckBox;
            box->setObjectName(QStringLiteral("mind-source-check"));
            // The address is stored on the box, which lets the pass below match boxes to the
            // selection without an index. Two entries with the same address are therefore ticked
            // together.
            box->setProperty("url", entry.url);
            line->addWidget(box, 0, Qt::AlignTop);
            auto *labels = new QVBoxLayout;
            labels->setSpacing(2);
            auto *title = plainLabel(entry.title.isEmpty() ? entry.url : entry.title);
            title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 12px;"));
            auto *url = plainLabel(entry.url);
            url->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(MindSheetStyle::accent().name()));
            for (QLabel *label : {title, url}) {
                label->setTextFormat(Qt::PlainText);
                // An explicit minimum replaces the label's own hint, so a long address is cut off
                // instead of widening the sheet.
                label->setMinimumWidth(1);
                labels->addWidget(label);
            }
            line->addLayout(labels, 1);
            connect(box, &QCheckBox::toggled, this, [this, url = entry.url](bool on) { Q_EMIT toggled(url, on); });
            m_rows->addWidget(row);
        }
        // As tall as the rows, up to the limit; beyond it the rows scroll.
        const int rowHeight = 2 * fontMetrics().height() + 10;
        // With a font height of 16 a row counts as 42: three entries give 126, while five would
        // give 210 and are held to a limit of 200. No entries give a height of 0.
        m_scroll->setFixedHeight(std::min(m_maxHeight, int(entries.size()) * rowHeight));
        // Rows added while the list is visible bring no new show event here, so they get the
        // palette now; otherwise showEvent() does it.
        if (isVisible())
            wearWindowsPalette();
    }
    for (QCheckBox *box : findChildren<QCheckBox *>(QStringLiteral("mind-source-check"))) {
        const bool on = selected.contains(box->property("url").toString());
        if (box->isChecked() != on) {
            // Blocked so that toggled reports only changes made on the box, not the caller's own
            // selection coming back.
            const QSignalBlocker quiet(box);
            box->setChecked(on);
        }
    }
}

void MindSourceChecklist::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    wearWindowsPalette();
}

void MindSourceChecklist::wearWindowsPalette()
{
    // Under the sheet's style sheet Qt gives the check boxes and the scroll bar the desktop's
    // palette, not the sheet's: light inside a dark sheet.
    if (!testAttribute(Qt::WA_StyleSheet))
        return;
    // Reached only under a style sheet; elsewhere the ordinary palette stays in place.
    setPalette(window()->palette());
    PaletteHandOff::handDown(this);
}

} // namespace murmela

#include "moc_MindSourceChecklist.cpp"
