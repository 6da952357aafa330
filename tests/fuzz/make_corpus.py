#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into tests/fuzz/corpus/TARGET/.

Each seed is a small input in the target's own input format (see the comment
at the top of each *_fuzz.cpp) that reaches one feature, so that the fuzzer
starts from inputs that already get past the first checks. Run it again
after changing a seed; the files are named by a hash of their content.
"""

import hashlib
import pathlib
import shutil


def sj(text):
    return text.encode("cp932")


def numeric_value():
    texts = ["12", "  12", "1 2", "\t\n 12", "-3", "+7", ".5", "5.", "1E3", "2D1", "1e-2",
             "1.5E+1", "5E+", "1 E 2", "1.2.3", "007", "1E39", "1E-50", "1D308", "1D309",
             "1E-320", "&H10", "&hFFFF", "&H10000", "&O17", "&17", "&", "&H", "&J2121",
             "&K9494", "&J", "&K0000", "5%", "32768%", "-32768%", "70000&", "2147483648&",
             "1.5%", "5.5!", "1E3#", "&HFFFF&", "abc", "+", ".", "12abc"]
    wide = ["１０", "　１２", "－３", "．５", "１Ｅ３", "＆Ｈ１Ｆ", "＆ｈｆｆ", "５％", "１２問"]
    return [t.encode() for t in texts] + [sj(t) for t in wide]


def input_items():
    def shape(kinds):
        # bits 0..1: count - 1; bit 2 + k: 1 for a number target
        bits = len(kinds) - 1
        for k, kind in enumerate(kinds):
            if kind == "n":
                bits |= 1 << (2 + k)
        return bytes([bits])

    cases = [("t", b"hello"), ("t", b"  two words  "), ("t", b'"quoted, text"'),
             ("t", b'"open quote'), ("t", b'"a" ,'), ("t", b'"a" b'), ("n", b" 12 "),
             ("n", b"&H10"), ("n", b"1E39"), ("n", b"12abc"), ("n", b""), ("n", b"&J"),
             ("n", b"5.5%"), ("tn", b"abc,12"), ("nt", b"12,abc"), ("nn", b"1,2"),
             ("nn", b"1,2,3"), ("nnn", b"1,,3"), ("tttt", b"a,b,c,d"), ("tn", b'"x,y",  3'),
             ("t", sj("　全角　")), ("n", sj("１２")), ("tt", sj("あ,い")), ("t", b"\x81,")]
    return [shape(kinds) + line for kinds, line in cases]


def tone_string():
    variables = b"CDE\nX\x03\x00\x00;\nO6L64B\n12.5 70000\n"
    calls = [b"PT120L4O4CDEFGAB", b"PMBT255L64CDEFGAB>C<C", b"PO6B O0C N84 N0 N1",
             b"PP4 P0 P64 P4.. R", b"PC#D-E+F-", b"PB#", b"PMLCDE MSCDE MNCDE",
             b"PT=\x04\x00\x00;C", b"PL=\x04\x01\x00;C", b"PX\x03\x00\x00;D", b"PX\x03\x01\x00;",
             b"PX\x03\x05\x00;", b"PX\x04\x00\x00;", b"PMB" + b"C" * 60, b"PMBL1T32C.",
             b"PC64C8.C99C12345", b"PT31C", b"PO7C", b"PL65C", b"PN85", b"P>>>>>>>C<<<<<<<<C",
             b"Pc d e f g a b", b"PMX", b"PX", b"PT+-120C", b"PL=", b"PL\t4 C"]
    seeds = [variables + call + b"\n" for call in calls]
    seeds.append(variables + b"PMBCDEFG\nR\nPCDE\n")
    seeds.append(variables + b"A\nPCDE\nR\nA\nPMBCDE\n")
    return seeds


def key_decoder():
    def steps(*chunks, step=0, look=False):
        out = b""
        for chunk in chunks:
            assert len(chunk) <= 15
            out += bytes([len(chunk) | step << 4 | (0x80 if look else 0)]) + chunk
        return out

    keys = [b"\x1bOP", b"\x1bOQ", b"\x1b[15~", b"\x1b[21~", b"\x1b[24~", b"\x1b[23;5~",
            b"\x1b[1;2P", b"\x1bO2P", b"\x1b[25~", b"\x1b[A", b"\x1bOD", b"\x1b[1;5C", b"\x1b[a",
            b"\x1bOa", b"\x1b[H", b"\x1b[1~", b"\x1b[7~", b"\x1b[4~", b"\x1b[2~", b"\x1b[3~",
            b"\x1b[5~", b"\x1b[6~", b"\x1b[Z", b"\x1bOM", b"\x1bOj", b"\x1b[[A", b"\x1b[[E",
            b"\x1b[3$", b"\x1b[3^", b"\x1b[3@", b"\x1b\x1b[A", b"\x1bx", b"\x1b\x7f", b"\x03",
            b"\x13", b"\x7f", b"\x00", b"ab\r", "あ".encode(), "ｱ".encode(), "😀".encode(),
            b"\xe3\x81", b"\xc0\xaf"]
    seeds = [steps(k) for k in keys]
    seeds.append(steps(b"\x1b[200~he", b"llo\x1b[20", b"1~x"))
    seeds.append(steps(b"\x1b", step=4, look=True) + steps(b"", step=4, look=True))
    seeds.append(steps(b"\x1b", b"[", b"A", step=3))
    seeds.append(steps(b"\x1b", step=0) + steps(b"[A", step=5))
    seeds.append(steps(b"\x1b[" + b"1" * 13, b"1" * 15, b"1" * 15, b"~"))
    seeds.append(steps("あい".encode()[:4], "あい".encode()[4:]))
    return seeds


def line_editor():
    special = {"insert": 0x96, "del": 0x97, "up": 0x98, "left": 0x99, "right": 0x9A,
               "down": 0x9B, "home": 0x9C, "help": 0x9D, "f1": 0x80, "rollUp": 0x94}
    aa = sj("あ")
    wide = bytes([0x00, aa[0] - 0x81]) + bytes([aa[1] - 0x40 - (1 if aa[1] > 0x7F else 0)])
    pause = b"\xfe"
    seeds = [b"abc\r", b"abc" + bytes([special["left"]] * 2) + b"X\r",
             b"abcdef" + bytes([special["home"], special["insert"]]) + b"12" + bytes([special["del"]]),
             b"hello\x08\x08\x02\x05\x06\x0b\x0e\x12\x1b", b"a" * 255 + b"b", b"a" * 80 + b"\r" + b"b" * 90,
             (b"\xe0\x41" * 130), b"x" * 9 + b"\xe0\x41" * 8, wide * 40 + pause + b"\r",
             pause.join([b"a"] * 20), b"\x14abc\x14\r", b"abc\x03", b"abcdefgh\x08" * 3,
             bytes([special["insert"]]) + b"\xe0\x41" + bytes([special["left"]]) + b"z" * 200,
             bytes([special["f1"], special["rollUp"], special["up"], special["down"], special["help"]]),
             (b"abc" + bytes([special["right"]] * 3) + b"\r") * 30, b"\x09\x09text\x1bnew\r"]
    return seeds


TARGETS = {"numeric_value_fuzz": numeric_value, "input_items_fuzz": input_items,
           "tone_string_fuzz": tone_string, "key_decoder_fuzz": key_decoder,
           "line_editor_fuzz": line_editor}


def main():
    root = pathlib.Path(__file__).resolve().parent / "corpus"
    for target, seeds in TARGETS.items():
        folder = root / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for seed in seeds():
            (folder / hashlib.sha1(seed).hexdigest()[:16]).write_bytes(seed)


if __name__ == "__main__":
    main()
