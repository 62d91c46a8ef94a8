#!/usr/bin/python3
"""Converts the pitch model's TensorFlow.js graph model into one ONNX file.

Usage: tfjs_to_onnx.py MODEL_JSON OUTPUT_ONNX

Handles exactly the operations that graph uses and refuses any other by name.
Tensors keep TensorFlow's NHWC layout; each convolution is wrapped in
transposes to ONNX's NCHW, which the runtime's optimiser folds away.
The input and outputs take the names of the model's saved signature:
"serving_default_input_2:0" and "StatefulPartitionedCall:0" (contour),
":1" (note activations) and ":2" (onset activations).
"""

import base64
import json
import os
import sys
import tempfile

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 17
INPUT_NAME = "serving_default_input_2:0"
OUTPUT_NAMES = {"Identity": ("StatefulPartitionedCall:0", ["batch", 172, 264]),
                "Identity_1": ("StatefulPartitionedCall:1", ["batch", 172, 88]),
                "Identity_2": ("StatefulPartitionedCall:2", ["batch", 172, 88])}
DTYPES = {"float32": np.float32, "int32": np.int32}
TF_DTYPES = {"DT_FLOAT": TensorProto.FLOAT, "DT_INT32": TensorProto.INT32}


class Refused(Exception):
    pass


def attr_int(node, name, default=0):
    value = node.get("attr", {}).get(name)
    return int(value["i"]) if value and "i" in value else default


def attr_ints(node, name):
    value = node.get("attr", {}).get(name, {}).get("list", {})
    return [int(i) for i in value.get("i", [])]


def attr_text(node, name, default=""):
    value = node.get("attr", {}).get(name)
    return base64.b64decode(value["s"]).decode() if value and "s" in value else default


def attr_texts(node, name):
    value = node.get("attr", {}).get(name, {}).get("list", {})
    return [base64.b64decode(s).decode() for s in value.get("s", [])]


def read_weights(model, folder):
    consts = {}
    for group in model["weightsManifest"]:
        data = b"".join(open(os.path.join(folder, path), "rb").read() for path in group["paths"])
        offset = 0
        for entry in group["weights"]:
            if "quantization" in entry:
                raise Refused(f"quantized weight {entry['name']}")
            dtype = DTYPES.get(entry["dtype"])
            if dtype is None:
                raise Refused(f"weight type {entry['dtype']}")
            count = int(np.prod(entry["shape"])) if entry["shape"] else 1
            size = count * np.dtype(dtype).itemsize
            consts[entry["name"]] = np.frombuffer(data, dtype, count, offset).reshape(entry["shape"]).copy()
            offset += size
    return consts


