#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "clipboard/ClipboardEntry.h"
#include "foundation/config/DictationLanguagePreferences.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;

namespace murmela {

class ClipboardStore;

// The target language the popover keeps for its sheets: a choice in one is the next one's default.
struct ClipboardTranslateLanguage
{
    std::function<DictationLanguage()> get;
    std::function<void(DictationLanguage)> set;
};

// A translate sheet shown over the popover. It keeps no translation of its own: it shows the
// store's translation state (working, result, idle with its error) and clears that state when it
// appears and when it goes.
class ClipboardTranslateSheetBase : public QWidget
{
    Q_OBJECT

public:
    enum class State { Working, Result, Idle };

    ~ClipboardTranslateSheetBase() override;

    State state() const;
    DictationLanguage language() const;
    void setLanguage(DictationLanguage language);

    /// Hands the translation to the popover.
    std::function<void(const QString &translated)> onInsert;
    /// Closes the sheet.
    std::function<void()> onDismiss;

    QComboBox *languagePicker() const { return m_picker; }
    QPushButton *translateButton() const { return m_translate; }
    QPushButton *insertButton() const { return m_insert; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *resultLabel() const { return m_result; }

protected:
    ClipboardTranslateSheetBase(ClipboardStore &store, ClipboardTranslateLanguage language, QWidget *parent);
    // Builds the common part under `header` (the sheet's own lines above the picker).
    void build(const QString &title, QWidget *header, bool insertIsDefault, bool resultHasHeading);
    virtual void startTranslation() = 0;
    virtual bool canTranslate() const { return true; }
    ClipboardStore &store() const { return m_store; }
    void refresh();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ClipboardStore &m_store;
    ClipboardTranslateLanguage m_language;
    bool m_insertIsDefault = false;
    QComboBox *m_picker = nullptr;
    QStackedLayout *m_states = nullptr;
    QPushButton *m_translate = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_result = nullptr;
};

// Translates one history entry; Return in the result inserts.
class ClipboardPopoverTranslateSheet final : public ClipboardTranslateSheetBase
{
    Q_OBJECT

public:
    ClipboardPopoverTranslateSheet(
        ClipboardEntry entry, ClipboardStore &store, ClipboardTranslateLanguage language, QWidget *parent = nullptr);

    const ClipboardEntry &entry() const { return m_entry; }

protected:
    void startTranslation() override;

private:
    ClipboardEntry m_entry;
};

// Translates what the clipboard holds at the moment; its preview follows the clipboard while open.
class ClipboardCurrentTranslateSheet final : public ClipboardTranslateSheetBase
{
    Q_OBJECT

public:
    ClipboardCurrentTranslateSheet(
        ClipboardStore &store, ClipboardTranslateLanguage language, QWidget *parent = nullptr);

    /// The clipboard's text now, trimmed; empty when it holds none.
    QString pasteboardPreview() const;
    QLabel *previewLabel() const { return m_preview; }

protected:
    void startTranslation() override;
    bool canTranslate() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    void readPasteboard();

    QLabel *m_heading = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_noText = nullptr;
    QTimer *m_follow = nullptr;
};

} // namespace murmela
