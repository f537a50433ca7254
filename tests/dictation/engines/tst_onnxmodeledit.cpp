#include <QDir>
#include <QFile>
#include <QtTest>

#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/MoonshineBackend.h"
#include "dictation/engines/OnnxModelEdit.h"
#include "support/TestMain.h"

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

QByteArray readModel(const QString &name)
{
    const QString folder = murmela::MoonshineBackend().resolveModelFolder(murmela::LocalEngine::kModelIdentifier);
    QFile file(QDir(folder).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestOnnxModelEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
};

MURMELA_TEST_GUILESS_MAIN(TestOnnxModelEdit)
#include "tst_onnxmodeledit.moc"
