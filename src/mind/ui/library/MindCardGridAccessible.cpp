/*
 * Gives a QListView of cards an accessible tree: the view is a list and each row a list item with
 * a name, a description, a state and actions. install() puts a keeper beside the view and marks
 * the view with a property, by which the factory knows which views to answer for. CardGridAccess
 * makes a row's interface when it is first asked for, and the keeper holds it for later calls
 * until rows are inserted, removed, moved, laid out anew or reset. Changed data needs no such
 * step, as a card reads the model at each call.
 */
#include "mind/ui/library/MindCardGridAccessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QListView>
#include <QPointer>

namespace murmela {

namespace {

// Serves both as the property that marks a view and as the object name by which its keeper is
// found.
const char *const kCardGridProperty = "murmelaCardGrid";

// Beside the view: its actions, and the card interfaces made so far, which the accessibility
// cache owns once registered and which go when the rows they stand for do.
class CardGridKeeper final : public QObject
{
public:
    CardGridKeeper(QListView *view, MindCardGridAccessible::Actions actions)
        : QObject(view)
        , view(view)
        , actions(std::move(actions))
    {
        setObjectName(QString::fromLatin1(kCardGridProperty));
    }
    ~CardGridKeeper() override { forget(); }

    // Called at install and again at each child lookup, so that a model set later is picked up. A
    // null model, or the one already watched, changes nothing.
    void watch(QAbstractItemModel *model)
    {
        if (!model || model == m_model)
            return;
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = model;
        connect(model, &QAbstractItemModel::modelReset, this, &CardGridKeeper::forget);
        connect(model, &QAbstractItemModel::layoutChanged, this, &CardGridKeeper::forget);
        connect(model, &QAbstractItemModel::rowsInserted, this, &CardGridKeeper::forget);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &CardGridKeeper::forget);
        connect(model, &QAbstractItemModel::rowsMoved, this, &CardGridKeeper::forget);
    }

    // Registers a new interface and notes its id under the row. The row must not have a kept card:
    // insert() would overwrite its id, and forget() could no longer delete it.
    QAccessible::Id idOf(int row, QAccessibleInterface *made)
    {
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(made);
        m_cards.insert(row, id);
        return id;
    }
    QAccessibleInterface *kept(int row) const
    {
        const auto found = m_cards.constFind(row);
        return found == m_cards.constEnd() ? nullptr : QAccessible::accessibleInterface(*found);
    }

    // The table is emptied before the first deletion, so a call that comes back in meanwhile finds
    // no id that is about to go.
    void forget()
    {
        const QHash<int, QAccessible::Id> cards = std::exchange(m_cards, {});
        for (const QAccessible::Id id : cards)
            QAccessible::deleteAccessibleInterface(id);
    }

    QPointer<QListView> view;
    MindCardGridAccessible::Actions actions;

private:
    QPointer<QAbstractItemModel> m_model;
    QHash<int, QAccessible::Id> m_cards;
};

// CardGridKeeper declares no Q_OBJECT, so its type cannot narrow the search. The object name alone
// does, and no other direct child of the view may carry it.
CardGridKeeper *cardGridKeeperOf(const QListView *view)
{
    return view ? view->findChild<CardGridKeeper *>(QString::fromLatin1(kCardGridProperty), Qt::FindDirectChildrenOnly)
                : nullptr;
}

class CardItemAccess final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CardItemAccess(QAccessibleInterface *grid, CardGridKeeper *keeper, int row)
        : m_grid(grid)
        , m_keeper(keeper)
        , m_row(row)
    {
    }

