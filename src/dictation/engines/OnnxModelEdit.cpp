#include "dictation/engines/OnnxModelEdit.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include <QBuffer>
#include <QByteArrayView>
#include <QHash>
#include <QSet>

namespace murmela::OnnxModelEdit {

namespace {

// Protocol buffers' wire format, as far as an ONNX model needs it: a message is a run of fields,
// each a number, a wire type and a value; a field that is a message holds that message's bytes.
enum Wire : std::uint32_t { Varint = 0, Fixed64 = 1, Bytes = 2, Fixed32 = 5 };

struct Field
{
    std::uint32_t number = 0;
    std::uint32_t wire = 0;
    std::uint64_t varint = 0;
    QByteArrayView bytes; // the value as it stands in the source
    QByteArray replaced; // the value written instead, when `isReplaced`
    bool isReplaced = false;

    QByteArrayView value() const { return isReplaced ? QByteArrayView(replaced) : bytes; }
    void replace(QByteArray with)
    {
        replaced = std::move(with);
        isReplaced = true;
    }
};
using Message = std::vector<Field>;

// The field numbers of onnx.proto used here.
constexpr std::uint32_t kModelGraph = 7;
constexpr std::uint32_t kModelOpsetImport = 8;
constexpr std::uint32_t kOpsetDomain = 1;
constexpr std::uint32_t kOpsetVersion = 2;
constexpr std::uint32_t kGraphNode = 1;
constexpr std::uint32_t kGraphInitializer = 5;
constexpr std::uint32_t kGraphInput = 11;
constexpr std::uint32_t kGraphOutput = 12;
constexpr std::uint32_t kGraphValueInfo = 13;
constexpr std::uint32_t kNodeInput = 1;
constexpr std::uint32_t kNodeOutput = 2;
constexpr std::uint32_t kNodeOpType = 4;
constexpr std::uint32_t kNodeAttribute = 5;
constexpr std::uint32_t kNodeName = 3;
constexpr std::uint32_t kNodeDocString = 6;
constexpr std::uint32_t kNodeDomain = 7;
constexpr std::uint32_t kAttributeName = 1;
constexpr std::uint32_t kAttributeInt = 3;
constexpr std::uint32_t kAttributeInts = 8;
constexpr std::uint32_t kAttributeType = 20;
constexpr std::uint64_t kAttributeTypeInt = 2;
constexpr std::uint32_t kAttributeGraph = 6;
constexpr std::uint32_t kAttributeGraphs = 11;
constexpr std::uint32_t kTensorDims = 1;
constexpr std::uint32_t kTensorDataType = 2;
constexpr std::uint32_t kTensorFloatData = 4;
constexpr std::uint32_t kTensorInt32Data = 5;
constexpr std::uint32_t kTensorName = 8;
constexpr std::uint32_t kTensorRawData = 9;
constexpr std::uint32_t kValueInfoName = 1;
constexpr std::uint32_t kValueInfoType = 2;
constexpr std::uint32_t kTypeTensor = 1;
constexpr std::uint32_t kTensorTypeShape = 2;
constexpr std::uint32_t kShapeDim = 1;
constexpr std::uint32_t kDimensionValue = 1;
constexpr std::uint32_t kDimensionParam = 2;
constexpr std::uint64_t kFloat = 1;
constexpr std::uint64_t kUint8 = 2;
constexpr std::uint64_t kInt64 = 7;
// Values in a block of the weights: one scale and zero point each (the same for every block of a
// tensor quantized whole), and the input is quantized block by block as well.
constexpr qint64 kBlockSize = 32;

const QByteArray kMicrosoftDomain = QByteArrayLiteral("com.microsoft");

bool readVarint(QByteArrayView bytes, qsizetype &at, std::uint64_t &value)
{
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size())
            return false;
        const auto byte = std::uint8_t(bytes[at++]);
        value |= std::uint64_t(byte & 0x7f) << shift;
        if (byte < 0x80)
            return true;
    }
    return false;
}

std::optional<Message> parse(QByteArrayView bytes)
{
    Message message;
    qsizetype at = 0;
    while (at < bytes.size()) {
        std::uint64_t tag = 0;
        if (!readVarint(bytes, at, tag) || tag >> 3 == 0 || tag >> 3 > 0x1fffffff)
            return std::nullopt;
        Field field;
        field.number = std::uint32_t(tag >> 3);
        field.wire = std::uint32_t(tag & 7);
        std::uint64_t length = 0;
        switch (field.wire) {
        case Varint:
            if (!readVarint(bytes, at, field.varint))
                return std::nullopt;
            message.push_back(std::move(field));
            continue;
        case Fixed64:
            length = 8;
            break;
        case Fixed32:
            length = 4;
            break;
        case Bytes:
            if (!readVarint(bytes, at, length))
                return std::nullopt;
            break;
        default:
            return std::nullopt; // groups: not in an ONNX model
        }
        if (length > std::uint64_t(bytes.size() - at))
            return std::nullopt;
        field.bytes = bytes.sliced(at, qsizetype(length));
        at += qsizetype(length);
        message.push_back(std::move(field));
    }
    return message;
}

