#pragma once

#include <optional>

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QFrame;
class QLabel;

namespace murmela {

class MindEnvironmentGallery;
class MindReadingStyleStore;

// The reading style control: the name of the style in force with its "Aa" chip, alone
// (compact, for toolbars) or after a label; a press opens the gallery in a popover.
class MindReadingStylePicker final : public QWidget
{
    Q_OBJECT

public:
    MindReadingStylePicker(
        bool compact, std::optional<QString> notebookId, MindReadingStyleStore &store, QWidget *parent = nullptr);

    QPushButton *trigger() const { return m_trigger; }
    // The popover's gallery while it is open; null otherwise.
    MindEnvironmentGallery *gallery() const;
    bool galleryOpen() const;
    void openGallery();
    void closeGallery();
    QString shownStyleName() const;

private:
    void refresh();

    bool m_compact;
    std::optional<QString> m_notebookId;
    MindReadingStyleStore &m_store;
    QPushButton *m_trigger;
    QLabel *m_name;
    QLabel *m_chip;
    QPointer<QFrame> m_popover;
};

// The notebook workspace's row of the compact style picker and the compact theme picker.
class MindStyleInlinePickers final : public QWidget
{
    Q_OBJECT

public:
    explicit MindStyleInlinePickers(MindReadingStyleStore &store, QWidget *parent = nullptr);

    MindReadingStylePicker *stylePicker() const { return m_style; }

private:
    MindReadingStylePicker *m_style;
};

} // namespace murmela
