/*
 * Paints the goal rings and runs the card that holds them. The constructor reads both goals from
 * the store into members, builds the rings, sliders and congratulation row, and connects the
 * signals last. From then on a slider move changes its goal member, stores it and calls refresh(),
 * and a new summary from the model calls refresh() too, so rings and texts are filled in that one
 * place. The congratulation takes a separate path: the model's flag goes to onCelebrate(), which
 * fades the row in or out.
 */
#include "insights/ui/InsightsGoalsView.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSlider>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/ReadableInk.h"
#include "foundation/ui/ScreenStyle.h"
#include "insights/InsightsTexts.h"
#include "insights/goals/InsightsGoalsStore.h"
#include "insights/model/InsightsViewModel.h"
#include "insights/ui/InsightsCards.h"
#include "insights/ui/InsightsSymbols.h"

namespace murmela {

using InsightsTexts::t;
using ScreenStyle::TextRole;
using ScreenStyle::Tone;

namespace {

// Words a minute per slider notch. The constructor divides by it and onWpmMoved() multiplies by
// it, so both must use the same step, and the limits 30 and 120 must stay multiples of it to be
// reachable.
constexpr int kWpmStep = 5;

} // namespace

// ---- ring ----

InsightsGoalRing::InsightsGoalRing(const QColor &accent, const QString &unit, QWidget *parent)
    : QWidget(parent)
    , m_accent(accent)
    , m_unit(unit)
{
    setFixedSize(88, 88);
}

// The division is done in double: 30 of 40 gives 0.75, where whole numbers would give 0. 50 of 40
// is held at 1, and a negative value at 0.
double InsightsGoalRing::progress(int value, int target)
{
    if (target < 1)
        return 0;
    return std::clamp(double(value) / double(target), 0.0, 1.0);
}

double InsightsGoalRing::progress() const
{
    return progress(m_value, m_target);
}

void InsightsGoalRing::setValue(int value, int target)
{
    m_value = value;
    m_target = target;
    update();
}

void InsightsGoalRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 10 wide reaches 5 to each side of its path, so the circle is drawn in by 5. In the 88
    // wide widget it runs from 5 to 83 and the stroke just touches the edges.
    const QRectF circle = QRectF(rect()).adjusted(5, 5, -5, -5);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.15f);
    painter.setPen(QPen(track, 10, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    // At zero the arc is left out, so no round cap shows on the bare track. Qt counts arc angles
    // in sixteenths of a degree, and a negative span runs clockwise: progress 0.75 becomes a span
    // of -4320, which is 270 degrees.
    if (progress() > 0) {
        painter.setPen(QPen(m_accent, 10, Qt::SolidLine, Qt::RoundCap));
        // From twelve o'clock, clockwise.
        painter.drawArc(circle, 90 * 16, -int(std::lround(progress() * 360 * 16)));
    }
    QFont big = font();
    big.setPointSizeF(font().pointSizeF() * 1.4);
    big.setBold(true);
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.75);
    const QFontMetrics bigMetrics(big);
    const QFontMetrics smallMetrics(small);
    // Number and unit are centred as one block. Without a unit its height counts as 0 and the
    // number alone sits in the middle.
    const int total = bigMetrics.height() + (m_unit.isEmpty() ? 0 : smallMetrics.height());
    QRectF line(0, (height() - total) / 2.0, width(), bigMetrics.height());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(big);
    // The raw value is written, not the capped share: 50 against a goal of 40 fills the ring and
    // still reads 50.
    painter.drawText(line, Qt::AlignCenter, QString::number(m_value));
    if (!m_unit.isEmpty()) {
        QColor secondary = palette().color(QPalette::WindowText);
        secondary.setAlphaF(0.62f);
        painter.setPen(secondary);
        painter.setFont(small);
        // QRectF::bottom() is exactly top plus height, so the unit starts right where the number's
        // box ends.
        painter.drawText(QRectF(0, line.bottom(), width(), smallMetrics.height()), Qt::AlignCenter, m_unit);
    }
}

// ---- card ----