void writeVarint(QByteArray &to, std::uint64_t value)
{
    while (value >= 0x80) {
        to.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    to.append(char(value));
}

qsizetype varintSize(std::uint64_t value)
{
    qsizetype size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

// A field's tag and, for bytes, their length: what comes before its value.
QByteArray fieldHead(const Field &field, qsizetype length)
{
    QByteArray head;
    writeVarint(head, (std::uint64_t(field.number) << 3) | field.wire);
    if (field.wire == Varint)
        writeVarint(head, field.varint);
    else if (field.wire == Bytes)
        writeVarint(head, std::uint64_t(length));
    return head;
}

qsizetype serializedSize(const Message &message)
{
    qsizetype size = 0;
    for (const Field &field : message) {
        size += varintSize((std::uint64_t(field.number) << 3) | field.wire);
        if (field.wire == Varint)
            size += varintSize(field.varint);
        else if (field.wire == Bytes)
            size += varintSize(std::uint64_t(field.value().size())) + field.value().size();
        else
            size += field.value().size();
    }
    return size;
}

QByteArray serialize(const Message &message)
{
    QByteArray bytes;
    bytes.reserve(serializedSize(message));
    for (const Field &field : message) {
        bytes += fieldHead(field, field.value().size());
        if (field.wire != Varint)
            bytes += field.value();
    }
    return bytes;
}

bool write(QIODevice &to, QByteArrayView bytes)
{
    return to.write(bytes.data(), bytes.size()) == bytes.size();
}

// Writes `message` field by field, without a copy of it whole.
bool write(QIODevice &to, const Message &message)
{
    for (const Field &field : message) {
        if (!write(to, fieldHead(field, field.value().size())) || (field.wire != Varint && !write(to, field.value())))
            return false;
    }
    return true;
}

Field bytesField(std::uint32_t number, QByteArray value)
{
    Field field;
    field.number = number;
    field.wire = Bytes;
    field.replace(std::move(value));
    return field;
}

Field varintField(std::uint32_t number, std::uint64_t value)
{
    Field field;
    field.number = number;
    field.wire = Varint;
    field.varint = value;
    return field;
}

QList<QByteArray> strings(const Message &message, std::uint32_t number)
{
    QList<QByteArray> values;
    for (const Field &field : message) {
        if (field.number == number && field.wire == Bytes)
            values.append(field.value().toByteArray());
    }
    return values;
}

QByteArray string(const Message &message, std::uint32_t number)
{
    const QList<QByteArray> values = strings(message, number);
    return values.isEmpty() ? QByteArray() : values.last();
}

bool has(const Message &message, std::uint32_t number)
{
    for (const Field &field : message) {
        if (field.number == number)
            return true;
    }
    return false;
}

// A repeated integer field's values: one a field, or packed into one; none when unreadable.
std::optional<QList<std::uint64_t>> integers(const Message &message, std::uint32_t number)
{
    QList<std::uint64_t> values;
    for (const Field &field : message) {
        if (field.number != number)
            continue;
        if (field.wire == Varint) {
            values.append(field.varint);
        } else if (field.wire == Bytes) {
            qsizetype at = 0;
            std::uint64_t value = 0;
            while (at < field.value().size()) {
                if (!readVarint(field.value(), at, value))
                    return std::nullopt;
                values.append(value);
            }
        }
    }
    return values;
}

// A constant a graph (or one around it) holds: its shape, type and values.
struct Constant
{
    QList<qint64> dims;
    std::uint64_t type = 0;
    QByteArrayView raw; // raw_data, when the values are stored so
    std::optional<double> scalar; // the value of a tensor of one value, however stored
};
using Constants = QHash<QByteArray, Constant>;

std::optional<Constant> readConstant(const Message &tensor)
{
    Constant constant;
    std::optional<double> typed;
    const std::optional<QList<std::uint64_t>> dims = integers(tensor, kTensorDims);
    const std::optional<QList<std::uint64_t>> int32s = integers(tensor, kTensorInt32Data);
    if (!dims || !int32s)
        return std::nullopt;
    for (const std::uint64_t dim : *dims)
        constant.dims.append(qint64(dim));
    if (int32s->size() == 1)
        typed = double(std::int32_t(int32s->first()));
    for (const Field &part : tensor) {
        switch (part.number) {
        case kTensorDataType:
            constant.type = part.varint;
            break;
        case kTensorFloatData:
            if ((part.wire == Bytes || part.wire == Fixed32) && part.value().size() == 4) {
                float value = 0;
                std::memcpy(&value, part.value().data(), 4);
                typed = value;
            }
            break;
        case kTensorRawData:
            constant.raw = part.value();
            break;
        default:
            break;
        }
    }
    qint64 count = 1;
    for (const qint64 dim : std::as_const(constant.dims))
        count *= dim;
    if (count == 1) {
        if (constant.type == kFloat && constant.raw.size() == 4) {
            float value = 0;
            std::memcpy(&value, constant.raw.data(), 4);
            constant.scalar = value;
        } else if (constant.type == kUint8 && constant.raw.size() == 1) {
            constant.scalar = double(std::uint8_t(constant.raw[0]));
        } else if (constant.raw.isEmpty()) {
            constant.scalar = typed;
        }
    }
    return constant;
}

// Adds the graph's initializers to `constants`.
bool addConstants(const Message &graph, Constants &constants)
{
    for (const Field &field : graph) {
        if (field.number != kGraphInitializer || field.wire != Bytes)
            continue;
        const std::optional<Message> tensor = parse(field.value());
        if (!tensor)
            return false;
        const std::optional<Constant> constant = readConstant(*tensor);
        if (!constant)
            return false;
        constants.insert(string(*tensor, kTensorName), *constant);
    }
    return true;
}

// Calls `visit` with the bytes of every graph a node holds (an If's branches, a loop's body).
template <typename Visit> bool forEachInnerGraph(const Message &node, Visit &&visit)
{
    for (const Field &part : node) {
        if (part.number != kNodeAttribute || part.wire != Bytes)
            continue;
        const std::optional<Message> attribute = parse(part.value());
        if (!attribute)
            return false;
        for (const Field &inner : *attribute) {
            if ((inner.number == kAttributeGraph || inner.number == kAttributeGraphs) && inner.wire == Bytes
                && !visit(inner.value()))
                return false;
        }
    }
    return true;
}

// Counts, into `uses`, every name a node of `graph` (or of a graph inside one) takes as input and
// every output of `graph`.
bool countUses(QByteArrayView graphBytes, QHash<QByteArray, int> &uses)
{
    const std::optional<Message> graph = parse(graphBytes);
    if (!graph)
        return false;
    for (const Field &field : *graph) {
        if (field.wire != Bytes)
            continue;
        if (field.number == kGraphOutput) {
            const std::optional<Message> output = parse(field.value());
            if (!output)
                return false;
            ++uses[string(*output, kValueInfoName)];
        }
        if (field.number != kGraphNode)
            continue;
        const std::optional<Message> node = parse(field.value());
        if (!node)
            return false;
        for (const QByteArray &input : strings(*node, kNodeInput))
            ++uses[input];
        if (!forEachInnerGraph(*node, [&](QByteArrayView inner) { return countUses(inner, uses); }))
            return false;
    }
    return true;
}

bool isStandard(const Message &node, const char *opType)
{
    const QByteArray domain = string(node, kNodeDomain);
    return string(node, kNodeOpType) == opType && (domain.isEmpty() || domain == "ai.onnx");
}

// A Transpose that swaps the two axes of a matrix: its `perm` is 1, 0, or none (all reversed).
bool swapsAxes(const Message &transpose)
{
    int attributes = 0;
    for (const Field &part : transpose) {
        if (part.number != kNodeAttribute || part.wire != Bytes)
            continue;
        ++attributes;
        const std::optional<Message> attribute = parse(part.value());
        if (!attribute || string(*attribute, kAttributeName) != "perm"
            || integers(*attribute, kAttributeInts) != QList<std::uint64_t> {1, 0})
            return false;
    }
    return attributes <= 1;
}

QByteArray tensor(const QByteArray &name, std::uint64_t type, const QList<qint64> &dims, QByteArray raw)
{
    Message fields;
    for (const qint64 dim : dims)
        fields.push_back(varintField(kTensorDims, std::uint64_t(dim)));
    fields.push_back(varintField(kTensorDataType, type));
    fields.push_back(bytesField(kTensorName, name));
    fields.push_back(bytesField(kTensorRawData, std::move(raw)));
    return serialize(fields);
}

Field intAttribute(const char *name, std::int64_t value)
{
    return bytesField(kNodeAttribute,
        serialize({bytesField(kAttributeName, name), varintField(kAttributeInt, std::uint64_t(value)),
            varintField(kAttributeType, kAttributeTypeInt)}));
}

// The 8-bit weights of a matrix [N rows of K] in blocks, with the scale and zero point of each:
// initializers for the outermost graph, shared by every MatMul that uses them.
struct Blocked
{
    QHash<QByteArray, QByteArray> names; // the weights' name (and the scale's, the zero point's) -> their blocks'
    Message initializers;
};

// The nodes of a graph parsed, each at the index of its field (none for the other fields), with
// the node that makes each value and a node that reads it.
struct GraphNodes
{
    std::vector<std::optional<Message>> nodes;
    QHash<QByteArray, std::size_t> producer; // output name -> field holding its node
    QHash<QByteArray, std::size_t> reader; // input name -> a node of this graph reading it

    // The node `by` names for `name`, when `name` is used once and the node is a standard
    // `opType` with one output; none otherwise.
    std::optional<std::size_t> sole(const QHash<QByteArray, std::size_t> &by, const QHash<QByteArray, int> &uses,
        const QByteArray &name, const char *opType) const
    {
        if (uses.value(name) != 1 || !by.contains(name))
            return std::nullopt;
        const std::size_t at = by.value(name);
        if (!isStandard(*nodes[at], opType) || strings(*nodes[at], kNodeOutput).size() != 1)
            return std::nullopt;
        return at;
    }
};

// None when a node cannot be read.
std::optional<GraphNodes> graphNodes(const Message &graph)
{
    GraphNodes found;
    found.nodes.resize(graph.size());
    for (std::size_t i = 0; i < graph.size(); ++i) {
        const Field &field = graph[i];
        if (field.number != kGraphNode || field.wire != Bytes)
            continue;
        found.nodes[i] = parse(field.value());
        if (!found.nodes[i])
            return std::nullopt;
        for (const QByteArray &output : strings(*found.nodes[i], kNodeOutput))
            found.producer.insert(output, i);
        for (const QByteArray &input : strings(*found.nodes[i], kNodeInput))
            found.reader.insert(input, i);
    }
    return found;
}

// The graph's bytes edited, its nodes' graphs too; none when they cannot be read.
std::optional<Message> editGraph(QByteArrayView graphBytes, Constants constants, Blocked &blocked, int &edited)
{
    std::optional<Message> graph = parse(graphBytes);
    if (!graph || !addConstants(*graph, constants))
        return std::nullopt;
    QHash<QByteArray, int> uses;
    if (!countUses(graphBytes, uses))
        return std::nullopt;

    std::optional<GraphNodes> parsed = graphNodes(*graph);
    if (!parsed)
        return std::nullopt;
    std::vector<std::optional<Message>> &nodes = parsed->nodes;
    // The node that makes `name` alone, read by one node only; none otherwise.
    const auto soleProducer = [&](const QByteArray &name, const char *opType) {
        return parsed->sole(parsed->producer, uses, name, opType);
    };

    std::vector<bool> removed(graph->size(), false);
    for (std::size_t i = 0; i < graph->size(); ++i) {
        if (!nodes[i] || !isStandard(*nodes[i], "MatMul"))
            continue;
        const QList<QByteArray> inputs = strings(*nodes[i], kNodeInput);
        if (inputs.size() != 2)
            continue;
        const std::optional<std::size_t> dequantize = soleProducer(inputs[1], "DequantizeLinear");
        if (!dequantize || removed[*dequantize] || has(*nodes[*dequantize], kNodeAttribute))
            continue;
        const QList<QByteArray> quantized = strings(*nodes[*dequantize], kNodeInput);
        if (quantized.size() != 3)
            continue;
        // Per tensor: one scale and one zero point.
        const Constant scale = constants.value(quantized[1]);
        const Constant zero = constants.value(quantized[2]);
        if (scale.type != kFloat || !scale.scalar || zero.type != kUint8 || !zero.scalar)
            continue;
        // The weights as the blocks want them, K values for each of the N outputs: a matrix [N, K]
        // the model swaps the axes of, or one [K, N] swapped here.
        const std::optional<std::size_t> producedBy = soleProducer(quantized[0], "Transpose");
        const bool swappedByModel = producedBy && !removed[*producedBy] && swapsAxes(*nodes[*producedBy])
            && strings(*nodes[*producedBy], kNodeInput).size() == 1;
        const QByteArray weightsName = swappedByModel ? strings(*nodes[*producedBy], kNodeInput).first() : quantized[0];
        const Constant weights = constants.value(weightsName);
        if (weights.type != kUint8 || weights.dims.size() != 2 || weights.dims[0] <= 0 || weights.dims[1] <= 0
            || weights.raw.size() != weights.dims[0] * weights.dims[1])
            continue;
        const qint64 n = swappedByModel ? weights.dims[0] : weights.dims[1];
        const qint64 k = swappedByModel ? weights.dims[1] : weights.dims[0];
        if (k % kBlockSize != 0)
            continue;
        const QByteArray key = weightsName + '\0' + quantized[1] + '\0' + quantized[2];
        if (!blocked.names.contains(key)) {
            const QByteArray name = weightsName + "/blocks" + QByteArray::number(blocked.names.size());
            QByteArray values = weights.raw.toByteArray();
            if (!swappedByModel) {
                char *to = values.data();
                const char *from = weights.raw.data();
                for (qint64 row = 0; row < n; ++row) {
                    for (qint64 column = 0; column < k; ++column)
                        to[row * k + column] = from[column * n + row];
                }
            }
            const qint64 blocks = n * (k / kBlockSize);
            const float scaleValue = float(*scale.scalar);
            QByteArray scales(blocks * qsizetype(sizeof(float)), Qt::Uninitialized);
            for (qint64 block = 0; block < blocks; ++block)
                std::memcpy(scales.data() + block * qsizetype(sizeof(float)), &scaleValue, sizeof(float));
            blocked.initializers.push_back(
                bytesField(kGraphInitializer, tensor(name, kUint8, {n, k / kBlockSize, kBlockSize}, values)));
            blocked.initializers.push_back(
                bytesField(kGraphInitializer, tensor(name + "/scales", kFloat, {blocks}, scales)));
            blocked.initializers.push_back(bytesField(kGraphInitializer,
                tensor(name + "/zero_points", kUint8, {blocks}, QByteArray(blocks, char(int(*zero.scalar))))));
            blocked.names.insert(key, name);
        }
        const QByteArray name = blocked.names.value(key);
        Message matMul {bytesField(kNodeInput, inputs[0]), bytesField(kNodeInput, name),
            bytesField(kNodeInput, name + "/scales"), bytesField(kNodeInput, name + "/zero_points")};
        for (const Field &part : *nodes[i]) {
            if (part.number == kNodeOutput || part.number == kNodeName || part.number == kNodeDocString)
                matMul.push_back(part);
        }
        matMul.push_back(bytesField(kNodeOpType, QByteArrayLiteral("MatMulNBits")));
        matMul.push_back(bytesField(kNodeDomain, kMicrosoftDomain));
        matMul.push_back(intAttribute("K", k));
        matMul.push_back(intAttribute("N", n));
        matMul.push_back(intAttribute("bits", 8));
        matMul.push_back(intAttribute("block_size", kBlockSize));
        // Each block of the input quantized on its own, to 8 bits: as near to float as the
        // runtime's fast path for these weights goes.
        matMul.push_back(intAttribute("accuracy_level", 4));
        (*graph)[i].replace(serialize(matMul));
        removed[*dequantize] = true;
        if (swappedByModel)
            removed[*producedBy] = true;
        ++edited;
    }

    // The graphs inside nodes (an If's branches, a loop's body) see this one's constants.
    for (std::size_t i = 0; i < graph->size(); ++i) {
        if (!nodes[i] || removed[i] || (*graph)[i].isReplaced)
            continue;
        bool changed = false;
        for (Field &part : *nodes[i]) {
            if (part.number != kNodeAttribute || part.wire != Bytes)
                continue;
            std::optional<Message> attribute = parse(part.value());
            if (!attribute)
                return std::nullopt;
            bool inner = false;
            for (Field &value : *attribute) {
                if ((value.number != kAttributeGraph && value.number != kAttributeGraphs) || value.wire != Bytes)
                    continue;
                const int before = edited;
                const std::optional<Message> branch = editGraph(value.value(), constants, blocked, edited);
                if (!branch)
                    return std::nullopt;
                if (edited != before) {
                    value.replace(serialize(*branch));
                    inner = true;
                }
            }
            if (inner) {
                part.replace(serialize(*attribute));
                changed = true;
            }
        }
        if (changed)
            (*graph)[i].replace(serialize(*nodes[i]));
    }

    Message kept;
    kept.reserve(graph->size());
    for (std::size_t i = 0; i < graph->size(); ++i) {
        if (!removed[i])
            kept.push_back(std::move((*graph)[i]));
    }
    return kept;
}

// Writes the model's `fields` with the one at `graphAt` holding `graph`, field by field.
bool writeModel(QIODevice &to, const Message &fields, std::size_t graphAt, const Message &graph)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field &field = fields[i];
        const bool written = i == graphAt ? write(to, fieldHead(field, serializedSize(graph))) && write(to, graph)
                                          : write(to, Message {field});
        if (!written)
            return false;
    }
    return true;
}

