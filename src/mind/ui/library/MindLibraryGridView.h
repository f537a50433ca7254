#pragma once

#include <functional>
#include <optional>

#include <QPersistentModelIndex>
#include <QWidget>

#include "mind/library/MindLibraryGridModel.h"
#include "mind/ui/library/MindNotebookCardMenu.h"
#include "mind/ui/library/MindNotebookFolderStrip.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QTimer;

namespace murmela {

class MindCoverLoader;
class MindNotebookCardModel;
class MindWindowModel;

// The notebook library: folder strip and the grid of cards, painted by `MindNotebookCardView`,
// with their menu (`MindNotebookCardMenu`). Acts on the window through its callbacks record;
// folders, moves, pins, copies, archiving and analysis go to the service directly.
class MindLibraryGridView final : public QWidget
{
    Q_OBJECT

public:
    // The cards' model role holding "mind-notebook-card-<id>", by which tests and tools find a card.
    static constexpr int CardIdentifierRole = Qt::UserRole + 1;
    // The folder strip's chips at most; the other folders are behind its "more" chip.
    static constexpr int kStripChips = MindNotebookFolderStrip::kChips;
    // Asks the user to confirm `text`; true goes on. The default is a question dialog.
    using Confirm = MindNotebookCardMenu::Confirm;

    MindLibraryGridView(MindWindowModel *window, MindDetailPaneCallbacks callbacks, QWidget *parent = nullptr);

    MindLibraryGridModel *gridModel() const { return m_grid; }
    QListView *cards() const { return m_cards; }
    void setConfirm(Confirm confirm) { m_menu->setConfirm(std::move(confirm)); }
    void setCoverLoader(MindCoverLoader *loader);
    // The card menu of `notebook` on the current tab.
    QMenu *cardMenu(const MindClient::Notebook &notebook, QWidget *parent)
    {
        return m_menu->cardMenu(notebook, parent);
    }
    // The chips of the folder strip, the All chip first.
    QList<QWidget *> folderChips() const;
    MindNotebookFolderStrip *folderStrip() const { return m_strip; }
    // How many cards' drawings are kept for the next paint, and whether cards around the view
    // are still to be drawn ahead.
    int keptDrawings() const;
    bool drawingAhead() const;
    // How many card drawings were made so far (a kept one shown again is no drawing).
    int cardsDrawn() const;
    // How many blank cards are made ahead for the cards' present shape and inks.
    int blanksReady() const;
    // How many times the frame the cards share was made, for a size, ratio, inks or font.
    int framesMade() const;

    // Opens the move sheet for `notebook`.
    void openMoveSheet(const MindClient::Notebook &notebook) { m_menu->openMoveSheet(notebook); }
    void openRenameSheet(const MindClient::Notebook &notebook) { m_menu->openRenameSheet(notebook); }
    // Opens the theme picker of `folder`; its tiles, Auto and Regenerate change the folder's theme.
    void openThemePicker(const MindClient::NotebookFolder &folder) { m_menu->openThemePicker(folder); }
    // The folders past the strip's chips, in a list that draws only the rows in view.
    void openFolderList(const QList<MindClient::NotebookFolder> &folders);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void applyColors();
    void layoutCards();
    // Makes the cards' frame for the size they are laid out at, on a turn of its own.
    void prepareFrame();
    // Draws the cards of the screens around the view into the kept drawings, for a slice.
    void drawAhead();
    // Starts a pass of drawing ahead after `afterMs`, over the rows around the view as it then is;
    // without a time, in the turn after the view's next paint.
    void startDrawingAhead(std::optional<int> afterMs);
    void activate(const QModelIndex &index, const QPoint &pos);
    // Opens the card of `row` (a notebook, the create card, a recommendation), or a notebook's menu.
    void openCard(int row, bool menu);

    MindWindowModel *m_window;
    MindLibraryGridModel *m_grid;
    MindNotebookCardMenu *m_menu;
    MindNotebookCardModel *m_model;
    MindNotebookFolderStrip *m_strip;
    QLabel *m_message;
    QListView *m_cards;
    QTimer *m_shimmer;
    QTimer *m_drawAhead;
    bool m_started = false;
    bool m_rebuildOnShow = false;
    bool m_framePending = false;
    // The card of the last click since the grid showed.
    QPersistentModelIndex m_clicked;
    // Where the last scroll step went, which way the cards are drawn ahead.
    int m_scrolledTo = 0;
    bool m_scrollingUp = false;
    // The first slice after a scroll step is still to wait a frame.
    bool m_afterStep = false;
    // Cards came into a grid that showed none: the pass starts right after their first paint,
    // with a first slice long enough for the rows a wheel notch brings in.
    bool m_aheadAfterPaint = false;
    bool m_firstSlice = false;
    // The rows of the pass of drawing ahead under way, and the first of them not done yet.
    QList<int> m_aheadRows;
    qsizetype m_aheadNext = 0;
    // What the cells were made from, on the tabs that show notebooks.
    struct CellsFor
    {
        QList<MindClient::Notebook> notebooks;
        MindLibraryTab tab {};
        QString query;
        MindLibrarySort sort {};
        bool operator==(const CellsFor &) const = default;
    };
    std::optional<CellsFor> m_cellsFor;
};

} // namespace murmela
