#pragma once

#include <functional>

#include <QDialog>

#include "clipboard/ClipboardEntry.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace murmela {

class ClipboardStore;

// The sheet that translates one entry through the account service: pick a language, translate,
// then insert, copy or close. It shows the store's translation state: translating, a result, or
// idle with the last error. The store's state is cleared when it opens and when it closes.
class ClipboardLibraryTranslateSheet final : public QDialog
{
    Q_OBJECT

public:
    enum class State { Idle, Translating, Result };

    // `language` (a dictation language code) is the window's, kept across sheets; `onInsert`
    // gets the translated text.
    ClipboardLibraryTranslateSheet(ClipboardEntry entry, ClipboardStore &store, QString &language,
        std::function<void(const QString &)> onInsert, QWidget *parent = nullptr);
    ~ClipboardLibraryTranslateSheet() override;

    State state() const;
    QComboBox *languagePicker() const { return m_picker; }
    QPushButton *translateButton() const { return m_translate; }
    QPushButton *insertButton() const { return m_insert; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString errorText() const;
    QString resultText() const;

private:
    void startTranslation();
    void refresh();

    ClipboardEntry m_entry;
    ClipboardStore &m_store;
    QString &m_language;
    std::function<void(const QString &)> m_onInsert;

    QComboBox *m_picker = nullptr;
    QStackedWidget *m_states = nullptr;
    QPushButton *m_translate = nullptr;
    QLabel *m_error = nullptr;
    QTextBrowser *m_result = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace murmela
