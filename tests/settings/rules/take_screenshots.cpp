// Renders each screen at its own size with sample rows and saves it as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/CustomTransformsSettingsSection.h"
#include "foundation/ui/TransformEditorSheet.h"
#include "storage/LocalDatabase.h"
#include "storage/SyncConflictStore.h"
#include "settings/rules/DictionaryView.h"
#include "dictation/history/HistoryView.h"
#include "dictation/history/NotesWriter.h"
#include "settings/rules/SnippetsView.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;

namespace {

// Builds one sample row with an id of its own, so that rows with equal texts would still be
// distinct. Without a shortcut the field keeps its default.
CustomTransform transform(const QString &name, const QString &prompt, bool enabled, bool shortcut)
{
    CustomTransform item;
    // The id is written without braces and in capitals, while QUuid gives lower-case digits.
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    item.name = name;
    item.prompt = prompt;
    item.enabled = enabled;
    // The proposed shortcut is the same call for each item that asks for one; only the first
    // sample below does.
    if (shortcut)
        item.shortcut = TransformEditorState::proposedShortcut();
    return item;
}

} // namespace

// Fills a temporary home with sample data, then builds the screens one after another and saves
// each. The application object comes first because widgets cannot be created without it.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const murmela::test::ScreenshotScheme scheme;
    // Without an argument the folder is relative to the current directory, so the result depends
    // on where the program is started.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    // Declared before the database, so the home is in place when the database is created and is
    // removed only after the database is gone.
    test::TempHome home;
    // Set before any screen is built, so that the pictures have English texts whatever the
    // system's language is.
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

    LocalDatabase database;
    const QList<QStringList> dictations {
        {QStringLiteral("local"), QStringLiteral("Mail"),
            QStringLiteral("Thanks for the quick reply, see you Thursday.")},
        {QStringLiteral("cloud"), QStringLiteral("Slack"),
            QStringLiteral("The build is green again; I'll merge after lunch.")},
        {QStringLiteral("local"), QStringLiteral("Text Editor"),
            QStringLiteral("Meeting notes: agree on the release date, move the design review to Monday and ask Anna "
                           "about the translations.")},
    };
    // Each text is stored twice, in lower case and as written, so the two versions in a row
    // differ: "thanks for the quick reply" beside "Thanks for the quick reply".
    for (const QStringList &row : dictations)
        database.insertHistory(row.at(0), row.at(1), row.at(2).toLower(), row.at(2));
    database.addDictionary(QStringLiteral("murmella"), QStringLiteral("Murmela"));
    database.addDictionary(QStringLiteral("cue tea"), QStringLiteral("Qt"));
    database.addDictionary(QStringLiteral("pipe wire"), QStringLiteral("PipeWire"));
    database.addSnippet(QStringLiteral("my address"), QStringLiteral("Lindenstraße 12, 10115 Berlin"));
    database.addSnippet(QStringLiteral("sign off"), QStringLiteral("Kind regards,\nAnna Petrova\nProduct, Murmela"));
    // Saved before the dictionary's model is created, since the model takes up the stored
    // conflicts when it is constructed.
    SyncConflictStore::save(QString::fromLatin1(SyncConflictStore::kDictionaryKey),
        QList<SyncService::RemoteItem> {{QStringLiteral("dict_4"), QStringLiteral("teh"), QStringLiteral("the"),
            QStringLiteral("2026-12-15T09:00:00Z")}});

    // The results are joined with &=, which still evaluates its right side after a failure, so one
    // picture that cannot be saved does not keep the others from being tried.
    bool ok = true;
    HistoryView history(new HistoryViewModel(database, NotesWriter::installed(), nullptr));
    ok &= test::saveScreenshot(history, folder, QStringLiteral("history"));

    DictionaryView dictionary(DictionaryView::Presentation::Window, {}, new DictionaryViewModel(database));
    ok &= test::saveScreenshot(dictionary, folder, QStringLiteral("dictionary"));

    SnippetsView snippets(SnippetsView::Presentation::Window, {}, new SnippetsViewModel(database));
    ok &= test::saveScreenshot(snippets, folder, QStringLiteral("snippets"));

    CustomTransformsCollection transforms;
    transforms.items = {
        transform(QStringLiteral("summarise"), QStringLiteral("Summarise the selection in two sentences."), true, true),
        transform(QStringLiteral("make it formal"), QStringLiteral("Rewrite the selection in a formal, polite tone."),
            true, false),
        transform(QStringLiteral("translate to German"), QStringLiteral("Translate the selection into German."), false,
            false)};
    // The section below gets a pointer to this local model. Declared first, the model is destroyed
    // last and the pointer stays valid.
    CustomTransformsSectionModel model(transforms, {});
    CustomTransformsSettingsSection section(&model);
    section.resize(480, 360);
    ok &= test::saveScreenshot(section, folder, QStringLiteral("custom-transforms"));

    // Uses the first sample, the one that is enabled and has a shortcut, so these parts of the
    // editor are filled in.
    TransformEditorSheet editor(transforms.items.first());
    editor.adjustSize();
    ok &= test::saveScreenshot(editor, folder, QStringLiteral("custom-transform-editor"));
    // Any failed picture makes the exit code 1, which a calling script can test.
    return ok ? 0 : 1;
}
