/*
 * Shows the model's transforms as rows and opens a sheet to edit one. Input from the rows, the Add
 * button and the Delete key goes to the model, and the view changes only when the model signals
 * back: transformsChanged leads to rebuild, editorChanged to syncEditor. The widget keeps no list
 * of its own, so a row is a snapshot that is replaced, not updated.
 */
#include "foundation/ui/CustomTransformsSettingsSection.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ListDeleteKey.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/TransformEditorSheet.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

TransformRow::TransformRow(const CustomTransform &item, QWidget *parent)
    : QWidget(parent)
    , m_switch(new QCheckBox(this))
    , m_name(plainLabel(this))
    , m_edit(new QPushButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    // Set before toggled is connected below, so filling in a row isn't taken for a click by the
    // user and saves nothing.
    m_switch->setChecked(item.enabled);
    layout->addWidget(m_switch, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    ScreenStyle::applyText(m_name, ScreenStyle::TextRole::Body, false, true);
    m_name->setText(item.name.isEmpty() ? AppLanguageStore::shared().t(u"settings.transforms.untitled") : item.name);
    column->addWidget(m_name);
    auto *prompt = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    // Two lines at most: the label is cut at that height.
    prompt->setWordWrap(true);
    prompt->setText(item.prompt);
    // Worked out once from the label's font as it is now: a line spacing of 16 gives a cap of 32
    // pixels.
    prompt->setMaximumHeight(2 * prompt->fontMetrics().lineSpacing());
    column->addWidget(prompt);
    if (item.shortcut) {
        auto *shortcut = ScreenStyle::label(this, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Tertiary);
        shortcut->setText(item.shortcut->displayName());
        column->addWidget(shortcut);
    }
    layout->addLayout(column, 1);

    m_edit->setFlat(true);
    m_edit->setText(AppLanguageStore::shared().t(u"settings.transforms.edit"));
    layout->addWidget(m_edit, 0, Qt::AlignTop);

    connect(m_switch, &QCheckBox::toggled, this, &TransformRow::toggled);
    connect(m_edit, &QPushButton::clicked, this, &TransformRow::editRequested);
}

CustomTransformsSettingsSection::CustomTransformsSettingsSection(CustomTransformsSectionModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_header(ScreenStyle::label(this, ScreenStyle::TextRole::Headline))
    , m_empty(ScreenStyle::label(this, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Secondary))
    , m_list(new QListWidget(this))
    , m_add(new QPushButton(this))
    , m_footer(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    layout->addWidget(m_empty);
    layout->addWidget(m_list, 1);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The positions may come unsorted or twice; the model's remove sorts them and drops
    // duplicates.
    ListDeleteKey::install(m_list, [this](QList<int> positions) { m_model->remove(positions); });
    m_add->setIcon(themedIcon(QStringLiteral("list-add")));
    m_add->setFlat(true);
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    m_footer->setWordWrap(true);
    layout->addWidget(m_footer);

    connect(m_add, &QPushButton::clicked, m_model, &CustomTransformsSectionModel::add);
    connect(m_model, &CustomTransformsSectionModel::transformsChanged, this, &CustomTransformsSettingsSection::rebuild);
    connect(m_model, &CustomTransformsSectionModel::editorChanged, this, &CustomTransformsSettingsSection::syncEditor);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this,
        &CustomTransformsSettingsSection::retranslate);
    // Also fills the list for the first time, as retranslate ends in rebuild.
    retranslate();
}

TransformRow *CustomTransformsSettingsSection::row(int position) const
{
    // A position outside the list gives nullptr. A row found here lasts only until the next
    // rebuild, so don't hold on to it.
    return qobject_cast<TransformRow *>(m_list->itemWidget(m_list->item(position)));
}

void CustomTransformsSettingsSection::rebuild()
{
    // Drops the old rows together with the selection and builds new ones from the model, even when
    // a single switch has changed.
    m_list->clear();
    const QList<CustomTransform> &items = m_model->transforms().items;
    for (const CustomTransform &transform : items) {
        auto *item = new QListWidgetItem(m_list);
        auto *row = new TransformRow(transform, m_list);
        // The item knows nothing of the widget set on it; without this hint its height would not
        // fit the row.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
        // The handlers keep a copy of the id, because the reference into the model's list doesn't
        // outlive a change to that list. An id also still finds its transform after rows above it
        // are removed, which a position would not.
        const QString id = transform.id;
        connect(row, &TransformRow::editRequested, m_model, [this, id] { m_model->edit(id); });
        connect(row, &TransformRow::toggled, m_model, [this, id](bool on) { m_model->setEnabled(id, on); });
    }
    m_empty->setVisible(items.isEmpty());
    m_list->setVisible(!items.isEmpty());
    m_add->setVisible(m_model->canAdd());
}

bool CustomTransformsSettingsSection::holdsUnsavedInput() const
{
    // An open editor that nobody has typed in doesn't count.
    return m_editor && m_editor->isEdited();
}

void CustomTransformsSettingsSection::retranslate()
{
    const AppLanguageStore &l10n = AppLanguageStore::shared();
    m_header->setText(l10n.t(u"settings.transforms.section"));
    m_empty->setText(l10n.t(u"settings.transforms.empty"));
    m_add->setText(l10n.t(u"settings.transforms.add"));
    m_footer->setText(l10n.t(u"settings.transforms.footer"));
    // Rows take their translated texts when they are built, so a new language needs new rows.
    rebuild();
}

void CustomTransformsSettingsSection::syncEditor()
{
    if (!m_model->showEditor()) {
        // deleteLater, because a successful save gets here from within the sheet's own
        // saveRequested signal, and the sheet must outlive that call. The pointer is cleared at
        // once, so an editor opened before the deletion runs gets a new sheet.
        if (m_editor)
            m_editor->deleteLater();
        m_editor = nullptr;
        return;
    }
    // Opening from closed signals twice; the second call finds the sheet in place and returns
    // here, so there is just one sheet. For the same reason, a call to edit with another id leaves
    // an open sheet as it is.
    if (m_editor || !m_model->editing())
        return;
    m_editor = new TransformEditorSheet(*m_model->editing(), this);
    if (m_shortcutCheck)
        m_editor->recorder()->setValidator(m_shortcutCheck(*m_model->editing()));
    connect(m_editor, &TransformEditorSheet::saveRequested, this, [this](const CustomTransform &transform) {
        if (!m_model->saveFromEditor(transform) && m_editor)
            m_editor->showLimitReached();
    });
    // Any other way of closing the sheet saves nothing.
    connect(m_editor, &QDialog::rejected, m_model, &CustomTransformsSectionModel::cancelEditor);
    // Returns at once; the outcome arrives through the two connections above.
    m_editor->open();
}

} // namespace murmela

#include "moc_CustomTransformsSettingsSection.cpp"