// Adds to `names` every name a graph, or one inside it, gives a value or a node.
bool addNames(QByteArrayView graphBytes, QSet<QByteArray> &names)
{
    const std::optional<Message> graph = parse(graphBytes);
    if (!graph)
        return false;
    for (const Field &field : *graph) {
        if (field.wire != Bytes)
            continue;
        if (field.number == kGraphInput || field.number == kGraphOutput || field.number == kGraphValueInfo
            || field.number == kGraphInitializer) {
            const std::optional<Message> value = parse(field.value());
            if (!value)
                return false;
            names.insert(string(*value, field.number == kGraphInitializer ? kTensorName : kValueInfoName));
        }
        if (field.number != kGraphNode)
            continue;
        const std::optional<Message> node = parse(field.value());
        if (!node)
            return false;
        for (const std::uint32_t number : {kNodeInput, kNodeOutput, kNodeName}) {
            for (const QByteArray &name : strings(*node, number))
                names.insert(name);
        }
        if (!forEachInnerGraph(*node, [&](QByteArrayView inner) { return addNames(inner, names); }))
            return false;
    }
    return true;
}

// Names for what an edit adds, none of them one the model has.
struct FreshNames
{
    QSet<QByteArray> taken;

    QByteArray operator()(const QByteArray &base)
    {
        QByteArray name = base;
        for (int n = 1; taken.contains(name); ++n)
            name = base + '_' + QByteArray::number(n);
        taken.insert(name);
        return name;
    }
};

