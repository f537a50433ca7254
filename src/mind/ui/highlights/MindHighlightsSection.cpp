/*
 * Shows the highlights of a notebook or source as cards and lets the user filter, add, edit and
 * act on them. Clicks go to MindHighlightsSectionModel, whose changed signal leads to sync(); that
 * remakes the body from the model and then opens or closes the sheets to match the model's flags.
 * The sheets report to the model by signals, so they too are closed through sync() and not by
 * themselves. The quick actions in a card's menu bypass the model and run detached with the host
 * session.
 */
#include "mind/ui/highlights/MindHighlightsSection.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/ScreenStyle.h"
#include "mind/MindHost.h"
#include "mind/highlights/MindHighlights.h"
#include "mind/ui/highlights/MindHighlightSheets.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

// A highlight's dot, 8 points wide.
class Dot final : public QWidget
{
public:
    explicit Dot(QColor colour)
        : m_colour(std::move(colour))
    {
        // The circle fills the lower 8 of the 12 points, from y 4 to 12. The widget sits at the
        // top of its row, so the 4 points above it bring the dot down towards the middle of the
        // quote's first line.
        setFixedSize(8, 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(0, 4, 8, 8));
    }

private:
    QColor m_colour;
};

// Made without a parent: the section takes the button over when the header layout is added. The
// fallback text stands in when the theme has no such icon, so that the button is not left blank.
QToolButton *iconButton(const QString &icon, const QString &fallback, const QString &id)
{
    auto *button = new QToolButton;
    button->setObjectName(id);
    button->setAutoRaise(true);
    const QIcon themed = themedIcon(icon);
    if (themed.isNull())
        button->setText(fallback);
    else
        button->setIcon(themed);
    return button;
}

// Starts the action and returns at once. Without a session nothing is sent, and a std::exception
// from the request ends here; neither the card nor the model hears of the outcome.
void runQuickAction(const QString &notebookID, const QString &highlightID, const QString &action)
{
    // The lambda captures nothing and takes its strings by value. Parameters live in the
    // coroutine's frame, while captures would go with the temporary lambda, which is destroyed
    // while the coroutine may still be suspended.
    detach(
        [](QString notebookID, QString highlightID, QString action) -> QCoro::Task<void> {
            auto pendingMindHostSession = mindHostSession();
            const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
            if (!session)
                co_return;
            try {
                auto pendingRunSourceAction = MindHighlights::runSourceAction(
                    session->baseURL, session->token, notebookID, QStringLiteral("highlight"), highlightID, action);
                co_await std::move(pendingRunSourceAction);
            } catch (const std::exception &) {
                // Without a status line there is no one to tell.
            }
        }(notebookID, highlightID, action),
        QStringLiteral("Mind highlight action"));
}

} // namespace

