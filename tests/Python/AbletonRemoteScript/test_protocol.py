import unittest

import support
from support import protocol


class ProofTests(unittest.TestCase):
    def test_known_vector(self):
        self.assertEqual(protocol.proof('secret-token', 'abc123'),
                         'c85a8b12cf405a091d761218c3f9e791da97ff96d922ba10c8d3d1216b9bbcff')

    def test_only_the_exact_proof_matches(self):
        right = protocol.proof('t', 'n')
        self.assertTrue(protocol.proof_matches(right, 't', 'n'))
        for wrong in (right.upper(), right[:-1], None, 5, 'é' * 64):
            self.assertFalse(protocol.proof_matches(wrong, 't', 'n'), wrong)


class FrameTests(unittest.TestCase):
    def test_encode_is_one_compact_utf8_line(self):
        frame = protocol.encode({'name': 'Bäss\nline', 'n': [1, 2.5]})
        self.assertTrue(frame.endswith(b'\n'))
        self.assertNotIn(b'\n', frame[:-1])
        self.assertIn('Bäss'.encode('utf-8'), frame)
        self.assertNotIn(b' ', frame)

    def test_encode_refuses_what_json_cannot_carry(self):
        with self.assertRaises(ValueError):
            protocol.encode({'value': float('nan')})

    def test_decode_takes_only_objects(self):
        self.assertEqual(protocol.decode(b'{"id":1}'), {'id': 1})
        for line in (b'[1]', b'"x"', b'{"id":', b'{"v":NaN}', b'{"v":Infinity}', b'\xff', b'[' * 100000):
            with self.assertRaises(protocol.FrameError, msg=line[:20]):
                protocol.decode(line)


class LineReaderTests(unittest.TestCase):
    def test_lines_are_split_and_joined(self):
        reader = protocol.LineReader()
        reader.feed(b'{"a":1}\n{"b"')
        self.assertEqual(reader.next_line(), b'{"a":1}')
        self.assertIsNone(reader.next_line())
        reader.feed(b':2}\n')
        self.assertEqual(reader.next_line(), b'{"b":2}')

    def test_four_mebibytes_without_a_line_feed_are_the_most(self):
        reader = protocol.LineReader()
        reader.feed(b'a' * protocol.MAX_BUFFERED)
        self.assertIsNone(reader.next_line())
        reader.feed(b'a')
        with self.assertRaises(protocol.FrameError):
            reader.next_line()


if __name__ == '__main__':
    unittest.main()
