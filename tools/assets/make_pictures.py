#!/usr/bin/env python3
"""Writes the picture sources (SVG) of the program and renders them.

Every picture is a small vector drawing made here: the instrument of each
model, the frame banner, the logo, the icon, the empty picture and the
branding logos and icons. Rendering uses oxel-render (Qt, see CMakeLists.txt
beside this script); GIF files are converted from PNG with ImageMagick.

    python3 tools/assets/make_pictures.py [--render /tmp/oxel-assets/oxel-render]
"""
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "data")
SRC = os.path.join(DATA, "src", "pictures")
BRAND = "#004c97"  # (0, 76, 151)
# Icons of the desktop entry, installed into the hicolor theme.
DESKTOP_ID = "de.harvik.OxelConnect"
DESKTOP_ICONS = os.path.join(ROOT, "packaging", "linux", "icons", "hicolor")
DESKTOP_ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
FONT = "DejaVu Sans"


def svg(w, h, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f"<defs>{defs}</defs>{body}</svg>\n")


def gradient(gid, top, bottom, vertical=True):
    x2, y2 = ("0", "1") if vertical else ("1", "0")
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>')


# ---- instruments -----------------------------------------------------------

def probe(kind, accent):
    """Cable and probe to the lower left of the body."""
    cable = ('<path d="M100 218 C 100 262, 60 250, 52 226" fill="none" stroke="#2b2f35" '
             'stroke-width="5" stroke-linecap="round"/>')
    if kind == "coat":
        head = (f'<rect x="36" y="176" width="32" height="52" rx="9" fill="#4a5059" stroke="#1e2227" stroke-width="2"/>'
                f'<rect x="36" y="188" width="32" height="8" fill="{accent}"/>'
                '<path d="M44 176 L60 176 L55 162 L49 162 Z" fill="#9aa2ab" stroke="#1e2227" stroke-width="1.5"/>')
    elif kind == "layer":
        head = (f'<rect x="26" y="170" width="52" height="58" rx="12" fill="#4a5059" stroke="#1e2227" stroke-width="2"/>'
                f'<rect x="26" y="184" width="52" height="9" fill="{accent}"/>'
                '<rect x="36" y="160" width="32" height="12" rx="4" fill="#9aa2ab" stroke="#1e2227" stroke-width="1.5"/>')
    elif kind == "hall":
        head = (f'<rect x="44" y="190" width="18" height="40" rx="5" fill="#4a5059" stroke="#1e2227" stroke-width="2"/>'
                f'<rect x="44" y="198" width="18" height="6" fill="{accent}"/>'
                '<rect x="50" y="112" width="6" height="80" rx="2" fill="#b9c0c8" stroke="#1e2227" stroke-width="1.2"/>')
    elif kind == "coil":
        head = ('<ellipse cx="50" cy="196" rx="30" ry="30" fill="none" stroke="#b87333" stroke-width="9"/>'
                f'<ellipse cx="50" cy="196" rx="30" ry="30" fill="none" stroke="{accent}" stroke-width="2"/>'
                '<rect x="46" y="222" width="10" height="12" fill="#4a5059"/>')
    elif kind == "ring":
        head = (f'<rect x="34" y="180" width="36" height="48" rx="8" fill="#4a5059" stroke="#1e2227" stroke-width="2"/>'
                f'<circle cx="52" cy="172" r="14" fill="#9aa2ab" stroke="#1e2227" stroke-width="1.5"/>'
                f'<circle cx="52" cy="172" r="6" fill="{accent}"/>')
    else:
        return ""
    return cable + head


