#pragma once

#include <functional>

#include <QSize>
#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace murmela {

class HelpArticleButton;
class RuleListViewModel;

// Where a dictionary-like screen stands: a window of its own, or a tab of the settings window.
enum class RuleListPresentation { Window, Settings };

// The string-table keys and sizes that tell the dictionary screen and the snippets editor apart.
struct RuleListTexts
{
    const char16_t *title;
    const char16_t *subtitle;
    const char16_t *firstPlaceholder;
    const char16_t *secondPlaceholder;
    const char16_t *conflictsTitle; // a format with one count
    const char16_t *conflictsBody;
    const char16_t *settingsEmpty;
    const char16_t *settingsTab;
    QSize windowSize;
};

// The screen shared by the dictionary and the snippets: add row, error line, conflict banner and
// the list, in the window or the settings layout. Showing it calls the host's sync, then reloads.
class RuleListView : public QWidget
{
    Q_OBJECT

public:
    RuleListViewModel *model() const { return m_model; }
    RuleListPresentation presentation() const { return m_presentation; }

    QLineEdit *firstField() const { return m_first; }
    QLineEdit *secondField() const { return m_second; }
    QPushButton *addButton() const { return m_add; }
    QLabel *errorLine() const { return m_error; }
    QListWidget *list() const { return m_list; }
    QLabel *emptyLine() const { return m_empty; }
    QWidget *conflictBanner() const { return m_conflictBox; }
    QPushButton *dismissButton() const { return m_dismiss; }
    // The delete button of the row at `position`.
    QToolButton *deleteButton(int position) const;
    // The context menu of the row at `position`, as a right click opens it.
    QMenu *rowMenu(int position);
    // Asks whether the rows at `positions` go, and deletes them when the user agrees.
    void askToDelete(const QList<int> &positions);
    HelpArticleButton *helpButton() const { return m_help; }
    // The visible texts of the conflict lines, in stored order.
    QStringList conflictLines() const;
    QString conflictTitle() const;

protected:
    RuleListView(RuleListViewModel *model, RuleListTexts texts, RuleListPresentation presentation,
        std::function<void()> onSync, QWidget *parent);

    // The widget of one list row for the pair at `position`.
    virtual QWidget *makeRow(int position) = 0;
    // Adds the screen's own actions on the row at `position` to its context menu, above Delete.
    virtual void addRowActions(QMenu *, int) { }

    void showEvent(QShowEvent *event) override;

private:
    void buildWindowLayout();
    void buildSettingsLayout();
    QWidget *makeAddRow();
    QWidget *makeConflictBanner();
    void refreshEntries();
    void refreshConflicts();
    void refreshError();
    void retranslate();

    RuleListViewModel *m_model;
    RuleListTexts m_texts;
    RuleListPresentation m_presentation;
    std::function<void()> m_onSync;

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_addFooter = nullptr;
    QLineEdit *m_first = nullptr;
    QLineEdit *m_second = nullptr;
    QPushButton *m_add = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_conflictBox = nullptr;
    QGroupBox *m_conflictSection = nullptr;
    QLabel *m_conflictTitle = nullptr;
    QLabel *m_conflictBody = nullptr;
    QVBoxLayout *m_conflictLines = nullptr;
    QPushButton *m_dismiss = nullptr;
    HelpArticleButton *m_help = nullptr;
    QListWidget *m_list = nullptr;
    QMenu *m_menu = nullptr;
    QLabel *m_empty = nullptr;
};

// Fills a text of the string tables that holds one "%d" with `count`, written for `languageCode`.
QString formatCount(const QString &format, int count, const QString &languageCode);

} // namespace murmela
