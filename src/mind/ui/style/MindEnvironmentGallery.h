#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QList>
#include <QScrollArea>

#include "mind/style/MindReadingStyle.h"

class QGridLayout;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class MindReadingStyleStore;

// One style of the gallery: its swatch with "Aa", the check mark when it is in force, the
// favourite star and its name. Pointer entry and exit preview it.
class MindEnvironmentGalleryTile final : public QAbstractButton
{
    Q_OBJECT

public:
    MindEnvironmentGalleryTile(MindReadingStyleId id, bool selected, bool isFavorite, QWidget *parent = nullptr);

    MindReadingStyleId id() const { return m_id; }
    bool selected() const { return m_selected; }
    bool isFavorite() const { return m_favorite; }
    QToolButton *favoriteButton() const { return m_star; }
    void setSelected(bool selected);
    void setFavorite(bool favorite);
    QSize sizeHint() const override { return {108, 80}; }

Q_SIGNALS:
    void committed();
    // True when the pointer enters, false when it leaves.
    void previewed(bool hovering);
    void favoriteToggled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    MindReadingStyleId m_id;
    bool m_selected;
    bool m_favorite;
    QToolButton *m_star;
};

// The popover of the style picker: a tile per style, favourites first, then the environment's
// own sections (customise and rules controls) when the environment installs them. Hovering a
// tile previews it; leaving the gallery ends the preview.
class MindEnvironmentGallery final : public QScrollArea
{
    Q_OBJECT

public:
    // The environment's sections below the tiles, for a notebook (none on the library).
    using SectionFactory = std::function<QList<QWidget *>(const std::optional<QString> &notebookId)>;
    static void setSectionFactory(SectionFactory factory);

    MindEnvironmentGallery(std::optional<QString> notebookId, MindReadingStyleStore &store, QWidget *parent = nullptr);

    QList<MindEnvironmentGalleryTile *> tiles() const { return m_tiles; }
    MindEnvironmentGalleryTile *tile(MindReadingStyleId id) const;
    // The notebook of the rules and of a notebook-scope choice: the given one, else the scope's.
    std::optional<QString> notebook() const;

Q_SIGNALS:
    // A tile was chosen: the popover closes.
    void closeRequested();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void rebuildTiles();
    void refreshMarks();
    void commit(MindReadingStyleId id);
    void preview(MindReadingStyleId id, bool hovering);

    std::optional<QString> m_notebookId;
    MindReadingStyleStore &m_store;
    QGridLayout *m_grid;
    QList<MindEnvironmentGalleryTile *> m_tiles;
};

} // namespace murmela
