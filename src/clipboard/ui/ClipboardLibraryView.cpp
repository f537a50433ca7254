#include "clipboard/ui/ClipboardLibraryView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QShortcut>
#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "clipboard/ClipboardStore.h"
#include "clipboard/ui/ClipboardDayGrouper.h"
#include "clipboard/ui/ClipboardDetailPanel.h"
#include "clipboard/ui/ClipboardLibraryListModel.h"
#include "clipboard/ui/ClipboardListRow.h"
#include "clipboard/ui/ClipboardMindNotebooks.h"
#include "clipboard/ui/ClipboardMindPickerSheet.h"
#include "clipboard/ui/ClipboardTexts.h"
#include "clipboard/ui/ClipboardLibraryTranslateSheet.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/ui/HelpArticleButton.h"
#include "clipboard/ClipboardDraftController.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using ClipboardTexts::t;

namespace {

constexpr int kFilterRole = Qt::UserRole + 1;

// The text comes when the page is first shown (showPage): a stack asks each of its pages for its
// height at every layout, and a rich text's is a layout of its own each time.
QLabel *placeholder(QWidget *parent)
{
    auto *label = plainLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QString placeholderHtml(const QString &title, const QString &description)
{
    QString html = QStringLiteral("<p style=\"font-size: large; font-weight: 600\">%1</p>").arg(title.toHtmlEscaped());
    if (!description.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(description.toHtmlEscaped());
    return html;
}

// Shows page `index` of `stack`; page 0 is `label`, given `html` the first time it shows.
void showPage(QStackedWidget *stack, int index, QLabel *label, const QString &html)
{
    if (index == 0 && label->text().isEmpty())
        label->setText(html);
    stack->setCurrentIndex(index);
}

} // namespace

ClipboardLibraryView::ClipboardLibraryView(
    ClipboardStore &store, ClipboardLibraryEnvironment environment, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_environment(std::move(environment))
{
    if (!m_environment.notebooks) {
        m_standIn = std::make_unique<ClipboardMindUnavailable>();
        m_environment.notebooks = m_standIn.get();
    }
    setMinimumSize(900, 520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *columns = new QSplitter(Qt::Horizontal, this);
    columns->setChildrenCollapsible(false);
    layout->addWidget(columns);

    QWidget *sidebar = buildSidebar();
    sidebar->setMinimumWidth(180);
    sidebar->setMaximumWidth(240);
    columns->addWidget(sidebar);

    auto *content = new QWidget(columns);
    m_content = content;
    content->setMinimumWidth(kContentMinimumWidth);
    content->setMaximumWidth(kContentMaximumWidth);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(buildToolbar());
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    contentLayout->addWidget(divider);
    m_listStack = new QStackedWidget(content);
    m_emptyList = placeholder(m_listStack);
    m_list = new QListView(m_listStack);
    // Set up before it has rows: a change of its scroll mode lays out every row it has, at the
    // width of a view not yet shown, and the showing lays them out again.
    m_list->setItemDelegate(new ClipboardListRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setFrameShape(QFrame::NoFrame);
    m_model = new ClipboardLibraryListModel(m_store, this);
    // The model took the store's entries: the first update below has no need to group them again.
    m_listedEntries = m_store.entries();
    m_list->setModel(m_model);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ClipboardLibraryView::onListSelectionChanged);
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_list->indexAt(at);
        if (!index.isValid() || m_model->isHeader(index.row()))
            return;
        QMenu *menu = rowContextMenu(m_model->entryAt(index.row()));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    m_listStack->addWidget(m_emptyList);
    m_listStack->addWidget(m_list);
    contentLayout->addWidget(m_listStack, 1);
    contentLayout->addWidget(buildStatsFooter());
    columns->addWidget(content);

    QWidget *detail = buildDetail();
    detail->setMinimumWidth(300);
    columns->addWidget(detail);
    columns->setStretchFactor(0, 0);
    columns->setStretchFactor(1, 0);
    columns->setStretchFactor(2, 1);
    columns->setSizes({200, 400, 360});

    // Return presses the detail panel's insert button.
    auto *insertKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(insertKey, &QShortcut::activated, this, [this] {
        if (const std::optional<ClipboardEntry> entry = selectedEntry())
            insert(*entry);
    });

    connect(&m_store, &ClipboardStore::changed, this, &ClipboardLibraryView::onStoreChanged);
    onStoreChanged();
}

ClipboardLibraryView::~ClipboardLibraryView() = default;

std::vector<std::function<void()>> ClipboardLibraryView::firstOpenSteps()
{
    std::vector<std::function<void()>> steps;
    // The sidebar's header asks for the widest glyph of its font, which loads every fallback font
    // the first time; the rows and the detail use smaller and bolder cuts of the list's font.
    steps.push_back([] {
        // The window's words: the first look-up reads the language's strings, the first day
        // section and age the time zone and the locale's dates.
        (void)t(u"clipboard.title");
        ClipboardEntry today;
        today.copiedAt = QDateTime::currentDateTimeUtc();
        ClipboardEntry older = today;
        older.copiedAt = today.copiedAt.addDays(-3);
        (void)ClipboardDayGrouper::sections({today, older});
        (void)ClipboardTexts::relative(older.copiedAt);
        const QFont list = QApplication::font("QListView");
        (void)QFontMetrics(QApplication::font("QHeaderView")).maxWidth();
        (void)ClipboardListRow::height(ClipboardListRow::previewHeight(2, list), list);
        for (const qreal scale : {0.9, 0.92}) {
            QFont bold = list;
            bold.setBold(true);
            bold.setPointSizeF(list.pointSizeF() * scale);
            (void)QFontMetrics(bold).height();
        }
        QFont demiBold = QApplication::font("QLabel");
        demiBold.setPointSizeF(demiBold.pointSizeF() * 0.92);
        demiBold.setWeight(QFont::DemiBold);
        (void)QFontMetrics(demiBold).height();
    });
    // The symbols of the sidebar, the rows and the toolbar, each drawn at the sizes it is shown at
    // on a step of its own: the first one reads the icon theme.
    QList<ClipboardSidebarFilter> filters {ClipboardSidebarFilter::all(), ClipboardSidebarFilter::pinned(),
        ClipboardSidebarFilter::recentlyUsed(), ClipboardSidebarFilter::app(QString()),
        ClipboardSidebarFilter::language(QString()), ClipboardSidebarFilter::collection(QString())};
    for (ClipboardContentKind kind : allClipboardContentKinds())
        filters.append(ClipboardSidebarFilter::contentKind(kind));
    QStringList names {QStringLiteral("magnifyingglass"), QStringLiteral("ellipsis.circle")};
    for (const ClipboardSidebarFilter &filter : std::as_const(filters))
        if (!names.contains(filter.systemImage()))
            names.append(filter.systemImage());
    for (const QString &name : std::as_const(names)) {
        steps.push_back([name] {
            const QIcon icon = ClipboardTexts::symbol(name);
            if (icon.isNull())
                return;
            (void)icon.pixmap(QFontMetrics(QApplication::font("QListView")).height());
            (void)icon.pixmap(16);
        });
    }
    // The placeholders and the detail's text are rich text: the first document laid out loads
    // its parser and styles.
    steps.push_back([] {
        QTextDocument document;
        document.setDefaultFont(QApplication::font("QLabel"));
        document.setHtml(placeholderHtml(QStringLiteral("Aa"), QStringLiteral("Aa"))
            + ClipboardTexts::highlightedHtml(QStringLiteral("Aa bb"), QStringLiteral("a")));
        document.setTextWidth(300);
        (void)document.size();
    });
    // Each kind of widget the window is made of, styled and drawn once on a step of its own: the
    // first of a kind reads its style's parts.
    const auto kind = [](auto make) {
        return [make] {
            std::unique_ptr<QWidget> widget(make());
            widget->ensurePolished();
            // Some kinds ask for no size when empty (a splitter): drawn into no pixels, Qt warns.
            widget->resize(widget->sizeHint().expandedTo(QSize(1, 1)));
            QImage image(widget->size() * widget->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
            widget->render(&image);
        };
    };
    steps.push_back(kind([] {
        auto *tree = new QTreeWidget;
        new QTreeWidgetItem(tree, {QStringLiteral("Aa"), QStringLiteral("1")});
        return tree;
    }));
    steps.push_back(kind([] { return new QListView; }));
    // The search field's clear button is the style's picture read from a file by a plugin.
    steps.push_back(kind([] {
        auto *field = new QLineEdit(QStringLiteral("Aa"));
        AccessibleChoice::enableClearButton(field);
        return field;
    }));
    steps.push_back(kind([] {
        auto *box = new QComboBox;
        box->addItem(QStringLiteral("Aa"));
        return box;
    }));
    steps.push_back(kind([] {
        auto *button = new QPushButton(QStringLiteral("Aa"));
        ScreenStyle::applyTone(button, ScreenStyle::Tone::Danger);
        return button;
    }));
    // The help button's small semibold cut is a font of its own.
    steps.push_back(kind([] { return new HelpArticleButton(QStringLiteral("clipboard"), QStringLiteral("basics")); }));
    steps.push_back(kind([] {
        auto *button = new QToolButton;
        button->setIcon(ClipboardTexts::symbol(QStringLiteral("ellipsis.circle")));
        return button;
    }));
    steps.push_back(kind([] { return new QCheckBox(QStringLiteral("Aa")); }));
    steps.push_back(kind([] { return new QScrollArea; }));
    steps.push_back(kind([] { return new QSplitter; }));
    // The glyphs of the window's fonts drawn once: the first drawing of each rasterises them. A
    // window of its own, made and drawn here, would cost far more at every start, and the opening
    // would make most of it again.
    steps.push_back([] {
        const QFont list = QApplication::font("QListView");
        QList<QFont> fonts {list, QApplication::font("QLabel"), QApplication::font("QLineEdit"),
            QApplication::font("QPushButton"), QApplication::font("QTreeView")};
        for (const qreal scale : {0.84, 0.9, 0.92}) {
            QFont smaller = list;
            smaller.setPointSizeF(list.pointSizeF() * scale);
            fonts.append(smaller);
            smaller.setBold(true);
            fonts.append(smaller);
        }
        QString glyphs;
        for (char16_t c = u' '; c <= u'~'; ++c)
            glyphs.append(QChar(c));
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        for (const QFont &font : std::as_const(fonts)) {
            painter.setFont(font);
            painter.drawText(QPointF(0, 12), glyphs);
        }
    });
    return steps;
}

ClipboardLibraryTranslateSheet *ClipboardLibraryView::translateSheet() const
{
    return m_translateSheet;
}

ClipboardMindPickerSheet *ClipboardLibraryView::notebookSheet() const
{
    return m_mindSheet;
}

void ClipboardLibraryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // The panel waits for the window's first paint (paintEvent).
    m_detailAwaitsPaint = !m_detailAllowed;
    // The restore's reloads are one, read in the background, and none when the list is as current
    // as the history.
    m_store.beginBatch();
    ClipboardDraftController::shared().restore(m_store);
    m_store.endBatch(ClipboardStore::BatchReload::inBackground);
    m_store.watch(this);
}

void ClipboardLibraryView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_detailAwaitsPaint)
        return;
    m_detailAwaitsPaint = false;
    // A step of its own after the list's first paint: the panel's many labels and the entry's
    // whole text laid out would lengthen the opening, or that paint, by as much again.
    QTimer::singleShot(0, this, [this] {
        if (m_detailAllowed)
            return;
        m_detailAllowed = true;
        refreshDetail();
    });
}

void ClipboardLibraryView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_store.unwatch(this);
}

std::optional<ClipboardEntry> ClipboardLibraryView::selectedEntry() const
{
    // In the order the rows are shown, which the day sections may differ from the store's.
    const QList<ClipboardEntry> &shown = m_model->shownEntries();
    const QSet<QString> selected = m_store.selectedIDs();
    if (selected.isEmpty()) {
        if (shown.isEmpty())
            return std::nullopt;
        return shown.first();
    }
    for (const ClipboardEntry &entry : shown)
        if (selected.contains(entry.id))
            return entry;
    return std::nullopt;
}

QWidget *ClipboardLibraryView::buildSidebar()
{
    m_sidebar = new QTreeWidget(this);
    m_sidebar->setColumnCount(2);
    m_sidebar->setHeaderHidden(true);
    m_sidebar->setRootIsDecorated(false);
    m_sidebar->setIndentation(8);
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->header()->setStretchLastSection(false);
    m_sidebar->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_sidebar->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setAccessibleName(t(u"clipboard.title"));
    connect(m_sidebar, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // A change to no row keeps the filter.
        if (!item || m_syncingSelection)
            return;
        const auto found = m_sidebarFilters.constFind(item->data(0, kFilterRole).toString());
        if (found == m_sidebarFilters.cend())
            return;
        // The reload rebuilds the sidebar, so it runs after the tree has finished with the item.
        const ClipboardSidebarFilter filter = *found;
        QMetaObject::invokeMethod(
            this,
            [this, filter] {
                m_store.setFilter(filter);
                // Read on the gate's thread: the click is answered at once, the rows when they come.
                m_store.reloadInBackground();
            },
            Qt::QueuedConnection);
    });
    return m_sidebar;
}

