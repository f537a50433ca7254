#pragma once

#include <functional>

#include <QList>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// A part of a settings page that is drawn from the configuration and drawn again after every
// change, so that rows which follow another value (a footer, a picker that appears) are right.
class SettingsBlock final : public QWidget
{
    Q_OBJECT

public:
    using Build = std::function<void(QVBoxLayout *into)>;

    explicit SettingsBlock(Build build, QWidget *parent = nullptr);
    void rebuild();

private:
    Build m_build;
    QVBoxLayout *m_layout;
};

// One tab of the settings window: a title over grouped sections, scrolling as a whole. Controls
// that hold state of their own (a recorder, a meter) are built once; the rest goes in blocks that
// redraw() builds again from the configuration.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(const QString &title, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    SettingsBlock *addBlock(SettingsBlock::Build build);
    // Draws every block again once the current event is handled (a control's own signal may be
    // what asked for it).
    void redraw();
    // Posted (NotificationCenter) when a setting shown here changes outside the settings window
    // (the tray menu, a shortcut): every page draws its blocks again from the configuration.
    static constexpr const char *kChangedElsewhere = "murmela.settings.changedElsewhere";

    // A titled group added to `into`, with its footer (none when empty) below it.
    static QGroupBox *section(QVBoxLayout *into, const QString &header, const QString &footer = {});
    static QVBoxLayout *rows(QGroupBox *section);
    static QLabel *footerLabel(const QString &text, QWidget *parent);
    static QLabel *hintLabel(const QString &text, QWidget *parent);
    static QCheckBox *toggle(QGroupBox *section, const QString &label, bool on, std::function<void(bool)> onChange);
    // Exclusive choices; `onPick` gets the index of the one chosen (not of the one loaded).
    static QList<QAbstractButton *> radios(QGroupBox *section, const QStringList &labels, int checked,
        std::function<void(int)> onPick, const QString &title = {});
    static QComboBox *picker(QGroupBox *section, const QString &label, const QStringList &items, int current,
        std::function<void(int)> onPick);
    static QPushButton *button(QGroupBox *section, const QString &label, std::function<void()> onPress);
    // A row chosen with a press: title with its hint below, a check mark on the selected one.
    static QAbstractButton *choiceRow(
        QGroupBox *section, const QString &title, const QString &hint, bool selected, std::function<void()> onPress);
    static QLabel *valueRow(QGroupBox *section, const QString &label, const QString &value);
    // Gives `label` the warning colour (orange) or the error colour (red), made readable on what it
    // stands on once it is in its page.
    enum class Tone { warning, error };
    static void tint(QLabel *label, Tone tone);

private:
    QVBoxLayout *m_column;
    QList<SettingsBlock *> m_blocks;
    bool m_redrawQueued = false;
};

} // namespace murmela
