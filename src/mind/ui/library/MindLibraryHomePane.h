#pragma once

#include <functional>

#include <QWidget>

#include "mind/ui/MindPaneState.h"
#include "mind/ui/library/MindMemorySearch.h"
#include "mind/window/MindDetailPaneCallbacks.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace murmela {

class MindGlobalSearch;
class MindLibraryGridView;
class MindLibraryToolbar;
class MindWindowModel;

// What the Mind window shows while no notebook is open: the library toolbar, the hits of the
// search across notebooks or of the memory search, the message banner (with sign-in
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
    void setMemorySearchQuery(const QString &query);
    // Where the memory search field's query goes; an empty factory puts the stand-in back.
    void setMemorySearchFactory(const MindMemorySearchFactory &factory);
    MindLibraryToolbar *toolbar() const { return m_toolbar; }
    MindMemorySearchPanel *memorySearch() const { return m_memory; }
    // Puts `button` at the toolbar's trailing end; the pane takes it.
    void addToolbarButton(QWidget *button);

private:
    MindWindowModel *m_model;
    MindDetailPaneCallbacks m_callbacks;
    MindPaneState *m_state;
    MindLibraryToolbar *m_toolbar;
    MindMemorySearchPanel *m_memory = nullptr;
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
