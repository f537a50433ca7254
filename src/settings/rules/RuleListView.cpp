/*
 * Shows an editable list of text pairs with an add row, a conflict banner and an error line,
 * either as a window of its own or as a settings tab. Input goes to the model, whose signals make
 * the view rebuild the part that changed; the view keeps no copy of the pairs. The constructor
 * builds one of two layouts, connects the widgets and then fills them through retranslate().
 * Showing the view starts the host's sync and reloads the model. Widgets that belong to the other
 * layout stay null, so code shared by both must check them.
 */
#include "settings/rules/RuleListView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/DeleteConfirmation.h"
#include "foundation/ui/HelpArticleButton.h"
#include "foundation/ui/ListDeleteKey.h"
#include "foundation/ui/RowDeleteButton.h"
#include "foundation/ui/ScreenStyle.h"
#include "settings/rules/RuleListViewModel.h"

namespace murmela {

using ScreenStyle::TextRole;
using ScreenStyle::Tone;

namespace {

QString ruleText(const char16_t *key)
{
    return AppLanguageStore::shared().t(QStringView(key));
}

} // namespace

// Puts the count in place of every "%d", written as the language writes numbers: "%d conflicts"
// with 1200 and "en" gives "1,200 conflicts". The format is copied first because QString::replace
// changes the string it is called on.
QString formatCount(const QString &format, int count, const QString &languageCode)
{
    QString text = format;
    return text.replace(QLatin1String("%d"), QLocale(languageCode).toString(count));
}

RuleListView::RuleListView(RuleListViewModel *model, RuleListTexts texts, RuleListPresentation presentation,
    std::function<void()> onSync, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_texts(texts)
    , m_presentation(presentation)
    , m_onSync(std::move(onSync))
{
    // From here the view owns the model and deletes it with itself, so a caller must not delete it
    // or share it with a second view.
    m_model->setParent(this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The delete key takes the same path as the row button and the menu, so all three ask before
    // anything is removed.
    ListDeleteKey::install(m_list, [this](QList<int> positions) { askToDelete(positions); });
    // The point is in the viewport's coordinates, which is why the viewport maps it to the screen.
    // A click below the last row finds no item and opens no menu.
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        if (QListWidgetItem *item = m_list->itemAt(point))
            rowMenu(m_list->row(item))->popup(m_list->viewport()->mapToGlobal(point));
    });
    // Made before the layout is chosen, since both builders use it: one hides it, the other places
    // it above the list.
    m_empty = ScreenStyle::label(this, TextRole::Body, Tone::Secondary);

    if (presentation == RuleListPresentation::Window)
        buildWindowLayout();
    else
        buildSettingsLayout();

    // Every change of the text, typed or set through accessibility.
    connect(m_first, &QLineEdit::textChanged, m_model, &RuleListViewModel::setNewFirst);
    connect(m_second, &QLineEdit::textChanged, m_model, &RuleListViewModel::setNewSecond);
    connect(m_add, &QPushButton::clicked, m_model, &RuleListViewModel::add);
    // Enter in either field adds the pair, as the button does.
    connect(m_first, &QLineEdit::returnPressed, m_model, &RuleListViewModel::add);
    connect(m_second, &QLineEdit::returnPressed, m_model, &RuleListViewModel::add);
    connect(m_dismiss, &QPushButton::clicked, m_model, &RuleListViewModel::dismissConflicts);
    // The model's values return to the fields, for instance when it changes them itself. Equal
    // text is skipped because setText moves the cursor to the end, which would disturb someone
    // typing in the middle of a word.
    connect(m_model, &RuleListViewModel::fieldsChanged, this, [this] {
        if (m_first->text() != m_model->newFirst())
            m_first->setText(m_model->newFirst());
        if (m_second->text() != m_model->newSecond())
            m_second->setText(m_model->newSecond());
    });
    connect(m_model, &RuleListViewModel::entriesChanged, this, &RuleListView::refreshEntries);
    connect(m_model, &RuleListViewModel::conflictsChanged, this, &RuleListView::refreshConflicts);
    connect(m_model, &RuleListViewModel::errorTextChanged, this, &RuleListView::refreshError);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &RuleListView::retranslate);
    // Gives the widgets their first texts and contents. It must come after the layout is built, as
    // it uses the fields and buttons made there.
    retranslate();
}

