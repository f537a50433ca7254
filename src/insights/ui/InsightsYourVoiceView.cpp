/*
 * Shows the voice page as one body widget that is thrown away and built again from the model at
 * each change. Showing the page or a database notification makes the model reload; its changed
 * signal, like a new language, leads to rebuild(). That method picks one of three states, profile,
 * ready or locked, below a progress card that is there in each of them. The buttons start a
 * generation and do not touch the page themselves. Members that point into the body are valid only
 * until the next rebuild.
 */
#include "insights/ui/InsightsYourVoiceView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "insights/InsightsTexts.h"
#include "insights/model/InsightsYourVoiceViewModel.h"
#include "insights/ui/InsightsCards.h"
#include "insights/ui/InsightsSymbols.h"
#include "storage/LocalDatabase.h"

namespace murmela {

using InsightsTexts::t;
using ScreenStyle::TextRole;
using ScreenStyle::Tone;

namespace {

// Works on a copy and replaces the colour's alpha instead of scaling it.
QColor voiceTint(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// The profile's hero: the superpower, the persona and the headline on a gradient of the accent
// from 0.15 at the top left to 0.05 at the bottom right.
class VoiceHeroCard final : public QWidget
{
public:
    // The texts go into labels and only the accent is kept for painting, so the profile need not
    // outlive the constructor.
    VoiceHeroCard(const InsightsVoiceProfile &profile, const QColor &accent, QWidget *parent)
        : QWidget(parent)
        , m_accent(accent)
    {
        setObjectName(QStringLiteral("voice-hero"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(8);
        QLabel *superpower = insightsText(this, profile.superpower.toUpper(), TextRole::Caption, Tone::Primary, true);
        // Only the ink of this one label changes: the accent, adjusted to be readable against the
        // window colour, goes in through a copy of its palette.
        QPalette palette = superpower->palette();
        palette.setColor(QPalette::WindowText, ScreenStyle::readableFill(accent, palette.color(QPalette::Window)));
        superpower->setPalette(palette);
        column->addWidget(superpower);
        QLabel *persona = insightsText(this, profile.persona, TextRole::Title2, Tone::Primary, true);
        persona->setWordWrap(true);
        column->addWidget(persona);
        QLabel *headline = insightsText(this, profile.headline, TextRole::Body, Tone::Secondary);
        headline->setWordWrap(true);
        column->addWidget(headline);
    }

protected:
    // Fills only the background; Qt paints the child labels afterwards, on top of it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, voiceTint(m_accent, 0.15));
        gradient.setColorAt(1, voiceTint(m_accent, 0.05));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(path, gradient);
    }

private:
    QColor m_accent;
};

} // namespace

InsightsVoiceProgressBar::InsightsVoiceProgressBar(const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_accent(accent)
{
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Values outside the range are cut, so 1.3 fills the bar and -0.2 leaves it empty.
void InsightsVoiceProgressBar::setFraction(double fraction)
{
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    update();
}

void InsightsVoiceProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    // Half the height, which makes the ends full half circles: 4 for the fixed height of 8.
    const qreal radius = track.height() / 2;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    painter.fillPath(trackPath, voiceTint(palette().color(QPalette::WindowText), 0.12));
    // Needed because of the minimum width below, which would otherwise show a dot at zero.
    if (m_fraction <= 0)
        return;
    QRectF filled = track;
    // Never narrower than the bar is high, so the rounded ends keep their shape: 1 % of a 200 wide
    // bar would be 2 and is raised to 8.
    filled.setWidth(std::max(track.height(), track.width() * m_fraction));
    // Spans the filled part and not the track, so the fill reaches the full accent at its right
    // end at any fraction.
    QLinearGradient gradient(filled.topLeft(), filled.topRight());
    gradient.setColorAt(0, voiceTint(m_accent, 0.7));
    gradient.setColorAt(1, m_accent);
    QPainterPath fillPath;
    fillPath.addRoundedRect(filled, radius, radius);
    painter.fillPath(fillPath, gradient);
}

// An invalid accent is replaced by the default, so the painting code can rely on a valid colour.
// The model must not be null.
InsightsYourVoiceView::InsightsYourVoiceView(InsightsYourVoiceViewModel *model, const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_accent(accent.isValid() ? accent : defaultAccent())
{
    // The view takes the model over, and the model is destroyed with it.
    m_model->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(24, 24, 24, 24);
    m_sections->setSpacing(24);
    // An empty placeholder: rebuild() takes the parent from the existing body and then deletes it,
    // so one has to exist before the first call.
    m_body = new QWidget(content);
    m_sections->addWidget(m_body);
    // Keeps the body at the top when it is shorter than the viewport.
    m_sections->addStretch(1);
    connect(m_model, &InsightsYourVoiceViewModel::changed, this, &InsightsYourVoiceView::rebuild);
    NotificationCenter::shared().observe(
        QLatin1String(LocalDatabase::kInsightsDidChange), this, [this](const QVariantMap &) { m_model->reload(); });
    // A new language only changes texts, so the page is rebuilt without loading again.
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &InsightsYourVoiceView::rebuild);
    // Gives the page content from the model's present state; loading waits for the first show.
    rebuild();
}

InsightsYourVoiceView::~InsightsYourVoiceView() = default;

QColor InsightsYourVoiceView::defaultAccent()
{
    return QColor::fromRgbF(0.55f, 0.35f, 0.95f);
}

// Loads at each show, so changes made while the page was hidden are picked up.
void InsightsYourVoiceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->reload();
}

// The name of the branch the last rebuild took: "profile", "ready" or "locked".
QString InsightsYourVoiceView::state() const
{
    return m_state;
}

// Returns the text keys stored on the cards, not the translated titles, so the result does not
// depend on the UI language.
QStringList InsightsYourVoiceView::statTitles() const
{
    QStringList titles;
    for (const QWidget *card : m_stats)
        titles.append(card->property("title").toString());
    return titles;
}

// Must run on an existing body. The new one is assembled completely in this call, so its widgets
// and the pointers to them always belong together.
void InsightsYourVoiceView::rebuild()
{
    // Read before the delete, because the new body needs the same parent.
    QWidget *parent = m_body->parentWidget();
    delete m_body;
    // These widgets have just been deleted with the body. Some are not made again in each state:
    // the mark needs an unlocked model, the button is missing when locked, and the error line
    // needs an error. A null pointer then means "not shown".
    m_bar = nullptr;
    m_progressText = m_mark = m_error = nullptr;
    m_generate = nullptr;
    m_stats.clear();
    m_body = new QWidget(parent);
    // Index 0 puts it back above the stretch that the constructor added.
    m_sections->insertWidget(0, m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    QLabel *title = insightsText(m_body, t(u"insights.tab.voice"), TextRole::Title2, Tone::Primary, true);
    QFont font = title->font();
    // Scaled from the application's default font and not from the label's own, so the size of the
    // text role does not multiply in: a default of 10 points gives 19.
    font.setPointSizeF(QFont().pointSizeF() * 1.9);
    title->setFont(font);
    header->addWidget(title);
    header->addWidget(insightsText(m_body, t(u"insights.voice.subtitle"), TextRole::Body, Tone::Secondary));
    column->addLayout(header);
    column->addWidget(progressCard(m_body));
    // Tested first, so an existing profile is shown even if the model does not count as unlocked.
    if (m_model->profile()) {
        m_state = QStringLiteral("profile");
        column->addWidget(profileCards(m_body));
    } else if (m_model->unlocked()) {
        m_state = QStringLiteral("ready");
        column->addWidget(readySection(m_body));
    } else {
        m_state = QStringLiteral("locked");
        column->addWidget(lockedSection(m_body));
    }
    // Added below whichever section is shown, so an error does not hide the page's content.
    if (const auto &error = m_model->errorMessage()) {
        m_error = insightsText(m_body, *error, TextRole::Caption, Tone::Danger);
        m_error->setWordWrap(true);
        column->addWidget(m_error);
    }
}

// Sets the text, mark and bar members anew. All three read the model once here, so later progress
// shows only after another rebuild.
QWidget *InsightsYourVoiceView::progressCard(QWidget *parent)
{
    auto *card = new InsightsCard(InsightsCard::Size::Large, 12, parent);
    auto *row = new QHBoxLayout;
    m_progressText = insightsText(card,
        InsightsTexts::filled(u"insights.voice.progress",
            {InsightsTexts::number(m_model->totalWords()), InsightsTexts::number(m_model->unlockWords())}),
        TextRole::Headline, Tone::Primary, true);
    row->addWidget(m_progressText, 1);
    if (m_model->unlocked()) {
        m_mark = new QLabel(card);
        const QIcon seal = insightsSymbol(QStringLiteral("checkmark"), m_accent);
        // Without any drawing for the symbol, a heavy tick character stands in.
        if (seal.isNull())
            m_mark->setText(QStringLiteral("\u2714"));
        else
            m_mark->setPixmap(seal.pixmap(18, 18));
        row->addWidget(m_mark);
    }
    card->column()->addLayout(row);
    m_bar = new InsightsVoiceProgressBar(m_accent, card);
    m_bar->setFraction(m_model->progress());
    card->column()->addWidget(m_bar);
    return card;
}

QWidget *InsightsYourVoiceView::lockedSection(QWidget *parent)
{
    auto *host = new QWidget(parent);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    column->addWidget(insightsText(host, t(u"insights.voice.locked.title"), TextRole::Title3, Tone::Primary, true));
    QLabel *body = insightsText(host, t(u"insights.voice.locked.body"), TextRole::Body, Tone::Secondary);
    body->setWordWrap(true);
    column->addWidget(body);
    return host;
}

QWidget *InsightsYourVoiceView::readySection(QWidget *parent)
{
    auto *host = new QWidget(parent);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(insightsText(host, t(u"insights.voice.ready.title"), TextRole::Title3, Tone::Primary, true));
    QLabel *body = insightsText(host, t(u"insights.voice.ready.body"), TextRole::Body, Tone::Secondary);
    body->setWordWrap(true);
    column->addWidget(body);
    // An ellipsis replaces the label during a generation. It is chosen when the button is built,
    // so the label turns back only through a rebuild.
    m_generate
        = new QPushButton(m_model->isGenerating() ? QStringLiteral("\u2026") : t(u"insights.voice.generate"), host);
    m_generate->setObjectName(QStringLiteral("voice-generate"));
    const QColor fill = ScreenStyle::readableFill(m_accent, Qt::white);
    // The disabled colour is the same fill at 0.45 alpha. It is written as #AARRGGBB, here
    // starting with #73, because the plain name() would drop the alpha.
    m_generate->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; "
                                             "padding: 6px 16px; } QPushButton:disabled { background: %2; }")
                                  .arg(fill.name(), voiceTint(fill, 0.45).name(QColor::HexArgb)));
    // Needs a sample to work from and no generation under way, which also stops a second click
    // from starting another one.
    m_generate->setEnabled(!m_model->isGenerating() && m_model->hasSample());
    connect(m_generate, &QPushButton::clicked, this, &InsightsYourVoiceView::startGenerate);
    column->addWidget(m_generate, 0, Qt::AlignLeft);
    return host;
}

// Dereferences the profile without a test, so it may be called only when the model has one;
// rebuild() checks that first.
QWidget *InsightsYourVoiceView::profileCards(QWidget *parent)
{
    const InsightsVoiceProfile &profile = *m_model->profile();
    auto *host = new QWidget(parent);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new VoiceHeroCard(profile, m_accent, host));