class Converter:
    def __init__(self, model, folder):
        self.nodes = []
        self.initializers = []
        self.consts = read_weights(model, folder)
        self.graph_nodes = model["modelTopology"]["node"]
        self.counter = 0
        self.initialized = set()

    def fresh(self, base):
        self.counter += 1
        return f"{base}__{self.counter}"

    def const_input(self, name):
        name = name.split(":")[0]
        if name not in self.consts:
            raise Refused(f"input {name} must be a constant")
        return self.consts[name]

    def constant(self, value, base="const"):
        name = self.fresh(base)
        self.initializers.append(numpy_helper.from_array(np.asarray(value), name))
        return name

    def ref(self, name):
        """An ONNX value name for a TensorFlow input reference."""
        name = name.lstrip("^")
        node, _, port = name.partition(":")
        if port not in ("", "0"):
            raise Refused(f"output {port} of {node}")
        if node in self.consts and node not in self.initialized:
            self.initializers.append(numpy_helper.from_array(self.consts[node], node))
            self.initialized.add(node)
        return node

    def add(self, op, inputs, outputs, **attrs):
        self.nodes.append(helper.make_node(op, inputs, outputs, **attrs))

    def convert(self):
        graph_inputs = []
        for node in self.graph_nodes:
            op, name, inputs = node["op"], node["name"], node.get("input", [])
            handler = getattr(self, "op_" + op, None)
            if handler is None:
                raise Refused(f"operation {op} ({name})")
            if op == "Placeholder":
                graph_inputs.append(handler(node))
            else:
                handler(node, name, inputs)
        outputs = []
        for tf_name, (onnx_name, shape) in OUTPUT_NAMES.items():
            self.add("Identity", [tf_name], [onnx_name])
            outputs.append(helper.make_tensor_value_info(onnx_name, TensorProto.FLOAT, shape))
        graph = helper.make_graph(self.sorted_nodes(), "basic_pitch", graph_inputs, outputs, self.initializers)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                                  producer_name="tavrel-tfjs-to-onnx")
        model.ir_version = 8
        onnx.checker.check_model(model)
        return model

    def sorted_nodes(self):
        """The nodes in an order where each comes after what it reads."""
        known = {i.name for i in self.initializers} | {INPUT_NAME}
        pending, ordered = list(self.nodes), []
        while pending:
            ready = [n for n in pending if all(i in known for i in n.input if i)]
            if not ready:
                raise Refused("the graph has a cycle or reads an unknown value: "
                              + ", ".join(sorted({i for n in pending for i in n.input if i not in known})[:5]))
            for n in ready:
                ordered.append(n)
                known.update(n.output)
            pending = [n for n in pending if n not in ready]
        return ordered

    # Graph plumbing

    def op_Placeholder(self, node):
        dims = [int(d["size"]) for d in node["attr"]["shape"]["shape"]["dim"]]
        shape = ["batch" if d < 0 else d for d in dims]
        self.add("Identity", [INPUT_NAME], [node["name"]])
        return helper.make_tensor_value_info(INPUT_NAME, TF_DTYPES[node["attr"]["dtype"]["type"]], shape)

    def op_Const(self, node, name, inputs):
        if name not in self.consts:
            raise Refused(f"constant {name} without weights")

    def op_Identity(self, node, name, inputs):
        self.add("Identity", [self.ref(inputs[0])], [name])

    # Shape arithmetic (int32 like TensorFlow; ONNX takes int64 where it must)

    def op_Shape(self, node, name, inputs):
        shape = self.fresh(name)
        self.add("Shape", [self.ref(inputs[0])], [shape])
        out = TF_DTYPES[node["attr"].get("out_type", {"type": "DT_INT32"})["type"]]
        self.add("Cast", [shape], [name], to=out)

    def op_Pack(self, node, name, inputs):
        axis = self.constant(np.array([attr_int(node, "axis")], np.int64))
        parts = []
        for i in inputs:
            part = self.fresh(name)
            self.add("Unsqueeze", [self.ref(i), axis], [part])
            parts.append(part)
        self.add("Concat", parts, [name], axis=attr_int(node, "axis"))

    def op_ConcatV2(self, node, name, inputs):
        axis = int(self.const_input(inputs[-1]))
        self.add("Concat", [self.ref(i) for i in inputs[:-1]], [name], axis=axis)

    def op_Reshape(self, node, name, inputs):
        shape = self.fresh(name)
        self.add("Cast", [self.ref(inputs[1])], [shape], to=TensorProto.INT64)
        self.add("Reshape", [self.ref(inputs[0]), shape], [name])

    def op_ExpandDims(self, node, name, inputs):
        axis = np.asarray(self.const_input(inputs[1]), np.int64).reshape([1])
        self.add("Unsqueeze", [self.ref(inputs[0]), self.constant(axis)], [name])

    def op_Squeeze(self, node, name, inputs):
        dims = attr_ints(node, "squeeze_dims")
        if not dims:
            raise Refused(f"Squeeze without dimensions ({name})")
        self.add("Squeeze", [self.ref(inputs[0]), self.constant(np.array(dims, np.int64))], [name])

    def op_Transpose(self, node, name, inputs):
        perm = [int(p) for p in self.const_input(inputs[1])]
        self.add("Transpose", [self.ref(inputs[0])], [name], perm=perm)

    def op_StridedSlice(self, node, name, inputs):
        begin = [int(v) for v in self.const_input(inputs[1])]
        end = [int(v) for v in self.const_input(inputs[2])]
        strides = [int(v) for v in self.const_input(inputs[3])]
        begin_mask, end_mask = attr_int(node, "begin_mask"), attr_int(node, "end_mask")
        shrink, new_axis = attr_int(node, "shrink_axis_mask"), attr_int(node, "new_axis_mask")
        if attr_int(node, "ellipsis_mask"):
            raise Refused(f"StridedSlice with an ellipsis ({name})")
        big = np.iinfo(np.int64).max
        starts, ends, axes, steps, squeeze, unsqueeze = [], [], [], [], [], []
        data_axis = 0
        for i in range(len(begin)):
            bit = 1 << i
            if new_axis & bit:
                unsqueeze.append(i)
                continue
            step = strides[i]
            if step == 0:
                raise Refused(f"StridedSlice with a zero stride ({name})")
            if shrink & bit:
                b = begin[i]
                starts.append(b)
                ends.append(b + 1 if b != -1 else big)
                steps.append(1)
                squeeze.append(data_axis)
            else:
                starts.append((0 if step > 0 else big) if begin_mask & bit else begin[i])
                ends.append((big if step > 0 else -big) if end_mask & bit else end[i])
                steps.append(step)
            axes.append(data_axis)
            data_axis += 1
        current = self.ref(inputs[0])
        if axes:
            sliced = self.fresh(name)
            self.add("Slice", [current, self.constant(np.array(starts, np.int64)),
                               self.constant(np.array(ends, np.int64)),
                               self.constant(np.array(axes, np.int64)),
                               self.constant(np.array(steps, np.int64))], [sliced])
            current = sliced
        if squeeze:
            squeezed = self.fresh(name)
            self.add("Squeeze", [current, self.constant(np.array(squeeze, np.int64))], [squeezed])
            current = squeezed
        if unsqueeze:
            # New axes are counted in the spec, so with no shrinking their spec
            # positions are their output positions.
            if squeeze:
                raise Refused(f"StridedSlice both adding and removing axes ({name})")
            expanded = self.fresh(name)
            self.add("Unsqueeze", [current, self.constant(np.array(unsqueeze, np.int64))], [expanded])
            current = expanded
        self.add("Identity", [current], [name])

    def op_Pad(self, node, name, inputs):
        self.pad(name, inputs, "constant")

    def op_MirrorPad(self, node, name, inputs):
        mode = attr_text(node, "mode")
        if mode != "REFLECT":
            raise Refused(f"MirrorPad mode {mode} ({name})")
        self.pad(name, inputs, "reflect")

    def pad(self, name, inputs, mode):
        paddings = np.asarray(self.const_input(inputs[1]), np.int64)
        pads = np.concatenate([paddings[:, 0], paddings[:, 1]])
        self.add("Pad", [self.ref(inputs[0]), self.constant(pads)], [name], mode=mode)

    # Convolution

    def conv(self, node, name, x, w, bias):
        if attr_text(node, "data_format", "NHWC") != "NHWC":
            raise Refused(f"convolution layout {attr_text(node, 'data_format')} ({name})")
        strides, dilations = attr_ints(node, "strides"), attr_ints(node, "dilations") or [1, 1, 1, 1]
        padding = attr_text(node, "padding")
        attrs = {"strides": strides[1:3], "dilations": dilations[1:3]}
        if padding == "SAME":
            attrs["auto_pad"] = "SAME_UPPER"
        elif padding == "VALID":
            attrs["pads"] = [0, 0, 0, 0]
        else:
            raise Refused(f"convolution padding {padding} ({name})")
        nchw, weights, out = self.fresh(name), self.fresh(name), self.fresh(name)
        self.add("Transpose", [x], [nchw], perm=[0, 3, 1, 2])
        self.add("Transpose", [w], [weights], perm=[3, 2, 0, 1])  # HWIO to OIHW
        self.add("Conv", [nchw, weights] + ([bias] if bias else []), [out], **attrs)
        self.add("Transpose", [out], [name], perm=[0, 2, 3, 1])

    def op_Conv2D(self, node, name, inputs):
        self.conv(node, name, self.ref(inputs[0]), self.ref(inputs[1]), None)

    def op__FusedConv2D(self, node, name, inputs):
        fused = attr_texts(node, "fused_ops")
        if fused not in (["BiasAdd"], ["BiasAdd", "Relu"]) or attr_int(node, "num_args") != 1:
            raise Refused(f"_FusedConv2D with {'+'.join(fused)} ({name})")
        target = self.fresh(name) if "Relu" in fused else name
        self.conv(node, target, self.ref(inputs[0]), self.ref(inputs[1]), self.ref(inputs[2]))
        if "Relu" in fused:
            self.add("Relu", [target], [name])

    # Reductions

    def reduce(self, node, name, inputs, op):
        axes = np.asarray(self.const_input(inputs[1]), np.int64).reshape([-1])
        keep = 1 if node.get("attr", {}).get("keep_dims", {}).get("b") else 0
        if op == "ReduceSum":
            self.add(op, [self.ref(inputs[0]), self.constant(axes)], [name], keepdims=keep)
        else:
            self.add(op, [self.ref(inputs[0])], [name], axes=[int(a) for a in axes], keepdims=keep)

    def op_Sum(self, node, name, inputs):
        self.reduce(node, name, inputs, "ReduceSum")

    def op_Max(self, node, name, inputs):
        self.reduce(node, name, inputs, "ReduceMax")

    def op_Min(self, node, name, inputs):
        self.reduce(node, name, inputs, "ReduceMin")

    # Element-wise arithmetic

    def unary(self, op):
        return lambda node, name, inputs: self.add(op, [self.ref(inputs[0])], [name])

    def binary(self, op):
        return lambda node, name, inputs: self.add(op, [self.ref(inputs[0]), self.ref(inputs[1])], [name])

    def __getattr__(self, attribute):
        table = {"op_Neg": ("unary", "Neg"), "op_Log": ("unary", "Log"), "op_Sqrt": ("unary", "Sqrt"),
                 "op_Sigmoid": ("unary", "Sigmoid"), "op_Add": ("binary", "Add"),
                 "op_AddV2": ("binary", "Add"), "op_Sub": ("binary", "Sub"), "op_Mul": ("binary", "Mul")}
        if attribute in table:
            kind, op = table[attribute]
            return getattr(self, kind)(op)
        raise AttributeError(attribute)

    def op_Square(self, node, name, inputs):
        x = self.ref(inputs[0])
        self.add("Mul", [x, x], [name])

    def op_DivNoNan(self, node, name, inputs):
        x, y = self.ref(inputs[0]), self.ref(inputs[1])
        zero, is_zero, quotient = self.constant(np.array(0, np.float32)), self.fresh(name), self.fresh(name)
        self.add("Equal", [y, zero], [is_zero])
        self.add("Div", [x, y], [quotient])
        self.add("Where", [is_zero, zero, quotient], [name])


def main(argv):
    if len(argv) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    source, target = argv[1], argv[2]
    with open(source) as f:
        model = json.load(f)
    if model.get("format") != "graph-model":
        print(f"{source}: not a TensorFlow.js graph model", file=sys.stderr)
        return 1
    try:
        converted = Converter(model, os.path.dirname(os.path.abspath(source))).convert()
    except Refused as refusal:
        print(f"{source}: cannot convert: {refusal}", file=sys.stderr)
        return 1
    folder = os.path.dirname(os.path.abspath(target))
    os.makedirs(folder, exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".nmp-", suffix=".onnx")
    try:
        os.chmod(temporary, 0o644)
        with os.fdopen(handle, "wb") as f:
            f.write(converted.SerializeToString())
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