// Creates the two fields, the add button and the error line. The error line is not part of the
// returned row: the caller places it below, so this must run before m_error is added to a layout.
QWidget *RuleListView::makeAddRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_first = new QLineEdit(row);
    m_second = new QLineEdit(row);
    m_add = new QPushButton(row);
    layout->addWidget(m_first, 1);
    layout->addWidget(m_second, 1);
    layout->addWidget(m_add);
    m_error = ScreenStyle::label(this, TextRole::Caption, Tone::Danger);
    m_error->hide();
    return row;
}

// Builds the banner for both presentations. Only the window form gets a title label inside; in the
// settings form m_conflictTitle stays null and the surrounding group box carries the title.
QWidget *RuleListView::makeConflictBanner()
{
    const bool window = m_presentation == RuleListPresentation::Window;
    auto *box = new QFrame(this);
    // The style sheet below selects by this name, so the background and the corners apply to the
    // box and not to the labels within it.
    box->setObjectName(QStringLiteral("conflictBanner"));
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(6);
    if (window) {
        layout->setContentsMargins(8, 8, 8, 8);
        // Orange at 12 % behind the banner, with rounded corners.
        box->setStyleSheet(
            QStringLiteral("#conflictBanner { background: rgba(255, 149, 0, 31); border-radius: 8px; }"));
        m_conflictTitle = ScreenStyle::label(box, TextRole::Caption, Tone::Warning, true);
        layout->addWidget(m_conflictTitle);
        m_conflictBody = ScreenStyle::label(box, TextRole::Caption2, Tone::Secondary);
    } else {
        layout->setContentsMargins(0, 0, 0, 0);
        m_conflictBody = ScreenStyle::label(box, TextRole::Caption, Tone::Secondary);
    }
    m_conflictBody->setWordWrap(true);
    layout->addWidget(m_conflictBody);
    // Stays empty here; refreshConflicts() fills it with one label per conflict. Keeping the lines
    // in a layout of their own lets that method clear them without touching the text above or the
    // buttons below.
    m_conflictLines = new QVBoxLayout;
    m_conflictLines->setSpacing(2);
    layout->addLayout(m_conflictLines);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_dismiss = new QPushButton(box);
    m_help = new HelpArticleButton(QStringLiteral("hub"), QStringLiteral("dictionary-snippets"), box);
    actions->addWidget(m_dismiss);
    actions->addWidget(m_help);
    actions->addStretch();
    layout->addLayout(actions);
    return box;
}

