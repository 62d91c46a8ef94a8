#!/usr/bin/env python3
"""Builds the English rhyme resources from Debian's Festival lexicons.

usage: make_lyrics_dictionary.py CMU_LEXICON POSLEX OUT_FOLDER

Writes OUT_FOLDER/cmudict.dict (the CMU text form: upper-case phones, every
vowel with its syllable's stress digit, schwa "ax" as AH0, a word's second
pronunciation as "word(2)") and OUT_FOLDER/en-rank.txt (words by summed
probability over their tags, most likely first).
"""
import math
import os
import re
import sys
import tempfile

VOWELS = {"aa", "ae", "ah", "ao", "aw", "ax", "ay", "eh", "er", "ey", "ih", "iy", "ow", "oy", "uh", "uw"}
ENTRY = re.compile(r'^\("((?:[^"\\]|\\.)*)" \S+ \((.*)\)\)\s*$')
SYLLABLE = re.compile(r"\(\(([^()]*)\) (\d)\)")
POSLEX = re.compile(r'^\("((?:[^"\\]|\\.)*)" \((.*)\) \(\) \)\s*$')
# Tags are words; the numbered pseudo-tags are not probabilities of the word.
TAG = re.compile(r"\([^\d\s()]\S* (-?[0-9.]+)\)")


def phones(syllables):
    out = []
    for body, stress in SYLLABLE.findall(syllables):
        for phone in body.split():
            if phone == "ax":
                out.append("AH0")
            elif phone in VOWELS:
                out.append(phone.upper() + stress)
            else:
                out.append(phone.upper())
    return " ".join(out)


def write_atomically(path, text):
    folder = os.path.dirname(path)
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".tmp-")
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, path)


def dictionary(lexicon):
    seen = {}
    lines = []
    with open(lexicon, encoding="latin-1") as f:
        for line in f:
            m = ENTRY.match(line)
            if not m:
                continue
            word, pronunciation = m.group(1), phones(m.group(2))
            if not pronunciation or " " in word:
                continue
            known = seen.setdefault(word, [])
            if pronunciation in known:
                continue
            known.append(pronunciation)
            name = word if len(known) == 1 else "%s(%d)" % (word, len(known))
            lines.append("%s  %s\n" % (name, pronunciation))
    return "".join(lines)


def ranks(poslex):
    total = {}
    with open(poslex, encoding="latin-1") as f:
        for line in f:
            m = POSLEX.match(line)
            if not m:
                continue
            word = m.group(1).lower()
            if not re.fullmatch(r"[a-z][a-z'-]*", word):
                continue
            total[word] = total.get(word, 0.0) + sum(math.exp(float(p)) for p in TAG.findall(m.group(2)))
    return "".join(w + "\n" for w, _ in sorted(total.items(), key=lambda item: (-item[1], item[0])))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    lexicon, poslex, out = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    write_atomically(os.path.join(out, "cmudict.dict"), dictionary(lexicon))
    write_atomically(os.path.join(out, "en-rank.txt"), ranks(poslex))


if __name__ == "__main__":
    main()
