#pragma once

#include <functional>

#include <QWidget>

#include "mind/ui/MindPaneState.h"
#include "mind/window/MindDetailPaneCallbacks.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace murmela {

class MindGlobalSearch;
class MindLibraryGridView;
class MindWindowModel;

// What the Mind window shows while no notebook is open: the toolbar with the search across
// notebooks and the new-notebook action, the search's hits, the message banner (with sign-in
// when that is what it asks for) and the notebook library.
class MindLibraryHomePane final : public QWidget
{
    Q_OBJECT

public:
    MindLibraryHomePane(
        MindWindowModel *model, MindDetailPaneCallbacks callbacks, MindPaneState *state, QWidget *parent = nullptr);

    void refresh();
    // What the banner's sign-in button does; nothing by default.
    void setSignInHandler(std::function<void()> signIn) { m_signIn = std::move(signIn); }
    MindGlobalSearch *search() const { return m_search; }
    MindLibraryGridView *grid() const { return m_library; }
    // Sets the search query as the toolbar's field does.
    void setSearchQuery(const QString &query);
    // Puts `button` at the toolbar's trailing end; the pane takes it.
    void addToolbarButton(QWidget *button);

private:
    MindWindowModel *m_model;
    MindDetailPaneCallbacks m_callbacks;
    MindPaneState *m_state;
    QLineEdit *m_searchField;
    QPushButton *m_newNotebook;
    QHBoxLayout *m_toolbar = nullptr;
    QScrollArea *m_results;
    MindGlobalSearch *m_search;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QPushButton *m_signInButton;
    MindLibraryGridView *m_library;
    QLabel *m_empty;
    std::function<void()> m_signIn;
};

} // namespace murmela
