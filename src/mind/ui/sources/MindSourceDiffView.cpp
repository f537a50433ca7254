/*
 * Compares two snapshots of a source in a dialog and lists the lines with added and removed ones
 * tinted. The constructor builds all widgets with a "computing" status and then starts the
 * comparison as a coroutine. Its result either fills the list model and hides the status, or, when
 * the texts are too large, hides the list and explains the limit. The model derives text, colours
 * and accessible description from each line on request.
 */
#include "mind/ui/sources/MindSourceDiffView.h"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

// The compared lines for the list, which draws only the rows in view.
class MindSourceDiffModel final : public QAbstractListModel
{
public:
    // The widget only lends its palette and is not owned by the model. It is asked anew for each
    // colour, so a changed palette is used at the next repaint.
    explicit MindSourceDiffModel(QWidget *colours, QObject *parent)
        : QAbstractListModel(parent)
        , m_colours(colours)
    {
    }

    void setLines(QList<MindSourceDiffLine> lines)
    {
        // The reset calls must enclose the assignment, so that attached views drop their old rows
        // and read the new count.
        beginResetModel();
        m_lines = std::move(lines);
        endResetModel();
    }

    // A valid parent is a line, and lines have no children; that keeps the list flat.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_lines.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_lines.size())
            return {};
        const MindSourceDiffLine &line = m_lines.at(index.row());
        using Kind = MindSourceDiffLine::Kind;
        // Unchanged lines also end up with the danger tone here, but each role below that uses
        // colour returns early for them.
        const ScreenStyle::Tone tone
            = line.kind == Kind::added ? ScreenStyle::Tone::Success : ScreenStyle::Tone::Danger;
        switch (role) {
        case Qt::DisplayRole:
            // A blank line is given as one space, so its row still has text to lay out.
            return line.text.isEmpty() ? QStringLiteral(" ") : line.text;
        case Qt::ForegroundRole: {
            if (line.kind == Kind::same)
                return {};
            // The line's colour, made readable on its tinted row.
            const QColor tint = ScreenStyle::toneColor(m_colours, tone);
            // The contrast is measured against the tinted row and not the plain list background,
            // since that is what lies behind the text.
            return MindColorContrast::readable({rowFill(tint)}, tint, 4.5);
        }
        case Qt::BackgroundRole:
            return line.kind == Kind::same ? QVariant() : QVariant(rowFill(ScreenStyle::toneColor(m_colours, tone)));
        case Qt::AccessibleDescriptionRole:
            // Says in words what the tint shows, so the difference does not depend on seeing
            // colour.
            return line.kind == Kind::same
                ? QString()
                : AppLanguageStore::shared().t(line.kind == Kind::added ? u"mind.diff.added" : u"mind.diff.removed");
        default:
            return {};
        }
    }

private:
    // The tint at 18 % over the list's base, opaque.
    QColor rowFill(const QColor &tint) const
    {
        const QColor base = m_colours->palette().color(QPalette::Base);
        // Works per channel from 0 to 1: a base of 1.0 with a tint of 0.0 gives 0.82, and a base
        // of 0.2 with a tint of 1.0 gives 0.344.
        const auto mix = [](float a, float b) { return a * 0.82f + b * 0.18f; };
        return QColor::fromRgbF(
            mix(base.redF(), tint.redF()), mix(base.greenF(), tint.greenF()), mix(base.blueF(), tint.blueF()));
    }

    QWidget *m_colours;
    QList<MindSourceDiffLine> m_lines;
};

namespace {

// Converts to local time first, then writes it in the short form of the app's language, which may
// differ from the system's. An invalid time gives an empty text.
QString when(const QDateTime &time)
{
    return QLocale(toRaw(AppLanguageStore::shared().current())).toString(time.toLocalTime(), QLocale::ShortFormat);
}

} // namespace

MindSourceDiffView::MindSourceDiffView(MindSourceSnapshot oldVersion, MindSourceSnapshot newVersion, QWidget *parent)
    : QDialog(parent)
    , m_old(std::move(oldVersion))
    , m_new(std::move(newVersion))
    , m_status(plainLabel())
    , m_list(new QListView)
    , m_model(new MindSourceDiffModel(this, this))
{
    setObjectName(QStringLiteral("mindSourceDiff"));
    const AppLanguageStore &language = AppLanguageStore::shared();
    setWindowTitle(language.t(u"mind.diff.title"));
    setMinimumSize(520, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto *title = plainLabel(language.t(u"mind.diff.title"));
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    // Scales the current size instead of fixing one, so the title follows the user's font: 10 pt
    // becomes 11.5 pt.
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    title->setFont(headline);
    layout->addWidget(title);
    auto *range = plainLabel(AppLanguageStore::fillPlaceholders(
        language.t(u"mind.diff.range"), {when(m_old.capturedAt), when(m_new.capturedAt)}));
    range->setObjectName(QStringLiteral("mindSourceDiffRange"));
    ScreenStyle::applyTone(range, ScreenStyle::Tone::Secondary);
    layout->addWidget(range);
    m_status->setObjectName(QStringLiteral("mindSourceDiffStatus"));
    m_status->setWordWrap(true);
    m_status->setText(language.t(u"mind.diff.computing"));
    layout->addWidget(m_status);
    m_list->setObjectName(QStringLiteral("mindSourceDiffLines"));
    m_list->setModel(m_model);
    // The view may take one row's size for all, which keeps long lists quick. It relies on rows of
    // equal height, as single lines in one font are.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_list->setMinimumHeight(180);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button has the reject role, so the box emits rejected when it is pressed.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Started last, because compute() works on the status label, the list and the model.
    detach(compute(), QStringLiteral("Mind source diff"));
}

MindSourceDiffView::~MindSourceDiffView() = default;

QCoro::Task<void> MindSourceDiffView::compute()
{
    QPointer guard(this);
    QCoro::Task<MindSourceDiffResult> comparing = MindSourceDiffEngine::compute(m_old.body, m_new.body);
    MindSourceDiffResult result = co_await std::move(comparing);
    // The dialog may be closed and deleted during the comparison; the result is then dropped.
    if (!guard)
        co_return;
    const AppLanguageStore &language = AppLanguageStore::shared();
    // The message names the line limit in the app's number format. The model stays empty in this
    // case.
    if (result.tooLarge) {
        m_status->setText(AppLanguageStore::fillPlaceholders(language.t(u"mind.diff.tooLarge"),
            {QLocale(toRaw(language.current())).toString(qint64(MindSourceDiffEngine::kMaxLines))}));
        ScreenStyle::applyTone(m_status, ScreenStyle::Tone::Warning);
        m_list->hide();
    } else {
        m_status->hide();
        // The lines are copied, not moved, because the whole result is kept below; QList shares
        // its data, so the copy is cheap.
        m_model->setLines(result.lines);
    }
    // Stored before the signal, so a receiver of computed() finds the result in place. The signal
    // is sent for both outcomes.
    m_result = std::move(result);
    Q_EMIT computed();
}

} // namespace murmela

#include "moc_MindSourceDiffView.cpp"