def instrument(name, accent, kind, reading, unit, compact=False):
    defs = gradient("body", "#4b525b", "#1f2328") + gradient("lcd", "#e4f3e6", "#bcd9c2")
    if compact:
        # Pen-style gauge with the probe in its tip.
        body = (
            '<rect x="78" y="18" width="84" height="230" rx="26" fill="url(#body)" stroke="#15181b" stroke-width="2"/>'
            f'<rect x="78" y="40" width="84" height="10" fill="{accent}"/>'
            '<path d="M100 246 L140 246 L128 282 L112 282 Z" fill="#9aa2ab" stroke="#15181b" stroke-width="1.5"/>'
            '<rect x="90" y="62" width="60" height="46" rx="5" fill="url(#lcd)" stroke="#0f1214" stroke-width="1.5"/>'
            f'<text x="120" y="92" font-family="DejaVu Sans Mono" font-weight="bold" font-size="17" '
            f'text-anchor="middle" fill="#1c2a22">{reading}</text>'
            f'<text x="145" y="104" font-family="{FONT}" font-size="8" text-anchor="end" fill="#1c2a22">{unit}</text>'
            '<circle cx="120" cy="140" r="14" fill="#30363d" stroke="#0f1214" stroke-width="1.5"/>'
            f'<circle cx="120" cy="140" r="6" fill="{accent}"/>'
            '<rect x="98" y="170" width="44" height="9" rx="4.5" fill="#5d656f"/>'
            '<rect x="98" y="186" width="44" height="9" rx="4.5" fill="#5d656f"/>'
            f'<text x="120" y="226" font-family="{FONT}" font-weight="bold" font-size="10" text-anchor="middle" '
            f'fill="#e8ecef">{name}</text>'
        )
        return svg(240, 300, body, defs)
    body = (
        probe(kind, accent)
        + '<rect x="86" y="16" width="132" height="206" rx="20" fill="url(#body)" stroke="#15181b" stroke-width="2"/>'
        + f'<path d="M86 44 L218 44 L218 56 L86 56 Z" fill="{accent}"/>'
        + f'<text x="152" y="37" font-family="{FONT}" font-weight="bold" font-size="12" text-anchor="middle" '
          f'fill="#e8ecef">{name}</text>'
        + '<rect x="100" y="66" width="104" height="62" rx="6" fill="url(#lcd)" stroke="#0f1214" stroke-width="1.5"/>'
        + f'<text x="152" y="104" font-family="DejaVu Sans Mono" font-weight="bold" font-size="25" '
          f'text-anchor="middle" fill="#1c2a22">{reading}</text>'
        + f'<text x="198" y="121" font-family="{FONT}" font-size="10" text-anchor="end" fill="#1c2a22">{unit}</text>'
        + '<circle cx="152" cy="160" r="17" fill="#30363d" stroke="#0f1214" stroke-width="1.5"/>'
        + f'<circle cx="152" cy="160" r="7" fill="{accent}"/>'
        + '<rect x="106" y="152" width="22" height="16" rx="5" fill="#5d656f" stroke="#0f1214" stroke-width="1"/>'
        + '<rect x="176" y="152" width="22" height="16" rx="5" fill="#5d656f" stroke="#0f1214" stroke-width="1"/>'
        + '<rect x="116" y="192" width="72" height="10" rx="5" fill="#5d656f" stroke="#0f1214" stroke-width="1"/>'
    )
    return svg(240, 300, body, defs)


MODELS = {
    # file stem: (label, accent, probe, reading, unit, compact)
    "thicknessA": ("OXCOAT", "#209dbc", "coat", "42.7", "µm", False),
    "thicklayerA": ("OXLAYER", "#2f7fc1", "layer", "3.85", "mm", False),
    "ferriteB": ("OXFERRITE", "#eaf043", "ring", "12.4", "%Fe", False),
    "permeabilityA": ("OXPERM", "#7a5cc4", "ring", "1.012", "µr", False),
    "fieldmeterAB": ("OXFIELD", "#d63d3d", "hall", "215", "mT", False),
    "fieldmeterC": ("OXTESLA", "#c0392b", "hall", "0.845", "T", False),
    "fluxmeterA": ("OXFLUX", "#e67e22", "coil", "3.27", "mVs", False),
    "thicknessB": ("OXMINI", "#209dbc", "none", "38.1", "µm", True),
    "fieldmeterD": ("OXGAUSS", "#d63d3d", "none", "124", "G", True),
    "ferriteA": ("OXFERRO", "#c9cf2e", "none", "8.6", "%Fe", True),
}


