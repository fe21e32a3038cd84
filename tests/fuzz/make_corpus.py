#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora: saved states as the plug-in writes them and near misses
(wrong magic, lengths larger and smaller than the data, odd XML, huge and non-numeric values,
duplicate and unknown children), each also with the framework's VST3 trailer, intact and
damaged. Run from anywhere: python3 tests/fuzz/make_corpus.py (the output is committed)."""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
IDS = ["amount", "decay", "delayAmount", "delayTone", "glitter", "glitterTone",
       "reverbAmount", "reverbTone", "time", "tone"]
MAGIC = 0x21324356
HEADER = '<?xml version="1.0" encoding="UTF-8"?> '


def params(values):
    return "".join(f'<PARAM id="{i}" value="{v}"/>' for i, v in values)


def document(children, root="Parameters"):
    return f"{HEADER}<{root}>{children}</{root}>"


def wrap(xml, magic=MAGIC, length=None):
    body = xml.encode()
    return struct.pack("<II", magic, len(body) if length is None else length & 0xFFFFFFFF) + body + b"\0"


def private_data(bypassed):
    # A value tree with one property, as the framework writes it: type name, property count,
    # name, the value (its size, then one byte: 2 true, 3 false), child count.
    return b"JUCEPrivateData\0\x01\x01Bypass\0\x01\x01" + (b"\x02" if bypassed else b"\x03") + b"\0"


def with_private_data(state, private):
    return state + b"\0" * 8 + private + struct.pack("<Q", len(private)) + b"JUCEPrivateData"


def with_trailer(state, bypassed=False, size_override=None):
    private = private_data(bypassed)
    size = len(private) if size_override is None else size_override
    return state + b"\0" * 8 + private + struct.pack("<Q", size & 0xFFFFFFFFFFFFFFFF) + b"JUCEPrivateData"


defaults = [("amount", "0.5"), ("decay", "0.25")] + [(i, "0.0") for i in IDS if i not in ("amount", "decay", "tone")] + [("tone", "0.25")]
full = document(params(defaults))
hex_state = document(params([("amount", "0.6")]) + '<NOTE text="&#x41;"/>')
states = {
    "valid-defaults": wrap(full),
    "valid-all-set": wrap(document(params([(i, f"0.{n + 1}") for n, i in enumerate(IDS)]))),
    "valid-partial": wrap(document(params([("time", "0.37"), ("decay", "0.61")]))),
    "valid-lowercase-root": wrap(document(params([("amount", "0.9")]), root="parameters")),
    "valid-empty-root": wrap(document("")),
    "wrong-magic": wrap(full, magic=0x21324357),
    "length-larger": wrap(full, length=len(full) + 4096),
    "length-smaller": wrap(full, length=len(full) // 2),
    "length-zero": wrap(full, length=0),
    "length-negative": wrap(full, length=-5),
    "truncated-header": wrap(full)[:6],
    "empty": b"",
    "other-root": wrap(document(params([("amount", "0.9")]), root="Settings")),
    "unclosed-xml": wrap(f'{HEADER}<Parameters><PARAM id="amount" value="0.9">'),
    "entities-and-cdata": wrap(document('<PARAM id="am&#111;unt" value="&#48;.7"/><![CDATA[<PARAM id="time" value="1"/>]]>')),
    "comments-and-text": wrap(document('<!-- x --><PARAM id="tone" value="0.3"/>text<PARAM/>')),
    "huge-values": wrap(document(params([("amount", "1e308"), ("time", "-1e308"), ("decay", "3.4e39"), ("tone", "123456789")]))),
    "special-values": wrap(document(params([("amount", "nan"), ("time", "inf"), ("decay", "-inf"), ("tone", "NaN"), ("glitter", "-0")]))),
    "non-numeric-values": wrap(document(params([("amount", "loud"), ("time", ""), ("decay", "0.5.5"), ("tone", "0x10"), ("glitter", " 0.3 ")]))),
    "duplicate-children": wrap(document(params([("amount", "0.2"), ("amount", "0.8"), ("time", "0.1"), ("time", "0.9")]))),
    "unknown-children": wrap(document(params([("loudness", "0.5"), ("", "0.3")]) + '<EXTRA id="time" value="0.44"/><PARAM value="0.2"/>')),
    "nested-children": wrap(document('<PARAM id="amount" value="0.6"><PARAM id="time" value="0.7"/></PARAM>')),
    "deep-nesting": wrap(document("<a>" * 200 + "</a>" * 200)),
    # Around the plug-in's nesting bound (the root and 31 levels in it), and far beyond it.
    "nesting-at-the-bound": wrap(document("<a>" * 31 + "</a>" * 31 + params([("amount", "0.7")]))),
    "nesting-past-the-bound": wrap(document("<a>" * 32 + "</a>" * 32 + params([("amount", "0.7")]))),
    "nesting-10000": wrap(document("<a>" * 10000 + "</a>" * 10000 + params([("amount", "0.7")]))),
    "nesting-unclosed-10000": wrap(document("<a>" * 10000)),
    "nesting-in-attributes": wrap(document('<a v="&lt;b&gt;">' * 40 + "</a>" * 40)),
    "flat-300k": wrap(document("<x/>" * 75000 + params([("amount", "0.7")]))),
    "attribute-soup": wrap(document('<PARAM id="amount" id="time" value="0.4" value="0.6" extra="1"/>')),
    "utf8-odd": wrap(document('<PARAM id="amount\u00e9" value="0.4"/><PARAM id="time" value="\u0660.5"/>')),
    "document-type": wrap(HEADER + '<!DOCTYPE Parameters [<!ENTITY v "0.3"><!ENTITY w "&v;&v;">]>'
                          + f"<Parameters>{params([('amount', '&v;'), ('time', '&w;')])}</Parameters>"),
    "hex-reference-cut": wrap(hex_state, length=hex_state.index("&#x4") + 4),
    "entity-named-like-a-tag": wrap(document('&<PARAM id="amount" value="0.8"/>;' + params([("time", "0.2")]))),
    "odd-whitespace-and-exponents": wrap(document(params([("amount", "\v1e99999999999"), ("time", "\f-2e-0000000000007"),
                                                          ("decay", "&#x0B;3e4"), ("tone", "&#x41;")]))),
}

processor_dir = HERE / "corpus" / "processor-state"
vst3_dir = HERE / "corpus" / "vst3-state"
for folder in (processor_dir, vst3_dir):
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()

for name, state in states.items():
    (processor_dir / name).write_bytes(state)
    (vst3_dir / name).write_bytes(state)
    (vst3_dir / f"{name}+trailer").write_bytes(with_trailer(state))

valid = states["valid-all-set"]
trailer_cases = {
    "trailer-bypassed": with_trailer(valid, bypassed=True),
    "trailer-size-too-large": with_trailer(valid, size_override=len(valid) + 1000),
    "trailer-size-just-too-large": with_trailer(valid, size_override=len(valid) + 1 + len(private_data(False))),
    "trailer-size-max": with_trailer(valid, size_override=0xFFFFFFFFFFFFFFFF),
    "trailer-size-int-max": with_trailer(valid, size_override=0x7FFFFFFF),
    "trailer-size-zero": with_trailer(valid, size_override=0),
    "trailer-only": struct.pack("<Q", 5) + b"JUCEPrivateData",
    "trailer-private-garbage": valid + b"\0" * 8 + b"\xff" * 13 + struct.pack("<Q", 13) + b"JUCEPrivateData",
    "trailer-twice": with_trailer(with_trailer(valid, bypassed=True)),
    # Private data in bounds but with damaged counts and sizes inside.
    "private-many-properties": with_private_data(valid, b"JUCEPrivateData\0\x04\xff\xff\xff\x7f"),
    "private-many-children": with_private_data(valid, b"JUCEPrivateData\0\0\x04\xff\xff\xff\x7f"),
    "private-huge-binary": with_private_data(valid, b"JUCEPrivateData\0\x01\x01Bypass\0\x04\xff\xff\xff\x7f\x08\0"),
    "private-array": with_private_data(valid, b"JUCEPrivateData\0\x01\x01Bypass\0\x01\x09\x07\x01\x02\x01\x01\x02\x01\x01\x03\0"),
    "private-string": with_private_data(valid, b"JUCEPrivateData\0\x01\x01Bypass\0\x01\x05\x05true\0"),
    "private-nested": with_private_data(valid, b"JUCEPrivateData\0\0\x01\x01" + b"T\0\0\x01\x01" * 40 + b"T\0\0\0"),
}
for name, state in trailer_cases.items():
    (vst3_dir / name).write_bytes(state)

(HERE / "state.dict").write_text("".join(f'"{token}"\n' for token in [
    "<PARAM", "/>", "id=", "value=", "<Parameters>", "</Parameters>", "<?xml version=\\\"1.0\\\"?>",
    "VC2!", "JUCEPrivateData", "Bypass", "&amp;", "<![CDATA[", "]]>", "nan", "inf", "1e308", "-0",
    "&#x", "&#", ";", "<!DOCTYPE", "<!ENTITY", "e99999999999",
] + IDS))
