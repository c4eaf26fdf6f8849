#!/usr/bin/python3
"""Reads a workbook with openpyxl (an independent reader) and prints what it
holds as JSON: sheets, cells with values, formulas, number formats and fonts,
column widths and hidden columns, and the charts with their series."""
import json
import sys

import xml.etree.ElementTree as ET
import zipfile

import openpyxl


def colour_of(props):
    try:
        c = props.ln.solidFill.srgbClr
    except AttributeError:
        return None
    return getattr(c, "val", c)


def cache_of(ref):
    try:
        return [float(p.v) for p in ref.numRef.numCache.pt]
    except (AttributeError, TypeError):
        return None


def series_of(chart):
    out = []
    for s in chart.series:
        ln = s.spPr.ln if s.spPr is not None else None
        name = None
        if s.tx is not None:
            name = s.tx.v if s.tx.v is not None else (s.tx.strRef.f if s.tx.strRef is not None else None)
        out.append({
            "name": name,
            "x": s.xVal.numRef.f if s.xVal is not None and s.xVal.numRef is not None else None,
            "y": s.yVal.numRef.f if s.yVal is not None and s.yVal.numRef is not None else None,
            "y_cache": cache_of(s.yVal),
            "colour": colour_of(s.spPr) if s.spPr is not None else None,
            "dash": ln.prstDash if ln is not None else None,
            "compound": ln.cmpd if ln is not None else None,
            # openpyxl reads the symbol "none" as None; a marker element
            # without a symbol means the same.
            "marker": (s.marker.symbol or "none") if s.marker is not None else None,
        })
    return out


def text_of(title):
    if title is None or title.tx is None or title.tx.rich is None:
        return None
    parts = []
    for p in title.tx.rich.p:
        for r in (p.r or []):
            parts.append(r.t)
    return "".join(parts)


NS = {"c": "http://schemas.openxmlformats.org/drawingml/2006/chart",
      "a": "http://schemas.openxmlformats.org/drawingml/2006/main"}


def raw_chart_parts(path):
    """Plot-area fill and hidden-data setting straight from the chart XML,
    which openpyxl does not keep."""
    out = []
    with zipfile.ZipFile(path) as z:
        names = sorted(n for n in z.namelist() if n.startswith("xl/charts/chart"))
        for n in names:
            root = ET.fromstring(z.read(n))
            fill = root.find("c:chart/c:plotArea/c:spPr/a:solidFill/a:srgbClr", NS)
            vis = root.find("c:chart/c:plotVisOnly", NS)
            area = root.find("c:spPr/a:noFill", NS)
            out.append({"plot_fill": fill.get("val") if fill is not None else None,
                        "plot_visible_only": vis.get("val") if vis is not None else None,
                        "area_no_fill": area is not None})
    return out


def chart_of(chart):
    legend = chart.legend.position if chart.legend is not None else None
    return {
        "type": chart.tagname,
        "title": text_of(chart.title),
        "x_title": text_of(chart.x_axis.title),
        "y_title": text_of(chart.y_axis.title),
        "legend": legend,
        "series": series_of(chart),
    }


def main(path):
    wb = openpyxl.load_workbook(path)
    cached = openpyxl.load_workbook(path, data_only=True)
    out = {"sheets": wb.sheetnames, "active": wb.active.title, "worksheets": {}, "chartsheets": {}}
    for ws in wb.worksheets:
        cws = cached[ws.title]
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and c.number_format == "General":
                    continue
                entry = {
                    "v": c.value,
                    "fmt": c.number_format,
                    "font": c.font.name,
                    "size": c.font.sz,
                    "bold": bool(c.font.b),
                }
                if c.data_type == "f":
                    entry["cached"] = cws[c.coordinate].value
                cells[c.coordinate] = entry
        widths = {}
        hidden = []
        for key, dim in ws.column_dimensions.items():
            if dim.width is not None and dim.customWidth:
                widths[key] = dim.width
            if dim.hidden:
                hidden.append(key)
        out["worksheets"][ws.title] = {
            "cells": cells,
            "widths": widths,
            "hidden": hidden,
            "charts": [chart_of(c) for c in ws._charts],
        }
    for cs in wb.chartsheets:
        out["chartsheets"][cs.title] = {"charts": [chart_of(c) for c in cs._charts]}
    out["raw_charts"] = raw_chart_parts(path)
    json.dump(out, sys.stdout, ensure_ascii=False, default=str)


if __name__ == "__main__":
    main(sys.argv[1])
