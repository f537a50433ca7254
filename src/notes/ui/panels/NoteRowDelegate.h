#pragma once

#include <memory>
#include <optional>

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QTextLayout>
#include <QStyledItemDelegate>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NoteItem.h"

namespace murmela {

// The row of one local note in the plain list and the journal: the combine check box, then the
// title (the pin mark before it), the count of open checklist lines, two lines of the body and
// the time of the last edit. Reads the note of NotesListModel::NoteRole; writes nothing.
class NoteRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteRowDelegate)

public:
    explicit NoteRowDelegate(QObject *parent = nullptr);

    // The texts of the row, top to bottom, as shown; the open-tasks line only with a checklist.
    struct Lines
    {
        bool pinned = false;
        QString title;
        std::optional<int> openTasks;
        QString excerpt;
        QString stamp;
    };
    static Lines lines(const NoteItem &note);
    // `text` cut at the right to `width`, as QFontMetrics::elidedText cuts it, for any length.
    static QString elidedLine(const QFontMetrics &metrics, const QString &text, int width);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // A row's height for the font it was measured in, and what the open-tasks line adds.
    struct Heights
    {
        QFont font;
        int row = 0;
        int tasksLine = 0;
    };
    mutable std::optional<Heights> m_heights;
    // A row's lines as drawn, each shaped once: a row is painted again at every selection change
    // and scroll step, and shaping its texts again was most of the list's paint.
    struct Shaped
    {
        // What the lines were made of.
        QString title;
        QString body;
        QDateTime updatedAt;
        bool pinned = false;
        NoteChecklist checklist;
        std::optional<int> openTasks;
        // The stamp is written in the UI language.
        AppLanguage language {};
        QFont font;
        int titleWidth = 0;
        int width = 0;
        // The title, the open tasks (empty without), two lines of the body, the time.
        QList<std::shared_ptr<QTextLayout>> lines;
    };
    const Shaped &shaped(const NoteItem &note, const QFont &font, int titleWidth, int width) const;
    mutable QHash<QString, Shaped> m_shaped;
};

} // namespace murmela