MindHighlightsSection::MindHighlightsSection(
    QString notebookID, std::optional<QString> sourceID, std::optional<QString> sourceTitle, QWidget *parent)
    : QWidget(parent)
    , m_model(new MindHighlightsSectionModel(std::move(notebookID), std::move(sourceID), std::move(sourceTitle), this))
{
    setObjectName(QStringLiteral("mind-highlights-section"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *title = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary, true);
    title->setText(mindHighlightText(u"mind.highlights.title"));
    header->addWidget(title);
    header->addStretch(1);
    m_reader = iconButton(
        QStringLiteral("document-preview"), QStringLiteral("¶"), QStringLiteral("mind-highlights-open-reader"));
    m_reader->setToolTip(mindHighlightText(u"mind.highlights.openReader"));
    m_reader->setAccessibleName(mindHighlightText(u"mind.highlights.openReader"));
    m_reader->setVisible(m_model->sourceID().has_value());
    // The sheet is not opened here: syncSheets() does that once the model answers showReader()
    // with true.
    connect(m_reader, &QToolButton::clicked, this,
        [this] { detach(m_model->openReader(), QStringLiteral("Mind highlight reader")); });
    header->addWidget(m_reader);
    m_create = iconButton(QStringLiteral("list-add"), QStringLiteral("+"), QStringLiteral("mind-highlights-create"));
    m_create->setToolTip(mindHighlightText(u"mind.highlights.createTitle"));
    m_create->setAccessibleName(mindHighlightText(u"mind.highlights.createTitle"));
    connect(m_create, &QToolButton::clicked, m_model, &MindHighlightsSectionModel::startCreate);
    header->addWidget(m_create);
    layout->addLayout(header);
    m_filter = new QComboBox;
    m_filter->setObjectName(QStringLiteral("mind-highlights-color-filter"));
    m_filter->setAccessibleName(mindHighlightText(u"mind.highlights.filterColor"));
    // Each entry carries its filter value as data, and the data goes to the model, not the label.
    // The translated "all" text is therefore never taken for a colour name.
    m_filter->addItem(mindHighlightText(u"mind.highlights.filterAll"), QString());
    for (const QString &name : MindClient::highlightColors())
        m_filter->addItem(name, name);
    // Connected after the entries are in: adding the first one to an empty box already changes the
    // current index and would set a filter during construction.
    connect(m_filter, &QComboBox::currentIndexChanged, this,
        [this] { m_model->setColorFilter(m_filter->currentData().toString()); });
    layout->addWidget(m_filter, 0, Qt::AlignLeft);
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    layout->addLayout(m_body);
    connect(m_model, &MindHighlightsSectionModel::changed, this, &MindHighlightsSection::sync);
    // Called once by hand for the model's starting state; later calls come from changed. That
    // connection is made before reload() starts, so no change it reports is missed.
    sync();
    detach(m_model->reload(), QStringLiteral("Mind highlights"));
}

// Goes by object name, which is why rebuildBody() blanks the name of a card it drops: until
// deleteLater() takes effect the old card is still a child and would be counted.
QList<QWidget *> MindHighlightsSection::cards() const
{
    return findChildren<QWidget *>(QStringLiteral("mind-highlight-card"));
}

void MindHighlightsSection::sync()
{
    rebuildBody();
    syncSheets();
}

// Remakes the body from nothing at each change and ends in one of three ways: the loading bar, the
// empty line, or a card per visible highlight. Anything a card holds beyond the model, such as
// keyboard focus, is lost with it.
void MindHighlightsSection::rebuildBody()
{
    // takeAt() gives up ownership of the item, so it is deleted here. The widget in it belongs to
    // the section, not to the item, and needs its own deletion.
    while (QLayoutItem *item = m_body->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A card's button may be what led here: it goes once the event is done.
            widget->hide();
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        delete item;
    }
    const QList<MindClient::Highlight> visible = m_model->visible();
    // The bar is for loading with nothing to show yet. A reload with highlights at hand leaves
    // cards up, and a filter that matches none of them ends in the empty line even while busy.
    if (m_model->busy() && m_model->highlights().isEmpty()) {
        auto *progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("mind-highlights-loading"));
        // An empty range makes Qt show a moving busy bar instead of a share done.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(60, 6);
        m_body->addWidget(progress);
        return;
    }
    if (visible.isEmpty()) {
        auto *empty = ScreenStyle::label(this, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Secondary);
        empty->setObjectName(QStringLiteral("mind-highlights-empty"));
        empty->setText(mindHighlightText(u"mind.highlights.empty"));
        empty->setWordWrap(true);
        m_body->addWidget(empty);
        return;
    }
    const QColor window = palette().color(QPalette::Window);
    // A dark window gets a translucent grey, one with a lightness above 0.5 a thin black veil;
    // white, at 1.0, takes the second.
    QColor inset = QColor::fromRgbF(0.14f, 0.14f, 0.15f, 0.7f);
    if (window.lightnessF() > 0.5)
        inset = QColor::fromRgbF(0, 0, 0, 0.05f);
    for (const MindClient::Highlight &highlight : visible) {
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("mind-highlight-card"));
        card->setProperty("highlightID", highlight.id);
        // Naming the frame keeps the rule off the card's labels, as QLabel is a QFrame too.
        // HexArgb keeps the alpha, which name() would drop by default and leave a solid
        // background.
        card->setStyleSheet(QStringLiteral("QFrame#mind-highlight-card { background: %1; border-radius: 8px; }")
                                .arg(inset.name(QColor::HexArgb)));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(6, 6, 6, 6);
        cardLayout->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        // mindHighlightSwatch() turns an unlisted name into yellow, so such a name must count as
        // yellow here as well: it gets 0.85 like a real yellow, while the other listed colours get
        // 0.75.
        const bool yellow = !MindClient::highlightColors().contains(highlight.color) || highlight.color == u"yellow";
        auto *dot = new Dot(mindHighlightSwatch(highlight.color, yellow ? 0.85 : 0.75));
        dot->setObjectName(QStringLiteral("mind-highlight-dot"));
        // Repeats the painted colour as a property, since Dot offers no way to read its own.
        dot->setProperty("swatch", mindHighlightSwatch(highlight.color, yellow ? 0.85 : 0.75));
        top->addWidget(dot, 0, Qt::AlignTop);
        auto *quote = ScreenStyle::label(card, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Primary);
        quote->setObjectName(QStringLiteral("mind-highlight-quote"));
        quote->setText(highlight.quote);
        quote->setWordWrap(true);
        // Aligned to the top so that a long quote loses its end, not its start, to the height
        // limit below. With a line spacing of 14 the label stops at 14 * 3 + 1 = 43, and a fourth
        // line is cut off.
        quote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Three lines at most.
        quote->setMaximumHeight(quote->fontMetrics().lineSpacing() * 3 + 1);
        top->addWidget(quote, 1);
        cardLayout->addLayout(top);
        // An absent note and an empty one both leave the label out.
        if (highlight.note && !highlight.note->isEmpty()) {
            auto *note = ScreenStyle::label(card, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Secondary);
            note->setObjectName(QStringLiteral("mind-highlight-note"));
            note->setText(*highlight.note);
            note->setWordWrap(true);
            // 14 is the dot's width of 8 plus the row's spacing of 6, which puts the note under
            // the quote. The edit button's left padding repeats the figure, so the three change
            // together.
            note->setContentsMargins(14, 0, 0, 0);
            cardLayout->addWidget(note);
        }
        auto *edit = new QPushButton(mindHighlightText(u"mind.highlights.editNote"));
        edit->setObjectName(QStringLiteral("mind-highlight-edit-open"));
        edit->setFlat(true);
        edit->setCursor(Qt::PointingHandCursor);
        QFont small = edit->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        small.setWeight(QFont::DemiBold);
        edit->setFont(small);
        const QColor cta = MindColorContrast::readable({window}, QColor::fromRgbF(0.95f, 0.78f, 0.18f), 4.5);
        edit->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; padding: 0 0 0 14px; text-align: left; }")
                .arg(cta.name()));
        // The highlight is captured by copy, because the list it comes from is gone once this
        // method returns.
        connect(edit, &QPushButton::clicked, this, [this, highlight] { m_model->startEdit(highlight); });
        cardLayout->addWidget(edit, 0, Qt::AlignLeft);

        // Qt builds the menu from the card's actions in the order they are added: the quick
        // actions, a divider, then edit.
        card->setContextMenuPolicy(Qt::ActionsContextMenu);
        const QString notebookID = m_model->notebookID();
        for (const auto &[key, action] :
            QList<std::pair<const char16_t *, QString>> {{u"mind.sourceActions.summarize", QStringLiteral("summarize")},
                {u"mind.sourceActions.translate", QStringLiteral("translate")},
                {u"mind.sourceActions.eli5", QStringLiteral("eli5")}}) {
            auto *item = new QAction(mindHighlightText(key), card);
            item->setObjectName(QStringLiteral("mind-action-") + action);
            const QString id = highlight.id;
            // The card is the context, so the connection goes with it. The lambda holds only
            // strings, so an action under way does not need the card and goes on after a rebuild.
            connect(
                item, &QAction::triggered, card, [notebookID, id, action] { runQuickAction(notebookID, id, action); });
            card->addAction(item);
        }
        auto *divider = new QAction(card);
        divider->setSeparator(true);
        card->addAction(divider);
        auto *editItem = new QAction(mindHighlightText(u"mind.highlights.editNote"), card);
        connect(editItem, &QAction::triggered, this, [this, highlight] { m_model->startEdit(highlight); });
        card->addAction(editItem);
        m_body->addWidget(card);
    }
}

