#pragma once

#include <array>
#include <optional>

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include "base/MindReadingStyleId.h"

namespace murmela {

// One reading style: its surfaces, text and accent colours, glass and reading type.
struct MindReadingStyle
{
    MindReadingStyleId id = MindReadingStyleId::Default;
    QColor background;
    QColor text;
    QColor page;
    QColor panel;
    QColor card;
    QColor inset;
    QColor border;
    QColor muted;
    QColor accent;
    QColor accentSoft;
    QColor gradientStart;
    QColor gradientEnd;
    double glassOpacity = 0.88;
    bool useSerif = false;
    bool useMono = false;
    double size = 14;
    QFont::Weight weight = QFont::Normal;
    double lineSpacing = 4;

    // The reading font: monospaced wins over serif; neither is the system's default family.
    QFont font() const;
    // The four surfaces against which reading text is measured: page, panel, card, inset.
    QList<QColor> textSurfaces() const { return {page, panel, card, inset}; }
    // `text`, or its readable replacement at 4.5:1 over the four surfaces.
    QColor readableText() const;
    // The dark styles: ink, navy, aurora and deep focus.
    bool isDark() const;

    friend bool operator==(const MindReadingStyle &, const MindReadingStyle &) = default;
};

namespace MindReadingStyles {

inline constexpr std::array<MindReadingStyleId, 14> allIds {MindReadingStyleId::Default, MindReadingStyleId::Paper,
    MindReadingStyleId::Sepia, MindReadingStyleId::Slate, MindReadingStyleId::Sage, MindReadingStyleId::Cream,
    MindReadingStyleId::Mono, MindReadingStyleId::Linen, MindReadingStyleId::Ink, MindReadingStyleId::Navy,
    MindReadingStyleId::Aurora, MindReadingStyleId::Frost, MindReadingStyleId::DeepFocus,
    MindReadingStyleId::SoftPaper};

// The fourteen styles in catalogue order, built afresh: `default` carries the application
// palette in force now.
QList<MindReadingStyle> all();
// The entry of `id`; the first entry when none matches.
MindReadingStyle byId(MindReadingStyleId id);
// "mind.previewStyle" and the case name with a capital first letter.
QString labelKey(MindReadingStyleId id);
// The display name through the string tables.
QString label(MindReadingStyleId id);
// An exact, case-sensitive raw value; anything else is none.
std::optional<MindReadingStyleId> fromRawValue(const QString &raw);

} // namespace MindReadingStyles

} // namespace murmela
