#include "clipboard/popover/ClipboardPopoverView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "clipboard/ClipboardStore.h"
#include "clipboard/popover/ClipboardRowView.h"
#include "clipboard/popover/ClipboardTranslateSheets.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

QString popoverText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

QFont scaled(const QFont &base, double factor, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// A rounded plate in the text colour at `alpha`, behind its children.
class Plate final : public QWidget
{
public:
    Plate(double alpha, int radius, QWidget *parent)
        : QWidget(parent)
        , m_alpha(alpha)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(m_alpha);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, fill);
    }

private:
    double m_alpha;
    int m_radius;
};

QLabel *groupTitle(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setObjectName(u"groupTitle"_qs);
    label->setFont(scaled(label->font(), 0.85, QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

ClipboardPopoverView::ClipboardPopoverView(
    ClipboardStore &store, std::function<QString()> lastTranscript, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_storeAlive(&store)
    , m_lastTranscript(std::move(lastTranscript))
{
    // The list or a sheet, one at a time: a hidden one takes no room.
    m_pages = new QVBoxLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_main = new QWidget(this);
    m_main->setFixedWidth(360);
    m_pages->addWidget(m_main);

    auto *column = new QVBoxLayout(m_main);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto *title = plainLabel(popoverText(u"clipboard.title"), m_main);
    title->setFont(scaled(title->font(), 1.1, QFont::Bold));
    column->addWidget(title);

    auto *searchPlate = new Plate(0.05, 6, m_main);
    auto *searchRow = new QHBoxLayout(searchPlate);
    searchRow->setContentsMargins(6, 6, 6, 6);
    searchRow->setSpacing(6);
    auto *glass = plainLabel(searchPlate);
    const QIcon glassIcon = themedIcon(u"edit-find"_qs);
    if (!glassIcon.isNull())
        glass->setPixmap(glassIcon.pixmap(12, 12));
    searchRow->addWidget(glass);
    m_search = new QLineEdit(searchPlate);
    m_search->setFrame(false);
    m_search->setPlaceholderText(popoverText(u"clipboard.searchQuick"));
    m_search->setAccessibleName(popoverText(u"clipboard.searchQuick"));
    m_search->setFont(scaled(m_search->font(), 0.92));
    m_search->setStyleSheet(u"QLineEdit { background: transparent; }"_qs);
    searchRow->addWidget(m_search, 1);
    column->addWidget(searchPlate);

    m_card = new Plate(0.05, 8, m_main);
    auto *cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(8, 8, 8, 8);
    cardColumn->setSpacing(6);
    auto *cardTitle = groupTitle(popoverText(u"clipboard.lastDictation"), m_card);
    cardTitle->setFont(scaled(cardTitle->font(), 1.0 / 0.85 * 0.92, QFont::DemiBold));
    cardColumn->addWidget(cardTitle);
    m_cardText = plainLabel(m_card);
    m_cardText->setObjectName(u"lastDictation"_qs);
    m_cardText->setTextFormat(Qt::PlainText);
    m_cardText->setWordWrap(true);
    m_cardText->setFont(scaled(m_cardText->font(), 0.92));
    m_cardText->setMaximumHeight(QFontMetrics(m_cardText->font()).lineSpacing() * 3 + 2);
    m_cardText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cardColumn->addWidget(m_cardText);
    auto *cardButtons = new QHBoxLayout;
    m_cardInsert = new QPushButton(popoverText(u"clipboard.insert"), m_card);
    cardButtons->addWidget(m_cardInsert);
    cardButtons->addStretch(1);
    cardColumn->addLayout(cardButtons);
    column->addWidget(m_card);
    auto *divider = new QFrame(m_main);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_cardDivider = divider;
    column->addWidget(m_cardDivider);

    auto *scroll = new QScrollArea(m_main);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(300);
    m_listArea = new QWidget(scroll);
    m_list = new QVBoxLayout(m_listArea);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(10);
    scroll->setWidget(m_listArea);
    column->addWidget(scroll);
    m_listArea->setProperty("scroll", QVariant::fromValue<QObject *>(scroll));

    m_empty = plainLabel(popoverText(u"clipboard.empty"), m_main);
    m_empty->setObjectName(u"empty"_qs);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(scaled(m_empty->font(), 0.92));
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_empty->setContentsMargins(0, 8, 0, 8);
    column->addWidget(m_empty);

    auto *footer = new QHBoxLayout;
    m_translateCurrent = new QPushButton(popoverText(u"clipboard.translateCurrent"), m_main);
    m_translateCurrent->setFont(scaled(m_translateCurrent->font(), 0.92));
    footer->addWidget(m_translateCurrent);
    footer->addStretch(1);
    m_openLibrary = new QPushButton(popoverText(u"clipboard.openLibrary"), m_main);
    m_openLibrary->setFlat(true);
    m_openLibrary->setCursor(Qt::PointingHandCursor);
    m_openLibrary->setStyleSheet(u"QPushButton { color: palette(link); border: none; }"_qs);
    footer->addWidget(m_openLibrary);
    column->addLayout(footer);

    connect(m_search, &QLineEdit::textChanged, this, &ClipboardPopoverView::rebuildList);
    connect(&m_store, &ClipboardStore::changed, this, &ClipboardPopoverView::followLists);
    connect(m_cardInsert, &QPushButton::clicked, this,
        [this] { insert(m_lastTranscript ? m_lastTranscript() : QString(), std::nullopt); });
    connect(m_translateCurrent, &QPushButton::clicked, this, &ClipboardPopoverView::openCurrentTranslateSheet);
    connect(m_openLibrary, &QPushButton::clicked, this, [this] {
        if (onOpenLibrary)
            onOpenLibrary();
    });

    readLists();
    rebuildList();
    rebuildLastDictation();
}

ClipboardPopoverView::~ClipboardPopoverView()
{
    // The sheet clears the store's translation as it goes, and that change must not reach the
    // lists of a popover that is half gone.
    if (m_storeAlive)
        disconnect(&m_store, nullptr, this, nullptr);
    delete m_sheet;
}

QPushButton *ClipboardPopoverView::lastDictationInsertButton() const
{
    return m_card->isVisibleTo(this) ? m_cardInsert : nullptr;
}

QList<ClipboardRowView *> ClipboardPopoverView::rows() const
{
    return m_listArea->findChildren<ClipboardRowView *>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList ClipboardPopoverView::headings() const
{
    QStringList titles;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto *label = qobject_cast<QLabel *>(m_list->itemAt(i)->widget()))
            titles.append(label->text());
    return titles;
}

bool ClipboardPopoverView::showsEmptyLine() const
{
    return m_empty->isVisibleTo(this);
}

void ClipboardPopoverView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuildLastDictation();
    // The store's short lists at once; a change of the history while nothing watched is read in
    // the background and reaches the lists when it comes, as the changes while it is shown do.
    m_store.watch(this);
    followLists();
}

void ClipboardPopoverView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_store.unwatch(this);
}

void ClipboardPopoverView::readLists()
{
    ++m_listReads;
    m_pinned = m_store.popoverLists().pinned;
    m_recent = m_store.popoverLists().recent;
}

void ClipboardPopoverView::followLists()
{
    // A search of the library, a selection or a message changes the store, not these lists; an
    // opening on the lists the popover was built with builds none of its rows again.
    const ClipboardStore::PopoverLists &lists = m_store.popoverLists();
    if (lists.pinned == m_pinned && lists.recent == m_recent && m_emptyShownRead == m_store.hasRead())
        return;
    readLists();
    rebuildList();
}

void ClipboardPopoverView::rebuildLastDictation()
{
    const QString text = m_lastTranscript ? m_lastTranscript() : QString();
    const bool shown = !text.trimmed().isEmpty();
    m_cardText->setText(text);
    m_card->setVisible(shown);
    m_cardDivider->setVisible(shown);
}

void ClipboardPopoverView::rebuildList()
{
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Off the list at once, so that a look at the rows never finds the old ones; deleted
            // later, since the click that led here may still be running in one of them.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const ClipboardStore::PopoverLists lists
        = ClipboardStore::filteredPopoverEntries(m_pinned, m_recent, m_search->text());
    const bool empty = lists.pinned.isEmpty() && lists.recent.isEmpty();
    // Before the first read empty lists say nothing of the history.
    m_emptyShownRead = m_store.hasRead();
    m_empty->setVisible(empty && m_emptyShownRead);
    if (auto *scroll = qobject_cast<QWidget *>(m_listArea->property("scroll").value<QObject *>()))
        scroll->setVisible(!empty);
    if (!lists.pinned.isEmpty())
        addGroup(popoverText(u"clipboard.pinnedSection"), lists.pinned);
    if (!lists.recent.isEmpty())
        addGroup(lists.pinned.isEmpty() ? QString() : popoverText(u"clipboard.filter.recentlyUsed"), lists.recent);
    m_list->addStretch(1);
    m_main->adjustSize();
    adjustSize();
    if (QWidget *window = this->window(); window != this)
        window->adjustSize();
}

void ClipboardPopoverView::addGroup(const QString &title, const QList<ClipboardEntry> &entries)
{
    if (!title.isEmpty())
        m_list->addWidget(groupTitle(title, m_listArea));
    for (const ClipboardEntry &entry : entries) {
        ClipboardRowViewActions actions;
        actions.onInsert = [this, entry] { insert(entry.text, entry.id); };
        actions.onCopy = [this, entry] { m_store.copyText(entry.text); };
        actions.onTranslate = [this, entry] { openEntryTranslateSheet(entry); };
        actions.onPin = [this, entry] {
            QMetaObject::invokeMethod(
                this, [this, entry] { m_store.togglePin(entry); }, Qt::QueuedConnection);
        };
        actions.onDelete = [this, entry] {
            // After the click has left the row that goes with it.
            QMetaObject::invokeMethod(
                this, [this, id = entry.id] { m_store.deleteEntry(id); }, Qt::QueuedConnection);
        };
        m_list->addWidget(new ClipboardRowView(entry, std::move(actions), m_listArea));
    }
}

void ClipboardPopoverView::insert(const QString &text, const std::optional<QString> &entryID)
{
    if (onInsert)
        onInsert(text, entryID);
}

void ClipboardPopoverView::openEntryTranslateSheet(const ClipboardEntry &entry)
{
    const QString id = entry.id;
    auto *sheet = new ClipboardPopoverTranslateSheet(entry, m_store,
        {[this] { return m_translateLanguage; },
            [this](DictationLanguage language) { m_translateLanguage = language; }},
        this);
    sheet->onInsert = [this, id](const QString &translated) {
        closeSheet();
        insert(translated, id);
    };
    showSheet(sheet);
}

void ClipboardPopoverView::openCurrentTranslateSheet()
{
    auto *sheet = new ClipboardCurrentTranslateSheet(m_store,
        {[this] { return m_translateLanguage; },
            [this](DictationLanguage language) { m_translateLanguage = language; }},
        this);
    sheet->onInsert = [this](const QString &translated) {
        closeSheet();
        insert(translated, std::nullopt);
    };
    showSheet(sheet);
}

void ClipboardPopoverView::showSheet(ClipboardTranslateSheetBase *sheet)
{
    closeSheet();
    sheet->onDismiss
        = [this] { QMetaObject::invokeMethod(this, &ClipboardPopoverView::closeSheet, Qt::QueuedConnection); };
    m_sheet = sheet;
    m_main->hide();
    m_pages->addWidget(sheet);
    sheet->show();
    sheet->setFocus();
    adjustSize();
    if (QWidget *window = this->window(); window != this)
        window->adjustSize();
}

void ClipboardPopoverView::closeSheet()
{
    if (!m_sheet)
        return;
    ClipboardTranslateSheetBase *sheet = m_sheet;
    m_sheet = nullptr;
    m_pages->removeWidget(sheet);
    sheet->hide();
    m_main->show();
    sheet->deleteLater();
    adjustSize();
    if (QWidget *window = this->window(); window != this)
        window->adjustSize();
}

} // namespace murmela

#include "moc_ClipboardPopoverView.cpp"
