"""Reads a ZIP archive (and, for a Word package, its XML) with Python's own readers and prints
what the tests compare, as JSON. Usage: package_read.py zip|docx ARCHIVE [EMBLEM_OUT]"""
import json
import posixpath
import sys
import xml.dom.minidom
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
DC = "http://purl.org/dc/elements/1.1/"
CT = "http://schemas.openxmlformats.org/package/2006/content-types"
PR = "http://schemas.openxmlformats.org/package/2006/relationships"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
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
    check_links(z, docs, out)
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


def check_links(z, docs, out):
    """Every part has a content type, every relationship leads to a part that exists, and every
    relationship id that a part uses is one of its own relationships."""
    names = set(z.namelist())
    types = docs["[Content_Types].xml"].documentElement
    defaults = {e.getAttribute("Extension").lower(): e.getAttribute("ContentType")
                for e in types.getElementsByTagNameNS(CT, "Default")}
    overrides = {e.getAttribute("PartName"): e.getAttribute("ContentType")
                 for e in types.getElementsByTagNameNS(CT, "Override")}
    out["untyped"] = [n for n in sorted(names) if n != "[Content_Types].xml"
                      and "/" + n not in overrides
                      and posixpath.basename(n).rpartition(".")[2].lower() not in defaults]
    out["overridesWithoutPart"] = [p for p in sorted(overrides) if p[1:] not in names]
    out["brokenTargets"], out["unknownIds"], out["relationships"] = [], [], 0
    ids = {}
    for rels in sorted(n for n in names if n.endswith(".rels")):
        folder, file = posixpath.split(rels)
        source = posixpath.join(posixpath.dirname(folder), file[:-len(".rels")])
        base = posixpath.dirname(source)
        ids[source] = set()
        for rel in docs[rels].getElementsByTagNameNS(PR, "Relationship"):
            out["relationships"] += 1
            ids[source].add(rel.getAttribute("Id"))
            if rel.getAttribute("TargetMode") == "External":
                continue
            target = rel.getAttribute("Target")
            path = target[1:] if target.startswith("/") else posixpath.normpath(
                posixpath.join(base, target))
            if path not in names:
                out["brokenTargets"].append(rels + " -> " + target)
    for name, doc in docs.items():
        if name.endswith(".rels") or name == "[Content_Types].xml":
            continue
        for el in doc.getElementsByTagName("*"):
            for i in range(el.attributes.length):
                a = el.attributes.item(i)
                if a.namespaceURI == R and a.value not in ids.get(name, set()):
                    out["unknownIds"].append(name + ": " + a.value)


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
