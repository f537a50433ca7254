#pragma once

#include <functional>

#include <QDateTime>
#include <QFrame>

#include "clipboard/ClipboardEntry.h"

class QLabel;
class QToolButton;

namespace murmela {

// What a row's buttons ask of the popover; the row does nothing itself.
struct ClipboardRowViewActions
{
    std::function<void()> onInsert;
    std::function<void()> onCopy;
    std::function<void()> onTranslate;
    std::function<void()> onPin;
    std::function<void()> onDelete;
};

// One entry in the clipboard popover: its kind's symbol, a two-line preview, a pin mark, the
// source, age and length, and the buttons insert, translate, copy, pin or unpin and delete.
class ClipboardRowView final : public QFrame
{
    Q_OBJECT

public:
    ClipboardRowView(ClipboardEntry entry, ClipboardRowViewActions actions, QWidget *parent = nullptr);

    const ClipboardEntry &entry() const { return m_entry; }
    /// The symbol name of a kind ("doc.text", "link", ...).
    static QString kindSymbol(ClipboardContentKind kind);
    /// How long ago `copiedAt` was, seen at `now`, in short units.
    static QString ageText(const QDateTime &copiedAt, const QDateTime &now);
    /// "source · age · length" as drawn at `now`.
    QString metaText(const QDateTime &now) const;

    QLabel *previewLabel() const { return m_preview; }
    QLabel *pinMark() const { return m_pinMark; }
    QLabel *metaLabel() const { return m_meta; }
    QToolButton *insertButton() const { return m_insert; }
    QToolButton *translateButton() const { return m_translate; }
    QToolButton *copyButton() const { return m_copy; }
    QToolButton *pinButton() const { return m_pin; }
    QToolButton *deleteButton() const { return m_delete; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClipboardEntry m_entry;
    ClipboardRowViewActions m_actions;
    QLabel *m_preview = nullptr;
    QLabel *m_pinMark = nullptr;
    QLabel *m_meta = nullptr;
    QToolButton *m_insert = nullptr;
    QToolButton *m_translate = nullptr;
    QToolButton *m_copy = nullptr;
    QToolButton *m_pin = nullptr;
    QToolButton *m_delete = nullptr;
};

} // namespace murmela
