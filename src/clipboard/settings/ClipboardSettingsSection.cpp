/*
 * Shows the clipboard history settings as two check boxes and two pickers and reports edits to the
 * host. The constructor fills the controls from the given values and only then connects them, so
 * building the section reports nothing. Each handler copies m_values, alters one field and passes
 * the copy to changed(), which drops it if nothing differs, otherwise keeps it and calls the save
 * handler.
 */
#include "clipboard/settings/ClipboardSettingsSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The picker's rows carry no data, so a row's index is looked up in this list; both must keep the
// same order.
const QList<HistoryRetention> &retentions()
{
    static const QList<HistoryRetention> all {
        HistoryRetention::Days7, HistoryRetention::Days30, HistoryRetention::Days90, HistoryRetention::Forever};
    return all;
}

} // namespace

const QList<int> &ClipboardSettingsSection::maxItemChoices()
{
    static const QList<int> choices {100, 250, 500, 1000};
    return choices;
}

// The number is formatted before it goes into the placeholder: 1000 becomes "1,000" in English and
// "1.000" in German.
QString ClipboardSettingsSection::maxItemsLabel(int count)
{
    const QLocale locale(toRaw(AppLanguageStore::shared().current()));
    return AppLanguageStore::fillPlaceholders(t(u"clipboard.settings.maxItemsCount"), {locale.toString(count)});
}

ClipboardSettingsSection::ClipboardSettingsSection(Values values, SaveHandler onSave, QWidget *parent)
    : QWidget(parent)
    , m_values(values)
    , m_onSave(std::move(onSave))
{
    auto *column = new QVBoxLayout(this);
    auto *group = new QGroupBox(t(u"clipboard.settings.section"), this);
    auto *form = new QFormLayout(group);
    m_enabled = new QCheckBox(t(u"clipboard.settings.enabled"), group);
    m_enabled->setChecked(m_values.clipboardEnabled);
    form->addRow(m_enabled);
    m_exclude = new QCheckBox(t(u"clipboard.settings.excludePasswordManagers"), group);
    m_exclude->setChecked(m_values.clipboardExcludePasswordManagers);
    form->addRow(m_exclude);
    m_retention = new QComboBox(group);
    for (HistoryRetention each : retentions())
        m_retention->addItem(displayName(each));
    // A retention missing from the list gives -1, which leaves the picker without a selection.
    m_retention->setCurrentIndex(int(retentions().indexOf(m_values.clipboardRetention)));
    form->addRow(t(u"clipboard.settings.retention"), m_retention);
    m_maxItems = new QComboBox(group);
    for (int each : maxItemChoices())
        m_maxItems->addItem(maxItemsLabel(each), each);
    // A cap stored by another device that is not offered here stays until the user picks one.
    if (!maxItemChoices().contains(m_values.clipboardMaxItems))
        m_maxItems->addItem(maxItemsLabel(m_values.clipboardMaxItems), m_values.clipboardMaxItems);
    // Looks the row up by its stored number, not by position. A cap of 300 was just appended as
    // row 4, behind 1000, and findData() returns 4.
    m_maxItems->setCurrentIndex(m_maxItems->findData(m_values.clipboardMaxItems));
    form->addRow(t(u"clipboard.settings.maxItems"), m_maxItems);
    column->addWidget(group);
    auto *footer = plainLabel(t(u"clipboard.settings.footer"), this);
    footer->setWordWrap(true);
    footer->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(footer);
    column->addStretch(1);

    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        Values next = m_values;
        next.clipboardEnabled = on;
        changed(next);
    });
    connect(m_exclude, &QCheckBox::toggled, this, [this](bool on) {
        Values next = m_values;
        next.clipboardExcludePasswordManagers = on;
        changed(next);
    });
    connect(m_retention, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || index >= retentions().size())
            return;
        Values next = m_values;
        next.clipboardRetention = retentions().at(index);
        changed(next);
    });
    // Reads the number from the row's data, because the appended row has no counterpart in
    // maxItemChoices().
    connect(m_maxItems, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        Values next = m_values;
        next.clipboardMaxItems = m_maxItems->itemData(index).toInt();
        changed(next);
    });
}

// The new values are kept before the handler runs, so a handler that calls values() sees them.
// Going from 500 to 250 reports all four fields with only the cap altered; an equal set ends at
// the first test.
void ClipboardSettingsSection::changed(Values next)
{
    if (next == m_values)
        return;
    m_values = next;
    if (m_onSave)
        m_onSave(m_values);
}

} // namespace murmela

#include "moc_ClipboardSettingsSection.cpp"
