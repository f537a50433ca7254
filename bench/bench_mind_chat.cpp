// The Mind chat on the main thread, offscreen: the parse of a 20 KB answer into its segments, and
// a chat column of 1,000 messages receiving a streamed answer in 8-character pieces (each piece
// drawn and laid out before the next).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include "mind/chat/MindChatRichContent.h"
#include "mind/ui/chat/MindChatColumn.h"

using namespace murmela;

namespace {

// Prose, pipe tables, code and chart blocks, as a long answer mixes them.
QString answerOf(qsizetype bytes)
{
    const QString part
        = QStringLiteral("The roadmap puts sync first and search second; both depend on the new store.\n\n"
                         "| Release | Month | Owner |\n|---|---|---|\n| Sync | May | Ana |\n| Search | June | Lev |\n\n"
                         "```sh\nmurmela --channel nightly\n```\n"
                         "```chart\n{\"kind\":\"bar\",\"points\":[{\"label\":\"May\",\"value\":3},{\"label\":\"June\","
                         "\"value\":5}]}\n```\n");
    QString text;
    while (text.size() < bytes)
        text += part;
    return text.left(bytes);
}

void BM_ParseAnswer(benchmark::State &state)
{
    const QString text = answerOf(state.range(0));
    for (auto _ : state) {
        auto segments = MindChatRichContent::parse(text);
        benchmark::DoNotOptimize(segments);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseAnswer)->Arg(20 * 1024)->Unit(benchmark::kMicrosecond);

void BM_StreamFragment(benchmark::State &state)
{
    MindChatColumn column;
    QList<MindChatMessage> messages;
    for (int i = 0; i < state.range(0); ++i) {
        MindChatMessage message;
        message.id = QString::number(i);
        message.role = i % 2 ? MindChatMessage::Role::Assistant : MindChatMessage::Role::User;
        message.text = i % 2 ? QStringLiteral("An answer of a few lines, with a code block:\n```sh\nls\n```\nand more.")
                             : QStringLiteral("A question?");
        messages.append(message);
    }
    column.resize(640, 900);
    column.show();
    column.setMessages(messages);
    QApplication::processEvents();
    QString streamed;
    for (auto _ : state) {
        streamed += QStringLiteral("fragment");
        // What the window does at each piece: the same message list, the longer streaming text.
        column.setMessages(messages);
        column.setStreamingText(streamed);
        QApplication::processEvents();
        if (streamed.size() > 4000)
            streamed.clear();
    }
}
BENCHMARK(BM_StreamFragment)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
