/*
 * Draws an infographic as a dark gradient card with a title and boxed sections, and saves it as a
 * PNG. buildCard() makes the card for both uses: the constructor puts a rounded one into the view,
 * and renderExportImage() builds a second, square-cornered one off screen, so the picture does not
 * depend on the view's size. exportPNG() asks for a path and passes it to exportTo(), which
 * renders, encodes and writes, then reports the outcome through the feedback label.
 */
#include "mind/ui/renderers/MindInfographicView.h"

#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/AtomicFile.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

const QColor kGradientTop = QColor::fromRgbF(0.12f, 0.11f, 0.29f);
const QColor kGradientBottom = QColor::fromRgbF(0.06f, 0.09f, 0.16f);
const QColor kTitle = QColor::fromRgbF(0.77f, 0.71f, 0.99f);
const QColor kHeading = QColor::fromRgbF(0.87f, 0.84f, 0.99f);
const QColor kBullet = QColor::fromRgbF(0.89f, 0.91f, 0.94f);

// Makes a wrapping label whose text is taken literally, so markup in the content shows as typed.
// The colour goes into the palette as well as the style sheet: the sheet decides what is painted,
// and the palette keeps the same answer for code that reads it. name() leaves out the alpha, which
// loses nothing with the opaque colours used here.
QLabel *cardText(const QString &text, ScreenStyle::TextRole role, const QColor &color, bool bold)
{
    auto *label = plainLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    ScreenStyle::applyText(label, role, bold);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

// The gradient card; `radius` 0 gives square corners.
class GradientCard final : public QWidget
{
public:
    GradientCard(int margin, int radius)
        : m_radius(radius)
    {
        // The gradient's lighter end stands for the card wherever a text's background is asked.
        setAttribute(Qt::WA_StyledBackground);
        QPalette ground = palette();
        ground.setColor(QPalette::Window, kGradientTop);
        setPalette(ground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->setSpacing(10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient runs diagonally, from the top left corner to the bottom right.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, kGradientTop);
        gradient.setColorAt(1, kGradientBottom);
        QPainterPath path;
        // The area outside the rounded corners is left unpainted, so whatever lies behind the card
        // shows through there.
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, gradient);
    }

private:
    int m_radius;
};

// A section's box: black at 0.22 behind the heading and its bullets.
class SectionBox final : public QWidget
{
public:
    SectionBox()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.22f));
    }
};

// Returns a card without a parent, so the caller has to take it: the view's layout does so for the
// card on screen, a unique_ptr for the one that is exported.
GradientCard *buildCard(
    const QString &title, const QList<MindClient::InfographicSection> &sections, int margin, int radius)
{
    auto *card = new GradientCard(margin, radius);
    card->setObjectName(QStringLiteral("mind-infographic-card"));
    // The cast holds because GradientCard's constructor installs a QVBoxLayout; the same goes for
    // SectionBox below. A change of layout type there has to be made here too.
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    // An empty title adds no label, which would otherwise leave a blank line and its spacing at
    // the top.
    if (!title.isEmpty())
        layout->addWidget(cardText(title, ScreenStyle::TextRole::Headline, kTitle, true));
    for (const MindClient::InfographicSection &section : sections) {
        auto *box = new SectionBox;
        box->setObjectName(QStringLiteral("mind-infographic-section"));
        auto *boxLayout = static_cast<QVBoxLayout *>(box->layout());
        boxLayout->addWidget(cardText(section.heading, ScreenStyle::TextRole::Body, kHeading, true));
        for (const QString &bullet : section.bullets) {
            auto *row = new QHBoxLayout;
            row->setSpacing(6);
            // The dot takes the bullets' colour: the card is dark in both schemes.
            auto *dot = cardText(QStringLiteral("•"), ScreenStyle::TextRole::Body, kBullet, false);
            dot->setWordWrap(false);
            // The dot keeps its own width and the bullet's text, with stretch 1, takes the rest.
            // Aligned to the top, the dot stays beside the first line when the text wraps.
            row->addWidget(dot, 0, Qt::AlignTop);
            row->addWidget(cardText(bullet, ScreenStyle::TextRole::Caption, kBullet, false), 1, Qt::AlignTop);
            boxLayout->addLayout(row);
        }
        layout->addWidget(box);
    }
    return card;
}

} // namespace

