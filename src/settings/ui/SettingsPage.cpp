/*
 * Gives the tabs their frame: a scrollable column under a heading, and static helpers that fill
 * group boxes with rows. A box made by section() is passed to the row helpers, which reach its
 * layout through rows(). Content that must follow stored values goes in through addBlock, whose
 * builder runs again on each redraw; widgets added to the column directly stay as they are. The
 * helpers show the value they are given and report input through callbacks, storing nothing.
 */
#include "settings/ui/SettingsPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "base/NotificationCenter.h"
#include "foundation/appearance/ReadableInk.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/PickedButton.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/ui/TextContrast.h"

namespace murmela {

namespace {

// `colour` for the label's text, pushed towards readable once the label stands in its page.
void readableOnGround(QLabel *label, QColor colour)
{
    // Put off to the event loop, because the ground can be judged only once the label has its
    // place. With the label as context, the call is dropped if a rebuild deletes it first.
    QTimer::singleShot(0, label, [label, colour] {
        QPalette ink = label->palette();
        ink.setColor(QPalette::WindowText,
            ReadableInk::nearest({TextContrast::groundOf(*label)}, colour, TextContrast::kMinimum));
        label->setPalette(ink);
        // The label may have been drawn with another role, such as PlaceholderText, and would then
        // ignore the colour just set.
        label->setForegroundRole(QPalette::WindowText);
    });
}

} // namespace

SettingsBlock::SettingsBlock(Build build, QWidget *parent)
    : QWidget(parent)
    , m_build(std::move(build))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(Grid::section);
    // The first build runs here, so a builder must have all it needs before addBlock is called.
    rebuild();
}

void SettingsBlock::rebuild()
{
    // Items taken from a layout belong to the caller, so both item and widget are deleted, at once
    // and with their children. Pointers to widgets made by a builder do not survive this. Builders
    // must add widgets, as section() does: for a nested layout widget() is null and its widgets
    // would stay.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_build(m_layout);
}

SettingsPage::SettingsPage(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own in the Tab order: the controls inside are.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(Grid::page, Grid::page, Grid::page, Grid::page);
    m_column->setSpacing(Grid::section);
    auto *heading = plainLabel(title, content);
    heading->setObjectName(QStringLiteral("settingsTitle"));
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    m_column->addWidget(heading);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // A page left open shows what is, not what was when it was built.
    NotificationCenter::shared().observe(
        QString::fromLatin1(kChangedElsewhere), this, [this](const QVariantMap &) { redraw(); });
}

SettingsBlock *SettingsPage::addBlock(SettingsBlock::Build build)
{
    auto *block = new SettingsBlock(std::move(build));
    m_column->addWidget(block);
    // The widget tree owns the blocks; this list only tells redraw what to rebuild.
    m_blocks.append(block);
    return block;
}

void SettingsPage::redraw()
{
    // Requests made before the queued rebuild runs are merged into it.
    if (m_redrawQueued)
        return;
    m_redrawQueued = true;
    // Deferred because the call may come from a control inside a block: rebuilding at once would
    // delete that control while its signal is still being delivered.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the builders run, so a redraw requested by one of them is queued and not
        // lost.
        m_redrawQueued = false;
        for (SettingsBlock *block : std::as_const(m_blocks))
            block->rebuild();
    });
}

QGroupBox *SettingsPage::section(QVBoxLayout *into, const QString &header, const QString &footer)
{
    // Box and footer share one holder, so a block's rebuild removes the whole section by deleting
    // a single widget.
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Grid::small);
    auto *group = new QGroupBox(header, holder);
    auto *rows = new QVBoxLayout(group);
    rows->setSpacing(Grid::spacing);
    layout->addWidget(group);
    if (!footer.isEmpty())
        layout->addWidget(footerLabel(footer, holder));
    into->addWidget(holder);
    return group;
}

QVBoxLayout *SettingsPage::rows(QGroupBox *section)
{
    // The cast holds for boxes made by section(), which gives them a QVBoxLayout; pass no others.
    return static_cast<QVBoxLayout *>(section->layout());
}

