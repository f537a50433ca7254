#pragma once

#include <functional>
#include <optional>

#include <QAbstractListModel>
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

#include "voice/window/VoiceLibraryViewModel.h"

namespace murmela {

// The rows of the item list: a title row for each day, then that day's items.
class VoiceLibraryListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { IsHeaderRole = Qt::UserRole + 1, ItemIDRole };

    explicit VoiceLibraryListModel(VoiceLibraryViewModel &vm, QObject *parent = nullptr);

    // Rebuilds the rows from the view model's day groups.
    void rebuild();
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The item of a row; null for a day title.
    const VoiceItem *itemAt(int row) const;
    const QString &headerAt(int row) const { return m_rows[row].header; }
    // The row of an item; -1 when it is not listed.
    int rowOf(const QString &id) const;
    // The bars of an item row's waveform, read from its JSON at the first paint and kept.
    const QList<float> &peaksAt(int row) const;

private:
    struct Row
    {
        QString header;
        VoiceItem item;
        bool isHeader = false;
        mutable std::optional<QList<float>> peaks;
    };

    VoiceLibraryViewModel &m_vm;
    QList<Row> m_rows;
};

// Paints a title row or an item row: the tick box in selection mode, the small waveform, two
// lines of text and the meta line. Reads only the row's item and the view model's sets.
class VoiceLibraryRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kTickWidth = 22;

    VoiceLibraryRowDelegate(VoiceLibraryViewModel &vm, VoiceLibraryListModel &rows, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The parts of a row's meta line, in order.
    QStringList metaParts(const VoiceItem &item) const;

private:
    // The row's text cut to what its two lines hold in `room`.
    QString elided(const QString &id, const QString &source, const QFont &font, int room) const;

    struct Elided
    {
        QString source;
        int room = 0;
        QString text;
    };

    VoiceLibraryViewModel &m_vm;
    VoiceLibraryListModel &m_rows;
    mutable QFont m_elidedFont;
    mutable QHash<QString, Elided> m_elided;
};

} // namespace murmela
