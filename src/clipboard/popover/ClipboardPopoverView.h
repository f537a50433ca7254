#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "clipboard/ClipboardEntry.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/popover/ClipboardTranslateSheets.h"
#include "foundation/config/DictationLanguagePreferences.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace murmela {

class ClipboardRowView;

// The compact clipboard history the recording HUD shows: a quick search over what it lists, the
// last dictation, up to 5 pinned and 6 recent entries, the translation of the current clipboard
// and the way to the library. Inserting and opening the library go to the host's callbacks. The
// lists are the store's short lists, which its reloads read on the gate's thread, taken when the
// store changes and when the popover shows, and filtered in memory as the search text changes;
// neither an opening nor a drawing reads the database.
class ClipboardPopoverView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPinnedLimit = ClipboardStore::kPopoverPinned;
    static constexpr int kRecentLimit = ClipboardStore::kPopoverRecent;

    using InsertHandler = std::function<void(const QString &text, const std::optional<QString> &entryID)>;

    ClipboardPopoverView(ClipboardStore &store, std::function<QString()> lastTranscript, QWidget *parent = nullptr);
    ~ClipboardPopoverView() override;

    InsertHandler onInsert;
    std::function<void()> onOpenLibrary;

    QLineEdit *searchField() const { return m_search; }
    QPushButton *translateCurrentButton() const { return m_translateCurrent; }
    QPushButton *openLibraryButton() const { return m_openLibrary; }
    /// The last-dictation card's insert button; null while the card is not shown.
    QPushButton *lastDictationInsertButton() const;
    QList<ClipboardRowView *> rows() const;
    /// The group headings shown, in order.
    QStringList headings() const;
    bool showsEmptyLine() const;
    DictationLanguage translateLanguage() const { return m_translateLanguage; }
    /// The translate sheet shown over the list, if any.
    ClipboardTranslateSheetBase *sheet() const { return m_sheet; }
    /// How often the lists were taken from the store.
    int listReads() const { return m_listReads; }

    void openEntryTranslateSheet(const ClipboardEntry &entry);
    void openCurrentTranslateSheet();
    void closeSheet();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void readLists();
    // Takes the store's lists and builds the rows again when they are not the ones shown.
    void followLists();
    void rebuildList();
    void rebuildLastDictation();
    void addGroup(const QString &title, const QList<ClipboardEntry> &entries);
    void showSheet(ClipboardTranslateSheetBase *sheet);
    void insert(const QString &text, const std::optional<QString> &entryID);

    ClipboardStore &m_store;
    bool m_emptyShownRead = false;
    // The application's store can go first at quit; a view that outlives it leaves it alone.
    QPointer<ClipboardStore> m_storeAlive;
    std::function<QString()> m_lastTranscript;
    DictationLanguage m_translateLanguage = DictationLanguage::En;
    QList<ClipboardEntry> m_pinned;
    QList<ClipboardEntry> m_recent;
    int m_listReads = 0;
    QVBoxLayout *m_pages = nullptr;
    QWidget *m_main = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_card = nullptr;
    QLabel *m_cardText = nullptr;
    QPushButton *m_cardInsert = nullptr;
    QWidget *m_cardDivider = nullptr;
    QWidget *m_listArea = nullptr;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_translateCurrent = nullptr;
    QPushButton *m_openLibrary = nullptr;
    QPointer<ClipboardTranslateSheetBase> m_sheet;
};

} // namespace murmela
