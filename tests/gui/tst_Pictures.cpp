// Picture loader: every picture the product data names loads; icons give
// their largest image; missing, damaged and foreign files give no picture.
#include "Pictures.h"

#include "app/AppInfo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace oxel;

// Each slot is a separate Qt Test case, and the slots share no state.
class tst_Pictures : public QObject {
    Q_OBJECT

private slots:
    // Gathers every file name that products.json points to, plus the fixed name leer.png, and
    // requires each to load at no less than 16 by 16 pixels.
    void everyProductPictureLoads()
    {
        const QString folder = QStringLiteral(OXEL_SOURCE_DATA_DIR);
        QFile f(folder + QStringLiteral("/products.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A file that fails to parse gives an empty object here, so the list stays short and the
        // size check below fails rather than this line.
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        QStringList files;
        for (const QJsonValue& v : root.value(QStringLiteral("productViews")).toArray()) {
            files << v.toObject().value(QStringLiteral("picture")).toString();
            // partnerPicture is optional for each view, but picture is always added, so a view
            // without it adds an empty name, and that name then fails the load check.
            if (v.toObject().contains(QStringLiteral("partnerPicture")))
                files << v.toObject().value(QStringLiteral("partnerPicture")).toString();
        }
        const QJsonObject own = root.value(QStringLiteral("ownBranding")).toObject();
        files << own.value(QStringLiteral("frame")).toString() << own.value(QStringLiteral("logo")).toString()
              << own.value(QStringLiteral("icon")).toString() << QStringLiteral("leer.png");
        for (const QJsonValue& row : root.value(QStringLiteral("brandingRows")).toArray())
            files << row.toObject().value(QStringLiteral("logo")).toString()
                  << row.toObject().value(QStringLiteral("icon")).toString();
        // The lower bound catches a JSON file whose keys no longer match these names, which would
        // otherwise leave an almost empty list that passes trivially.
        QVERIFY(files.size() > 20);
        for (const QString& name : files) {
            const QImage img = LoadPicture(folder + QLatin1Char('/') + name);
            QVERIFY2(!img.isNull(), qPrintable(name));
            QVERIFY2(img.width() >= 16 && img.height() >= 16, qPrintable(name));
        }
        // The icon file holds several sizes; the picture is the largest.
        QCOMPARE(LoadPicture(folder + QStringLiteral("/Oxel.ico")).width(), 256);
        // LoadIcon keeps every size the file holds, while LoadPicture keeps only the largest one,
        // 256 pixels wide here.
        QVERIFY(LoadIcon(folder + QStringLiteral("/Oxel.ico")).availableSizes().size() >= 4);
    }

    // Four unusable paths are tried: a file that does not exist, a file with a header and no
    // image, a folder, and an empty path. Each must give a null image and a null icon.
    void unusableFilesGiveNoPicture()
    {
        QTemporaryDir dir;
        const QString damaged = dir.filePath(QStringLiteral("damaged.png"));
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The header makes the file look like an image, so decoding is actually tried and must
        // fail on the rest of the file.
        f.write("\x89PNG\r\n\x1a\n garbage that is no image");
        f.close();
        for (const QString& path : {dir.filePath(QStringLiteral("missing.jpg")), damaged, dir.path(), QString()}) {
            QVERIFY(LoadPicture(path).isNull());
            QVERIFY(LoadIcon(path).isNull());
        }
    }

    // With the flag set, the picture is stretched into the box's current size. Without it, the box
    // takes the picture's own size, which is 240 by 300 for this file.
    void showPictureFileFillsOrSizesTheBox()
    {
        const QString pic = QStringLiteral(OXEL_SOURCE_DATA_DIR "/thicknessA.png");
        QLabel box;
        box.resize(100, 60);
        ShowPictureFile(&box, pic, true);
        QVERIFY(!box.pixmap().isNull());
        QVERIFY(box.hasScaledContents());
        QCOMPARE(box.size(), QSize(100, 60));

        ShowPictureFile(&box, pic, false);
        QCOMPARE(box.size(), QSize(240, 300));

        // A missing file empties the box without a word.
        ShowPictureFile(&box, pic + QStringLiteral(".missing"), true);
        QVERIFY(box.pixmap().isNull());
        // A null box must be accepted without a crash, and nothing more is checked.
        ShowPictureFile(nullptr, pic, true);
    }
};

QTEST_MAIN(tst_Pictures)
#include "tst_Pictures.moc"
