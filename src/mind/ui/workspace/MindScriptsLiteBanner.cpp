/*
 * Asks MindScriptsLite for a hit among the sources and shows its label in a bordered card, or
 * hides itself when there is no hit or its key is dismissed. setSources keeps a copy of the list
 * and dismiss works on that same copy; both end in refresh, which sets text and visibility
 * together.
 */
#include "mind/ui/workspace/MindScriptsLiteBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "mind/ingest/MindScriptsLite.h"
#include "mind/ui/MindPanePieces.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

MindScriptsLiteBanner::MindScriptsLiteBanner(QWidget *parent)
    : QWidget(parent)
    , m_label(plainLabel())
    , m_dismiss(new QPushButton(mindText(u"mind.scriptsLite.dismiss")))
{
    setObjectName(QStringLiteral("mind-scripts-lite"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 0, 12, 8);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("mind-scripts-lite-banner"));
    QColor accent = mindPalette(this).color(QPalette::Highlight);
    // The edge is the highlight colour at 35 percent; HexArgb below carries that alpha into the
    // style sheet, where a plain colour name would lose it.
    accent.setAlphaF(0.35f);
    // The selector names the card, so the border does not spread to the label and button inside
    // it.
    card->setStyleSheet(QStringLiteral("#mind-scripts-lite-banner { background: palette(button);"
                                       " border: 1px solid %1; border-radius: 10px; }")
                            .arg(accent.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    m_label->setObjectName(QStringLiteral("mind-scripts-lite-label"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1, Qt::AlignTop);
    m_dismiss->setObjectName(QStringLiteral("mind-scripts-lite-dismiss"));
    m_dismiss->setFlat(true);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    m_dismiss->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }")
                                 .arg(MindPaneColors::readableOn(mindPalette(this).color(QPalette::Highlight),
                                     mindPalette(this), mindPalette(this).color(QPalette::Button))
                                          .name()));
    connect(m_dismiss, &QPushButton::clicked, this, &MindScriptsLiteBanner::dismiss);
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    outer->addWidget(card);
    // Maximum caps the height at the size hint, so the banner takes no spare height from the
    // layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Without this the empty card would appear along with its parent before setSources has brought
    // a hit.
    hide();
}

void MindScriptsLiteBanner::setSources(const QList<MindClient::Source> &sources)
{
    m_sources = sources;
    refresh();
}

void MindScriptsLiteBanner::dismiss()
{
    // Worked out again from the kept sources, as refresh stores no hit; without one there is no
    // key to dismiss.
    const std::optional<MindScriptsLite::Hit> hit = MindScriptsLite::hit(m_sources);
    if (!hit)
        return;
    MindScriptsLite::dismiss(hit->key);
    // Holding the key here hides the run in this banner whatever isDismissed answers.
    m_dismissedKey = hit->key;
    refresh();
}

void MindScriptsLiteBanner::refresh()
{
    const std::optional<MindScriptsLite::Hit> hit = MindScriptsLite::hit(m_sources);
    // While no key is held the comparison is true and isDismissed decides. A hit with a new key
    // shows again even after an earlier one was dismissed.
    const bool shown = hit && m_dismissedKey != hit->key && !MindScriptsLite::isDismissed(hit->key);
    // A key that isDismissed reported is held too, which spares that lookup on the next refresh.
    if (hit && !shown)
        m_dismissedKey = hit->key;
    m_label->setText(hit ? MindScriptsLite::label(hit->recipe) : QString());
    setVisible(shown);
}

} // namespace murmela

#include "moc_MindScriptsLiteBanner.cpp"