// Brings each sheet in line with its flag: wanted and absent makes one, unwanted and present
// closes it, and otherwise nothing happens. Repeated changes therefore open no second sheet, and
// the values passed to a sheet are those of the moment it is made.
void MindHighlightsSection::syncSheets()
{
    // Deletion is deferred because the sheet may be the sender of the signal that led here and
    // must live until that signal has returned.
    auto close = [](QDialog *sheet) {
        sheet->hide();
        sheet->deleteLater();
    };
    if (m_model->showCreate() && !m_createSheet) {
        m_createSheet = new MindHighlightCreateSheet(m_model->notebookID(), m_model->sourceID(),
            m_model->createPrefill(), m_model->createKind(), m_model->createFrom(), this);
        connect(m_createSheet, &MindHighlightCreateSheet::closed, m_model, &MindHighlightsSectionModel::closeCreate);
        connect(m_createSheet, &MindHighlightCreateSheet::created, m_model, &MindHighlightsSectionModel::created);
        // open() returns at once, where exec() would hold up sync() until the sheet is closed.
        m_createSheet->open();
    } else if (!m_model->showCreate() && m_createSheet) {
        close(m_createSheet);
        // Cleared at once: the QPointer would keep the hidden sheet until its deletion, and a
        // create wanted again before then would find it and open nothing.
        m_createSheet = nullptr;
    }
    if (m_model->editing() && !m_editSheet) {
        m_editSheet = new MindHighlightEditSheet(*m_model->editing(), this);
        connect(m_editSheet, &MindHighlightEditSheet::closed, m_model, &MindHighlightsSectionModel::closeEdit);
        connect(m_editSheet, &MindHighlightEditSheet::saved, m_model, &MindHighlightsSectionModel::saved);
        connect(m_editSheet, &MindHighlightEditSheet::deleted, m_model, &MindHighlightsSectionModel::deleted);
        m_editSheet->open();
    } else if (!m_model->editing() && m_editSheet) {
        close(m_editSheet);
        m_editSheet = nullptr;
    }
    if (m_model->showReader() && !m_readerSheet) {
        // The general title stands in only when there is none; an empty title is passed on as it
        // is.
        const QString title = m_model->sourceTitle().value_or(mindHighlightText(u"mind.highlights.readerTitle"));
        m_readerSheet = new MindSourceHighlightReaderSheet(title, m_model->readerBody(), this);
        connect(
            m_readerSheet, &MindSourceHighlightReaderSheet::closed, m_model, &MindHighlightsSectionModel::closeReader);
        connect(m_readerSheet, &MindSourceHighlightReaderSheet::createFromSelection, m_model,
            &MindHighlightsSectionModel::createFromReader);
        m_readerSheet->open();
    } else if (!m_model->showReader() && m_readerSheet) {
        close(m_readerSheet);
        m_readerSheet = nullptr;
    }
}

} // namespace murmela

#include "moc_MindHighlightsSection.cpp"