Field nodeField(const QList<QByteArray> &inputs, const QList<QByteArray> &outputs, const char *opType,
    const QByteArray &name, const Message &attributes = {})
{
    Message node;
    for (const QByteArray &input : inputs)
        node.push_back(bytesField(kNodeInput, input));
    for (const QByteArray &output : outputs)
        node.push_back(bytesField(kNodeOutput, output));
    node.push_back(bytesField(kNodeName, name));
    node.push_back(bytesField(kNodeOpType, opType));
    for (const Field &attribute : attributes)
        node.push_back(attribute);
    return bytesField(kGraphNode, serialize(node));
}

Field int64Initializer(const QByteArray &name, std::int64_t value)
{
    QByteArray raw(sizeof value, Qt::Uninitialized);
    std::memcpy(raw.data(), &value, sizeof value);
    return bytesField(kGraphInitializer, tensor(name, kInt64, {1}, raw));
}

// A Softmax over its input's last axis: `axis` -1, or left to the default, the last axis from
// opset 13 on.
bool overLastAxis(const Message &softmax)
{
    for (const Field &part : softmax) {
        if (part.number != kNodeAttribute || part.wire != Bytes)
            continue;
        const std::optional<Message> attribute = parse(part.value());
        if (!attribute || string(*attribute, kAttributeName) != "axis")
            return false;
        const std::optional<QList<std::uint64_t>> axis = integers(*attribute, kAttributeInt);
        if (!axis || *axis != QList<std::uint64_t> {std::uint64_t(-1)})
            return false;
    }
    return true;
}