    struct Stat
    {
        const char16_t *title;
        const char *symbol;
        std::optional<QString> value;
    };
    const Stat stats[] = {
        {u"insights.voice.peakTime", "clock", profile.peakTime},
        {u"insights.voice.peakPlace", "macwindow", profile.peakPlace},
        {u"insights.voice.mostUsed", "textformat", profile.mostUsedWord},
        {u"insights.voice.mostCorrected", "wand.and.stars", profile.mostCorrectedWord},
        {u"insights.voice.catchPhrase", "quote.bubble", profile.catchPhrase},
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    int index = 0;
    for (const Stat &stat : stats) {
        // A missing or empty value gets no card. The index advances only for cards that are made,
        // so the grid closes up without a gap.
        if (!stat.value || stat.value->isEmpty())
            continue;
        auto *card = new InsightsCard(InsightsCard::Size::Small, 6, host);
        card->column()->setContentsMargins(14, 14, 14, 14);
        // Stores the key, not the translation, for statTitles() to read.
        card->setProperty("title", QString::fromUtf16(stat.title));
        card->column()->addWidget(insightsText(card, t(stat.title), TextRole::Caption, Tone::Secondary));
        QLabel *value = insightsText(card, *stat.value, TextRole::Headline, Tone::Primary, true);
        value->setWordWrap(true);
        card->column()->addWidget(value);
        // Fills two columns row by row: the third card has index 2 and goes to row 1, column 0.
        grid->addWidget(card, index / 2, index % 2);
        m_stats.append(card);
        ++index;
    }
    // Equal stretch shares the spare width evenly between the columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    auto *regenerate = new QPushButton(t(u"insights.voice.regenerate"), host);
    regenerate->setObjectName(QStringLiteral("voice-regenerate"));
    regenerate->setEnabled(!m_model->isGenerating());
    connect(regenerate, &QPushButton::clicked, this, &InsightsYourVoiceView::startGenerate);
    // The same member serves both states, so it points to whichever button starts a generation on
    // the current page.
    m_generate = regenerate;
    column->addWidget(regenerate, 0, Qt::AlignLeft);
    return host;
}

// Starts the model's task and returns at once without waiting for it. The page follows only when
// the model emits changed; the text names the detached task.
void InsightsYourVoiceView::startGenerate()
{
    detach(m_model->generate(), QStringLiteral("Insights: voice generation"));
}

} // namespace murmela
