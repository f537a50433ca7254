#pragma once

#include <QWidget>

#include "mind/window/MindDetailPaneCallbacks.h"
#include "mind/window/MindWindowModel.h"

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace murmela {

// The one-row bar over the notebook library: the personal and team chips, the library's filter,
// the search across notebooks, the memory search, the tab and order menu, help, the smart
// collection and the new notebook. It keeps no value of its own: the host sets what it shows and
// hears what the user changes through the signals (nothing is signalled for the host's sets).
class MindLibraryToolbar final : public QWidget
{
    Q_OBJECT

public:
    using Scope = MindWindowModel::Scope;

    explicit MindLibraryToolbar(QWidget *parent = nullptr);

    void setNotebookScope(Scope scope);
    void setMindSearchQuery(const QString &query);
    void setMemorySearchQuery(const QString &query);
    void setLibraryQuery(const QString &query);
    // Disables the new-notebook button, as the team scope does.
    void setBusy(bool busy);
    // Puts `widget` at the bar's trailing end; the bar takes it.
    void addTrailing(QWidget *widget);

    QPushButton *scopeChip(Scope scope) const;
    QLineEdit *libraryFilter() const { return m_libraryFilter; }
    QLineEdit *mindSearchField() const { return m_mindSearch; }
    QLineEdit *memorySearchField() const { return m_memorySearch; }
    QToolButton *filterMenu() const { return m_filterMenu; }
    QPushButton *smartCollectionButton() const { return m_smart; }
    QPushButton *newNotebookButton() const { return m_newNotebook; }

Q_SIGNALS:
    void notebookScopeChosen(MindWindowModel::Scope scope);
    void libraryQueryEdited(const QString &query);
    void mindSearchQueryEdited(const QString &query);
    void memorySearchQueryEdited(const QString &query);
    void libraryTabChosen(MindLibraryTab tab);
    void librarySortChosen(MindLibrarySort sort);
    void smartCollectionRequested();
    void newNotebookRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
    void refreshEnabled();
    // Sets a field's text without taking it as the user's edit.
    void write(QLineEdit *field, const QString &text);

    Scope m_scope = Scope::Personal;
    bool m_busy = false;
    bool m_writing = false;
    QPushButton *m_personal;
    QPushButton *m_team;
    QWidget *m_scopeTrack;
    QLineEdit *m_libraryFilter;
    QLineEdit *m_mindSearch;
    QLineEdit *m_memorySearch;
    QToolButton *m_filterMenu;
    QPushButton *m_smart;
    QPushButton *m_newNotebook;
    QHBoxLayout *m_row;
};

} // namespace murmela
