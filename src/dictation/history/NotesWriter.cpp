#include "dictation/history/NotesWriter.h"

namespace murmela {

namespace {

// Stands in while the application has no notes store: it makes no note and says so.
class AbsentNotesWriter final : public NotesWriter
{
public:
    QCoro::Task<Capture> appendVoiceCapture(QString, QString) override { co_return Capture {}; }
    QCoro::Task<std::optional<QString>> createNoteFromSnippet(QString, QString) override { co_return std::nullopt; }
};

NotesWriter *g_writer = nullptr;

} // namespace

NotesWriter &NotesWriter::installed()
{
    static AbsentNotesWriter absent;
    return g_writer ? *g_writer : absent;
}

void NotesWriter::install(NotesWriter *writer)
{
    g_writer = writer;
}

} // namespace murmela
