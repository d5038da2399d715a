#!/usr/bin/python3
"""Builds the licence records that the about screen shows: the platform layer's own
credit and licence, the two fonts, and the third-party components the shipped program
is built from, each with its rights holders and licence identifiers as Debian's
machine-readable copyright files state them.

usage: licenses.py ASSETS_DIR [DOC_DIR]

DOC_DIR is /usr/share/doc unless given; the packages named below must be installed.
GoogleTest and Google Benchmark are left out: they are linked into tests only.
"""
import json
import os
import re
import sys

# (component name, Debian package, builds that ship it, Files patterns to take, in order)
COMPONENTS = [
    ("GLFW", "libglfw3", ["native"], ["*"]),
    ("OpenAL Soft", "libopenal1", ["native"], ["*"]),
    ("stb", "libstb-dev", ["native", "web"], ["*"]),
    ("JSON for Modern C++ (nlohmann/json)", "nlohmann-json3-dev", ["native", "web"],
     ["*", "include/nlohmann/detail/conversions/to_chars.hpp",
      "include/nlohmann/detail/output/serializer.hpp"]),
    ("Emscripten runtime", "emscripten", ["web"],
     ["*", "system/lib/libc/musl/*", "system/lib/libcxx/*", "system/lib/libcxxabi/*",
      "system/lib/compiler-rt/*", "system/lib/dlmalloc.c"]),
]

# Data shipped beside the program that no Debian package provides: (record, path of
# its licence text, relative to this script's folder's repository root).
DATA = [
    ({"name": "Chess opening names (chess-openings)", "builds": ["native", "web"],
      "source": ("lichess-org/chess-openings at commit 51b886249b9e418498d25b6e39b926c3de99c29a, "
                 "converted by tools/openings/convert.mjs into data/openings.tsv"),
      "parts": [{"files": ["data/openings.tsv"],
                 "copyright": ["The chess-openings contributors, dedicated to the public domain"],
                 "license": "CC0-1.0"}]},
     "data/openings-COPYING.txt"),
]

# Licences whose copyright-file paragraph is only a grant or an exception: the full
# text from Debian's common licences is added after it.
COMMON_TEXT = {"LGPL-2+": "LGPL-2", "Apache-2.0 with LLVM exception": "Apache-2.0"}

PLATFORM = {
    "name": "Torvane platform layer",
    "credit": ("The app runs on Torvane's own platform layer over GLFW, OpenGL ES and "
               "OpenAL, released under the MIT License."),
    "copyright": ["2026 The Torvane developers"],
    "license": "Expat",
    "license_file": "platform-LICENSE.txt",
}

MIT_TEXT = """MIT License

Copyright (c) 2026 The Torvane developers

Permission is hereby granted, free of charge, to any person obtaining a copy of this
software and associated documentation files (the "Software"), to deal in the Software
without restriction, including without limitation the rights to use, copy, modify,
merge, publish, distribute, sublicense, and/or sell copies of the Software, and to
permit persons to whom the Software is furnished to do so, subject to the following
conditions:

The above copyright notice and this permission notice shall be included in all copies
or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED,
INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A
PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT
HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF
CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR
THE USE OR OTHER DEALINGS IN THE SOFTWARE.
"""


