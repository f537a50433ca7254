#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "dictation/history/HistoryViewModel.h"

class QLabel;
class QListWidget;
class QMenu;
class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace murmela {

class HistoryView;

// The sheet in which the user picks the notebook for a Mind hand-over of one row.
class HistoryMindPickerSheet final : public QDialog
{
    Q_OBJECT

public:
    HistoryMindPickerSheet(HistoryViewModel *vm, HistoryEntry entry, QWidget *parent = nullptr);

    QLabel *emptyLine() const { return m_empty; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The send and highlight buttons of each notebook row, in list order.
    QList<QPushButton *> sendButtons() const { return m_sendButtons; }
    QList<QPushButton *> highlightButtons() const { return m_highlightButtons; }

private:
    void rebuild();
    void refreshBusy();

    HistoryViewModel *m_vm;
    HistoryEntry m_entry;
    QLabel *m_title;
    QLabel *m_text;
    QListWidget *m_list;
    QLabel *m_empty;
    QPushButton *m_cancel;
    QList<QPushButton *> m_sendButtons;
    QList<QPushButton *> m_highlightButtons;
};

// The most recent dictations with copy, save as note, delete and hand-over to Mind.
class HistoryView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kSize {520, 420};

    // Owns `vm`.
    explicit HistoryView(HistoryViewModel *vm = new HistoryViewModel, QWidget *parent = nullptr);

    HistoryViewModel *vm() const { return m_vm; }
    QLabel *countLabel() const { return m_count; }
    QLabel *statusLine() const { return m_status; }
    QListWidget *list() const { return m_list; }
    // The row's buttons: copy, save as note, send to Mind.
    QList<QPushButton *> rowButtons(int position) const;
    HistoryMindPickerSheet *picker() const { return m_picker; }
    // The delete button of the row at `position`.
    QToolButton *deleteButton(int position) const;
    // The context menu of the row at `position`, as a right click opens it.
    QMenu *rowMenu(int position);
    // Asks whether the rows at `positions` go, and deletes them when the user agrees.
    void askToDelete(const QList<int> &positions);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildRows();
    void refreshStatus();
    void refreshPicker();
    void refreshBusy();
    void retranslate();
    QWidget *makeRow(const HistoryEntry &entry);

    HistoryViewModel *m_vm;
    QLabel *m_title;
    QLabel *m_count;
    QLabel *m_status;
    QListWidget *m_list;
    QPointer<HistoryMindPickerSheet> m_picker;
    QMenu *m_menu = nullptr;
};

} // namespace murmela
