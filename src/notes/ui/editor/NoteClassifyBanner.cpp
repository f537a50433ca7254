/*
 * Shows the pending folder and tag proposal of one note and applies or drops it at a button press.
 * reloadPending looks the proposal up by m_host.noteID and keeps a copy in m_suggestion; refresh
 * redraws the heading, folder and chips from that copy, with outcome working out the wording.
 * Applying hands the proposal to NotesClassifyService, gives the stored note to the host and then
 * closes; dismissing only closes. A notification about the same note and a switch to another note
 * both lead back to reloadPending.
 */
#include "notes/ui/editor/NoteClassifyBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "notes/ui/NotesUiText.h"
#include "notes/services/NotesClassifyService.h"
#include "notes/database/NotesDatabase.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// The palette's colours are written into the style sheet as fixed names, so a chip keeps the
// colours of the moment it was made. A later refresh makes new chips from the palette of that
// time.
QLabel *chip(const QString &slug, QWidget *parent)
{
    auto *label = plainLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(QStringLiteral("#") + slug);
    label->setObjectName(QStringLiteral("notes.classify.chip"));
    label->setContentsMargins(6, 2, 6, 2);
    const QPalette colours = parent ? parent->palette() : label->palette();
    const QColor text = colours.color(QPalette::HighlightedText);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; }")
            .arg(ScreenStyle::readableFill(colours.color(QPalette::Highlight), text).name(), text.name()));
    return label;
}

} // namespace

NoteClassifyBanner::NoteClassifyBanner(Host host, QWidget *parent)
    : QWidget(parent)
    , m_host(std::move(host))
{
    setObjectName(QStringLiteral("notes.classifyBanner"));
    // Qt fills a child widget with its Window colour only when this is on, so the faint tint set
    // below depends on it.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    QColor fill = palette.color(QPalette::PlaceholderText);
    fill.setAlphaF(0.08);
    palette.setColor(QPalette::Window, fill);
    setPalette(palette);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_heading = plainLabel(this);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setObjectName(QStringLiteral("notes.classify.heading"));
    m_heading->setForegroundRole(QPalette::PlaceholderText);
    m_folder = plainLabel(this);
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setObjectName(QStringLiteral("notes.classify.folder"));
    QFont medium = m_folder->font();
    medium.setWeight(QFont::Medium);
    m_folder->setFont(medium);
    m_chips = new QHBoxLayout;
    m_chips->setSpacing(4);
    auto *applyButton = new QPushButton(notesUiText(u"notes.classifyApply"), this);
    applyButton->setObjectName(QStringLiteral("notes.classify.apply"));
    // In a dialog, Return could otherwise press this button without the user having chosen it.
    applyButton->setAutoDefault(false);
    connect(applyButton, &QPushButton::clicked, this, &NoteClassifyBanner::apply);
    auto *dismissButton = new QPushButton(notesUiText(u"common.dismiss"), this);
    dismissButton->setObjectName(QStringLiteral("notes.classify.dismiss"));
    dismissButton->setAutoDefault(false);
    connect(dismissButton, &QPushButton::clicked, this, &NoteClassifyBanner::dismiss);
    row->addWidget(m_heading);
    row->addWidget(m_folder);
    row->addLayout(m_chips);
    row->addStretch(1);
    row->addWidget(applyButton);
    row->addWidget(dismissButton);

    // The note id is read when the notification arrives, so one observer also serves the notes
    // showNote switches to. An object that is no string, or names another note, changes nothing.
    NotificationCenter::shared().observe(
        QLatin1String(NotesClassifyPending::kSuggestedNotification), this, [this](const QVariantMap &userInfo) {
            const QVariant object = userInfo.value(QStringLiteral("object"));
            if (object.typeId() == QMetaType::QString && object.toString() == m_host.noteID)
                reloadPending();
        });
    // Comes last because refresh writes to the labels and the chip row built above.
    reloadPending();
}

