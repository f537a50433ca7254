// Imports a generated snapshot into the notes store of a folder and, when asked, stops inside the
// import's transaction after a number of notes: it says so on stdout and waits there to be killed.
//   notes_import_child <data folder> <notes> <stop after, 0 for never>
#include <cstdio>

#include <unistd.h>

#include <QCoreApplication>

#include "NotesSyncTestData.h"
#include "NotesTestSupport.h"

using namespace murmela;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    const int stopAfter = QByteArray(argv[3]).toInt();
    NotesDatabase db(folder);
    NotesDatabaseTestAccess::afterImportedNote(db) = [stopAfter](int written) {
        if (written == stopAfter) {
            ::write(STDOUT_FILENO, "inside\n", 7);
            // Blocks until the test kills the process; stdin stays open until then.
            char byte = 0;
            while (::read(STDIN_FILENO, &byte, 1) > 0) { }
        }
        return true;
    };
    const bool committed = db.importSyncSnapshot(test::generatedSnapshot(count, QStringLiteral("new")));
    std::printf(committed ? "committed\n" : "failed\n");
    return committed ? 0 : 1;
}
