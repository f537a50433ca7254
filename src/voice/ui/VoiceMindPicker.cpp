/*
 * Shows the sheet for sending an item to a notebook and lets the view model decide both its page
 * and whether it is open. refresh reads that state, picks the page, updates the notebook rows and
 * opens or closes the dialog; the buttons in the rows start the send on the view model. Closing by
 * the user goes the other way, through reject, which tells the view model first.
 */
#include "voice/ui/VoiceMindPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "voice/ui/VoiceUiText.h"
#include "foundation/ui/ScreenStyle.h"
#include "voice/window/VoiceLibraryViewModel.h"

namespace murmela {

using voiceui::t;

VoiceMindPicker::VoiceMindPicker(VoiceLibraryViewModel &vm, QWidget *parent)
    : QDialog(parent)
    , m_vm(vm)
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(360, 320);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    m_title = ScreenStyle::label(this, ScreenStyle::TextRole::Headline, ScreenStyle::Tone::Primary, true);
    column->addWidget(m_title);
    m_stack = new QStackedWidget(this);
    auto *busy = new QWidget(m_stack);
    auto *busyColumn = new QVBoxLayout(busy);
    auto *spinner = new QProgressBar(busy);
    // A range of 0 to 0 turns the progress bar into an indicator without an end.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    busyColumn->addStretch(1);
    busyColumn->addWidget(spinner);
    busyColumn->addStretch(1);
    // Rows of plain widgets in a scroll area: a list view's item widgets are not in the
    // accessibility tree, and a screen reader must reach the buttons.
    auto *scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    m_list = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(m_list);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    // This stretch stays the last entry of the layout and pushes the rows to the top.
    // fillNotebooks inserts before it and spares it when clearing.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(m_list);
    m_signedOut = ScreenStyle::label(m_stack, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Secondary);
    m_signedOut->setWordWrap(true);
    m_signedOut->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The pages are added in the order of the Body enum, since refresh and body convert between
    // index and enum by a cast.
    m_stack->addWidget(busy);
    m_stack->addWidget(scroll);
    m_stack->addWidget(m_signedOut);
    column->addWidget(m_stack, 1);
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(this);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &VoiceMindPicker::reject);
    // This must come last: it calls refresh, which uses the stack and the rows layout.
    retranslate();
}

VoiceMindPicker::Body VoiceMindPicker::body() const
{
    return Body(m_stack->currentIndex());
}

void VoiceMindPicker::retranslate()
{
    m_title->setText(t(u"history.sendToMindTitle"));
    m_signedOut->setText(t(u"mind.signInRequired"));
    m_cancel->setText(t(u"clipboard.cancel"));
    // The row buttons get their texts when they are created. Forgetting the listed notebooks makes
    // refresh build the rows again in the new language.
    m_listed.clear();
    refresh();
}

void VoiceMindPicker::reject()
{
    // Cancel and Escape both end up here. Without this call the view model would keep its picker
    // item, and the next refresh would open the sheet again.
    m_vm.closeMindPicker();
    QDialog::reject();
}

void VoiceMindPicker::fillNotebooks()
{
    QStringList ids;
    // Identifier and title together form the entry, so a renamed notebook also counts as a change.
    for (const MindClient::Notebook &notebook : m_vm.mindNotebooks())
        ids.append(notebook.id + QLatin1Char('\n') + notebook.title);
    // An unchanged list keeps its widgets, so a refresh does not take the keyboard focus from a
    // button.
    if (ids == m_listed)
        return;
    m_listed = ids;
    // Deleting a row's widget takes its label and buttons with it; the loop ends when just the
    // stretch is left.
    while (m_rowsLayout->count() > 1)
        delete m_rowsLayout->takeAt(0)->widget();
    for (const MindClient::Notebook &notebook : m_vm.mindNotebooks()) {
        auto *row = new QWidget(m_list);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(4, 6, 4, 6);
        rowColumn->setSpacing(4);
        QLabel *title = ScreenStyle::label(row, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Primary, false);
        ScreenStyle::applyText(title, ScreenStyle::TextRole::Body, false, true);
        title->setText(notebook.title);
        rowColumn->addWidget(title);
        auto *actions = new QHBoxLayout;
        auto *send = new QPushButton(t(u"history.sendToMind"), row);
        auto *highlight = new QPushButton(t(u"history.saveAsHighlight"), row);
        // The identifier goes to the object's name: the accessible name stays the label a screen
        // reader reads out.
        highlight->setObjectName(QStringLiteral("mind-dictate-highlight-mac"));
        actions->addWidget(send);
        actions->addWidget(highlight);
        actions->addStretch(1);
        rowColumn->addLayout(actions);
        // The handlers keep their own copy of the identifier, as they run long after this loop.
        const QString id = notebook.id;
        connect(send, &QPushButton::clicked, this, [this, id] {
            // The click handler does not wait for the send: the task is handed to detach and runs
            // on by itself.
            auto task = m_vm.sendToMind(id);
            detach(std::move(task), QStringLiteral("voice send to Mind"));
        });
        connect(highlight, &QPushButton::clicked, this, [this, id] {
            auto task = m_vm.sendAsHighlight(id);
            detach(std::move(task), QStringLiteral("voice highlight to Mind"));
        });
        // The place before the stretch keeps the order: the first row goes to index 0, the second
        // to index 1.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
    }
}

void VoiceMindPicker::refresh()
{
    // A running send takes precedence, even while notebooks are known.
    if (m_vm.mindBusy())
        m_stack->setCurrentIndex(int(Body::busy));
    else if (!m_vm.mindNotebooks().isEmpty())
        m_stack->setCurrentIndex(int(Body::notebooks));
    else
        m_stack->setCurrentIndex(int(Body::signedOut));
    fillNotebooks();
    // Visibility is compared first, so repeated refreshes do not reopen or close the sheet twice.
    // Closing calls the base reject, because the view model has already dropped its item.
    const bool wanted = m_vm.mindPickerItem().has_value();
    if (wanted && !isVisible())
        open();
    else if (!wanted && isVisible())
        QDialog::reject();
}

} // namespace murmela

#include "moc_VoiceMindPicker.cpp"
