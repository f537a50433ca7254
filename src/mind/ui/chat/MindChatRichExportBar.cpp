/*
 * Offers one table or chart for copying or saving through a button with a two-entry menu. Both
 * entries draw on clipboardFormats: copy hands over the whole list, while saveAs writes the bytes
 * that fileBytes picks from it, so the clipboard and the file carry the same encoding. The variant
 * given at construction decides the label, the formats and the suggested file name.
 */
#include "mind/ui/chat/MindChatRichExportBar.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/InstantMenuButton.h"
#include "mind/chat/MindChatRichExport.h"
#include "mind/chat/MindSaveFile.h"
#include "mind/ui/chat/MindChatChartImage.h"
#include "mind/ui/chat/MindChatClipboard.h"
#include "mind/ui/chat/MindChatStyle.h"
#include "mind/ui/chat/MindSavePanel.h"

namespace murmela {

namespace {

bool isTable(const MindChatRichExportBar::Kind &kind)
{
    return std::holds_alternative<MindArtifactParse::TableSpec>(kind);
}

} // namespace

MindChatRichExportBar::MindChatRichExportBar(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(std::move(kind))
    , m_button(new InstantMenuButton)
    , m_menu(new QMenu(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    const bool table = isTable(m_kind);
    m_button->setObjectName(
        table ? QStringLiteral("mind-chat-table-share") : QStringLiteral("mind-chat-chart-share-png"));
    m_button->setText(table ? QStringLiteral("CSV") : AppLanguageStore::shared().t(u"mind.graph.exportPNG"));
    m_button->setAutoRaise(true);
    m_button->setFont(MindChatStyle::font(11));
    m_button->setMenu(m_menu);
    MindChatStyle::tint(m_button, MindChatColors::current().accentInk);
    m_menu->addAction(AppLanguageStore::shared().t(u"mind.chat.share.copy"), this, &MindChatRichExportBar::copy);
    m_menu->addAction(AppLanguageStore::shared().t(u"mind.chat.share.saveAs"), this, &MindChatRichExportBar::saveAs);
    layout->addWidget(m_button);
}

QList<std::pair<QString, QByteArray>> MindChatRichExportBar::clipboardFormats(const Kind &kind)
{
    if (const auto *table = std::get_if<MindArtifactParse::TableSpec>(&kind)) {
        const QByteArray csv = MindChatRichExport::tableCsv(*table).toUtf8();
        // The same CSV bytes go out under two types. The order matters beyond the clipboard, as
        // fileBytes takes the last entry.
        return {{QStringLiteral("text/plain"), csv}, {QStringLiteral("text/csv"), csv}};
    }
    // With two alternatives in the variant, what is not a table must be a chart; a third one would
    // make std::get throw here.
    return {{QStringLiteral("image/png"), MindChatChartImage::png(std::get<MindArtifactParse::ChartSpec>(kind))}};
}

QByteArray MindChatRichExportBar::fileBytes(const Kind &kind)
{
    // The last entry is text/csv for a table and the sole image/png for a chart. A format appended
    // after it would change what gets saved.
    return clipboardFormats(kind).constLast().second;
}

QString MindChatRichExportBar::suggestedName(const Kind &kind)
{
    return isTable(kind) ? QStringLiteral("table.csv") : QStringLiteral("chart.png");
}

void MindChatRichExportBar::copy()
{
    MindChatClipboard::write(clipboardFormats(m_kind));
}

void MindChatRichExportBar::saveAs()
{
    const QString path = MindSavePanel::ask(this, suggestedName(m_kind));
    // An empty path ends the save quietly: no bytes are built, nothing is written and no signal
    // goes out.
    if (path.isEmpty())
        return;
    const std::optional<QString> error = MindSaveFile::write(path, fileBytes(m_kind));
    if (!error)
        return;
    // Emitted before the error is shown, so directly connected listeners have run by then.
    Q_EMIT saveFailed(*error);
    MindSavePanel::showError(this, *error);
}

} // namespace murmela

#include "moc_MindChatRichExportBar.cpp"
