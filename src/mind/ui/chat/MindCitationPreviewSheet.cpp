/*
 * Shows one citation in a dialog whose state lives in a model. The first show starts the load and
 * the save button starts the save, both as detached coroutines. Neither touches the widgets: the
 * model's changed signal leads to refresh, which sets the texts, visibility and save button again
 * from the model's current state.
 */
#include "mind/ui/chat/MindCitationPreviewSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/chat/MindChatStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

// The model is a child of the sheet and goes with it. The labels and the button have no parent
// until the layout adopts them.
MindCitationPreviewSheet::MindCitationPreviewSheet(
    const QString &notebookID, const MindChatCitation &citation, QWidget *parent)
    : QDialog(parent)
    , m_model(new MindCitationPreviewModel(notebookID, citation, this))
    , m_loading(plainLabel(QStringLiteral("…")))
    , m_content(MindChatStyle::selectableText(QString()))
    , m_page(plainLabel())
    , m_save(new QPushButton)
{
    setObjectName(QStringLiteral("mindCitationPreviewSheet"));
    // The Mind window's look, before the texts take their colours from it.
    mindSheetLook(this);
    setMinimumSize(420, 280);
    setWindowTitle(MindChatStyle::t(u"mind.citationPreview.title"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout;
    auto *title = plainLabel(MindChatStyle::t(u"mind.citationPreview.title"));
    title->setObjectName(QStringLiteral("mind-citation-preview"));
    title->setFont(MindChatStyle::font(15, QFont::DemiBold));
    auto *close = new QPushButton(MindChatStyle::t(u"mind.library.cancel"));
    close->setObjectName(QStringLiteral("mindCitationPreviewClose"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them. Both buttons here turn that off.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(close);
    layout->addLayout(header);
    // The title is filled in last, so a percent sign followed by a digit inside it stays as it is
    // and is not taken for a place to fill.
    auto *line = plainLabel(QStringLiteral("[%1] %2").arg(citation.index).arg(citation.sourceTitle));
    line->setObjectName(QStringLiteral("mindCitationPreviewSource"));
    line->setTextFormat(Qt::PlainText);
    line->setFont(MindChatStyle::font(12, QFont::DemiBold));
    layout->addWidget(line);
    layout->addWidget(m_loading);
    m_content->setObjectName(QStringLiteral("mindCitationPreviewText"));
    layout->addWidget(m_content);
    m_page->setObjectName(QStringLiteral("mindCitationPreviewPage"));
    m_page->setFont(MindChatStyle::font(11));
    layout->addWidget(m_page);
    m_save->setObjectName(QStringLiteral("mind-citation-save-highlight"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this,
        [this] { detach(m_model->saveAsHighlight(), QStringLiteral("Mind citation highlight")); });
    layout->addWidget(m_save, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(m_model, &MindCitationPreviewModel::changed, this, &MindCitationPreviewSheet::refresh);
    // Gives the widgets their first state, since no changed signal has come yet.
    refresh();
}

void MindCitationPreviewSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again, but the load must run once. The flag
    // is set before the load starts, so a show event that arrives during it finds the flag already
    // up.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    detach(m_model->load(), QStringLiteral("Mind citation preview"));
}

void MindCitationPreviewSheet::refresh()
{
    const auto &preview = m_model->preview();
    m_loading->setVisible(m_model->loading());
    m_content->setVisible(!m_model->loading());
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // Without a preview the citation's snippet stands in, muted and not selectable. While loading
    // it is set too, but its label is hidden.
    if (preview) {
        m_content->setText(preview->excerpt);
        m_content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // An earlier pass without a preview has tinted the label, so the sheet's own palette is
        // put back.
        m_content->setPalette(palette());
    } else {
        m_content->setText(m_model->citation().snippet);
        m_content->setTextInteractionFlags(Qt::NoTextInteraction);
        MindChatStyle::tint(m_content, secondary);
    }
    // The page line appears only after loading and only if the model has a page. For page 12 the
    // translated text gets 12 in place of its {n} mark.
    const std::optional<qint64> page = m_model->loading() ? std::nullopt : m_model->page();
    m_page->setVisible(page.has_value());
    if (page)
        m_page->setText(
            MindChatStyle::t(u"mind.citationPreview.page").replace(QStringLiteral("{n}"), QString::number(*page)));
    MindChatStyle::tint(m_page, secondary);
    // The button's text reports the last save. There is no default branch, so a new status needs
    // its own case or the old text stays.
    switch (m_model->saveStatus()) {
    case MindCitationPreviewModel::SaveStatus::Idle:
        m_save->setText(MindChatStyle::t(u"mind.highlights.saveAsHighlight"));
        break;
    case MindCitationPreviewModel::SaveStatus::Ok:
        m_save->setText(MindChatStyle::t(u"mind.highlights.saveAsHighlightDone"));
        break;
    case MindCitationPreviewModel::SaveStatus::Err:
        m_save->setText(MindChatStyle::t(u"mind.highlights.saveAsHighlightError"));
        break;
    }
    m_save->setEnabled(m_model->canSave());
}

} // namespace murmela

#include "moc_MindCitationPreviewSheet.cpp"