# ---- branding -------------------------------------------------------------

def field_lines(w, h, colour, opacity):
    paths = []
    for i in range(6):
        r = 30 + i * 26
        paths.append(f'<ellipse cx="{w * 0.82:.0f}" cy="{h / 2:.0f}" rx="{r * 2.2:.0f}" ry="{r * 0.55:.0f}" '
                     f'fill="none" stroke="{colour}" stroke-opacity="{opacity}" stroke-width="1.4"/>')
    return "".join(paths)


def frame():
    w, h = 1200, 90
    defs = gradient("bg", "#0b5aa6", BRAND, vertical=False)
    body = (f'<rect width="{w}" height="{h}" fill="url(#bg)"/>' + field_lines(w, h, "#ffffff", 0.18)
            + f'<rect x="0" y="{h - 4}" width="{w}" height="4" fill="#209dbc"/>')
    return svg(w, h, body, defs)


def magnet_mark(x, y, s, colour, pole="#d63d3d"):
    """Horseshoe magnet mark inside a ring, origin at its top left, size s."""
    c = s / 2
    return (
        f'<g transform="translate({x},{y}) scale({s / 100})">'
        f'<circle cx="50" cy="50" r="46" fill="none" stroke="{colour}" stroke-width="8"/>'
        f'<path d="M30 28 L30 54 A20 20 0 0 0 70 54 L70 28" fill="none" stroke="{colour}" stroke-width="13"/>'
        f'<rect x="23.5" y="22" width="13" height="12" fill="{pole}"/>'
        f'<rect x="63.5" y="22" width="13" height="12" fill="#9aa2ab"/>'
        f'</g>'
    )


def logo():
    w, h = 360, 120
    body = (f'<rect width="{w}" height="{h}" fill="#ffffff"/>' + magnet_mark(18, 14, 92, BRAND)
            + f'<text x="126" y="74" font-family="{FONT}" font-weight="bold" font-size="54" fill="{BRAND}" '
              f'letter-spacing="3">OXEL</text>'
            + f'<text x="128" y="100" font-family="{FONT}" font-size="15" fill="#4a5059">Magnetic Measurement</text>')
    return svg(w, h, body)


def app_icon():
    body = ('<rect x="4" y="4" width="248" height="248" rx="52" fill="#004c97"/>'
            + magnet_mark(36, 36, 184, "#ffffff"))
    return svg(256, 256, body)


def empty():
    return svg(240, 300, "")


BRANDS = {
    "A": ("Vanta", "Messtechnik GmbH", "#0f8b8d", "triangle"),
    "B": ("Permio", "Systems AB", "#6c3fb5", "circle"),
    "C": ("Magnetika", "Instruments AG", "#b3261e", "bars"),
    "D": ("Duratest", "Ltd.", "#e07a10", "square"),
    "E": ("Koralis", "Oy", "#e4572e", "wave"),
}


def brand_shape(shape, colour, x, y, s):
    if shape == "triangle":
        return f'<path d="M{x} {y + s} L{x + s / 2} {y} L{x + s} {y + s} Z" fill="{colour}"/>'
    if shape == "circle":
        return (f'<circle cx="{x + s / 2}" cy="{y + s / 2}" r="{s / 2}" fill="{colour}"/>'
                f'<circle cx="{x + s / 2}" cy="{y + s / 2}" r="{s / 4.5}" fill="#ffffff"/>')
    if shape == "bars":
        return "".join(f'<rect x="{x + i * s / 3.2}" y="{y + (2 - i) * s / 6}" width="{s / 4.2}" '
                       f'height="{s - (2 - i) * s / 6}" fill="{colour}"/>' for i in range(3))
    if shape == "square":
        return (f'<rect x="{x}" y="{y}" width="{s}" height="{s}" rx="{s / 6}" fill="{colour}"/>'
                f'<rect x="{x + s / 4}" y="{y + s / 4}" width="{s / 2}" height="{s / 2}" fill="#ffffff"/>')
    return (f'<path d="M{x} {y + s * 0.6} Q{x + s / 4} {y + s * 0.1} {x + s / 2} {y + s * 0.6} '
            f'T{x + s} {y + s * 0.6}" fill="none" stroke="{colour}" stroke-width="{s / 7}" stroke-linecap="round"/>')


