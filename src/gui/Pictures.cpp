#include "Pictures.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace oxel {

namespace {

// Pictures of a product are small; refuse anything absurd so a damaged or
// hostile file cannot make the reader allocate gigabytes.
constexpr int kMaxSide = 8192;

bool Usable(const QString& path)
{
    const QFileInfo fi(path);
    return !path.isEmpty() && fi.isFile() && fi.isReadable();
}

QImage ReadOne(QImageReader& reader)
{
    const QSize s = reader.size();
    if (s.isValid() && (s.width() > kMaxSide || s.height() > kMaxSide))
        return {};
    QImage img = reader.read();
    return img;
}

} // namespace

QImage LoadPicture(const QString& path)
{
    if (!Usable(path))
        return {};
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const int count = reader.imageCount();
    if (count <= 1)
        return ReadOne(reader);
    // Several images: the sizes of an icon (or the frames of a GIF, which
    // all have one size, so the first wins).
    QImage best;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        QImage img = ReadOne(reader);
        if (!img.isNull() && (best.isNull() || img.width() * img.height() > best.width() * best.height()))
            best = img;
    }
    return best;
}

QIcon LoadIcon(const QString& path)
{
    if (!Usable(path))
        return {};
    QIcon icon;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage img = ReadOne(reader);
        if (!img.isNull())
            icon.addPixmap(QPixmap::fromImage(img));
    }
    return icon;
}

void ShowPictureFile(QLabel* box, const QString& path, bool stretch)
{
    if (!box)
        return;
    box->clear();
    const QImage img = LoadPicture(path);
    if (img.isNull())
        return;
    const QPixmap pm = QPixmap::fromImage(img);
    if (stretch) {
        box->setScaledContents(true);
        box->setPixmap(pm);
    } else {
        box->setScaledContents(false);
        box->setPixmap(pm);
        box->resize(pm.deviceIndependentSize().toSize());
    }
}

} // namespace oxel
