#pragma once
// Picture files (PNG, GIF, JPEG, ICO) loaded through Qt's image readers for
// the picture boxes and the window icon. A missing or unreadable file gives
// no picture and no message.
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QString>

namespace oxel {

// The picture of a file; a null image when it cannot be read. For an icon
// file with several sizes, the largest.
QImage LoadPicture(const QString& path);

// All sizes of an icon file (or the single picture of another format); a
// null icon when the file cannot be read.
QIcon LoadIcon(const QString& path);

// Shows a picture file in a picture box. stretch: the picture fills the
// box's inner area and follows its size; otherwise the box takes the
// picture's size. An unreadable file leaves the box empty.
void ShowPictureFile(QLabel* box, const QString& path, bool stretch);

} // namespace oxel