void RuleListView::buildWindowLayout()
{
    setFixedSize(m_texts.windowSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto *header = new QVBoxLayout;
    header->setSpacing(2);
    m_title = ScreenStyle::label(this, TextRole::Title3, Tone::Primary, true);
    m_subtitle = ScreenStyle::label(this, TextRole::Caption, Tone::Secondary);
    m_subtitle->setWordWrap(true);
    header->addWidget(m_title);
    header->addWidget(m_subtitle);
    layout->addLayout(header);
    // The argument runs first and creates m_error, which the next line adds.
    layout->addWidget(makeAddRow());
    layout->addWidget(m_error);
    m_conflictBox = makeConflictBanner();
    layout->addWidget(m_conflictBox);
    layout->addWidget(m_list, 1);
    // An empty list shows no text in a window of its own.
    m_empty->hide();
}

void RuleListView::buildSettingsLayout()
{
    auto *layout = new QVBoxLayout(this);
    // The tab's heading, as every settings tab has.
    m_title = ScreenStyle::label(this, TextRole::Body, Tone::Primary, true);
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    // Enlarges the body font by 30 percent, so a 10 point font becomes 13 points.
    QFont heading = m_title->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    m_title->setFont(heading);
    layout->addWidget(m_title);
    auto *addSection = new QGroupBox(this);
    auto *addLayout = new QVBoxLayout(addSection);
    addLayout->addWidget(makeAddRow());
    addLayout->addWidget(m_error);
    // The settings form has no subtitle label; this footer shows the same subtitle text beneath
    // the add section.
    m_addFooter = ScreenStyle::label(this, TextRole::Caption, Tone::Secondary);
    m_addFooter->setWordWrap(true);
    layout->addWidget(addSection);
    layout->addWidget(m_addFooter);

    // Kept as a member so the whole section, frame and title included, can disappear when there
    // are no conflicts.
    m_conflictSection = new QGroupBox(this);
    auto *conflictLayout = new QVBoxLayout(m_conflictSection);
    m_conflictBox = makeConflictBanner();
    conflictLayout->addWidget(m_conflictBox);
    layout->addWidget(m_conflictSection);

    auto *entries = new QGroupBox(this);
    auto *entriesLayout = new QVBoxLayout(entries);
    entriesLayout->addWidget(m_empty);
    m_list->setMinimumHeight(180);
    entriesLayout->addWidget(m_list);
    layout->addWidget(entries, 1);
}

// Reads the lines back from the labels on screen, in display order, so the result is what the last
// refresh showed and not necessarily what the model holds now. Layout items without a label are
// skipped.
QStringList RuleListView::conflictLines() const
{
    QStringList lines;
    for (int i = 0; i < m_conflictLines->count(); ++i) {
        if (auto *line = qobject_cast<QLabel *>(m_conflictLines->itemAt(i)->widget()))
            lines.append(line->text());
    }
    return lines;
}

// Counts the model's conflicts afresh and formats the number for the current app language.
QString RuleListView::conflictTitle() const
{
    return formatCount(ruleText(m_texts.conflictsTitle), int(m_model->conflictRows().size()),
        toRaw(AppLanguageStore::shared().current()));
}

// The constructor loads no entries, so this reload is what first fills the list. The sync is
// started before it; changes that a background sync brings in later are not covered by this
// reload.
void RuleListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_onSync)
        m_onSync();
    m_model->reload();
}

QToolButton *RuleListView::deleteButton(int position) const
{
    return RowDeleteButton::of(m_list, position);
}

// One menu exists at a time: asking for another deletes the previous one, so a returned pointer
// must not be kept past the next call. Deleting a null pointer on the first call does nothing.
QMenu *RuleListView::rowMenu(int position)
{
    delete m_menu;
    m_menu = new QMenu(this);
    // Actions a subclass adds come first, leaving deletion at the bottom.
    addRowActions(m_menu, position);
    RowDeleteButton::addMenuAction(
        m_menu, [this, position] { askToDelete(RowDeleteButton::positionsFor(m_list, position)); });
    return m_menu;
}

// Asks first, then deletes through the model. Positions outside the current rows are dropped, and
// an empty choice asks nothing.
void RuleListView::askToDelete(const QList<int> &positions)
{
    if (positions.isEmpty())
        return;
    // The rows by id: a reload while the question is open does not move the choice to others.
    QStringList ids;
    const QList<RuleListViewModel::Row> rows = m_model->rows();
    for (int position : positions) {
        if (position >= 0 && position < rows.size())
            ids.append(rows.at(position).id);
    }
    // The ids are turned back into positions once the user agrees. With ids 5, 8, 9 and position 1
    // chosen, id 8 is remembered; if a reload then puts a new row in front, id 8 is found at
    // position 2 and that row is deleted. An id that has gone meanwhile matches nothing and is
    // left out.
    confirmDeletion(this, int(ids.size()), [this, ids] {
        QList<int> current;
        const QList<RuleListViewModel::Row> now = m_model->rows();
        for (int position = 0; position < now.size(); ++position) {
            if (ids.contains(now.at(position).id))
                current.append(position);
        }
        m_model->deleteAt(current);
    });
}

