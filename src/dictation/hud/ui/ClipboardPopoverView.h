#pragma once

#include <functional>
#include <optional>

#include <QWidget>

class QLabel;
class QPushButton;

namespace murmela {

// Stand-in for the compact clipboard history until the clipboard library exists: it lists no
// entries (so it never inserts anything) and offers only the way to the full library.
class ClipboardPopoverView final : public QWidget
{
    Q_OBJECT

public:
    explicit ClipboardPopoverView(QWidget *parent = nullptr);

    /// Shows the popup centred above `anchor` (global coordinates).
    void presentAbove(const QRect &anchor);
    QPushButton *openLibraryButton() const { return m_open; }

    /// A text the user chose, with its entry; never called while there is no history.
    std::function<void(const QString &, const std::optional<QString> &)> onInsert;
    std::function<void()> onOpenLibrary;

Q_SIGNALS:
    /// Closed without a choice (a click outside or Escape).
    void dismissed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_empty = nullptr;
    QPushButton *m_open = nullptr;
};

} // namespace murmela
