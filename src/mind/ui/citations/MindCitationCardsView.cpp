/*
 * Builds a card with one button row and one hidden excerpt per citation, all in the constructor;
 * afterwards just the open state changes. A user's toggle and a caller's request both go through
 * setOpenID, which stores the id and then brings each row's check mark, arrow and excerpt into
 * line with it. The lists of citations, rows and excerpts are parallel: the same index means the
 * same citation in all three. paintEvent draws the rounded background beneath the child widgets.
 */
#include "mind/ui/citations/MindCitationCardsView.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/PickedButton.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

MindCitationCardsView::MindCitationCardsView(
    const QList<MindClient::Citation> &citations, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_citations(citations)
{
    setObjectName(QStringLiteral("mindCitationCards"));
    // Without citations there is no layout and m_heading stays null, which is why heading() tests
    // it; the row lists stay empty too.
    if (m_citations.isEmpty()) {
        setFixedHeight(0);
        return;
    }
    const AppearancePalette palette = AppearanceStore::shared().palette();
    const QList<QColor> surfaces {palette.page, palette.cardFill, palette.insetFill};
    QColor muted = AppearanceStore::shared().isDark() ? QColor(Qt::white) : QColor(Qt::black);
    muted.setAlphaF(0.55f);
    muted = MindColorContrast::readable(surfaces, muted, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    m_heading = plainLabel(title.toUpper());
    m_heading->setObjectName(QStringLiteral("mindCitationCardsHeading"));
    QFont headingFont = m_heading->font();
    // The product is taken first and in floating point, so 11 / 13 is not cut to 0: a 13 point
    // font becomes 11 points.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 11 / 13);
    headingFont.setWeight(QFont::DemiBold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_heading->setFont(headingFont);
    QPalette headingPalette = m_heading->palette();
    headingPalette.setColor(QPalette::WindowText, muted);
    m_heading->setPalette(headingPalette);
    layout->addWidget(m_heading);

    auto *list = new QVBoxLayout;
    list->setSpacing(6);
    for (const MindClient::Citation &citation : m_citations) {
        auto *row = new QToolButton;
        row->setObjectName(QStringLiteral("mindCitationCardRow"));
        row->setCheckable(true);
        row->setAutoRaise(true);
        row->setArrowType(Qt::RightArrow);
        row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The title goes in last, so a "%1" inside it is not taken for a placeholder. Index 2 with
        // the title "Notes" gives "[2] Notes".
        row->setText(QStringLiteral("[%1] %2").arg(citation.index).arg(citation.source_title));
        QFont rowFont = row->font();
        rowFont.setWeight(QFont::DemiBold);
        row->setFont(rowFont);
        QPalette rowPalette = row->palette();
        rowPalette.setColor(QPalette::ButtonText, MindColorContrast::readable(surfaces, palette.accent, 4.5));
        row->setPalette(rowPalette);
        auto *excerpt = plainLabel(citation.excerpt);
        // Markup in an excerpt is shown as the characters it is made of, not rendered.
        excerpt->setTextFormat(Qt::PlainText);
        excerpt->setWordWrap(true);
        excerpt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        excerpt->setContentsMargins(0, 4, 0, 4);
        QPalette excerptPalette = excerpt->palette();
        excerptPalette.setColor(QPalette::WindowText, muted);
        excerpt->setPalette(excerptPalette);
        excerpt->hide();
        // The handlers below run long after this loop, so they capture their own copy of the id.
        const QString id = citation.chunk_id;
        onCheckedByUser(
            row, this, [this, id] { return m_openID == id; },
            [this, id](bool open) { setOpenID(open ? std::optional<QString>(id) : std::nullopt); });
        list->addWidget(row);
        list->addWidget(excerpt);
        m_rows.append(row);
        m_excerpts.append(excerpt);
    }
    layout->addLayout(list);
}

QString MindCitationCardsView::heading() const
{
    return m_heading ? m_heading->text() : QString();
}

void MindCitationCardsView::setOpenID(const std::optional<QString> &id)
{
    m_openID = id;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // With rows a, b and c, the id "b" gives false, true, false; no id gives false throughout
        // and so closes all rows.
        const bool open = id && m_citations.at(i).chunk_id == *id;
        m_rows.at(i)->setChecked(open);
        m_rows.at(i)->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_excerpts.at(i)->setVisible(open);
    }
}

void MindCitationCardsView::paintEvent(QPaintEvent *)
{
    if (m_citations.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The fill is read from the palette at each paint, while the text colours were fixed when the
    // rows were built.
    painter.setBrush(AppearanceStore::shared().palette().cardFill);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace murmela

#include "moc_MindCitationCardsView.cpp"