// The rows of a block of a value whose rows (its next to last axis) are `rows`, a Dimension
// message: of the first blocks (⌊rows / blocks⌋) or the last (the rest); none when the rows are
// not known even by name.
std::optional<QByteArray> blockRows(QByteArrayView rows, int blocks, bool last)
{
    const std::optional<Message> dimension = parse(rows);
    if (!dimension)
        return std::nullopt;
    for (const Field &part : *dimension) {
        if (part.number == kDimensionValue && part.wire == Varint) {
            const auto whole = std::int64_t(part.varint);
            const std::int64_t first = whole / blocks;
            return serialize(
                {varintField(kDimensionValue, std::uint64_t(last ? whole - (blocks - 1) * first : first))});
        }
        if (part.number == kDimensionParam && part.wire == Bytes) {
            const QByteArray name = part.value().toByteArray();
            const QByteArray first = "floor((" + name + ")/" + QByteArray::number(blocks) + ')';
            return serialize({bytesField(
                kDimensionParam, last ? name + " - " + QByteArray::number(blocks - 1) + '*' + first : first)});
        }
    }
    return std::nullopt;
}

// Hands `edit` the message at `path` inside `message` (at each level the first field of that
// number) and writes every level back around what it made; false where a level is missing or
// cannot be read, or `edit` says so.
template <typename Edit> bool editNested(Message &message, std::span<const std::uint32_t> path, Edit &&edit)
{
    if (path.empty())
        return edit(message);
    for (Field &field : message) {
        if (field.number != path.front() || field.wire != Bytes)
            continue;
        std::optional<Message> inner = parse(field.value());
        if (!inner || !editNested(*inner, path.subspan(1), edit))
            return false;
        field.replace(serialize(*inner));
        return true;
    }
    return false;
}

