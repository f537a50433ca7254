#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QWidget>

#include "mind/chat/MindArtifactParse.h"

class QLabel;

namespace murmela {

// A row of key figures, read-only: its title and one tile a figure (label in capitals, value in
// the accent, the trend glyph and delta under it) in as many columns of at least 140 as fit.
class MindKpiRowView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinColumn = 140;
    static constexpr int kSpacing = 8;

    explicit MindKpiRowView(MindArtifactParse::KpiSpec spec, QWidget *parent = nullptr);

    const MindArtifactParse::KpiSpec &spec() const { return m_spec; }
    QLabel *titleLabel() const { return m_title; }
    QList<QWidget *> tiles() const { return m_tiles; }
    // The tile's delta line; null when it has none.
    QLabel *deltaLabel(qsizetype tile) const { return m_deltas.value(tile); }

    // "↑" up, "↓" down, "→" flat (in any case); nothing for any other trend or none.
    static QString trendGlyph(const std::optional<QString> &trend);
    enum class Trend { Up, Down, None };
    static Trend trendOf(const std::optional<QString> &trend);
    // Green up, red down, the secondary colour otherwise, readable on `background`.
    static QColor trendColor(const std::optional<QString> &trend, const QColor &background, const QColor &secondary);
    // The columns that fit in `width`: at least 140 each, 8 apart, at least one.
    static int columnCount(int width);

private:
    MindArtifactParse::KpiSpec m_spec;
    QLabel *m_title = nullptr;
    QList<QWidget *> m_tiles;
    QList<QLabel *> m_deltas;
};

// Compared options side by side, read-only: each a card of its name, subtitle, highlight in the
// accent and bullets; the cards share the row's width.
class MindCompareCardView final : public QWidget
{
    Q_OBJECT

public:
    explicit MindCompareCardView(MindArtifactParse::CompareSpec spec, QWidget *parent = nullptr);

    const MindArtifactParse::CompareSpec &spec() const { return m_spec; }
    QLabel *titleLabel() const { return m_title; }
    QList<QWidget *> cards() const { return m_cards; }

private:
    MindArtifactParse::CompareSpec m_spec;
    QLabel *m_title = nullptr;
    QList<QWidget *> m_cards;
};

} // namespace murmela
