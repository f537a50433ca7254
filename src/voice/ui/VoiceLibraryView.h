#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace murmela {

class ShownPage;
class VoiceItemDetailPane;
class VoiceLibraryListModel;
class VoiceLibraryViewModel;
class VoiceMindPicker;

// The voice library window: the list of items by day with the search, the three filters and the
// merge bar on the left, the selected item's detail pane on the right. It keeps no data of its
// own and sends every change to its view model, which it owns.
class VoiceLibraryView final : public QWidget
{
    Q_OBJECT

public:
    explicit VoiceLibraryView(VoiceLibraryViewModel *vm, QWidget *parent = nullptr);
    ~VoiceLibraryView() override;

    VoiceLibraryViewModel &viewModel() const { return *m_vm; }

    // "%d:%02d" of whole minutes and seconds; empty below 1 ms.
    static QString durationText(qint64 durationMS);
    // The title of a day group.
    static QString dayTitle(const QString &key);
    // The player's keys (Space, Left, Right); false when nothing is selected or the key is another.
    static bool handleKey(VoiceLibraryViewModel &vm, int key);

    // For tests and screenshots.
    QListView *list() const { return m_list; }
    VoiceItemDetailPane *detailPane() const { return m_detail; }
    VoiceMindPicker *mindPicker() const { return m_picker; }
    QPushButton *mergeButton() const { return m_mergeButton; }
    QLabel *mergeCount() const { return m_mergeCount; }
    QLineEdit *searchField() const { return m_search; }
    QCheckBox *filterToday() const { return m_filterToday; }
    QCheckBox *filterPinned() const { return m_filterPinned; }
    QCheckBox *filterAudio() const { return m_filterAudio; }
    QToolButton *selectionButton() const { return m_selectButton; }
    bool showsEmptyState() const;
    // Asks before the selected item and its recording go.
    void deleteSelected();

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildListPane(QWidget *pane);
    void retranslate();
    void onModelChanged();
    void onReloaded();
    void onFilterChanged();
    void onRowClicked(const QModelIndex &index);
    void syncListSelection();
    void markDirty();

    VoiceLibraryViewModel *m_vm;
    VoiceLibraryListModel *m_rows = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_selectButton = nullptr;
    QCheckBox *m_filterToday = nullptr;
    QCheckBox *m_filterPinned = nullptr;
    QCheckBox *m_filterAudio = nullptr;
    QWidget *m_mergeBar = nullptr;
    QPushButton *m_mergeButton = nullptr;
    QLabel *m_mergeCount = nullptr;
    ShownPage *m_listStack = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyBody = nullptr;
    VoiceItemDetailPane *m_detail = nullptr;
    VoiceMindPicker *m_picker = nullptr;
    bool m_syncing = false;
};

} // namespace murmela