InsightsGoalsView::InsightsGoalsView(InsightsViewModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_wpmTarget(InsightsGoalsStore::wpmTarget())
    , m_fixTarget(InsightsGoalsStore::dailyFixTarget())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new InsightsCard(InsightsCard::Size::Large, 16, this);
    outer->addWidget(card);
    QVBoxLayout *column = card->column();

    QLabel *title = ScreenStyle::label(card, TextRole::Headline);
    title->setText(t(u"insights.goals.title"));
    column->addWidget(title);

    const QColor accent = insightsAccent();
    auto *rings = new QHBoxLayout;
    rings->setSpacing(24);
    // Adds a ring with its name and an empty line below. The line's label is handed back through
    // the pointer, so that refresh() can write the goal into it.
    const auto ringColumn = [&](InsightsGoalRing *ring, QStringView title, QLabel **ofTarget) {
        auto *box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(ring, 0, Qt::AlignHCenter);
        QLabel *name = ScreenStyle::label(card, TextRole::Caption, Tone::Primary, true);
        name->setText(t(title));
        box->addWidget(name, 0, Qt::AlignHCenter);
        *ofTarget = ScreenStyle::label(card, TextRole::Caption2, Tone::Secondary);
        box->addWidget(*ofTarget, 0, Qt::AlignHCenter);
        rings->addLayout(box);
    };
    m_wpmRing = new InsightsGoalRing(accent, t(u"insights.wpm.unit"), card);
    m_fixesRing = new InsightsGoalRing(accent, QString(), card);
    ringColumn(m_wpmRing, u"insights.goals.wpm", &m_wpmOfTarget);
    ringColumn(m_fixesRing, u"insights.goals.fixes", &m_fixesOfTarget);
    rings->addStretch(1);
    column->addLayout(rings);

    // Builds one goal's text line and slider, and hands both back through the pointers. Range and
    // value are set here, before valueChanged is connected below, so setting up a slider does not
    // write to the store.
    const auto editor = [&](QLabel **line, QSlider **slider, QStringView name, int low, int high, int value,
                            const QString &lowText, const QString &highText) {
        auto *box = new QVBoxLayout;
        box->setSpacing(8);
        *line = ScreenStyle::label(card, TextRole::Caption, Tone::Secondary);
        box->addWidget(*line);
        auto *row = new QHBoxLayout;
        QLabel *from = ScreenStyle::label(card, TextRole::Caption2, Tone::Secondary);
        from->setText(lowText);
        QLabel *to = ScreenStyle::label(card, TextRole::Caption2, Tone::Secondary);
        to->setText(highText);
        *slider = new QSlider(Qt::Horizontal, card);
        (*slider)->setRange(low, high);
        (*slider)->setValue(value);
        (*slider)->setAccessibleName(t(name));
        (*slider)->setMinimumWidth(240);
        row->addWidget(from);
        row->addWidget(*slider, 1);
        row->addWidget(to);
        box->addLayout(row);
        column->addLayout(box);
    };
    // The speed slider moves in steps of 5: its positions are notches of 5 words a minute.
    editor(&m_wpmTargetLine, &m_wpmSlider, u"insights.goals.wpm", 30 / kWpmStep, 120 / kWpmStep,
        std::clamp(m_wpmTarget, 30, 120) / kWpmStep, QStringLiteral("30"), QStringLiteral("120"));
    // Clamping touches the slider's position only; the member keeps the stored goal until the
    // slider is moved. A stored 25 fixes puts the handle at 20 while ring and text go on using 25.
    editor(&m_fixTargetLine, &m_fixesSlider, u"insights.goals.fixes", 0, 20, std::clamp(m_fixTarget, 0, 20),
        QStringLiteral("0"), QStringLiteral("20"));
    // Two notches, so a page step is 10 words a minute. Qt's default of 10 notches would jump by
    // 50.
    m_wpmSlider->setPageStep(2);

    m_celebration = new QWidget(card);
    auto *party = new QHBoxLayout(m_celebration);
    party->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(m_celebration);
    const QColor green = ReadableInk::nearest({card->fill()}, QColor(52, 199, 89), 4.5);
    icon->setPixmap(insightsSymbol(QStringLiteral("party.popper.fill"), green).pixmap(16, 16));
    QLabel *cheer = ScreenStyle::label(m_celebration, TextRole::Body, Tone::Success, true);
    cheer->setText(t(u"insights.goals.celebrate"));
    party->addWidget(icon);
    party->addWidget(cheer);
    party->addStretch(1);
    // The widget owns the effect. onCelebrate() fetches it back and casts it without a check, so
    // it must stay installed and keep this type.
    m_celebration->setGraphicsEffect(new QGraphicsOpacityEffect(m_celebration));
    m_celebration->setVisible(false);
    column->addWidget(m_celebration);

    // Written on a move of the user's only: a goal never moved keeps its default unstored.
    connect(m_wpmSlider, &QSlider::valueChanged, this, &InsightsGoalsView::onWpmMoved);
    connect(m_fixesSlider, &QSlider::valueChanged, this, &InsightsGoalsView::onFixesMoved);
    // Without a model the card still works: the rings show 0 and the sliders still store the
    // goals.
    if (m_model) {
        connect(m_model, &InsightsViewModel::summaryChanged, this, &InsightsGoalsView::refresh);
        connect(m_model, &InsightsViewModel::celebrateGoalsChanged, this, &InsightsGoalsView::onCelebrate);
        // Picks up a celebration that already runs when the card is built; the signal alone would
        // only tell of later ones.
        onCelebrate(m_model->celebrateGoals());
    }
    refresh();
}