void ClipboardLibraryView::refreshSidebar()
{
    const ClipboardFacets &facets = m_store.facets();
    struct Section
    {
        QString heading;
        QList<std::pair<ClipboardSidebarFilter, qint64>> rows;
    };
    QList<Section> sections;
    sections.append({t(u"clipboard.filter.sectionSmart"),
        {{ClipboardSidebarFilter::all(), facets.total}, {ClipboardSidebarFilter::pinned(), facets.pinned},
            {ClipboardSidebarFilter::recentlyUsed(), facets.recentlyUsed}}});
    Section kinds {t(u"clipboard.filter.sectionType"), {}};
    for (ClipboardContentKind kind : allClipboardContentKinds())
        if (facets.byKind.value(kind) > 0)
            kinds.rows.append({ClipboardSidebarFilter::contentKind(kind), facets.byKind.value(kind)});
    sections.append(kinds);
    Section apps {t(u"clipboard.filter.sectionApp"), {}};
    for (const ClipboardAppFacet &app : facets.byApp)
        apps.rows.append({ClipboardSidebarFilter::app(app.name, app.bundle), app.count});
    sections.append(apps);
    Section languages {t(u"clipboard.filter.sectionLanguage"), {}};
    for (const ClipboardLanguageFacet &language : facets.byLanguage)
        languages.rows.append({ClipboardSidebarFilter::language(language.code), language.count});
    sections.append(languages);
    Section collections {t(u"clipboard.filter.sectionCollections"), {}};
    for (const ClipboardCollectionFacet &facet : facets.collections) {
        const QString name = facet.collection.name.isEmpty() ? ClipboardCollection::nameFromSlug(facet.collection.slug)
                                                             : facet.collection.name;
        collections.rows.append({ClipboardSidebarFilter::collection(facet.collection.id, name), facet.count});
    }
    sections.append(collections);

    m_syncingSelection = true;
    m_sidebar->clear();
    m_sidebarFilters.clear();
    const QString current = m_store.filter().id();
    QTreeWidgetItem *currentItem = nullptr;
    for (const Section &section : sections) {
        if (section.rows.isEmpty())
            continue;
        auto *heading = new QTreeWidgetItem(m_sidebar, {section.heading});
        heading->setFlags(Qt::ItemIsEnabled);
        QFont bold = heading->font(0);
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 0.9);
        heading->setFont(0, bold);
        heading->setForeground(0, palette().color(QPalette::PlaceholderText));
        for (const auto &[filter, count] : section.rows) {
            auto *row = new QTreeWidgetItem(heading, {filter.title(), QString::number(count)});
            row->setIcon(0, ClipboardTexts::symbol(filter.systemImage()));
            row->setData(0, kFilterRole, filter.id());
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            row->setForeground(1, palette().color(QPalette::PlaceholderText));
            m_sidebarFilters.insert(filter.id(), filter);
            if (filter.id() == current && !currentItem)
                currentItem = row;
        }
    }
    m_sidebar->expandAll();
    if (currentItem)
        m_sidebar->setCurrentItem(currentItem);
    m_syncingSelection = false;
}

