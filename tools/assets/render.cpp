// oxel-render picture <in.svg> <out.png|.jpg|.ico> <width> <height> [background]
//   Renders an SVG through Qt's SVG image reader. JPEG gets the background
//   colour (default white); ICO gets 16, 32, 48 and 256 pixel images.
// oxel-render manual <in.html> <out.pdf> <title>
//   Lays out an HTML text on A4 pages with page numbers and writes a PDF.
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QtEndian>
#include <cstdio>

static QImage renderSvg(const QString& path, QSize size)
{
    // Qt's SVG image plugin renders directly at the requested size. A failure prints the reader's
    // error and returns a null image, which callers check.
    QImageReader r(path);
    r.setScaledSize(size);
    QImage img = r.read();
    if (img.isNull())
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(r.errorString()));
    return img.convertToFormat(QImage::Format_ARGB32);
}

// A Windows icon file with PNG-compressed entries (read by Qt and by Windows).
static bool writeIco(const QString& svg, const QString& out)
{
    const int sizes[] = {16, 24, 32, 48, 256};
    QList<QByteArray> pngs;
    for (int s : sizes) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!renderSvg(svg, QSize(s, s)).save(&buf, "PNG"))
            return false;
        pngs << bytes;
    }
    QByteArray ico;
    // ICO fields are little-endian. The header is reserved 0, type 1 (icon) and the entry count.
    auto u16 = [&ico](quint16 v) { char b[2]; qToLittleEndian(v, b); ico.append(b, 2); };
    auto u32 = [&ico](quint32 v) { char b[4]; qToLittleEndian(v, b); ico.append(b, 4); };
    u16(0);
    u16(1);
    u16(quint16(pngs.size()));
    // Image data begins after the 6-byte header and one 16-byte directory entry per image. For
    // five sizes that is 6 + 80 = 86, and each following image starts where the previous one ends.
    quint32 offset = 6 + 16 * pngs.size();
    for (int i = 0; i < pngs.size(); ++i) {
        const int s = sizes[i];
        // Width and height are single bytes, so 256 is written as 0 as the format requires. Then
        // come colour count 0, reserved 0, 1 plane and 32 bits per pixel.
        ico.append(char(s >= 256 ? 0 : s));
        ico.append(char(s >= 256 ? 0 : s));
        ico.append(char(0));
        ico.append(char(0));
        u16(1);
        u16(32);
        u32(quint32(pngs[i].size()));
        u32(offset);
        offset += pngs[i].size();
    }
    for (const QByteArray& p : pngs)
        ico.append(p);
    QFile f(out);
    return f.open(QIODevice::WriteOnly) && f.write(ico) == ico.size();
}

static int picture(const QStringList& a)
{
    if (a.size() < 6)
        return 2;
    const QString in = a[2], out = a[3];
    const QSize size(a[4].toInt(), a[5].toInt());
    if (out.endsWith(QLatin1String(".ico")))
        return writeIco(in, out) ? 0 : 1;
    QImage img = renderSvg(in, size);
    if (img.isNull())
        return 1;
    // JPEG has no alpha, so the image is first painted onto an opaque background: argument 6, or
    // white.
    if (out.endsWith(QLatin1String(".jpg")) || out.endsWith(QLatin1String(".jpeg"))) {
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.fill(QColor(a.size() > 6 ? a[6] : QStringLiteral("white")));
        QPainter p(&flat);
        p.drawImage(0, 0, img);
        p.end();
        img = flat;
    }
    QImageWriter w(out);
    // PNG gets the compression setting and every other format a quality of 92.
    if (out.endsWith(QLatin1String(".png")))
        w.setCompression(100);
    else
        w.setQuality(92);
    if (!w.write(img)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(out), qPrintable(w.errorString()));
        return 1;
    }
    return 0;
}

static int manual(const QStringList& a)
{
    if (a.size() < 5)
        return 2;
    QFile f(a[2]);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QString html = QString::fromUtf8(f.readAll());
    const QString title = a[4];

    QPdfWriter pdf(a[3]);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("Oxel Connect"));
    // At 300 dpi, the 120 pixels kept free below the body (about 10 mm) hold the footer rule and
    // text.
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 18, 20, 20),
                                  QPageLayout::Millimeter));
    const QRect page = pdf.pageLayout().paintRectPixels(pdf.resolution());
    const QRect body(0, 0, page.width(), page.height() - 120);

    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    // The layout uses the PDF's metrics. The base URL lets relative image paths in the HTML
    // resolve next to the input file.
    doc.documentLayout()->setPaintDevice(&pdf);
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(a[2]).absolutePath() + QLatin1Char('/')));
    doc.setHtml(html);
    doc.setPageSize(body.size());

    QPainter p(&pdf);
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            pdf.newPage();
        p.save();
        // Page i shows the document strip from i × body height to (i+1) × body height. For i = 1,
        // the text at y = body height is shifted up to the page top and clipped to one body's
        // height.
        p.translate(0, -i * body.height());
        const QRectF clip(0, i * body.height(), body.width(), body.height());
        doc.drawContents(&p, clip);
        p.restore();
        QFont small(QStringLiteral("DejaVu Sans"));
        small.setPointSizeF(8);
        p.setFont(small);
        p.setPen(QColor(90, 90, 90));
        // The footer is drawn outside save/restore so it sits in page coordinates: a rule 100 px
        // above the bottom, then the title left and "n / total" right in the last 90 px.
        p.drawLine(0, page.height() - 100, page.width(), page.height() - 100);
        p.drawText(QRect(0, page.height() - 90, page.width(), 90), Qt::AlignLeft | Qt::AlignVCenter, title);
        p.drawText(QRect(0, page.height() - 90, page.width(), 90), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 / %2").arg(i + 1).arg(pages));
    }
    p.end();
    return 0;
}

int main(int argc, char** argv)
{
    // The offscreen platform is set before QGuiApplication is created, so rendering needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() > 1 && a[1] == QLatin1String("picture"))
        return picture(a);
    if (a.size() > 1 && a[1] == QLatin1String("manual"))
        return manual(a);
    std::fprintf(stderr, "usage: oxel-render picture|manual ...\n");
    return 2;
}