MindInfographicView::MindInfographicView(QString title, QList<MindClient::InfographicSection> sections, QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_sections(std::move(sections))
{
    setObjectName(QStringLiteral("mind-infographic"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Built from the members, since the parameters have been moved from. The members are kept
    // because the export builds its card from them again.
    layout->addWidget(buildCard(m_title, m_sections, 12, 12));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    m_export = new QPushButton(AppLanguageStore::shared().t(u"mind.infographic.exportPNG"));
    m_export->setObjectName(QStringLiteral("mind-infographic-export"));
    connect(m_export, &QPushButton::clicked, this, &MindInfographicView::exportPNG);
    row->addWidget(m_export);
    m_feedbackLabel = ScreenStyle::label(this, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Secondary);
    m_feedbackLabel->setObjectName(QStringLiteral("mind-infographic-feedback"));
    m_feedbackLabel->hide();
    row->addWidget(m_feedbackLabel);
    row->addStretch(1);
    layout->addLayout(row);
}

QImage MindInfographicView::renderExportImage() const
{
    // This card is never shown, so the steps that showing a widget would trigger are done by hand:
    // polishing applies style and fonts, and activate() makes the layout measure its children.
    std::unique_ptr<GradientCard> card(buildCard(m_title, m_sections, 16, 0));
    card->setFixedWidth(kExportWidth);
    card->ensurePolished();
    card->layout()->activate();
    // The labels wrap, so the height follows from the width; the plain size hint serves when the
    // layout reports no such dependence.
    const int height = card->layout()->hasHeightForWidth() ? card->layout()->totalHeightForWidth(kExportWidth)
                                                           : card->sizeHint().height();
    card->resize(kExportWidth, height);
    // Places the children within the final size before the card is rendered.
    card->layout()->activate();
    // Two pixels for each unit of the layout: a card 300 high becomes 600 pixels. With the device
    // pixel ratio set to 2, render() still works in the card's own units and fills the whole
    // image.
    QImage image(QSize(kExportWidth, height) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted on it.
    image.fill(Qt::transparent);
    card->render(&image);
    return image;
}

void MindInfographicView::exportPNG()
{
    auto *dialog = new QFileDialog(window(), AppLanguageStore::shared().t(u"mind.infographic.exportPNG"));
    // open() returns at once, so the dialog lives on the heap and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PNG (*.png)"));
    // A name typed without an ending gets ".png".
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->selectFile(QStringLiteral("mind-infographic.png"));
    // The dialog belongs to the window and can outlive the view, so the handler checks that the
    // view still exists before using it.
    QPointer<MindInfographicView> self(this);
    connect(dialog, &QFileDialog::finished, this, [self, dialog](int result) {
        if (!self)
            return;
        const QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty()) {
            self->setFeedback(false);
            return;
        }
        self->exportTo(chosen.first());
    });
    dialog->open();
}

bool MindInfographicView::exportTo(const QString &path)
{
    const QImage image = renderExportImage();
    bool saved = false;
    if (!image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        // The steps run in order and stop at the first failure. The image is encoded in memory
        // first, so a failed encoding leaves a file already at `path` untouched.
        saved = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG")
            && AtomicFile::replace(path, png, std::nullopt);
    }
    setFeedback(saved);
    return saved;
}

void MindInfographicView::setFeedback(bool saved)
{
    // Keeps the text in `m_feedback` besides showing it. The label is hidden until the first
    // outcome and then stays, with later outcomes replacing its text.
    m_feedback = AppLanguageStore::shared().t(saved ? u"mind.infographic.exported" : u"mind.infographic.exportFailed");
    m_feedbackLabel->setText(*m_feedback);
    m_feedbackLabel->show();
}

} // namespace murmela

#include "moc_MindInfographicView.cpp"