QWidget *ClipboardLibraryView::buildDetail()
{
    m_detailStack = new QStackedWidget(this);
    m_selectItem = placeholder(m_detailStack);
    m_detailStack->addWidget(m_selectItem);
    m_detailPage = new QWidget(m_detailStack);
    auto *layout = new QVBoxLayout(m_detailPage);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(8);
    m_message = plainLabel(m_detailPage);
    m_message->setStyleSheet(QStringLiteral("QLabel { padding: 0 16px; }"));
    // The themed green reads at 4.5:1 in either scheme.
    ScreenStyle::applyTone(m_message, ScreenStyle::Tone::Success);
    m_error = plainLabel(m_detailPage);
    m_error->setContentsMargins(16, 0, 16, 0);
    ScreenStyle::applyTone(m_error, ScreenStyle::Tone::Danger);
    m_error->setWordWrap(true);
    layout->addWidget(m_message);
    layout->addWidget(m_error);
    m_detailStack->addWidget(m_detailPage);
    return m_detailStack;
}

void ClipboardLibraryView::refreshDetail()
{
    m_detailDue = false;
    const std::optional<ClipboardEntry> entry = selectedEntry();
    if (!entry) {
        // The word-wrap choice goes with the panel.
        delete m_panel;
        m_panel = nullptr;
        showPage(m_detailStack, 0, m_selectItem, placeholderHtml(t(u"clipboard.selectItem"), {}));
        return;
    }
    if (!m_panel && !m_detailAllowed && m_store.selectedIDs().isEmpty()) {
        m_detailStack->setCurrentIndex(1);
        return;
    }
    if (!m_panel) {
        ClipboardDetailPanel::Actions actions;
        const auto shown = [this](void (ClipboardLibraryView::*action)(const ClipboardEntry &)) {
            return [this, action] {
                if (m_panel)
                    (this->*action)(m_panel->entry());
            };
        };
        actions.onInsert = shown(&ClipboardLibraryView::insert);
        actions.onCopy = shown(&ClipboardLibraryView::copy);
        actions.onTranslate = shown(&ClipboardLibraryView::translate);
        actions.onSaveToNote = shown(&ClipboardLibraryView::saveToNote);
        actions.onSendToMind = shown(&ClipboardLibraryView::sendToMind);
        actions.onPin = shown(&ClipboardLibraryView::togglePin);
        actions.onDelete = shown(&ClipboardLibraryView::deleteEntry);
        m_panel = new ClipboardDetailPanel(std::move(actions), m_detailPage);
        static_cast<QVBoxLayout *>(m_detailPage->layout())->insertWidget(0, m_panel, 1);
    }
    m_panel->setEntry(*entry, m_store.listedQuery(), m_store.collectionName(*entry));
    m_message->setVisible(m_store.actionMessage().has_value());
    m_message->setText(m_store.actionMessage().value_or(QString()));
    m_error->setVisible(m_store.actionError().has_value());
    m_error->setText(m_store.actionError().value_or(QString()));
    m_detailStack->setCurrentIndex(1);
}

