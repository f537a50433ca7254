// Runs one notes sync against the given service address in the notes store of $HOME, for a test
// that kills it part-way.
//   notes_sync_child <base address>
#include <QCoreApplication>

#include "notes/database/NotesDatabase.h"
#include "support/TestCoro.h"
#include "sync/NotesSync.h"

using namespace murmela;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
    try {
        test::runTask(SyncService::syncNotes(QString::fromLocal8Bit(argv[1]), QStringLiteral("tok")));
    } catch (const std::exception &) {
        return 1;
    }
    return 0;
}
