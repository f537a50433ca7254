#pragma once

#include <QByteArray>
#include <QIODevice>

namespace murmela {

// Edits of an ONNX model's bytes before a session loads them. Any thread.
namespace OnnxModelEdit {

struct Edited
{
    int matMuls = 0; // MatMuls edited
    bool written = false; // and the model written whole
};

/// Writes `model` to `to` with every MatMul whose weights are a per-tensor DequantizeLinear of
/// 8-bit constants (used by it alone, as they are or with their two axes swapped by a Transpose)
/// made a MatMulNBits on those 8-bit values in blocks of 32, in every graph (the branches of an If
/// too), and the nodes that made the weights removed. The runtime does not fold a
/// DequantizeLinear into a constant, so it dequantizes the whole weight on every run: for a
/// decoder's output projection over its vocabulary, most of each step's time and a float copy of
/// the weight in memory. Writes nothing (and counts no MatMul) when there is none or the bytes are
/// not a model this reads; the model is then to be loaded as it is.
Edited writeReadingQuantizedWeightsInBlocks(const QByteArray &model, QIODevice &to);

/// The same into `edited`.
Edited readQuantizedWeightsInBlocks(const QByteArray &model, QByteArray &edited);

} // namespace OnnxModelEdit

} // namespace murmela