void ClipboardLibraryView::onStoreChanged()
{
    const bool searched = m_model->searchQuery() != m_store.listedQuery();
    if (m_listedEntries != m_store.entries() || searched) {
        m_listedEntries = m_store.entries();
        m_model->refresh();
    }
    restoreListSelection();
    showPage(m_listStack, m_store.entries().isEmpty() && m_store.hasRead() ? 0 : 1, m_emptyList,
        placeholderHtml(t(u"clipboard.empty"), t(u"clipboard.emptyHint")));
    // A search edit leaves the counts as they were; the sidebar is rebuilt only when they change.
    if (!m_shownFacets || *m_shownFacets != m_store.facets() || m_shownFilter != m_store.filter().id()) {
        m_shownFacets = m_store.facets();
        m_shownFilter = m_store.filter().id();
        refreshSidebar();
    }
    refreshToolbar();
    refreshFooter();
    // A search's rows are laid out and drawn first, and the first one's whole text a step later:
    // together they took longer than a frame.
    if (searched && m_panel && selectedEntry())
        scheduleDetail();
    else
        refreshDetail();
    scheduleMessageClear();
}

void ClipboardLibraryView::scheduleDetail()
{
    if (m_detailDue)
        return;
    m_detailDue = true;
    QTimer::singleShot(0, this, [this] {
        if (m_detailDue)
            refreshDetail();
    });
}

