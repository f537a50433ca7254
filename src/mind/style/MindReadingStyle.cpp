/*
 * Builds the catalogue of reading styles and answers look-ups in it by id, raw value and label.
 * Thirteen entries are constants made once in fixedStyles(); the first, Default, is derived anew
 * in each all() call from the application palette, so a caller that keeps a copy keeps the old
 * colours after a palette change. make() lays grouped values into a style's fields for both kinds.
 * A finished style then turns its stored values into a font, a contrast-checked text colour and a
 * dark flag.
 */
#include "mind/style/MindReadingStyle.h"

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/AppearanceStore.h"
#include "mind/style/MindTheme.h"
#include "foundation/appearance/MindColorContrast.h"

namespace murmela {

namespace {

// Components are fractions from 0 to 1; without a fourth argument the colour is opaque.
QColor rgb(double r, double g, double b, double a = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// Filled by position in the tables below. All six are QColor, so a swapped pair still compiles and
// shows only as wrong colours on screen.
struct Surfaces
{
    QColor background, text, page, panel, card, inset;
};
// Positional like Surfaces. In each fixed style the border has an alpha between 0.14 and 0.40, so
// it blends with whatever it is drawn over.
struct Lines
{
    QColor border, muted, accent, accentSoft, gradientStart, gradientEnd;
};
// One choice instead of two flags: make() derives useSerif and useMono from it, so a style built
// here never has both set.
enum class Design { Default, Serif, Mono };
// `glass` is an opacity as a fraction and `size` is in points, as MindReadingStyle::font() sets
// it.
struct Type
{
    double glass;
    Design design;
    double size;
    QFont::Weight weight;
    double lineSpacing;
};

// Copies field by field, so a field added to MindReadingStyle keeps its default in every style
// until it is also carried through one of the three groups and assigned here.
MindReadingStyle make(MindReadingStyleId id, const Surfaces &s, const Lines &l, const Type &t)
{
    MindReadingStyle style;
    style.id = id;
    style.background = s.background;
    style.text = s.text;
    style.page = s.page;
    style.panel = s.panel;
    style.card = s.card;
    style.inset = s.inset;
    style.border = l.border;
    style.muted = l.muted;
    style.accent = l.accent;
    style.accentSoft = l.accentSoft;
    style.gradientStart = l.gradientStart;
    style.gradientEnd = l.gradientEnd;
    style.glassOpacity = t.glass;
    style.useSerif = t.design == Design::Serif;
    style.useMono = t.design == Design::Mono;
    style.size = t.size;
    style.weight = t.weight;
    style.lineSpacing = t.lineSpacing;
    return style;
}

// The palette has fewer roles than a style, so some serve twice: the inset fill is also the
// background, the soft accent also starts the gradient, and the page also ends it. The type values
// repeat the defaults of the MindReadingStyle fields; change both together.
MindReadingStyle fromPalette(const AppearancePalette &p)
{
    return make(MindReadingStyleId::Default, {p.insetFill, p.bodyText, p.page, p.panelFill, p.cardFill, p.insetFill},
        {p.panelBorder, p.mutedText, p.accent, p.accentSoft, p.accentSoft, p.page},
        {0.88, Design::Default, 14, QFont::Normal, 4});
}

// The thirteen styles with colours of their own never change.
const QList<MindReadingStyle> &fixedStyles()
{
    using Id = MindReadingStyleId;
    constexpr auto regular = QFont::Normal;
    constexpr auto medium = QFont::Medium;
    // Built on the first call and shared after that. The rows stand in the order of
    // MindReadingStyles::allIds without its first entry, because all() returns them in this order
    // as the catalogue. Each row gives background, text, page, panel, card and inset; then border,
    // muted, accent, soft accent and the two gradient ends; then glass, design, size, weight and
    // line spacing.
    static const QList<MindReadingStyle> styles {
        make(Id::Paper,
            {rgb(0.98, 0.97, 0.96), rgb(0.11, 0.10, 0.09), rgb(0.93, 0.91, 0.86), rgb(1.00, 0.98, 0.94),
                rgb(1.00, 0.99, 0.97), rgb(0.93, 0.90, 0.84)},
            {rgb(0.66, 0.57, 0.44, 0.40), rgb(0.46, 0.42, 0.37), rgb(0.54, 0.40, 0.25), rgb(0.92, 0.86, 0.77),
                rgb(1.00, 1.00, 1.00, 0.90), rgb(0.82, 0.76, 0.67)},
            {0.90, Design::Serif, 15, regular, 6}),
        make(Id::Sepia,
            {rgb(0.96, 0.93, 0.85), rgb(0.24, 0.20, 0.16), rgb(0.91, 0.86, 0.75), rgb(0.97, 0.94, 0.85),
                rgb(0.99, 0.96, 0.89), rgb(0.92, 0.87, 0.78)},
            {rgb(0.52, 0.41, 0.28, 0.38), rgb(0.47, 0.40, 0.31), rgb(0.60, 0.39, 0.21), rgb(0.92, 0.82, 0.67),
                rgb(1.00, 0.91, 0.65), rgb(0.73, 0.55, 0.36)},
            {0.84, Design::Serif, 16, regular, 7}),
        make(Id::Slate,
            {rgb(0.95, 0.96, 0.98), rgb(0.12, 0.16, 0.23), rgb(0.86, 0.90, 0.93), rgb(0.96, 0.98, 0.99),
                rgb(0.98, 0.99, 1.00), rgb(0.90, 0.93, 0.95)},
            {rgb(0.39, 0.45, 0.54, 0.36), rgb(0.39, 0.45, 0.54), rgb(0.28, 0.39, 0.49), rgb(0.80, 0.86, 0.91),
                rgb(0.58, 0.82, 0.94), rgb(0.58, 0.64, 0.72)},
            {0.78, Design::Default, 15, regular, 5}),
        make(Id::Sage,
            {rgb(0.94, 0.96, 0.94), rgb(0.18, 0.23, 0.18), rgb(0.86, 0.91, 0.86), rgb(0.95, 0.97, 0.94),
                rgb(0.97, 0.98, 0.96), rgb(0.89, 0.93, 0.88)},
            {rgb(0.35, 0.46, 0.35, 0.33), rgb(0.41, 0.47, 0.41), rgb(0.33, 0.48, 0.35), rgb(0.81, 0.89, 0.81),
                rgb(0.71, 0.91, 0.73), rgb(0.55, 0.70, 0.56)},
            {0.80, Design::Default, 15, medium, 6}),
        make(Id::Cream,
            {rgb(1.00, 1.00, 0.97), rgb(0.22, 0.25, 0.32), rgb(0.95, 0.93, 0.81), rgb(1.00, 0.99, 0.94),
                rgb(1.00, 1.00, 0.98), rgb(0.96, 0.93, 0.81)},
            {rgb(0.70, 0.61, 0.29, 0.30), rgb(0.47, 0.44, 0.35), rgb(0.60, 0.48, 0.16), rgb(0.95, 0.89, 0.66),
                rgb(1.00, 1.00, 1.00), rgb(0.91, 0.84, 0.55)},
            {0.84, Design::Default, 17, regular, 8}),
        make(Id::Mono,
            {rgb(0.97, 0.98, 0.99), rgb(0.06, 0.09, 0.16), rgb(0.87, 0.91, 0.93), rgb(0.96, 0.98, 0.98),
                rgb(0.98, 0.99, 0.99), rgb(0.90, 0.93, 0.95)},
            {rgb(0.28, 0.33, 0.41, 0.30), rgb(0.37, 0.42, 0.47), rgb(0.06, 0.46, 0.43), rgb(0.74, 0.91, 0.89),
                rgb(0.18, 0.83, 0.75), rgb(0.66, 0.75, 0.79)},
            {0.90, Design::Mono, 13, regular, 4}),
        make(Id::Linen,
            {rgb(0.98, 0.96, 0.94), rgb(0.27, 0.25, 0.24), rgb(0.92, 0.87, 0.83), rgb(0.98, 0.96, 0.93),
                rgb(1.00, 0.98, 0.96), rgb(0.93, 0.89, 0.85)},
            {rgb(0.57, 0.46, 0.37, 0.32), rgb(0.47, 0.42, 0.38), rgb(0.61, 0.44, 0.33), rgb(0.92, 0.83, 0.76),
                rgb(1.00, 0.91, 0.84), rgb(0.72, 0.61, 0.53)},
            {0.84, Design::Serif, 16, regular, 7}),
        make(Id::Ink,
            {rgb(0.10, 0.10, 0.10), rgb(0.91, 0.90, 0.89), rgb(0.07, 0.07, 0.08), rgb(0.12, 0.12, 0.13),
                rgb(0.15, 0.15, 0.17), rgb(0.09, 0.10, 0.11)},
            {rgb(1.00, 1.00, 1.00, 0.14), rgb(0.63, 0.64, 0.66), rgb(0.82, 0.65, 0.43), rgb(0.29, 0.22, 0.14),
                rgb(0.96, 0.62, 0.08), rgb(0.18, 0.17, 0.16)},
            {0.76, Design::Default, 15, regular, 6}),
        make(Id::Navy,
            {rgb(0.06, 0.09, 0.16), rgb(0.80, 0.84, 0.88), rgb(0.03, 0.07, 0.13), rgb(0.07, 0.12, 0.20),
                rgb(0.09, 0.15, 0.24), rgb(0.05, 0.09, 0.16)},
            {rgb(0.58, 0.64, 0.72, 0.24), rgb(0.58, 0.64, 0.72), rgb(0.49, 0.83, 0.99), rgb(0.07, 0.24, 0.33),
                rgb(0.05, 0.65, 0.91), rgb(0.55, 0.36, 0.96)},
            {0.70, Design::Default, 15, regular, 6}),
        make(Id::Aurora,
            {rgb(0.04, 0.13, 0.11), rgb(0.91, 1.00, 0.97), rgb(0.03, 0.10, 0.08), rgb(0.06, 0.17, 0.15),
                rgb(0.09, 0.22, 0.18), rgb(0.04, 0.13, 0.11)},
            {rgb(0.65, 0.95, 0.82, 0.22), rgb(0.60, 0.78, 0.73), rgb(0.37, 0.92, 0.83), rgb(0.07, 0.31, 0.29),
                rgb(0.18, 0.83, 0.75), rgb(0.66, 0.33, 0.97)},
            {0.66, Design::Default, 15, regular, 6}),
        make(Id::Frost,
            {rgb(0.90, 0.95, 0.98), rgb(0.09, 0.19, 0.28), rgb(0.86, 0.93, 0.96), rgb(0.96, 0.99, 1.00),
                rgb(1.00, 1.00, 1.00), rgb(0.90, 0.95, 0.97)},
            {rgb(0.27, 0.47, 0.59, 0.25), rgb(0.35, 0.46, 0.54), rgb(0.01, 0.52, 0.78), rgb(0.73, 0.90, 0.99),
                rgb(1.00, 1.00, 1.00), rgb(0.49, 0.83, 0.99)},
            {0.62, Design::Default, 15, regular, 6}),
        make(Id::DeepFocus,
            {rgb(0.04, 0.06, 0.09), rgb(0.85, 0.89, 0.94), rgb(0.02, 0.04, 0.06), rgb(0.05, 0.08, 0.11),
                rgb(0.07, 0.11, 0.16), rgb(0.04, 0.06, 0.09)},
            {rgb(0.49, 0.83, 0.99, 0.16), rgb(0.51, 0.59, 0.66), rgb(0.13, 0.83, 0.93), rgb(0.06, 0.23, 0.27),
                rgb(0.13, 0.83, 0.93), rgb(0.02, 0.04, 0.06)},
            {0.86, Design::Default, 15, medium, 5}),
        make(Id::SoftPaper,
            {rgb(0.98, 0.95, 0.88), rgb(0.19, 0.17, 0.15), rgb(0.91, 0.86, 0.78), rgb(0.99, 0.96, 0.91),
                rgb(1.00, 0.98, 0.94), rgb(0.93, 0.89, 0.82)},
            {rgb(0.49, 0.40, 0.27, 0.28), rgb(0.45, 0.41, 0.36), rgb(0.55, 0.41, 0.27), rgb(0.92, 0.84, 0.73),
                rgb(1.00, 0.94, 0.84), rgb(0.78, 0.68, 0.55)},
            {0.94, Design::Serif, 16, regular, 7}),
    };
    return styles;
}

} // namespace

// Line spacing is not part of a QFont, so a view that lays out text has to apply it on its own.
QFont MindReadingStyle::font() const
{
    QFont font;
    if (useMono)
        font = QFont(QStringLiteral("monospace"));
    else if (useSerif)
        font = QFont(QStringLiteral("serif"));
    // The family names above are generic, so the hint tells Qt what kind of font to choose when no
    // installed family matches. AnyStyle leaves the default family alone.
    font.setStyleHint(useMono ? QFont::Monospace : (useSerif ? QFont::Serif : QFont::AnyStyle));
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

// `background` is not among the measured surfaces. For Default it equals the inset and so is
// covered; a fixed style may have a background that differs from all four. The colour is worked
// out on every call, not kept.
QColor MindReadingStyle::readableText() const
{
    return MindColorContrast::readable(textSurfaces(), text, 4.5);
}

// Decided by id, not by measuring colours: a new dark style has to be added here. Default answers
// false, also while all() builds it from the palette's dark form.
bool MindReadingStyle::isDark() const
{
    return id == MindReadingStyleId::Ink || id == MindReadingStyleId::Navy || id == MindReadingStyleId::Aurora
        || id == MindReadingStyleId::DeepFocus;
}

namespace MindReadingStyles {

QList<MindReadingStyle> all()
{
    QList<MindReadingStyle> styles;
    styles.reserve(int(allIds.size()));
    // The Mind window is dark whatever the desktop: there the default style is the theme's dark form.
    const AppearanceStore &appearance = AppearanceStore::shared();
    // The open state comes from the window count in MindTheme, so the same call can give another
    // Default entry once the Mind window opens or closes.
    styles.append(
        fromPalette(MindTheme::windowOpen() ? AppearancePalette::darkForm(appearance.theme()) : appearance.palette()));
    styles.append(fixedStyles());
    return styles;
}

// Builds the whole catalogue for one look-up and returns a copy, so the result stays valid after
// the list is gone. In a loop over many ids, call all() once instead.
MindReadingStyle byId(MindReadingStyleId id)
{
    const QList<MindReadingStyle> styles = all();
    for (const MindReadingStyle &style : styles)
        if (style.id == id)
            return style;
    // first() needs a list that is not empty; all() meets this by adding the default style before
    // the others.
    return styles.first();
}

// The enum's number is the index into the names, so both must keep the same order and length; a
// number beyond the last name would read past the array. For example, number 8 picks "Ink" and
// gives "mind.previewStyleInk".
QString labelKey(MindReadingStyleId id)
{
    static const char *const names[] = {"Default", "Paper", "Sepia", "Slate", "Sage", "Cream", "Mono", "Linen", "Ink",
        "Navy", "Aurora", "Frost", "DeepFocus", "SoftPaper"};
    return QStringLiteral("mind.previewStyle") + QString::fromLatin1(names[int(id)]);
}

QString label(MindReadingStyleId id)
{
    return AppLanguageStore::shared().t(labelKey(id));
}

// The stored choice and a pulled preference both pass through here, so the two accept the same
// spellings.
std::optional<MindReadingStyleId> fromRawValue(const QString &raw)
{
    return fromRaw<MindReadingStyleId>(QStringView(raw));
}

} // namespace MindReadingStyles

} // namespace murmela