def brand_logo(code):
    name, sub, colour, shape = BRANDS[code]
    body = (f'<rect width="360" height="120" fill="#ffffff"/>' + brand_shape(shape, colour, 20, 26, 68)
            + f'<text x="106" y="70" font-family="{FONT}" font-weight="bold" font-size="40" fill="{colour}">{name}</text>'
            + f'<text x="108" y="96" font-family="{FONT}" font-size="16" fill="#4a5059">{sub}</text>')
    return svg(360, 120, body)


def brand_icon(code):
    name, _sub, colour, _shape = BRANDS[code]
    body = (f'<rect x="4" y="4" width="248" height="248" rx="52" fill="{colour}"/>'
            f'<text x="128" y="182" font-family="{FONT}" font-weight="bold" font-size="150" text-anchor="middle" '
            f'fill="#ffffff">{name[0]}</text>')
    return svg(256, 256, body)


# ---- rendering ------------------------------------------------------------

def write(name, text):
    path = os.path.join(SRC, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def run(cmd):
    env = dict(os.environ, XDG_RUNTIME_DIR=os.environ.get("XDG_RUNTIME_DIR", "/tmp/runtime-root"))
    subprocess.run(cmd, check=True, env=env)


def main():
    render = "/tmp/oxel-assets/oxel-render"
    if "--render" in sys.argv:
        render = sys.argv[sys.argv.index("--render") + 1]
    os.makedirs(SRC, exist_ok=True)
    with open(os.path.join(DATA, "products.json"), encoding="utf-8") as f:
        products = json.load(f)

    # Instruments under the names the product data gives them.
    for model, file in sorted(set((v["model"], v["picture"]) for v in products["productViews"])):
        stem, ext = os.path.splitext(file)
        label, accent, kind, reading, unit, compact = MODELS[stem]
        src = write(stem + ".svg", instrument(label, accent, kind, reading, unit, compact))
        out = os.path.join(DATA, file)
        if ext == ".gif":
            tmp = out + ".tmp.png"
            run([render, "picture", src, tmp, "240", "300"])
            # GIF has one-bit transparency: flatten onto white for clean edges.
            run(["convert", tmp, "-background", "white", "-flatten", "-colors", "128", out])
            os.remove(tmp)
        else:
            run([render, "picture", src, out, "240", "300"])

    own = products["ownBranding"]
    run([render, "picture", write("Rahmen.svg", frame()), os.path.join(DATA, own["frame"]), "1200", "90", BRAND])
    run([render, "picture", write("Oxellogo.svg", logo()), os.path.join(DATA, own["logo"]), "360", "120"])
    run([render, "picture", write("Oxel.svg", app_icon()), os.path.join(DATA, own["icon"]), "256", "256"])
    run([render, "picture", write("leer.svg", empty()), os.path.join(DATA, "leer.png"), "240", "300"])
    # The desktop's icon theme: the same drawing as PNG sizes and as SVG.
    icon_svg = os.path.join(SRC, "Oxel.svg")
    for size in DESKTOP_ICON_SIZES:
        folder = os.path.join(DESKTOP_ICONS, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        run([render, "picture", icon_svg, os.path.join(folder, DESKTOP_ID + ".png"), str(size), str(size)])
    folder = os.path.join(DESKTOP_ICONS, "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(icon_svg, encoding="utf-8") as f, open(os.path.join(folder, DESKTOP_ID + ".svg"), "w",
                                                      encoding="utf-8") as out:
        out.write(f.read())
    for row in products["brandingRows"]:
        code = row["code"]
        run([render, "picture", write(f"logo_{code}.svg", brand_logo(code)), os.path.join(DATA, row["logo"]),
             "360", "120"])
        run([render, "picture", write(f"icon_{code}.svg", brand_icon(code)), os.path.join(DATA, row["icon"]),
             "256", "256"])


if __name__ == "__main__":
    main()
