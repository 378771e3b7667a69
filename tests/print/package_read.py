"""Reads a ZIP archive (and, for a Word package, its XML) with Python's own readers and prints
what the tests compare, as JSON. Usage: package_read.py zip|docx ARCHIVE [EMBLEM_OUT]"""
import json
import sys
import xml.dom.minidom
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
DC = "http://purl.org/dc/elements/1.1/"
DECL = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><'


def text_of(node):
    node.normalize()
    return "".join(c.data for c in node.childNodes if c.nodeType == c.TEXT_NODE)


def children(node, ns=None, name=None):
    return [c for c in node.childNodes
            if c.nodeType == c.ELEMENT_NODE and (ns is None or c.namespaceURI == ns)
            and (name is None or c.localName == name)]


def runs(node):
    return ["".join(text_of(t) for t in r.getElementsByTagNameNS(W, "t"))
            for r in node.getElementsByTagNameNS(W, "r")]


def wval(node, name):
    found = node.getElementsByTagNameNS(W, name)
    return found[0].getAttributeNS(W, "val") if found else None


def read_docx(z, out, emblem_out):
    docs, out["malformed"], out["noDeclaration"] = {}, [], []
    for info in z.infolist():
        if not info.filename.endswith((".xml", ".rels")):
            continue
        raw = z.read(info)
        if not raw.startswith(DECL):
            out["noDeclaration"].append(info.filename)
        try:
            docs[info.filename] = xml.dom.minidom.parseString(raw)
        except Exception:
            out["malformed"].append(info.filename)
    if out["malformed"]:
        return
    core = docs["docProps/core.xml"]
    out["title"] = text_of(core.getElementsByTagNameNS(DC, "title")[0])
    out["creator"] = text_of(core.getElementsByTagNameNS(DC, "creator")[0])

    body = docs["word/document.xml"].getElementsByTagNameNS(W, "body")[0]
    out["body"] = [c.localName for c in children(body)]
    out["paragraphs"] = ["".join(runs(p)) for p in children(body, W, "p")]
    table = children(body, W, "tbl")[0]
    out["tblPr"] = [c.localName for c in children(children(table, W, "tblPr")[0])]
    out["rows"] = []
    for tr in children(table, W, "tr"):
        trpr = children(tr, W, "trPr")
        cells = []
        for tc in children(tr, W, "tc"):
            tcpr = children(tc, W, "tcPr")[0]
            cells.append({"span": int(wval(tcpr, "gridSpan") or 1),
                          "width": int(children(tcpr, W, "tcW")[0].getAttributeNS(W, "w")),
                          "runs": runs(tc)})
        out["rows"].append({"props": [c.localName for c in children(trpr[0])] if trpr else [],
                            "cells": cells})
    sect = children(body, W, "sectPr")[0]
    out["sectPr"] = [c.localName for c in children(sect)]

    ftr = docs["word/footer1.xml"]
    p = ftr.getElementsByTagNameNS(W, "p")[0]
    out["footerPPr"] = [c.localName for c in children(children(p, W, "pPr")[0])]
    out["footerRuns"] = runs(p)
    out["footerRtl"] = [bool(r.getElementsByTagNameNS(W, "rtl"))
                        for r in p.getElementsByTagNameNS(W, "r")]
    if emblem_out:
        with open(emblem_out, "wb") as f:
            f.write(z.read("word/media/emblem.png"))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    out = {}
    with zipfile.ZipFile(path) as z:
        out["bad"] = z.testzip()
        out["entries"] = [{"name": i.filename, "method": i.compress_type,
                           "date": list(i.date_time), "size": i.file_size, "crc": i.CRC}
                          for i in z.infolist()]
        if mode == "docx":
            read_docx(z, out, sys.argv[3] if len(sys.argv) > 3 else None)
    json.dump(out, sys.stdout, ensure_ascii=False)


main()
