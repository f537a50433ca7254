#pragma once

#include <functional>

#include <QFont>
#include <QHash>
#include <QStaticText>

#include <optional>
#include <QRect>
#include <QStyledItemDelegate>
#include <QTimer>

#include "self/records/SelfAction.h"

namespace murmela {

struct AppearancePalette;

// Draws one message of the Self chat as a bubble: its role, its text, the numbered citation
// chips of a reply (one open at a time, showing its excerpt), the reply's mode and its
// suggested-action chips; and the live bubble of a streaming reply with its blinking cursor.
// Heights are kept per message and width, so a new row or a delta lays out only itself. A text is
// laid out in bounded pieces and only its beginning in place; a line under it opens it whole.
class SelfChatMessageView final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SelfChatMessageView(QObject *parent = nullptr);

    void setActionHandler(std::function<void(const SelfAction &)> handler) { m_onAction = std::move(handler); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // Where a row's citation chips and action chips are, in order; an open citation's excerpt
    // follows its chip.
    struct Targets
    {
        QList<QRect> citations;
        QList<bool> open;
        QList<QRect> actions;
        // The line that opens a text shown in part whole; empty when it is shown whole.
        QRect whole;
    };
    Targets targets(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // How many characters of message `id` were handed to the text layout since its lines were last
    // made anew (a new width or font, a text that changed before its end).
    qsizetype laidOutLength(const QString &id) const;
    // Where each line of message `id` as laid out in place starts, in its text.
    QList<qsizetype> lineStarts(const QString &id) const;
    // Forgets the kept heights (a new transcript, a new palette).
    void forgetSizes()
    {
        m_sizes.clear();
        m_texts.clear();
    }
    // The cursor's phase: drawn solid in the first half of each second.
    static bool cursorVisible();
    // A message's bubble: the user's, or a reply's.
    static QColor bubbleFill(const AppearancePalette &palette, bool user);
    // The ink of the mode a reply was given in, under its text.
    static QColor captionInk(const AppearancePalette &palette);

private:
    struct Layout;
    // The lines of a message's text at one width: (start, length) in `text`.
    struct TextLines
    {
        int width = -1;
        QFont font;
        QString text;
        QList<QPair<qsizetype, qsizetype>> lines;
        // Each line's prepared glyphs, made when it is first drawn; a line is shaped only once.
        QList<std::optional<QStaticText>> glyphs;
        qreal lineHeight = 0;
        // Whether the text goes on past what is laid out in place.
        bool cut = false;
        qsizetype laidOut = 0;
    };
    Layout layout(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // The lines of message `id`; a text that grew at its end is laid out again from its last line.
    TextLines &textLines(const QString &id, const QString &text, int width, const QFont &font) const;
    // Draws the lines in sight, and the streaming cursor after the last one when asked.
    void paintLines(QPainter *painter, TextLines &lines, const QRect &area, const AppearancePalette &palette,
        const QWidget *widget, bool cursor) const;

    std::function<void(const SelfAction &)> m_onAction;
    // The open citation chip of each message, by its chunk id.
    QHash<QString, QString> m_openChip;
    mutable QHash<QString, QSize> m_sizes;
    mutable QHash<QString, TextLines> m_texts;
};

} // namespace murmela
