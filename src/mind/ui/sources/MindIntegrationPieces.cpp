#include "mind/ui/sources/MindIntegrationPieces.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/ui/MindPanePieces.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

MindIntegrationBindings::MindIntegrationBindings(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

bool MindIntegrationBindings::busy() const
{
    return m_hooks.busy ? m_hooks.busy() : m_busy;
}

void MindIntegrationBindings::setBusy(bool busy)
{
    if (m_hooks.setBusy)
        m_hooks.setBusy(busy);
    else
        m_busy = busy;
    Q_EMIT changed();
}

std::optional<QString> MindIntegrationBindings::errorMessage() const
{
    return m_hooks.errorMessage ? m_hooks.errorMessage() : m_error;
}

void MindIntegrationBindings::setErrorMessage(const std::optional<QString> &message)
{
    if (m_hooks.setErrorMessage) {
        m_hooks.setErrorMessage(message);
    } else {
        if (m_error == message)
            return;
        m_error = message;
    }
    Q_EMIT changed();
}

QCoro::Task<void> MindIntegrationBindings::complete()
{
    if (!m_hooks.complete)
        co_return;
    // The reload that follows clears the message it found; what the import said (notes left out
    // over the size cap) is this step's outcome and stays, unless the reload told a newer one.
    const std::optional<QString> told = errorMessage();
    QPointer<MindIntegrationBindings> self(this);
    auto pendingComplete = m_hooks.complete();
    co_await std::move(pendingComplete);
    if (self && told && !errorMessage())
        setErrorMessage(told);
}

MindIntegrationCard::MindIntegrationCard(QWidget *parent, int spacing)
    : QFrame(parent)
    , m_body(new QVBoxLayout(this))
    , m_title(plainLabel())
{
    m_body->setContentsMargins(10, 10, 10, 10);
    m_body->setSpacing(spacing);
    m_body->setAlignment(Qt::AlignTop);
    QFont font = m_title->font();
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    m_body->addWidget(m_title);
}

void MindIntegrationCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    // The faint plate of the secondary colour; a little stronger on dark so it stays visible.
    fill.setAlphaF(MindPaneColors::isDark(palette()) ? 0.08f : 0.06f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void mindChooseFolder(QWidget *parent, const QString &title, const QString &start, std::function<void(QString)> done)
{
    auto *dialog = new QFileDialog(parent, title, start);
    mindSheetLook(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, title);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done = std::move(done)](const QString &path) {
        if (!path.isEmpty())
            done(path);
    });
    dialog->open();
}

void clearRowsLater(QLayout *rows)
{
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setObjectName(QString());
            for (QPushButton *button : widget->findChildren<QPushButton *>())
                button->setObjectName(QString());
            widget->deleteLater();
        }
        delete item;
    }
}

void markCheckedSegment(const QList<QAbstractButton *> &segments)
{
    for (QAbstractButton *segment : segments) {
        QFont font = segment->font();
        font.setWeight(segment->isChecked() ? QFont::Bold : QFont::Normal);
        segment->setFont(font);
    }
}

QString integrationText(QStringView key, const QStringList &arguments)
{
    const QString text = AppLanguageStore::shared().t(key);
    return arguments.isEmpty() ? text : AppLanguageStore::fillPlaceholders(text, arguments);
}

QString integrationNumber(qint64 value)
{
    return QLocale(toRaw(AppLanguageStore::shared().current())).toString(value);
}

QString integrationFileSize(qint64 bytes)
{
    return QLocale(toRaw(AppLanguageStore::shared().current())).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QLabel *integrationCaption(const QString &text, bool small)
{
    auto *label = plainLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * (small ? 0.8 : 0.88));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, MindPaneColors::muted(palette));
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

} // namespace murmela

#include "moc_MindIntegrationPieces.cpp"
