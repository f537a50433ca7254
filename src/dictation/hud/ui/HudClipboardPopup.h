#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace murmela {

// What the clipboard popup's content asks of the HUD.
struct HudClipboardPopupCallbacks
{
    // Insert a text the user chose, with the entry it came from.
    std::function<void(const QString &, const std::optional<QString> &)> onInsert;
    std::function<void()> onOpenLibrary;
};

// The popup in which the HUD shows the compact clipboard history. Its content comes from the
// factory the application installs; without one (or when it makes none) a stand-in lists nothing
// and offers only the way to the library.
class HudClipboardPopup final : public QWidget
{
    Q_OBJECT

public:
    using ContentFactory = std::function<QWidget *(const HudClipboardPopupCallbacks &)>;

    /// The content of every popup made from now on; an empty factory brings the stand-in back.
    static void setContentFactory(ContentFactory factory);

    explicit HudClipboardPopup(HudClipboardPopupCallbacks callbacks, QWidget *parent = nullptr);
    ~HudClipboardPopup() override;

    /// Shows the popup centred above `anchor` (global coordinates).
    void presentAbove(const QRect &anchor);
    /// The installed content, or the stand-in's.
    QWidget *content() const { return m_content; }
    /// The stand-in's button; null when content was installed.
    QPushButton *openLibraryButton() const { return m_open; }

Q_SIGNALS:
    /// Closed without a choice (a click outside or Escape).
    void dismissed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Hides without counting as a dismissal, then runs `choice`.
    void choose(const std::function<void()> &choice);

    HudClipboardPopupCallbacks m_callbacks;
    QPointer<QWidget> m_content;
    QPushButton *m_open = nullptr;
};

} // namespace murmela
