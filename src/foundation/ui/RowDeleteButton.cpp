/*
 * Builds the list row's delete control and the matching context menu entry, and works out which
 * rows a delete covers. attach() wraps a row's widget together with a tinted button, and of()
 * later finds that button again by the object name attach() gave it. Nothing here removes a row: a
 * click or menu choice just runs the caller's callback, which can ask positionsFor() for the rows.
 */
#include "foundation/ui/RowDeleteButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela::RowDeleteButton {

namespace {

// The delete symbol in the button's own text colour, following the palette: a symbolic icon of
// the theme is drawn in one grey that would not read on a dark row.
class DeleteButton final : public QToolButton
{
public:
    explicit DeleteButton(QWidget *parent)
        : QToolButton(parent)
    {
        tint();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QToolButton::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            tint();
    }

private:
    void tint()
    {
        // The pixmap is made for the screen's scale: a 16 px icon size at ratio 2 asks for 32
        // device pixels.
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        QPixmap pixmap = RowDeleteButton::icon().pixmap(QSize(side, side), devicePixelRatioF());
        QPainter painter(&pixmap);
        // SourceIn keeps the symbol's alpha and replaces its colour, so the fill over the whole
        // rectangle shows only where the symbol was drawn.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), palette().color(QPalette::ButtonText));
        painter.end();
        setIcon(QIcon(pixmap));
    }
};

} // namespace

QIcon icon()
{
    return themedIcon(QStringLiteral("edit-delete"), QIcon(QStringLiteral(":/icons/edit-delete.svg")));
}

QWidget *attach(QWidget *row, std::function<void()> onDelete)
{
    // The container has no parent yet, so the caller must place or own it. The layout reparents
    // `row` into it, and deleting the container then deletes both.
    auto *container = new QWidget;
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(row, 1);
    auto *button = new DeleteButton(container);
    button->setObjectName(QStringLiteral("deleteRow"));
    button->setAutoRaise(true);
    const QString label = AppLanguageStore::shared().t(u"common.delete");
    button->setToolTip(label);
    button->setAccessibleName(label);
    layout->addWidget(button, 0, Qt::AlignVCenter);
    QObject::connect(button, &QToolButton::clicked, container, [onDelete = std::move(onDelete)] { onDelete(); });
    return container;
}

QToolButton *of(const QListWidget *list, int position)
{
    QWidget *row = list->itemWidget(list->item(position));
    return row ? row->findChild<QToolButton *>(QStringLiteral("deleteRow")) : nullptr;
}

void addMenuAction(QMenu *menu, std::function<void()> onDelete)
{
    // This has to be asked before the action is added, or a menu holding only Delete would start
    // with a separator.
    if (!menu->isEmpty())
        menu->addSeparator();
    menu->addAction(
        icon(), AppLanguageStore::shared().t(u"common.delete"), menu, [onDelete = std::move(onDelete)] { onDelete(); });
}

QList<int> positionsFor(const QListWidget *list, int position)
{
    QList<int> selected;
    for (const QModelIndex &index : list->selectionModel()->selectedRows())
        selected.append(index.row());
    // With rows 1 and 3 selected, position 3 gives both rows and position 5 gives just 5. The
    // selected rows come in the selection model's order, which need not be ascending.
    if (selected.contains(position))
        return selected;
    return {position};
}

} // namespace murmela::RowDeleteButton
