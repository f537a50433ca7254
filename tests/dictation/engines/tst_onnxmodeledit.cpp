#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include <QDir>
#include <QFile>
#include <QtTest>

#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/MoonshineBackend.h"
#include "dictation/engines/OnnxModelEdit.h"
#include "dictation/engines/OnnxRuntime.h"
#include "support/AudioSignals.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::OnnxModelEdit::computeAttentionInBlocks;
using murmela::OnnxModelEdit::readQuantizedWeightsInBlocks;

namespace {

// Protocol buffers' wire format, to write small models by hand.
QByteArray varint(quint64 value)
{
    QByteArray bytes;
    while (value >= 0x80) {
        bytes.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    bytes.append(char(value));
    return bytes;
}

QByteArray field(quint32 number, const QByteArray &value)
{
    return varint((quint64(number) << 3) | 2) + varint(quint64(value.size())) + value;
}

QByteArray number(quint32 field, quint64 value)
{
    return varint(quint64(field) << 3) + varint(value);
}

QByteArray node(
    const QByteArrayList &inputs, const QByteArray &output, const QByteArray &opType, const QByteArray &attributes = {})
{
    QByteArray bytes;
    for (const QByteArray &input : inputs)
        bytes += field(1, input);
    return bytes + field(2, output) + field(4, opType) + attributes;
}

// A tensor of `dims` (a scalar: none) of ONNX type `type` and the bytes `raw`.
QByteArray initializer(const QByteArray &name, quint64 type, const QList<quint64> &dims, const QByteArray &raw)
{
    QByteArray bytes;
    for (const quint64 dim : dims)
        bytes += number(1, dim);
    return field(5, bytes + number(2, type) + field(8, name) + field(9, raw));
}

QByteArray floatBytes(float value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

struct Shape
{
    bool swappedByTheModel = true; // the weights stored [N, K] and swapped by a Transpose
    bool permStated = false; // its axes named, not left to the default
    bool weightsAlsoOutput = false;
    bool perAxis = false;
    bool vectorScale = false;
    bool inBranch = false;
    quint64 k = 32;
};

constexpr quint64 kN = 2;

// A model that computes y = a · dequantize(w), w of 8 bits, its constants in the outer graph and
// its nodes there or in both branches of an If.
QByteArray model(const Shape &shape)
{
    const QByteArray weights(qsizetype(kN * shape.k), '\x80');
    const QList<quint64> dims = shape.swappedByTheModel ? QList<quint64> {kN, shape.k} : QList<quint64> {shape.k, kN};
    const QByteArray constants = initializer("w", 2, dims, weights)
        + (shape.vectorScale ? initializer("scale", 1, {kN}, floatBytes(0.5f) + floatBytes(0.5f))
                             : initializer("scale", 1, {}, floatBytes(0.5f)))
        + initializer("zero", 2, {}, QByteArray(1, '\x80'));
    const QByteArray axis = shape.perAxis ? field(5, field(1, "axis") + number(3, 0) + number(20, 2)) : QByteArray();
    QByteArray nodes;
    if (shape.swappedByTheModel)
        nodes += field(1,
            node({"w"}, "wt", "Transpose",
                shape.permStated ? field(5, field(1, "perm") + field(8, varint(1) + varint(0))) : QByteArray()));
    nodes += field(1, node({shape.swappedByTheModel ? "wt" : "w", "scale", "zero"}, "wf", "DequantizeLinear", axis))
        + field(1, node({"a", "wf"}, "y", "MatMul"));
    QByteArray outputs = field(12, field(1, "y"));
    if (shape.weightsAlsoOutput)
        outputs += field(12, field(1, "wf"));
    QByteArray graph;
    if (shape.inBranch) {
        const QByteArray branch = field(2, "branch") + nodes + outputs;
        const QByteArray attributes = field(5, field(1, "then_branch") + field(6, branch))
            + field(5, field(1, "else_branch") + field(6, branch));
        graph = field(1, node({"flag"}, "y", "If", attributes)) + field(2, "outer") + constants
            + field(12, field(1, "y"));
    } else {
        graph = nodes + field(2, "plain") + constants + outputs;
    }
    return number(1, 8) + field(8, number(2, 17)) + field(7, graph);
}

struct Attention
{
    qint64 opset = 14;
    QByteArray axis = "-1"; // the Softmax's, none when empty
    bool scoresAlsoOutput = false;
    bool probabilitiesSecond = false; // the context's MatMul reads them as its second input
    bool nameTaken = false; // the model already has a value named as the edit names its own
};

// A graph's input or output (`graphField`) of floats, of a rank left open.
QByteArray floatValue(quint32 graphField, const QByteArray &name)
{
    return field(graphField, field(1, name) + field(2, field(1, number(1, 1))));
}

// A model of one attention over the inputs q [1, 2, rows, 3], k [1, 2, 3, rows] and v [1, 2, rows, 3].
QByteArray attentionModel(const Attention &shape)
{
    QByteArray softmaxAxis;
    if (!shape.axis.isEmpty())
        softmaxAxis = field(5, field(1, "axis") + number(3, quint64(shape.axis.toLongLong())) + number(20, 2));
    const QByteArray context = shape.nameTaken ? "context" : "y";
    QByteArray nodes = field(1, node({"q", "k"}, "scores", "MatMul"))
        + field(1, node({"scores"}, "p", "Softmax", softmaxAxis))
        + field(1,
            node(shape.probabilitiesSecond ? QByteArrayList {"v", "p"} : QByteArrayList {"p", "v"}, context, "MatMul"));
    QByteArray constants;
    if (shape.nameTaken) {
        // A float named as the edit names a constant of its own, added to the context.
        constants = initializer("attention_blocks/count", 1, {}, floatBytes(0.0f));
        nodes += field(1, node({context, "attention_blocks/count"}, "y", "Add"));
    }
    QByteArray outputs = floatValue(12, "y");
    if (shape.scoresAlsoOutput)
        outputs += floatValue(12, "scores");
    const QByteArray graph = nodes + field(2, "attention") + constants + floatValue(11, "q") + floatValue(11, "k")
        + floatValue(11, "v") + outputs;
    return number(1, 8) + field(8, number(2, quint64(shape.opset))) + field(7, graph);
}

QByteArray readModel(const QString &name)
{
    const QString folder = murmela::MoonshineBackend().resolveModelFolder(murmela::LocalEngine::kModelIdentifier);
    QFile file(QDir(folder).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Tensor
{
    std::vector<int64_t> shape;
    std::vector<float> values;
};

// The model's first output for `inputs`, its inputs in order, the model run as it is written: the
// runtime's optimiser fuses nodes by what they are next to (a scaling into a MatMul), and the
// encoder quantizes its activations by each tensor's range, so that a fusion made in one model and
// not in the other moves its output by as much as the stored model's own run with the optimiser
// at another level (about 0.5 at most at 24 s).
Tensor run(const QByteArray &model, std::vector<Tensor> inputs)
{
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(2);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_DISABLE_ALL);
    Ort::Session session(murmela::OnnxRuntime::environment(), model.constData(), std::size_t(model.size()), options);
    Ort::AllocatorWithDefaultOptions allocator;
    std::vector<std::string> names;
    std::vector<Ort::Value> values;
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        names.emplace_back(session.GetInputNameAllocated(i, allocator).get());
        values.push_back(Ort::Value::CreateTensor<float>(
            memory, inputs[i].values.data(), inputs[i].values.size(), inputs[i].shape.data(), inputs[i].shape.size()));
    }
    const std::string output = session.GetOutputNameAllocated(0, allocator).get();
    std::vector<const char *> inputNames;
    for (const std::string &name : names)
        inputNames.push_back(name.c_str());
    const char *outputName = output.c_str();
    std::vector<Ort::Value> outputs
        = session.Run(Ort::RunOptions(), inputNames.data(), values.data(), values.size(), &outputName, 1);
    Tensor result;
    result.shape = outputs.front().GetTensorTypeAndShapeInfo().GetShape();
    const std::size_t count = outputs.front().GetTensorTypeAndShapeInfo().GetElementCount();
    const float *data = outputs.front().GetTensorData<float>();
    result.values.assign(data, data + count);
    return result;
}

// Values drawn the same on every run.
std::vector<float> drawn(std::size_t count, std::mt19937 &random)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::vector<float> values(count);
    std::generate(values.begin(), values.end(), [&] { return value(random); });
    return values;
}

} // namespace

class TestOnnxModelEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // What the runtime keeps goes to a home of the test's.
        m_home = std::make_unique<murmela::test::TempHome>();
        murmela::OnnxRuntime::prepareEnvironment();
        try {
            murmela::OnnxRuntime::open(murmela::MoonshineBackend::defaultRuntimeLibraries());
        } catch (const std::exception &error) {
            QFAIL(error.what());
        }
    }

    void cleanupTestCase() { m_home.reset(); }

    // Only a MatMul on a per-tensor dequantization that nothing else reads is edited, in a graph or
    // in the branches of an If, its weights stored either way round; in the model the application
    // loads, its output projection in each branch of the decoder. Whatever cannot be read is
    // loaded as it is.
    void editsOnlyAWholeTensorsDequantizationNothingElseReads_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<int>("matMuls");
        QTest::addColumn<bool>("madeHere");
        QTest::newRow("swapped by the model") << model({}) << 1 << true;
        QTest::newRow("swapped by the model, the axes named") << model({.permStated = true}) << 1 << true;
        QTest::newRow("stored as the MatMul takes them") << model({.swappedByTheModel = false}) << 1 << true;
        QTest::newRow("in both branches of an If") << model({.inBranch = true}) << 2 << true;
        QTest::newRow("the weights also an output") << model({.weightsAlsoOutput = true}) << 0 << true;
        QTest::newRow("in a branch, the weights also its output")
            << model({.weightsAlsoOutput = true, .inBranch = true}) << 0 << true;
        QTest::newRow("per axis") << model({.perAxis = true}) << 0 << true;
        QTest::newRow("a scale for each column") << model({.vectorScale = true}) << 0 << true;
        QTest::newRow("rows not whole blocks") << model({.k = 40}) << 0 << true;

        const QByteArray decoder = readModel(QStringLiteral("decoder_model_merged.onnx"));
        QVERIFY2(!decoder.isEmpty(), "run scripts/third-party.sh for the Moonshine model");
        QTest::newRow("the decoder") << decoder << 2 << false;
        QTest::newRow("the encoder: no such MatMul") << readModel(QStringLiteral("encoder_model.onnx")) << 0 << false;
        QTest::newRow("the decoder cut short") << decoder.left(decoder.size() / 2) << 0 << false;
        QTest::newRow("not a model") << QByteArray("<html>not found</html>") << 0 << false;
        QTest::newRow("empty") << QByteArray() << 0 << false;
    }

    void editsOnlyAWholeTensorsDequantizationNothingElseReads()
    {
        QFETCH(QByteArray, model);
        QFETCH(int, matMuls);
        QFETCH(bool, madeHere);
        QByteArray bytes;
        const murmela::OnnxModelEdit::Edited edited = readQuantizedWeightsInBlocks(model, bytes);
        QCOMPARE(edited.matMuls, matMuls);
        QCOMPARE(edited.written, matMuls > 0);
        QCOMPARE(bytes.isEmpty(), matMuls == 0);
        if (matMuls == 0)
            return;
        QCOMPARE(bytes.count("MatMulNBits"), matMuls);
        QVERIFY(bytes.contains(field(8, field(1, "com.microsoft") + number(2, 1))));
        // Done once: nothing is left to edit.
        QByteArray again;
        QCOMPARE(readQuantizedWeightsInBlocks(bytes, again).matMuls, 0);
        QVERIFY(again.isEmpty());
        // On a full disk the edit is not written whole, and says so: the model is loaded as stored.
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const murmela::OnnxModelEdit::Edited unwritten
            = murmela::OnnxModelEdit::writeReadingQuantizedWeightsInBlocks(model, full);
        QCOMPARE(unwritten.matMuls, matMuls);
        QVERIFY(!unwritten.written);
        if (!madeHere)
            return;
        for (const char *gone : {"DequantizeLinear", "Transpose", "\"wf\""})
            QCOMPARE(bytes.count(gone), 0);
        QCOMPARE(bytes.count("MatMul"), matMuls);
        // One set of blocks, in the outer graph, for every MatMul on the same weights: N rows of
        // K values in blocks of 32, each block with the tensor's scale and zero point.
        const QByteArray blocks = "w/blocks0";
        QVERIFY(bytes.contains(
            field(1, "a") + field(1, blocks) + field(1, blocks + "/scales") + field(1, blocks + "/zero_points")));
        QVERIFY(bytes.contains(initializer(blocks, 2, {kN, 1, 32}, QByteArray(64, '\x80'))));
        QVERIFY(bytes.contains(initializer(blocks + "/scales", 1, {kN}, floatBytes(0.5f) + floatBytes(0.5f))));
        QVERIFY(bytes.contains(initializer(blocks + "/zero_points", 2, {kN}, QByteArray(2, '\x80'))));
        QVERIFY(!bytes.contains("w/blocks1"));
    }

    // Only a MatMul read alone by a Softmax over its last axis, read alone by a MatMul as its
    // first input, is computed in blocks, and only from opset 13 on; in the model the application
    // loads, the attention of each of the encoder's six layers. The decoder's are inside an If,
    // over the few tokens said so far, and left.
    void editsOnlyAnAttentionNothingElseReads_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("attentions");
        QTest::newRow("an attention") << attentionModel({}) << 4 << 1;
        QTest::newRow("the Softmax's axis left to the default") << attentionModel({.axis = {}}) << 4 << 1;
        QTest::newRow("in one block") << attentionModel({}) << 1 << 0;
        QTest::newRow("a Softmax over another axis") << attentionModel({.axis = "1"}) << 4 << 0;
        QTest::newRow("the scores also an output") << attentionModel({.scoresAlsoOutput = true}) << 4 << 0;
        QTest::newRow("the probabilities the second input") << attentionModel({.probabilitiesSecond = true}) << 4 << 0;
        QTest::newRow("opset 12") << attentionModel({.opset = 12}) << 4 << 0;

        const QByteArray encoder = readModel(QStringLiteral("encoder_model.onnx"));
        QVERIFY2(!encoder.isEmpty(), "run scripts/third-party.sh for the Moonshine model");
        QTest::newRow("the encoder") << encoder << 8 << 6;
        QTest::newRow("the decoder") << readModel(QStringLiteral("decoder_model_merged.onnx")) << 8 << 0;
        QTest::newRow("the encoder cut short") << encoder.left(encoder.size() / 2) << 8 << 0;
        QTest::newRow("not a model") << QByteArray("<html>not found</html>") << 8 << 0;
    }

    void editsOnlyAnAttentionNothingElseReads()
    {
        QFETCH(QByteArray, model);
        QFETCH(int, blocks);
        QFETCH(int, attentions);
        QByteArray bytes;
        const murmela::OnnxModelEdit::Edited edited = computeAttentionInBlocks(model, blocks, bytes);
        QCOMPARE(edited.attentions, attentions);
        QCOMPARE(edited.matMuls, 0);
        QCOMPARE(edited.written, attentions > 0);
        QCOMPARE(bytes.isEmpty(), attentions == 0);
        if (attentions == 0)
            return;
        QCOMPARE(bytes.count(field(4, "Split")), attentions);
        QCOMPARE(bytes.count(field(4, "Softmax")), attentions * blocks);
        // On a full disk the edit is not written whole, and says so: the model is loaded as stored.
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const murmela::OnnxModelEdit::Edited unwritten
            = murmela::OnnxModelEdit::writeComputingAttentionInBlocks(model, blocks, full);
        QCOMPARE(unwritten.attentions, attentions);
        QVERIFY(!unwritten.written);
    }

    // The attention in blocks gives what the model as stored gives: with fewer rows than blocks
    // (blocks of none), with rows no multiple of the blocks, beside a value named as the edit would
    // name one of its own; the encoder on real speech, a stretch of fewer frames than blocks and
    // one as long as the engine decodes at once.
    void blocksGiveTheStoredModelsNumbers_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("rows"); // of the attention, or samples of speech for the encoder
        QTest::addColumn<bool>("speech");

        QTest::newRow("fewer rows than blocks") << attentionModel({}) << 4 << 3 << false;
        QTest::newRow("rows no multiple of the blocks") << attentionModel({}) << 4 << 10 << false;
        QTest::newRow("a value named as the edit's") << attentionModel({.nameTaken = true}) << 3 << 7 << false;
        const QByteArray encoder = readModel(QStringLiteral("encoder_model.onnx"));
        QTest::newRow("the encoder, 0.1 s") << encoder << 16 << 1600 << true;
        QTest::newRow("the encoder, 24 s") << encoder << 16 << 24 * 16000 << true;
    }

    void blocksGiveTheStoredModelsNumbers()
    {
        QFETCH(QByteArray, model);
        QFETCH(int, blocks);
        QFETCH(int, rows);
        QFETCH(bool, speech);
        std::vector<Tensor> inputs;
        if (speech) {
            QFile file(qEnvironmentVariable("MURMELA_SOURCE_DIR")
                + QStringLiteral("/tests/dictation/engines/speech/ninety-seconds-decode-loops.wav"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // From the first words on, after the header.
            const QByteArray pcm = file.readAll().mid(44 + 16000 * 2, qsizetype(rows) * 2);
            QCOMPARE(pcm.size(), qsizetype(rows) * 2);
            inputs.push_back({{1, rows}, murmela::test::levelsOf(pcm)});
        } else {
            std::mt19937 random(7);
            for (const std::vector<int64_t> &shape : {std::vector<int64_t> {1, 2, rows, 3},
                     std::vector<int64_t> {1, 2, 3, rows}, std::vector<int64_t> {1, 2, rows, 3}})
                inputs.push_back({shape, drawn(std::size_t(2 * 3 * rows), random)});
        }
        QByteArray edited;
        QVERIFY(computeAttentionInBlocks(model, blocks, edited).written);
        const Tensor stored = run(model, inputs);
        const Tensor inBlocks = run(edited, inputs);
        QCOMPARE(inBlocks.shape, stored.shape);
        QVERIFY(!stored.values.empty());
        float most = 0;
        for (std::size_t i = 0; i < stored.values.size(); ++i)
            most = std::max(most, std::abs(inBlocks.values[i] - stored.values[i]));
        QVERIFY2(most <= 1e-4f, qPrintable(QString::number(double(most))));
    }

private:
    std::unique_ptr<murmela::test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestOnnxModelEdit)
#include "tst_onnxmodeledit.moc"