// What the model says of a value (its type and shape, a ValueInfo message) said of one of its
// blocks named `name`; none when it says no shape of two axes or more.
std::optional<QByteArray> blockInfo(QByteArrayView info, const QByteArray &name, int blocks, bool last)
{
    std::optional<Message> value = parse(info);
    if (!value)
        return std::nullopt;
    constexpr std::uint32_t kToShape[] = {kValueInfoType, kTypeTensor, kTensorTypeShape};
    const bool said = editNested(*value, kToShape, [&](Message &dims) {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < dims.size(); ++i) {
            if (dims[i].number == kShapeDim && dims[i].wire == Bytes)
                at.push_back(i);
        }
        if (at.size() < 2)
            return false;
        Field &rows = dims[at[at.size() - 2]];
        const std::optional<QByteArray> replaced = blockRows(rows.value(), blocks, last);
        if (replaced)
            rows.replace(*replaced);
        return replaced.has_value();
    });
    if (!said)
        return std::nullopt;
    for (const Field &type : *value) {
        if (type.number == kValueInfoType && type.wire == Bytes)
            return serialize({bytesField(kValueInfoName, name), type});
    }
    return std::nullopt;
}

// The outermost graph with every attention in it computed in `blocks` blocks of query rows; none
// when it cannot be read.
std::optional<Message> attentionInBlocks(QByteArrayView graphBytes, int blocks, int &edited)
{
    std::optional<Message> graph = parse(graphBytes);
    QHash<QByteArray, int> uses;
    FreshNames fresh;
    if (!graph || !countUses(graphBytes, uses) || !addNames(graphBytes, fresh.taken))
        return std::nullopt;

    std::optional<GraphNodes> parsed = graphNodes(*graph);
    if (!parsed)
        return std::nullopt;
    const std::vector<std::optional<Message>> &nodes = parsed->nodes;
    QHash<QByteArray, QByteArrayView> infos; // value name -> what the model says of it
    for (const Field &field : *graph) {
        if ((field.number == kGraphValueInfo || field.number == kGraphInput) && field.wire == Bytes) {
            const std::optional<Message> info = parse(field.value());
            if (!info)
                return std::nullopt;
            infos.insert(string(*info, kValueInfoName), field.value());
        }
    }
    // The node that alone reads `name`, as its first input, and makes one output; none otherwise.
    const auto soleReader = [&](const QByteArray &name, const char *opType) -> std::optional<std::size_t> {
        const std::optional<std::size_t> at = parsed->sole(parsed->reader, uses, name, opType);
        if (!at || strings(*nodes[*at], kNodeInput).value(0) != name)
            return std::nullopt;
        return at;
    };

    std::vector<bool> removed(graph->size(), false);
    std::vector<Message> inPlace(graph->size()); // the nodes written where a context's MatMul was
    QSet<QByteArray> gone; // values no node makes any more
    Message initializers;
    Message declared; // what is known of the blocks' values
    QByteArray rowsAxis, count, countLess;
    for (std::size_t i = 0; i < graph->size(); ++i) {
        if (!nodes[i] || removed[i] || !isStandard(*nodes[i], "MatMul") || has(*nodes[i], kNodeAttribute))
            continue;
        const QList<QByteArray> inputs = strings(*nodes[i], kNodeInput);
        const QList<QByteArray> outputs = strings(*nodes[i], kNodeOutput);
        if (inputs.size() != 2 || outputs.size() != 1)
            continue;
        const std::optional<std::size_t> softmax = soleReader(outputs[0], "Softmax");
        if (!softmax || removed[*softmax] || !overLastAxis(*nodes[*softmax])
            || strings(*nodes[*softmax], kNodeInput).size() != 1)
            continue;
        const QByteArray probabilities = strings(*nodes[*softmax], kNodeOutput).first();
        const std::optional<std::size_t> context = soleReader(probabilities, "MatMul");
        if (!context || removed[*context] || has(*nodes[*context], kNodeAttribute)
            || strings(*nodes[*context], kNodeInput).size() != 2)
            continue;
        const QByteArray &queries = inputs[0];
        const QByteArray &keys = inputs[1];
        const QByteArray values = strings(*nodes[*context], kNodeInput)[1];
        const QByteArray output = strings(*nodes[*context], kNodeOutput).first();

        if (rowsAxis.isEmpty()) {
            rowsAxis = fresh(QByteArrayLiteral("attention_blocks/rows_axis"));
            count = fresh(QByteArrayLiteral("attention_blocks/count"));
            countLess = fresh(QByteArrayLiteral("attention_blocks/count_less_one"));
            initializers.push_back(int64Initializer(rowsAxis, -2));
            initializers.push_back(int64Initializer(count, blocks));
            initializers.push_back(int64Initializer(countLess, blocks - 1));
        }
        const QByteArray base = output + "/blocks";
        const auto named = [&](const QByteArray &what) { return fresh(base + '/' + what); };
        // The rows of each block: ⌊rows / blocks⌋, and the rest in the last, from the queries'
        // shape as it runs (the rows of a MatMul's first input are its next to last axis).
        const QByteArray shape = named("shape"), rows = named("rows"), part = named("part"), before = named("before"),
                         last = named("last"), sizes = named("sizes");
        Message &added = inPlace[*context];
        added.push_back(nodeField({queries}, {shape}, "Shape", named("Shape")));
        added.push_back(nodeField({shape, rowsAxis}, {rows}, "Gather", named("Gather"), {intAttribute("axis", 0)}));
        added.push_back(nodeField({rows, count}, {part}, "Div", named("Div")));
        added.push_back(nodeField({part, countLess}, {before}, "Mul", named("Mul")));
        added.push_back(nodeField({rows, before}, {last}, "Sub", named("Sub")));
        QList<QByteArray> parts(blocks - 1, part);
        parts.append(last);
        added.push_back(nodeField(parts, {sizes}, "Concat", named("Concat_sizes"), {intAttribute("axis", 0)}));
        QList<QByteArray> blockQueries;
        for (int block = 0; block < blocks; ++block)
            blockQueries.append(named("queries" + QByteArray::number(block)));
        added.push_back(nodeField({queries, sizes}, blockQueries, "Split", named("Split"), {intAttribute("axis", -2)}));
        Message softmaxAttributes;
        for (const Field &attribute : *nodes[*softmax]) {
            if (attribute.number == kNodeAttribute)
                softmaxAttributes.push_back(attribute);
        }
        // Each block's scores are read by its softmax alone and freed before the next block's are
        // made: the runtime runs a block's nodes one after another (the peak memory of a long
        // stretch falls with the blocks, see bench/README.md).
        QList<QByteArray> contexts, scoresOf, weightsOf;
        for (int block = 0; block < blocks; ++block) {
            const QByteArray number = QByteArray::number(block);
            const QByteArray scores = named("scores" + number);
            const QByteArray weights = named("probabilities" + number);
            scoresOf.append(scores);
            weightsOf.append(weights);
            contexts.append(named("context" + number));
            added.push_back(nodeField({blockQueries[block], keys}, {scores}, "MatMul", named("MatMul_scores")));
            added.push_back(nodeField({scores}, {weights}, "Softmax", named("Softmax"), softmaxAttributes));
            added.push_back(nodeField({weights, values}, {contexts.last()}, "MatMul", named("MatMul_context")));
        }
        added.push_back(nodeField(contexts, {output}, "Concat", named("Concat"), {intAttribute("axis", -2)}));
        // Every block but the last has as many rows as the others, in every layer: said so, the
        // runtime runs each block in the buffers of the one before, instead of new memory for each
        // (a fault for every page of it).
        Message said;
        for (int block = 0; block < blocks; ++block) {
            const bool lastBlock = block == blocks - 1;
            const std::pair<QByteArray, QByteArray> blockValues[] = {{queries, blockQueries[block]},
                {outputs[0], scoresOf[block]}, {outputs[0], weightsOf[block]}, {output, contexts[block]}};
            for (const auto &[whole, name] : blockValues) {
                const std::optional<QByteArray> info
                    = infos.contains(whole) ? blockInfo(infos.value(whole), name, blocks, lastBlock) : std::nullopt;
                if (!info) {
                    said.clear();
                    break;
                }
                said.push_back(bytesField(kGraphValueInfo, *info));
            }
            if (said.empty())
                break;
        }
        for (Field &info : said)
            declared.push_back(std::move(info));
        removed[i] = removed[*softmax] = removed[*context] = true;
        gone.insert(outputs[0]);
        gone.insert(probabilities);
        ++edited;
    }

    Message kept;
    kept.reserve(graph->size() + initializers.size());
    for (std::size_t i = 0; i < graph->size(); ++i) {
        for (Field &node : inPlace[i])
            kept.push_back(std::move(node));
        if (removed[i])
            continue;
        Field &field = (*graph)[i];
        // What the model said of the values no longer made.
        if (field.number == kGraphValueInfo && field.wire == Bytes) {
            const std::optional<Message> value = parse(field.value());
            if (!value)
                return std::nullopt;
            if (gone.contains(string(*value, kValueInfoName)))
                continue;
        }
        kept.push_back(std::move(field));
    }
    for (Field &initializer : initializers)
        kept.push_back(std::move(initializer));
    for (Field &info : declared)
        kept.push_back(std::move(info));
    return kept;
}

} // namespace