// Asks for the row's own hidden flag. isVisible() would also be false whenever a parent is not
// shown. During a fade-out this stays true until the row is hidden at the end.
bool InsightsGoalsView::showsCelebration() const
{
    return !m_celebration->isHidden();
}

void InsightsGoalsView::refresh()
{
    // The model pointer is a QPointer and turns null once the model is destroyed; the figures then
    // fall back to 0.
    const int wpm = m_model ? m_model->today().wpm : 0;
    const int fixes = m_model ? m_model->today().fixes.total() : 0;
    m_wpmRing->setValue(wpm, m_wpmTarget);
    m_fixesRing->setValue(fixes, m_fixTarget);
    const QString wpmTarget = InsightsTexts::number(m_wpmTarget);
    const QString fixTarget = InsightsTexts::number(m_fixTarget);
    m_wpmOfTarget->setText(InsightsTexts::filled(u"insights.goals.ofTarget", {wpmTarget}));
    m_fixesOfTarget->setText(InsightsTexts::filled(u"insights.goals.ofTarget", {fixTarget}));
    m_wpmTargetLine->setText(InsightsTexts::filled(u"insights.goals.wpmTarget", {wpmTarget}));
    m_fixTargetLine->setText(InsightsTexts::filled(u"insights.goals.fixTarget", {fixTarget}));
}

// Runs a quarter-second fade. The row is shown before a fade-in starts, or its frames would not be
// seen, and is hidden only when a fade-out has finished. The constructor's call with false just
// runs on a row that is hidden already.
void InsightsGoalsView::onCelebrate(bool celebrate)
{
    auto *effect = static_cast<QGraphicsOpacityEffect *>(m_celebration->graphicsEffect());
    // Deleted by itself when it stops, or together with the row if the card goes away in the
    // middle of a fade.
    auto *fade = new QPropertyAnimation(effect, "opacity", m_celebration);
    fade->setDuration(250);
    fade->setStartValue(celebrate ? 0.0 : 1.0);
    fade->setEndValue(celebrate ? 1.0 : 0.0);
    if (celebrate)
        m_celebration->setVisible(true);
    else
        connect(fade, &QPropertyAnimation::finished, m_celebration, &QWidget::hide);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void InsightsGoalsView::onWpmMoved(int notches)
{
    // Turns notches back into words a minute: notch 13 is a goal of 65. A QSlider tracks the
    // handle by default, so a drag stores the goal at each change on the way, not only on release.
    m_wpmTarget = notches * kWpmStep;
    InsightsGoalsStore::setWpmTarget(m_wpmTarget);
    refresh();
}

void InsightsGoalsView::onFixesMoved(int value)
{
    // 0 is a possible goal here; progress() then returns 0 and the ring stays empty whatever the
    // day's fixes.
    m_fixTarget = value;
    InsightsGoalsStore::setDailyFixTarget(m_fixTarget);
    refresh();
}

} // namespace murmela
