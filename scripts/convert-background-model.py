#!/usr/bin/python3
"""Turns the float16 foreground-segmentation model into a float32 ONNX file OpenCV 4.6 can load.

Usage: convert-background-model.py SOURCE.onnx DESTINATION.onnx

OpenCV 4.6's ONNX importer rejects FLOAT16 tensors, so every float16 initializer and Constant
becomes float32, and the Cast nodes that only moved values between float16 and float32 are
dropped (their consumers read the Cast's input instead). Only the final mask output "output" is
kept: the side outputs of the lower decoder stages are dead weight at run time, and pruning them
removes their nodes too. Uses Debian's python3-onnx only (no network, no other packages).
"""
import sys

import numpy
import onnx
from onnx import TensorProto, numpy_helper

FLOAT_TYPES = {TensorProto.FLOAT, TensorProto.FLOAT16}
KEPT_OUTPUT = "output"


def widened(tensor):
    if tensor.data_type != TensorProto.FLOAT16:
        return tensor
    values = numpy_helper.to_array(tensor).astype(numpy.float32)
    return numpy_helper.from_array(values, tensor.name)


def convert(model):
    graph = model.graph

    for index, initializer in enumerate(graph.initializer):
        graph.initializer[index].CopyFrom(widened(initializer))

    alias = {}  # output of a dropped Cast -> the tensor it merely re-typed
    kept_nodes = []
    for node in graph.node:
        if node.op_type == "Constant":
            for attribute in node.attribute:
                if attribute.name == "value" and attribute.t.data_type == TensorProto.FLOAT16:
                    attribute.t.CopyFrom(widened(attribute.t))
        if node.op_type == "Cast":
            target = next(a.i for a in node.attribute if a.name == "to")
            if target in FLOAT_TYPES:
                alias[node.output[0]] = node.input[0]
                continue
        kept_nodes.append(node)

    def resolve(name):
        while name in alias:
            name = alias[name]
        return name

    for node in kept_nodes:
        for index, name in enumerate(node.input):
            node.input[index] = resolve(name)

    # The kept output must keep its name: when a dropped Cast produced it, rename the real
    # producer's output (and its readers) to it.
    source = resolve(KEPT_OUTPUT)
    if source != KEPT_OUTPUT:
        for node in kept_nodes:
            for index, name in enumerate(node.output):
                if name == source:
                    node.output[index] = KEPT_OUTPUT
            for index, name in enumerate(node.input):
                if name == source:
                    node.input[index] = KEPT_OUTPUT

    # Keep only the nodes the mask depends on.
    needed = {KEPT_OUTPUT}
    live = []
    for node in reversed(kept_nodes):
        if any(name in needed for name in node.output):
            live.append(node)
            needed.update(name for name in node.input if name)
    live.reverse()

    outputs = [o for o in graph.output if o.name == KEPT_OUTPUT]
    if not outputs:
        raise SystemExit("the model has no output named " + KEPT_OUTPUT)
    del graph.node[:]
    graph.node.extend(live)
    del graph.output[:]
    graph.output.extend(outputs)
    for value in list(graph.input) + list(graph.output):
        if value.type.tensor_type.elem_type == TensorProto.FLOAT16:
            value.type.tensor_type.elem_type = TensorProto.FLOAT
    # Intermediate shape hints still say float16; OpenCV infers shapes itself.
    del graph.value_info[:]
    unused = [i for i in graph.initializer if i.name not in needed]
    for initializer in unused:
        graph.initializer.remove(initializer)
    return model


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: convert-background-model.py SOURCE.onnx DESTINATION.onnx")
    model = convert(onnx.load(sys.argv[1]))
    onnx.checker.check_model(model)
    onnx.save(model, sys.argv[2])


if __name__ == "__main__":
    main()
