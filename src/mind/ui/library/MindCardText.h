#pragma once

#include <memory>

#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>

class QFontMetrics;
class QPainter;
class QTextLayout;

namespace murmela {

// Draws `text` as drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, elided) does,
// where `elided` is the text elided on the right to `elideWidth` on one line, with the same
// pixels. A text that fits is shaped once: one layout gives both its whole width and its wrapped
// lines. Text the one layout would place otherwise (right-to-left, controls, a right-to-left
// painter) and text that is elided take the two calls as before.
void mindDrawElidedWrapped(QPainter *painter, const QRect &rect, const QString &text, int elideWidth);

// A card's meta line ("3 sources · 2 studio items · Yesterday") in `width`: what does not fit is
// elided from the parts before the last " · ", so the date at its end stays whole.
QString mindFitMetaLine(const QFontMetrics &metrics, const QString &meta, int width);

// A short text drawn centred in a rectangle, as drawText(rect, Qt::AlignCenter, text) does, with
// the same pixels; each text is shaped once for a font (another font drops the kept ones). Text
// the kept layout would place otherwise is drawn with drawText.
class MindCenteredGlyphs
{
public:
    MindCenteredGlyphs();
    ~MindCenteredGlyphs();
    MindCenteredGlyphs(const MindCenteredGlyphs &) = delete;
    MindCenteredGlyphs &operator=(const MindCenteredGlyphs &) = delete;

    void draw(QPainter *painter, const QRect &rect, const QString &text);

private:
    QFont m_font;
    QHash<QString, std::shared_ptr<QTextLayout>> m_layouts;
};

} // namespace murmela