Edited writeReadingQuantizedWeightsInBlocks(const QByteArray &model, QIODevice &to)
{
    std::optional<Message> fields = parse(model);
    if (!fields)
        return {};
    int edited = 0;
    bool imported = false;
    std::optional<std::size_t> graphAt;
    Message graph;
    for (std::size_t i = 0; i < fields->size(); ++i) {
        const Field &field = (*fields)[i];
        if (field.wire != Bytes)
            continue;
        if (field.number == kModelOpsetImport) {
            const std::optional<Message> opset = parse(field.value());
            if (!opset)
                return {};
            imported = imported || string(*opset, kOpsetDomain) == kMicrosoftDomain;
        }
        if (field.number == kModelGraph) {
            Blocked blocked;
            std::optional<Message> edits = editGraph(field.value(), {}, blocked, edited);
            if (!edits)
                return {};
            // The blocks are the outermost graph's, seen by every graph inside it.
            graph = std::move(*edits);
            for (Field &initializer : blocked.initializers)
                graph.push_back(std::move(initializer));
            graphAt = i;
        }
    }
    if (edited == 0 || !graphAt)
        return {};
    // The runtime's own operators are a domain the model imports.
    if (!imported) {
        fields->push_back(bytesField(
            kModelOpsetImport, serialize({bytesField(kOpsetDomain, kMicrosoftDomain), varintField(kOpsetVersion, 1)})));
    }
    return {.matMuls = edited, .written = writeModel(to, *fields, *graphAt, graph)};
}