QLabel *SettingsPage::footerLabel(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setObjectName(QStringLiteral("settingsFooter"));
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel *SettingsPage::hintLabel(const QString &text, QWidget *parent)
{
    QLabel *label = footerLabel(text, parent);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

QCheckBox *SettingsPage::toggle(QGroupBox *section, const QString &label, bool on, std::function<void(bool)> onChange)
{
    auto *box = new QCheckBox(label, section);
    // Set before the signal is connected, so showing the stored state does not count as a change.
    box->setChecked(on);
    QObject::connect(box, &QCheckBox::toggled, box, [onChange = std::move(onChange)](bool checked) {
        if (onChange)
            onChange(checked);
    });
    rows(section)->addWidget(box);
    return box;
}

QList<QAbstractButton *> SettingsPage::radios(
    QGroupBox *section, const QStringList &labels, int checked, std::function<void(int)> onPick, const QString &title)
{
    if (!title.isEmpty())
        rows(section)->addWidget(plainLabel(title, section));
    // The group keeps these radios apart from another set in the same section. Ids are label
    // positions, and a checked index outside the labels, such as -1, marks none.
    auto *group = new QButtonGroup(section);
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < labels.size(); ++i) {
        auto *radio = new QRadioButton(labels.at(i), section);
        radio->setChecked(i == checked);
        group->addButton(radio, i);
        rows(section)->addWidget(radio);
        buttons.append(radio);
    }
    onPicked(group, section, [onPick = std::move(onPick)](int index) {
        if (onPick)
            onPick(index);
    });
    return buttons;
}

QComboBox *SettingsPage::picker(
    QGroupBox *section, const QString &label, const QStringList &items, int current, std::function<void(int)> onPick)
{
    auto *row = new QHBoxLayout;
    row->addWidget(plainLabel(label, section));
    row->addStretch(1);
    auto *combo = new QComboBox(section);
    combo->addItems(items);
    combo->setAccessibleName(label);
    // An index of -1, which indexOf returns for a value not in the list, leaves nothing selected.
    combo->setCurrentIndex(current);
    row->addWidget(combo);
    rows(section)->addLayout(row);
    // activated answers to the user and not to setCurrentIndex. It also fires when the current row
    // is picked again, so handlers must cope with a pick that changes nothing.
    QObject::connect(combo, &QComboBox::activated, combo, [onPick = std::move(onPick)](int index) {
        if (onPick)
            onPick(index);
    });
    return combo;
}

QPushButton *SettingsPage::button(QGroupBox *section, const QString &label, std::function<void()> onPress)
{
    auto *push = new QPushButton(label, section);
    // With an empty callback the button is disabled, so a tab can pass an action that may be
    // absent.
    push->setEnabled(bool(onPress));
    QObject::connect(push, &QPushButton::clicked, push, [onPress = std::move(onPress)] {
        if (onPress)
            onPress();
    });
    auto *row = new QHBoxLayout;
    row->addWidget(push);
    row->addStretch(1);
    rows(section)->addLayout(row);
    return push;
}

QAbstractButton *SettingsPage::choiceRow(
    QGroupBox *section, const QString &title, const QString &hint, bool selected, std::function<void()> onPress)
{
    // A flat checkable button holding its two lines: pressed with the keyboard as with the mouse.
    auto *row = new QPushButton(section);
    // One of a set: a screen reader hears a radio button.
    AccessibleChoice::markExclusive(row);
    row->setFlat(true);
    row->setCheckable(true);
    row->setChecked(selected);
    row->setAccessibleName(title);
    row->setAccessibleDescription(hint);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(Grid::small, Grid::small, Grid::small, Grid::small);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = plainLabel(title, row);
    // The labels lie on top of the button, so they let the mouse through for the click to reach
    // it.
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    if (!hint.isEmpty()) {
        QLabel *hintText = hintLabel(hint, row);
        hintText->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(hintText);
    }
    layout->addLayout(texts, 1);
    auto *mark = plainLabel(selected ? QStringLiteral("✓") : QString(), row);
    mark->setObjectName(QStringLiteral("checkmark"));
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The accent, made readable on what the row stands on.
    readableOnGround(mark, mark->palette().color(QPalette::Highlight));
    layout->addWidget(mark);
    // A push button's own size hint ignores a layout placed inside it, so the height is taken from
    // the layout.
    row->setMinimumHeight(layout->sizeHint().height());
    QObject::connect(row, &QPushButton::clicked, row, [row, selected, onPress = std::move(onPress)] {
        // The row shows the choice, not the button's own toggling.
        row->setChecked(selected);
        // The checkmark moves only when the rows are built again with another selection, so the
        // handler has to see to a redraw.
        if (onPress)
            onPress();
    });
    rows(section)->addWidget(row);
    return row;
}

QLabel *SettingsPage::valueRow(QGroupBox *section, const QString &label, const QString &value)
{
    auto *row = new QHBoxLayout;
    row->addWidget(plainLabel(label, section));
    row->addStretch(1);
    auto *shown = plainLabel(value, section);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(shown);
    rows(section)->addLayout(row);
    return shown;
}

void SettingsPage::tint(QLabel *label, Tone tone)
{
    // Both colours are starting points, which readableOnGround shifts as the contrast minimum
    // requires.
    readableOnGround(label, tone == Tone::warning ? QColor(0xe6, 0x6a, 0x00) : QColor(0xe0, 0x1b, 0x24));
}

} // namespace murmela

#include "moc_SettingsPage.cpp"