void ClipboardLibraryView::scheduleMessageClear()
{
    const std::optional<QString> message = m_store.actionMessage();
    if (message == m_lastMessage)
        return;
    m_lastMessage = message;
    if (!message)
        return;
    // Never cancelled: a second message within the time goes with the first one's clearing.
    QPointer<ClipboardStore> store(&m_store);
    QTimer::singleShot(kMessageMs, &m_store, [store] {
        if (store)
            store->clearActionMessages();
    });
}

void ClipboardLibraryView::restoreListSelection()
{
    m_syncingSelection = true;
    QItemSelection selection;
    for (const QString &id : m_store.selectedIDs()) {
        const int row = m_model->rowOf(id);
        if (row >= 0)
            selection.select(m_model->index(row), m_model->index(row));
    }
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncingSelection = false;
}

void ClipboardLibraryView::onListSelectionChanged()
{
    if (m_syncingSelection)
        return;
    QSet<QString> ids;
    for (const QModelIndex &index : m_list->selectionModel()->selectedIndexes())
        if (!m_model->isHeader(index.row()))
            ids.insert(m_model->entryAt(index.row()).id);
    // Selecting does not reload.
    m_store.setSelectedIDs(ids);
    m_detailAllowed = true;
    refreshToolbar();
    refreshDetail();
}