    // An accessibility client may ask a card after its row is gone, so the methods that reach for
    // the model check this first; index() relies on it. With 5 rows left, row 5 fails, as 5 < 5 is
    // false.
    bool isValid() const override
    {
        return m_keeper && m_keeper->view && m_keeper->view->model() && m_row < m_keeper->view->model()->rowCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid->window(); }
    QAccessibleInterface *parent() const override { return m_grid; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name)
            return index().data(Qt::AccessibleTextRole).toString();
        if (kind == QAccessible::Description)
            return index().data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString &) override { }

    // visualRect() is in viewport coordinates, while accessibility expects screen coordinates.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        QListView *view = m_keeper->view;
        const QRect shown = view->visualRect(index());
        return QRect(view->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State shown;
        if (!isValid()) {
            shown.invalid = true;
            return shown;
        }
        QListView *view = m_keeper->view;
        const QRect at = view->visualRect(index());
        // A card scrolled out of view still exists but counts as invisible and offscreen: in a
        // viewport 600 high, one that starts at y 640 does not intersect it.
        shown.invisible = !view->isVisible() || !at.intersects(view->viewport()->rect());
        shown.offscreen = shown.invisible;
        shown.focusable = true;
        shown.focused = view->hasFocus() && view->currentIndex() == index();
        shown.selectable = true;
        shown.selected = view->selectionModel() && view->selectionModel()->isSelected(index());
        shown.hasPopup = hasMenu();
        shown.disabled = !view->isEnabled();
        return shown;
    }

    // The result is a void pointer, so the cast to the action base must come first: as the second
    // base, it need not share the object's address.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid() || !m_keeper->view->isEnabled())
            return {};
        QStringList names {pressAction()};
        if (hasMenu())
            names.append(showMenuAction());
        return names;
    }
    // Checks again what actionNames() checked, since the row, its menu or the view's enabled state
    // may have changed since the names were read.
    void doAction(const QString &name) override
    {
        if (!isValid() || !m_keeper->view->isEnabled())
            return;
        const MindCardGridAccessible::Actions &actions = m_keeper->actions;
        if (name == pressAction() && actions.open)
            actions.open(m_row);
        else if (name == showMenuAction() && hasMenu())
            actions.showMenu(m_row);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    int row() const { return m_row; }

private:
    QModelIndex index() const { return m_keeper->view->model()->index(m_row, 0); }
    // A menu needs both callbacks as well as a yes for this row, so showMenu can be called without
    // a further check.
    bool hasMenu() const
    {
        const MindCardGridAccessible::Actions &actions = m_keeper->actions;
        return actions.hasMenu && actions.showMenu && actions.hasMenu(m_row);
    }

    QAccessibleInterface *m_grid;
    QPointer<CardGridKeeper> m_keeper;
    int m_row;
};

class CardGridAccess final : public QAccessibleWidget
{
public:
    explicit CardGridAccess(QListView *view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }

    int childCount() const override
    {
        const QListView *cards = view();
        return cards->model() ? cards->model()->rowCount() : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        CardGridKeeper *keeper = cardGridKeeperOf(view());
        if (!keeper || index < 0 || index >= childCount())
            return nullptr;
        // Comes before the lookup, so that the keeper is listening to the current model by the
        // time a card is kept for it.
        keeper->watch(view()->model());
        if (QAccessibleInterface *kept = keeper->kept(index))
            return kept;
        auto *made = new CardItemAccess(const_cast<CardGridAccess *>(this), keeper, index);
        keeper->idOf(index, made);
        return made;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // A card knows its row: no walk over the rows.
        const auto *card = dynamic_cast<const CardItemAccess *>(child);
        // Another kind of interface, a card of another grid and a row past the end all give -1.
        return card && card->parent() == this && card->row() < childCount() ? card->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QListView *cards = view();
        // The point comes in screen coordinates and indexAt() wants the viewport's; a point
        // between cards hits no index and gives null.
        const QModelIndex at = cards->indexAt(cards->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    QListView *view() const { return static_cast<QListView *>(widget()); }
};

// Null for other objects lets Qt go on to its other factories, so unmarked list views keep their
// usual interface.
QAccessibleInterface *cardGridFactory(const QString &, QObject *object)
{
    auto *view = qobject_cast<QListView *>(object);
    if (view && view->property(kCardGridProperty).toBool())
        return new CardGridAccess(view);
    return nullptr;
}

} // namespace

// Call it once per view, before anything asks for the view's interface: Qt caches the first one it
// gets, and a second keeper would stay hidden behind the first and its actions.
void MindCardGridAccessible::install(QListView *cards, Actions actions)
{
    // Factories hold for the whole process, so the static installs this one at the first call
    // only.
    static const bool installed = [] {
        QAccessible::installFactory(cardGridFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Not deleted here: the view is its parent and takes it along.
    auto *keeper = new CardGridKeeper(cards, std::move(actions));
    keeper->watch(cards->model());
    cards->setProperty(kCardGridProperty, true);
}

} // namespace murmela
