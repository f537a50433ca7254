#include "foundation/ui/RowDeleteButton.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::RowDeleteButton {

QIcon icon()
{
    return QIcon::fromTheme(QStringLiteral("edit-delete"), QIcon(QStringLiteral(":/icons/edit-delete.svg")));
}

QWidget *attach(QWidget *row, std::function<void()> onDelete)
{
    auto *container = new QWidget;
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(row, 1);
    auto *button = new QToolButton(container);
    button->setObjectName(QStringLiteral("deleteRow"));
    button->setIcon(icon());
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
    if (selected.contains(position))
        return selected;
    return {position};
}

} // namespace murmela::RowDeleteButton
