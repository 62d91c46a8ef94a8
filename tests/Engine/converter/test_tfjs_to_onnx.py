"""The pitch model's converter refuses, by name, what it does not handle."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

CONVERTER = os.path.join(os.path.dirname(__file__), "..", "..", "..", "Engine", "tools", "tfjs_to_onnx.py")


def attr_text(text):
    import base64
    return {"s": base64.b64encode(text.encode()).decode()}


class Refusals(unittest.TestCase):
    def convert(self, nodes, weights=()):
        """Writes a graph model of `nodes` (after a placeholder "x") and converts it."""
        with tempfile.TemporaryDirectory() as folder:
            data = b"".join(np.asarray(value, dtype).tobytes() for _, value, dtype in weights)
            with open(os.path.join(folder, "weights.bin"), "wb") as f:
                f.write(data)
            placeholder = {"name": "x", "op": "Placeholder",
                           "attr": {"dtype": {"type": "DT_FLOAT"},
                                    "shape": {"shape": {"dim": [{"size": "-1"}, {"size": "8"}, {"size": "1"}]}}}}
            consts = [{"name": name, "op": "Const", "attr": {}} for name, _, _ in weights]
            model = {"format": "graph-model",
                     "modelTopology": {"node": [placeholder] + consts + nodes},
                     "weightsManifest": [{"paths": ["weights.bin"], "weights": [
                         {"name": name, "shape": list(np.shape(value)), "dtype": np.dtype(dtype).name}
                         for name, value, dtype in weights]}]}
            source = os.path.join(folder, "model.json")
            with open(source, "w") as f:
                json.dump(model, f)
            target = os.path.join(folder, "out.onnx")
            result = subprocess.run([sys.executable, CONVERTER, source, target], capture_output=True, text=True)
            return result.returncode, result.stderr, os.path.exists(target)

    def test_unknown_operations_are_named(self):
        cases = [
            ([{"name": "y", "op": "Softmax", "input": ["x"]}], [], "operation Softmax (y)"),
            ([{"name": "y", "op": "MirrorPad", "input": ["x", "p"], "attr": {"mode": attr_text("SYMMETRIC")}}],
             [("p", [[0, 0], [1, 1], [0, 0]], np.int32)], "MirrorPad mode SYMMETRIC (y)"),
            ([{"name": "y", "op": "_FusedConv2D", "input": ["x", "w", "b"],
               "attr": {"fused_ops": {"list": {"s": [attr_text("BiasAdd")["s"], attr_text("Elu")["s"]]}},
                        "num_args": {"i": "1"}}}],
             [("w", np.zeros([1, 1, 1, 1]), np.float32), ("b", [0.0], np.float32)], "_FusedConv2D with BiasAdd+Elu (y)"),
            ([{"name": "y", "op": "Transpose", "input": ["x", "x"]}], [], "input x must be a constant"),
        ]
        for nodes, weights, reason in cases:
            with self.subTest(reason=reason):
                code, stderr, written = self.convert(nodes, weights)
                self.assertEqual(code, 1, stderr)
                self.assertIn("cannot convert: " + reason, stderr)
                self.assertFalse(written)


if __name__ == "__main__":
    unittest.main()