def parse_dep5(path):
    """Paragraphs of a machine-readable copyright file as lists of (field, lines)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    paragraphs = []
    for block in re.split(r"\n\s*\n", text):
        fields = []
        for line in block.splitlines():
            if not line.strip():
                continue
            if line[0] in " \t" and fields:
                fields[-1][1].append(line.strip())
            elif ":" in line:
                key, value = line.split(":", 1)
                fields.append((key.strip(), [value.strip()] if value.strip() else []))
        if fields:
            paragraphs.append(fields)
    return paragraphs


def field(paragraph, name):
    for key, lines in paragraph:
        if key.lower() == name.lower():
            return lines
    return None


def holder(line):
    line = line.replace("\u00a9", "").strip()
    line = re.sub(r"^(\(c\)|copyright)\s*", "", line, flags=re.I).strip()
    return re.sub(r"\s+", " ", line)


def licence_body(lines):
    """The text of a License field (identifier line first), with the full common
    licence added where the field holds only a grant."""
    body = "\n".join("" if l == "." else l for l in lines[1:])
    common = os.path.join("/usr/share/common-licenses", COMMON_TEXT.get(lines[0], "-"))
    if os.path.exists(common):
        with open(common, encoding="utf-8") as f:
            body = body + "\n\n" + f.read()
    return body.strip() + "\n"


def licence_texts(paragraphs):
    """Standalone licence paragraphs: identifier -> full text."""
    texts = {}
    for p in paragraphs:
        if field(p, "Files") is None and field(p, "License") and len(field(p, "License")) > 1:
            texts[field(p, "License")[0]] = licence_body(field(p, "License"))
    return texts


def atoms(licence):
    return [a.strip() for a in re.split(r"\bor\b|\band\b|\bwith\b", licence) if a.strip()]


def main():
    assets = sys.argv[1]
    doc_dir = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/doc"
    out = os.path.join(assets, "licenses")
    os.makedirs(os.path.join(out, "texts"), exist_ok=True)
    components = []
    for name, package, builds, patterns in COMPONENTS:
        needed = {}
        copyright_file = os.path.join(doc_dir, package, "copyright")
        paragraphs = parse_dep5(copyright_file)
        texts = licence_texts(paragraphs)
        parts = []
        for pattern in patterns:
            for p in paragraphs:
                files = field(p, "Files")
                if files is None:
                    continue
                flat = " ".join(files).split()
                if flat == [pattern]:
                    licence_line = (field(p, "License") or [""])[0]
                    # Short inline licence texts count as texts too.
                    inline = field(p, "License") or []
                    if len(inline) > 1 and licence_line not in texts:
                        texts[licence_line] = licence_body(inline)
                    parts.append({
                        "files": [pattern],
                        "copyright": [holder(l) for l in (field(p, "Copyright") or [])
                                      if holder(l)],
                        "license": licence_line,
                    })
                    for a in atoms(licence_line) + [licence_line]:
                        if a in texts:
                            needed[a] = texts[a]
                    break
            else:
                raise SystemExit("%s: no paragraph for Files: %s" % (copyright_file, pattern))
        licence_files = {}
        os.makedirs(os.path.join(out, "texts", package), exist_ok=True)
        for ident, text in sorted(needed.items()):
            fname = re.sub(r"[^A-Za-z0-9.+-]+", "_", ident) + ".txt"
            with open(os.path.join(out, "texts", package, fname), "w", encoding="utf-8") as f:
                f.write(text)
            licence_files[ident] = "texts/%s/%s" % (package, fname)
        components.append({"name": name, "builds": builds,
                           "source": "Debian package %s" % package, "parts": parts,
                           "license_files": licence_files})

    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    for record, text_path in DATA:
        folder = re.sub(r"[^A-Za-z0-9.+-]+", "-", record["name"].split("(")[-1].rstrip(")"))
        os.makedirs(os.path.join(out, "texts", folder), exist_ok=True)
        licence = record["parts"][0]["license"]
        with open(os.path.join(root, text_path), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(out, "texts", folder, licence + ".txt"), "w", encoding="utf-8") as f:
            f.write(text)
        components.append(dict(record, license_files={licence: "texts/%s/%s.txt" % (folder, licence)}))

    with open(os.path.join(out, PLATFORM["license_file"]), "w", encoding="utf-8") as f:
        f.write(MIT_TEXT)
    with open(os.path.join(out, "fonts.json"), encoding="utf-8") as f:
        fonts = json.load(f)

    record = {
        "platform": PLATFORM,
        "fonts": fonts["fonts"],
        "fonts_license_url": fonts["license_url"],
        "components": components,
    }
    with open(os.path.join(out, "components.json"), "w", encoding="utf-8") as f:
        json.dump(record, f, indent=2, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
