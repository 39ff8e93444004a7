#!/usr/bin/env python3
"""Writes app/QuoralSDK/Additions/PinyinTables.cpp: the toneless pinyin
syllable of every GB2312 hanzi and the initial of every code point from
U+4E00 to U+9FA5.

Level 1 of GB2312 (rows 16 to 55) is arranged by reading, so its syllables are
stored as one run of consecutive region codes per syllable. The run starts are
found from that order: every level-1 character gets the syllable that keeps
the sequence in alphabetical order while agreeing with as many characters'
readings as possible (any of a character's listed readings counts, its common
reading first). A polyphone thus takes the reading under which GB2312 files it
(地 is DI, 长 CHANG, 佛 FO). Level 2 (rows 56 to 87, arranged by radical) is
stored as a list of codes per syllable, each character with its common
reading.

The readings come from the Unihan database of the Debian package
unicode-data (/usr/share/unicode/Unihan_*.txt.bz2). Run by hand when the
tables should change; the output is committed, so the build needs neither:

    python3 scripts/gen-pinyin-table.py
"""

import bz2
import pathlib
import re
import sys
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "app" / "QuoralSDK" / "Additions" / "PinyinTables.cpp"
UNIHAN = pathlib.Path("/usr/share/unicode")
LEVEL1_ROWS, LEVEL2_ROWS, COLUMNS = (16, 55), (56, 87), 94
FIRST_CODE_POINT, LAST_CODE_POINT = 0x4E00, 0x9FA5
# Reading fields, the common reading first; a later field only adds readings.
FIELDS = ("kMandarin", "kXHC1983", "kTGHZ2013", "kHanyuPinyin", "kHanyuPinlu")
# Interjections written without a vowel keep their one-letter syllable.
SPECIAL = {"NG": "N", "HNG": "N", "HM": "M"}
# Unit characters read as two syllables, which Unihan lists without a
# Mandarin reading (decagram, hectogram, gallon, decagram, decigram, milligram,
# centigram).
UNIT_READINGS = {0x5159: "SHI", 0x5161: "BAI", 0x55E7: "JIA", 0x74E7: "SHI", 0x74F0: "FEN",
                 0x74F1: "HAO", 0x7505: "LI"}


def toneless(reading):
    """Upper-case ASCII syllable: tone marks dropped, ü written U."""
    letters = "".join(c for c in unicodedata.normalize("NFD", reading) if not unicodedata.combining(c))
    letters = re.sub(r"\(.*?\)|[0-9]", "", letters).upper()
    if not re.fullmatch(r"[A-Z]+", letters):
        return None
    return SPECIAL.get(letters, letters)


def load_readings():
    """Code point -> list of toneless syllables, the common reading first."""
    found = {}
    with bz2.open(UNIHAN / "Unihan_Readings.txt.bz2", "rt", encoding="utf-8") as lines:
        for line in lines:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3 or parts[1] not in FIELDS:
                continue
            found.setdefault(int(parts[0][2:], 16), {})[parts[1]] = parts[2]
    readings = {}
    for code_point, fields in found.items():
        ordered = []
        for field in FIELDS:
            for token in re.split(r"[ ,]", fields.get(field, "")):
                token = token.split(":")[-1]
                syllable = toneless(token) if token else None
                if syllable and syllable not in ordered:
                    ordered.append(syllable)
        if ordered:
            readings[code_point] = ordered
    return readings


def gb2312_codes():
    """Region code -> character for every assigned hanzi of GB2312."""
    codes = {}
    for row in range(LEVEL1_ROWS[0], LEVEL2_ROWS[1] + 1):
        for column in range(1, COLUMNS + 1):
            try:
                codes[row * 100 + column] = bytes([0xA0 + row, 0xA0 + column]).decode("gb2312")
            except UnicodeDecodeError:
                pass  # the unassigned tail of row 55
    return codes