Edited readQuantizedWeightsInBlocks(const QByteArray &model, QByteArray &edited)
{
    QBuffer buffer(&edited);
    buffer.open(QIODevice::WriteOnly);
    return writeReadingQuantizedWeightsInBlocks(model, buffer);
}

Edited writeComputingAttentionInBlocks(const QByteArray &model, int blocks, QIODevice &to)
{
    if (blocks < 2)
        return {};
    const std::optional<Message> fields = parse(model);
    if (!fields)
        return {};
    std::optional<std::uint64_t> opset;
    std::optional<std::size_t> graphAt;
    for (std::size_t i = 0; i < fields->size(); ++i) {
        const Field &field = (*fields)[i];
        if (field.wire != Bytes)
            continue;
        if (field.number == kModelOpsetImport) {
            const std::optional<Message> imported = parse(field.value());
            if (!imported)
                return {};
            const QByteArray domain = string(*imported, kOpsetDomain);
            if (domain.isEmpty() || domain == "ai.onnx")
                opset = integers(*imported, kOpsetVersion).value_or(QList<std::uint64_t> {}).value(0);
        }
        if (field.number == kModelGraph)
            graphAt = i;
    }
    // Split takes the sizes as an input, and Softmax is over one axis, from opset 13 on.
    if (!opset || *opset < 13 || !graphAt)
        return {};
    int edited = 0;
    const std::optional<Message> graph = attentionInBlocks((*fields)[*graphAt].value(), blocks, edited);
    if (!graph || edited == 0)
        return {};
    return {.attentions = edited, .written = writeModel(to, *fields, *graphAt, *graph)};
}

Edited computeAttentionInBlocks(const QByteArray &model, int blocks, QByteArray &edited)
{
    QBuffer buffer(&edited);
    buffer.open(QIODevice::WriteOnly);
    return writeComputingAttentionInBlocks(model, blocks, buffer);
}

} // namespace murmela::OnnxModelEdit
