#pragma once

#include <QByteArray>
#include <QIODevice>

namespace murmela {

// Edits of an ONNX model's bytes before a session loads them. Any thread.
namespace OnnxModelEdit {

struct Edited
{
    int matMuls = 0; // MatMuls edited
    int attentions = 0; // attentions computed in blocks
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

/// Writes `model` to `to` with every attention of its outermost graph (a MatMul of queries and keys
/// read by a Softmax over its last axis alone, read alone by a MatMul as its first input) computed
/// in `blocks` blocks of query rows, one after another: the queries split along their rows into
/// parts of ⌊rows / blocks⌋ (the rest in the last), each part's scores, their softmax and its
/// context, and the contexts joined under the original name. The same sums, but for the runtime's
/// own folding of the stored graph's scalings (a word now and then reads otherwise, as between its
/// optimiser's levels); the scores of the whole, rows × rows for each head, never live at once, only
/// one block's. Writes nothing
/// when there is none, `blocks` is under 2, or the bytes are not a model of opset 13 or later this
/// reads; the model is then to be loaded as it is.
Edited writeComputingAttentionInBlocks(const QByteArray &model, int blocks, QIODevice &to);

/// The same into `edited`.
Edited computeAttentionInBlocks(const QByteArray &model, int blocks, QByteArray &edited);

} // namespace OnnxModelEdit

} // namespace murmela