// Rebuilds all rows from the model. Clearing deletes the old items together with their row
// widgets, so pointers to them end here and the selection is lost.
void RuleListView::refreshEntries()
{
    m_list->clear();
    const int count = int(m_model->rows().size());
    for (int position = 0; position < count; ++position) {
        // The button's handler holds the item, not the position, and asks the list for its row at
        // the click, so the answer fits where the item is then.
        auto *item = new QListWidgetItem(m_list);
        QWidget *row = RowDeleteButton::attach(
            makeRow(position), [this, item] { askToDelete(RowDeleteButton::positionsFor(m_list, m_list->row(item))); });
        // The item has no text of its own and the list does not measure the widget set on it;
        // without this hint the row would not get the height its widget needs.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    // Settings swaps the list for the hint when there are no entries. In the window form the hint
    // stays hidden and the list stays visible.
    if (m_presentation == RuleListPresentation::Settings) {
        m_empty->setVisible(count == 0);
        m_list->setVisible(count > 0);
    }
}

void RuleListView::refreshConflicts()
{
    // A layout item does not own its widget, so both are deleted: without the first delete, old
    // labels would remain in the banner.
    while (QLayoutItem *item = m_conflictLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<RuleListViewModel::Row> conflicts = m_model->conflictRows();
    for (const RuleListViewModel::Row &conflict : conflicts) {
        auto *line = ScreenStyle::label(m_conflictBox, TextRole::Caption);
        line->setText(conflict.first + QStringLiteral(" \u2192 ") + conflict.second);
        m_conflictLines->addWidget(line);
    }
    const QString title = conflictTitle();
    if (m_conflictTitle)
        m_conflictTitle->setText(title);
    // In the settings form the section is hidden as well, since hiding the box alone would leave
    // an empty titled frame.
    if (m_conflictSection) {
        m_conflictSection->setTitle(title);
        m_conflictSection->setVisible(!conflicts.isEmpty());
    }
    m_conflictBox->setVisible(!conflicts.isEmpty());
}

// An absent error clears the text and hides the line, so it takes no room in the layout.
void RuleListView::refreshError()
{
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
}

// Sets every text again in the current language, at construction and whenever the language store
// reports a new revision. Labels that exist in just one presentation are checked for null first.
void RuleListView::retranslate()
{
    if (m_title)
        m_title->setText(
            ruleText(m_presentation == RuleListPresentation::Settings ? m_texts.settingsTab : m_texts.title));
    if (m_subtitle)
        m_subtitle->setText(ruleText(m_texts.subtitle));
    if (m_addFooter)
        m_addFooter->setText(ruleText(m_texts.subtitle));
    if (m_presentation == RuleListPresentation::Settings)
        setWindowTitle(ruleText(m_texts.settingsTab));
    m_first->setPlaceholderText(ruleText(m_texts.firstPlaceholder));
    m_second->setPlaceholderText(ruleText(m_texts.secondPlaceholder));
    // A placeholder is no name: a screen reader says what each field is for.
    m_first->setAccessibleName(m_first->placeholderText());
    // Copied from the placeholder, so it has to follow the lines that set the placeholders in the
    // new language.
    m_second->setAccessibleName(m_second->placeholderText());
    m_list->setAccessibleName(ruleText(m_texts.title));
    m_add->setText(ruleText(u"common.add"));
    m_dismiss->setText(ruleText(u"common.dismiss"));
    m_conflictBody->setText(ruleText(m_texts.conflictsBody));
    m_empty->setText(ruleText(m_texts.settingsEmpty));
    // Rows and banner are rebuilt too, since a row may hold translated text and the conflict count
    // is written by the language's number rules.
    refreshEntries();
    refreshConflicts();
    refreshError();
}

} // namespace murmela

#include "moc_RuleListView.cpp"