// Works from its arguments alone. A folder id wins over createFolder: an id found in `folders`
// gives that folder's name, an unknown id leaves the label empty, and neither counts as creating
// something.
NoteClassifyBanner::Outcome NoteClassifyBanner::outcome(
    const Suggestion &suggestion, const QList<NoteFolder> &folders, const QList<NoteTag> &tags)
{
    Outcome result;
    if (!suggestion.folderID.isEmpty()) {
        // The service files into the folder of the id and creates none then.
        const auto known = std::find_if(folders.cbegin(), folders.cend(),
            [&](const NoteFolder &folder) { return folder.id == suggestion.folderID; });
        if (known != folders.cend())
            result.folderLabel = known->name;
    } else if (suggestion.createFolder && !suggestion.createFolder->name.trimmed().isEmpty()) {
        result.creates = true;
        result.folderLabel = AppLanguageStore::fillPlaceholders(notesUiText(u"notes.classifyNewFolder"),
            {suggestion.folderName.isEmpty() ? suggestion.createFolder->name : suggestion.folderName});
    }
    result.chips = suggestion.tagSlugs;
    // Slugs are trimmed and lowercased for the comparison only; the chip shows the slug as the
    // proposal spells it. With a known tag "work", a spec "Work" adds the chip "#Work" and leaves
    // `creates` alone, while "Travel" without such a tag sets it. A slug of spaces is skipped.
    for (const NotesClassifyService::CreateTagSpec &spec : suggestion.createTags) {
        const QString slug = spec.slug.trimmed().toLower();
        if (slug.isEmpty())
            continue;
        const bool exists
            = std::any_of(tags.cbegin(), tags.cend(), [&](const NoteTag &tag) { return tag.slug == slug; });
        result.creates |= !exists;
        result.chips.append(spec.slug);
    }
    return result;
}

void NoteClassifyBanner::reloadPending()
{
    m_suggestion = NotesClassifyPending::shared().peek(m_host.noteID);
    refresh();
}

void NoteClassifyBanner::showNote(const QString &noteID)
{
    m_host.noteID = noteID;
    reloadPending();
}

void NoteClassifyBanner::apply()
{
    if (!m_suggestion)
        return;
    // A copy, because reloadPending and close overwrite m_suggestion.
    const Suggestion s = *m_suggestion;
    NotesClassifyService::Response response;
    if (!s.folderID.isEmpty())
        response.folderID = s.folderID;
    response.tagIDs = s.tagIDs;
    response.confidence = 0.8;
    response.createFolder = s.createFolder;
    response.createTags = s.createTags;
    // The path follows what the proposal carries, not what outcome found: a createTags entry whose
    // slug is already known still goes to applyAutoCreate, even though the heading then does not
    // speak of creating.
    const bool asksForCreation = s.createFolder.has_value() || !s.createTags.isEmpty();
    if (asksForCreation) {
        NotesClassifyService::applyAutoCreate(response, m_host.noteID);
    } else {
        NotesClassifyService::apply(response, m_host.noteID, m_host.folders ? m_host.folders() : QList<NoteFolder> {},
            m_host.tags ? m_host.tags() : QList<NoteTag> {});
    }
    NotesDatabase &db = m_host.database ? *m_host.database : NotesDatabase::shared();
    // Read back after the service has run, so that the host gets the note as it is now stored.
    // Without a stored note or a takeNote callback this step is skipped, and the banner still
    // closes.
    if (const std::optional<NoteItem> stored = db.note(m_host.noteID); stored && m_host.takeNote)
        m_host.takeNote(*stored);
    close();
}

void NoteClassifyBanner::dismiss()
{
    close();
}

void NoteClassifyBanner::close()
{
    // The proposal has to leave the shared store as well as m_suggestion, or the next
    // reloadPending for this note could show it again.
    NotesClassifyPending::shared().remove(m_host.noteID);
    m_suggestion.reset();
    refresh();
}

void NoteClassifyBanner::refresh()
{
    setVisible(m_suggestion.has_value());
    // takeAt hands the item over without deleting its widget. The chips are children of the
    // banner, so both have to be deleted here or old chips would stay on it.
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_suggestion)
        return;
    const Outcome shown = outcome(*m_suggestion, m_host.folders ? m_host.folders() : QList<NoteFolder> {},
        m_host.tags ? m_host.tags() : QList<NoteTag> {});
    m_heading->setText(
        shown.creates ? notesUiText(u"notes.classifyConfirmCreate") : notesUiText(u"notes.classifySuggest"));
    m_folder->setText(shown.folderLabel);
    m_folder->setVisible(!shown.folderLabel.isEmpty());
    for (const QString &slug : shown.chips)
        m_chips->addWidget(chip(slug, this));
}

} // namespace murmela

#include "moc_NoteClassifyBanner.cpp"
