#pragma once

#include <functional>

#include <QList>
#include <QObject>

class QAbstractItemView;

namespace murmela {

// Hands the selected rows of a list to `onDelete` when the user presses Delete or Backspace in
// it: the desktop's delete command on list rows. Lives as long as the list.
class ListDeleteKey final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(QList<int> positions)>;

    static void install(QAbstractItemView *list, Handler onDelete);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ListDeleteKey(QAbstractItemView *list, Handler onDelete);

    QAbstractItemView *m_list;
    Handler m_onDelete;
};

} // namespace murmela