void ClipboardLibraryView::insert(const ClipboardEntry &entry)
{
    if (m_environment.insert)
        m_environment.insert(entry.text, entry.id);
}

void ClipboardLibraryView::copy(const ClipboardEntry &entry)
{
    // The pasteboard knows its own writes, so the history does not record this one.
    m_store.copyText(entry.text);
}

void ClipboardLibraryView::translate(const ClipboardEntry &entry)
{
    if (m_translateSheet)
        m_translateSheet->close();
    QPointer<ClipboardLibraryView> self(this);
    const QString entryID = entry.id;
    auto *sheet = new ClipboardLibraryTranslateSheet(
        entry, m_store, m_translateLanguage,
        [self, entryID](const QString &text) {
            if (!self)
                return;
            if (self->m_environment.insert)
                self->m_environment.insert(text, entryID);
            if (self->m_translateSheet)
                self->m_translateSheet->accept();
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_translateSheet = sheet;
    sheet->open();
}

void ClipboardLibraryView::saveToNote(const ClipboardEntry &entry)
{
    m_store.saveAsNote(entry);
}

void ClipboardLibraryView::sendToMind(const ClipboardEntry &entry)
{
    if (m_mindSheet)
        m_mindSheet->close();
    auto *sheet = new ClipboardMindPickerSheet(entry, m_store, *m_environment.notebooks, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_mindSheet = sheet;
    sheet->open();
}

void ClipboardLibraryView::togglePin(const ClipboardEntry &entry)
{
    m_store.togglePin(entry);
}

void ClipboardLibraryView::deleteEntry(const ClipboardEntry &entry)
{
    m_store.deleteEntry(entry.id);
}

void ClipboardLibraryView::deleteSelected()
{
    m_store.deleteSelected();
}

} // namespace murmela

#include "moc_ClipboardLibraryView.cpp"