def level1_runs(codes, readings):
    """[(first code, last code, syllable)] in code order, one run per syllable.

    A dynamic programme over the level-1 codes in order picks a non-decreasing
    sequence of syllables; a code costs 1 when its syllable is none of its
    readings and a little when it is not the common one."""
    order = sorted(c for c in codes if c // 100 <= LEVEL1_ROWS[1])
    options = [readings.get(ord(codes[c]), []) for c in order]
    syllables = sorted({s for o in options for s in o})
    rank = {s: i for i, s in enumerate(syllables)}
    minor = 1.0 / (len(order) + 1)

    def cost(i, s):
        o = options[i]
        if not o or s not in o:
            return 1.0
        return 0.0 if o[0] == s else minor

    infinity = float("inf")
    best = [cost(0, s) for s in syllables]
    back = []
    for i in range(1, len(order)):
        # Best previous total up to each rank (prefix minimum) and where it came from.
        prefix, where, low, at = [], [], infinity, 0
        for k, value in enumerate(best):
            if value < low:
                low, at = value, k
            prefix.append(low)
            where.append(at)
        back.append(where)
        best = [prefix[k] + cost(i, s) for k, s in enumerate(syllables)]
    k = min(range(len(syllables)), key=lambda j: best[j])
    chosen = [k]
    for where in reversed(back):
        k = where[k]
        chosen.append(k)
    chosen.reverse()

    runs = []
    for code, k in zip(order, chosen):
        syllable = syllables[k]
        if runs and runs[-1][2] == syllable:
            runs[-1][1] = code
        else:
            runs.append([code, code, syllable])
    misfits = sum(1 for i, k in enumerate(chosen) if syllables[k] not in options[i])
    return [tuple(r) for r in runs], misfits, rank


def initial_of(code_point, readings, variants, cantonese):
    """Lower-case initial of a code point's common reading. A character without
    a Mandarin reading borrows that of a variant form, then the first syllable
    of a unit character, and last the initial of its Cantonese reading."""
    for candidate in [code_point] + variants.get(code_point, []):
        if candidate in readings:
            return readings[candidate][0][0].lower()
    if code_point in UNIT_READINGS:
        return UNIT_READINGS[code_point][0].lower()
    if code_point in cantonese:
        return cantonese[code_point][0]
    return None


def load_cantonese():
    found = {}
    with bz2.open(UNIHAN / "Unihan_Readings.txt.bz2", "rt", encoding="utf-8") as lines:
        for line in lines:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 3 and parts[1] == "kCantonese":
                found[int(parts[0][2:], 16)] = parts[2]
    return found


def load_variants():
    variants = {}
    with bz2.open(UNIHAN / "Unihan_Variants.txt.bz2", "rt", encoding="utf-8") as lines:
        for line in lines:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3 or not parts[0].startswith("U+"):
                continue
            for token in parts[2].split():
                variants.setdefault(int(parts[0][2:], 16), []).append(int(token.split("<")[0][2:], 16))
    return variants


def main():
    readings = load_readings()
    variants = load_variants()
    cantonese = load_cantonese()
    codes = gb2312_codes()
    runs, misfits, _ = level1_runs(codes, readings)
    if len({r[2] for r in runs}) != len(runs):
        sys.exit("a syllable has two runs in level 1")

    level2 = {}
    for code, character in sorted(codes.items()):
        if code // 100 >= LEVEL2_ROWS[0] and ord(character) in readings:
            level2.setdefault(readings[ord(character)][0], []).append(code)

    initials = []
    unknown = []
    for code_point in range(FIRST_CODE_POINT, LAST_CODE_POINT + 1):
        letter = initial_of(code_point, readings, variants, cantonese)
        if letter is None:
            unknown.append(code_point)
            letter = "#"
        initials.append(letter)
    initials = "".join(initials)

    out = []
    out.append("// Generated by scripts/gen-pinyin-table.py from the Unihan readings.")
    out.append("// Do not edit by hand: change the script and run it again.")
    out.append("")
    out.append('#include "QuoralSDK/Additions/PinyinTables.h"')
    out.append("")
    out.append("#include <algorithm>")
    out.append("#include <iterator>")
    out.append("")
    out.append("namespace PinyinTables {")
    out.append("namespace {")
    out.append("")
    out.append("struct Run {")
    out.append("  short first;")
    out.append("  short last;")
    out.append("  const char* syllable;")
    out.append("};")
    out.append("")
    out.append("// Level 1 (rows %d to %d) is in reading order: one run of codes per syllable." % LEVEL1_ROWS)
    out.append("constexpr Run kLevel1Runs[] = {")
    line = "   "
    for first, last, syllable in runs:
        piece = ' {%d, %d, "%s"},' % (first, last, syllable)
        if len(line) + len(piece) > 100:
            out.append(line)
            line = "   "
        line += piece
    out.append(line)
    out.append("};")
    out.append("")
    out.append("// Level 2 (rows %d to %d) is in radical order: the codes of each syllable." % LEVEL2_ROWS)
    out.append("const char* level2Syllable(int code) {")
    out.append("  switch (code) {")
    for syllable in sorted(level2):
        labels = ["case %d:" % c for c in level2[syllable]]
        for start in range(0, len(labels), 8):
            out.append("    " + " ".join(labels[start:start + 8]))
        out.append('      return "%s";' % syllable)
    out.append("    default:")
    out.append('      return "";')
    out.append("  }")
    out.append("}")
    out.append("")
    out.append("// Initial of each code point from U+%04X." % FIRST_CODE_POINT)
    out.append("constexpr char kInitials[] =")
    for start in range(0, len(initials), 96):
        out.append('    "%s"' % initials[start:start + 96])
    out.append("    ;")
    out.append("static_assert(sizeof(kInitials) == %d + 1);" % len(initials))
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const char* syllableOfRegionCode(int code) {")
    out.append("  const int column = code % 100;")
    out.append("  if (column < 1 || column > %d) return \"\";" % COLUMNS)
    out.append("  if (code >= %d && code <= %d) {" % (runs[0][0], runs[-1][1]))
    out.append("    auto after = std::upper_bound(std::begin(kLevel1Runs), std::end(kLevel1Runs), code,")
    out.append("                                  [](int c, const Run& run) { return c < run.first; });")
    out.append("    const Run& run = *std::prev(after);")
    out.append('    return code <= run.last ? run.syllable : "";')
    out.append("  }")
    out.append("  return level2Syllable(code);")
    out.append("}")
    out.append("")
    out.append("char initialOfCodePoint(char32_t codePoint) {")
    out.append("  if (codePoint < 0x%X || codePoint > 0x%X) return '#';" % (FIRST_CODE_POINT, LAST_CODE_POINT))
    out.append("  return kInitials[codePoint - 0x%X];" % FIRST_CODE_POINT)
    out.append("}")
    out.append("")
    out.append("}  // namespace PinyinTables")
    OUTPUT.write_text("\n".join(out) + "\n", encoding="utf-8")

    level2_count = sum(len(v) for v in level2.values())
    syllables = sorted({r[2] for r in runs} | set(level2))
    print("%s: %d syllables (%s to %s), %d level-1 runs (%d codes off their readings), "
          "%d level-2 codes, initials %s, %d code points without a reading"
          % (OUTPUT.relative_to(ROOT), len(syllables), syllables[0], syllables[-1], len(runs), misfits,
             level2_count, "".join(sorted(set(initials))), len(unknown)))
    if unknown:
        print("without a reading: " + " ".join("U+%04X" % c for c in unknown))


if __name__ == "__main__":
    main()
