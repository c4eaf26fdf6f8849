#include "reports/ReportFont.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace oxel {

QFont ReportFont(const QString& family, int pointSize)
{
    QFont font(family, pointSize);
    font.setBold(false);
    font.setItalic(false);
    font.setStyleHint(QFont::TypeWriter);
    if (QFontInfo(font).fixedPitch())
        return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(pointSize);
    fixed.setBold(false);
    fixed.setItalic(false);
    return fixed;
}

} // namespace oxel
