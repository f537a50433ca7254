#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "clipboard/ClipboardEntry.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace murmela {

class ClipboardTextLabel;
class FlowLayout;

// The library's right-hand column for one entry: its kind, collection, time, source, size,
// language and uses, the summary and tags, the whole text and the actions on it. It performs no
// action itself: each button calls the window's callback. Main thread.
class ClipboardDetailPanel final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> onInsert;
        std::function<void()> onCopy;
        std::function<void()> onTranslate;
        std::function<void()> onSaveToNote;
        std::function<void()> onSendToMind;
        std::function<void()> onPin;
        std::function<void()> onDelete;
    };

    explicit ClipboardDetailPanel(Actions actions, QWidget *parent = nullptr);

    // Shows `entry`; the word-wrap choice stays as the user left it.
    void setEntry(
        const ClipboardEntry &entry, const QString &searchQuery, const std::optional<QString> &collectionName);
    const ClipboardEntry &entry() const { return m_entry; }

    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);

    // For the window's Return key and for tests.
    QPushButton *insertButton() const { return m_insert; }
    QPushButton *pinButton() const { return m_pin; }

private:
    void rebuild();
    QLabel *caption(QWidget *parent, bool semibold = false);

    Actions m_actions;
    ClipboardEntry m_entry;
    QString m_searchQuery;
    std::optional<QString> m_collectionName;
    bool m_wordWrap = true;
    bool m_shown = false;
    QStringList m_chipTags;

    QLabel *m_kind = nullptr;
    QLabel *m_collection = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_chars = nullptr;
    QLabel *m_language = nullptr;
    QLabel *m_uses = nullptr;
    QWidget *m_summaryBlock = nullptr;
    QLabel *m_summaryTitle = nullptr;
    ClipboardTextLabel *m_summary = nullptr;
    QWidget *m_tagsBlock = nullptr;
    QLabel *m_tagsTitle = nullptr;
    QWidget *m_chips = nullptr;
    FlowLayout *m_chipLayout = nullptr;
    QCheckBox *m_wrapSwitch = nullptr;
    QLabel *m_link = nullptr;
    ClipboardTextLabel *m_text = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_translate = nullptr;
    QPushButton *m_saveToNote = nullptr;
    QPushButton *m_sendToMind = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_pin = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace murmela
