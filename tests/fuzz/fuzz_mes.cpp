// Measurement-file reader under arbitrary files: the first byte chooses the
// instrument profile and the locale the file is read under; the rest is the
// file as bytes (decoded as the reader decodes files). The date parser gets
// the first field of each line on its own too.
#include "app/DateText.h"
#include "app/TextCodec.h"
#include "files/MesFile.h"

#include <QLocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace oxel;

namespace {

const char* const kProfiles[] = {"", "4LE2+-2", "5LE2+-2", "5LE2--2", "5LE0--3", "4LE2+ 2"};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const QLocale locales[] = {QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale::c()};
    const uint8_t select = data[0];
    QLocale::setDefault(locales[select & 3]);
    DeviceIdentity id;
    id.profile = QString::fromLatin1(kProfiles[(select >> 2) % (sizeof kProfiles / sizeof *kProfiles)]);
    const QString text = DecodeTextFile(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));

    const MesParseResult r = ParseMesText(text, id);
    Check(r.rows.size() <= MeasurementStore::MaxRows);
    Check(r.datesNotRead >= 0 && r.datesNotRead <= r.rows.size());
    Check(r.dataLines == r.rows.size() + r.linesDropped);
    for (const MeasurementRow& row : r.rows)
        Check(std::isfinite(row.Value));

    for (const QString& line : SplitLines(text).mid(0, 64)) {
        const QDateTime dt = ParseDateTimeText(line.left(40), QLocale(), DateOrder(select % 3));
        Check(!dt.isValid() || (dt.date().year() >= 0 && dt.date().year() <= 9999));
        NumericDateOrder(line);
    }
    return 0;
}
