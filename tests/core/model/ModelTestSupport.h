/*
 * Builds the inputs that model tests feed to the code under test, so a test can state what it
 * expects without a device attached. Identity fills a DeviceIdentity, and LocaleScope swaps the
 * default QLocale for as long as it lives. HexBytes, HexLE32 and HexSingle turn bytes, integers
 * and floats into uppercase hex text, least significant byte first. Header and Record use them to
 * lay out a series header and its records byte by byte. ColumnAnswer pads fields into the fixed
 * columns of a live answer line.
 */
#pragma once
// Helpers for the model tests: identities as identification leaves them,
// the locale under test, and builders for memory dumps and live answers.
#include "model/DeviceIdentity.h"

#include <QLocale>
#include <QString>
#include <array>
#include <cstring>

namespace oxel::test {

// QString::fromUtf8 reads the literal as UTF-8, so expected texts with micro signs or other
// non-ASCII characters compare as the intended characters.
inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Model, family and the seven profile flags as identification sets them.
inline DeviceIdentity Identity(DeviceModel model)
{
    // For DeviceModel::None the identity keeps its default family and profile, so tests can cover
    // an unidentified instrument.
    DeviceIdentity id;
    id.model = model;
    switch (model) {
    case DeviceModel::ThicknessA:
        id.family = DeviceFamily::ThicknessGauge;
        id.profile = "5LE2+-2";
        break;
    case DeviceModel::ThicknessB:
        id.family = DeviceFamily::ThicknessGauge;
        id.profile = "4LE2+-2";
        break;
    case DeviceModel::ThickLayerA:
        id.family = DeviceFamily::ThickLayerGauge;
        id.profile = "5LE2+-2";
        break;
    case DeviceModel::FerriteA:
        id.family = DeviceFamily::FerriteMeter;
        id.profile = "4LE2+-2";
        break;
    case DeviceModel::FerriteB:
        id.family = DeviceFamily::FerriteMeter;
        id.profile = "5LE2+-1";
        break;
    case DeviceModel::PermeabilityA:
        id.family = DeviceFamily::PermeabilityMeter;
        id.profile = "5LE2--3";
        break;
    case DeviceModel::FieldmeterA:
    case DeviceModel::FieldmeterB:
        id.family = DeviceFamily::Fieldmeter;
        id.profile = "5LE2--2";
        break;
    case DeviceModel::FieldmeterC:
        id.family = DeviceFamily::Fieldmeter;
        id.profile = "5LE---3";
        break;
    case DeviceModel::FieldmeterD:
        id.family = DeviceFamily::Fieldmeter;
        id.profile = "4LE2--2";
        break;
    case DeviceModel::FluxmeterA:
        id.family = DeviceFamily::Fluxmeter;
        id.profile = "5LE0--3";
        break;
    case DeviceModel::None:
        break;
    }
    return id;
}

// Sets the default locale for one test and restores the previous one.
class LocaleScope {
public:
    // The current default is saved in the initializer before setDefault runs, so the destructor
    // puts back whatever was in effect at construction; copying is deleted so that restore happens
    // once.
    explicit LocaleScope(const QLocale& locale) : m_old(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_old); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale m_old;
};

inline QLocale German() { return QLocale(QLocale::German, QLocale::Germany); }
inline QLocale English() { return QLocale(QLocale::English, QLocale::UnitedStates); }

// Each byte becomes exactly two zero-padded uppercase digits, so n bytes give 2*n characters; for
// example {0x0A, 0xFF} gives "0AFF".
inline QString HexBytes(const quint8* b, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QStringLiteral("%1").arg(b[i], 2, 16, QLatin1Char('0')).toUpper();
    return s;
}

inline QString HexLE32(quint32 v)
{
    // Least significant byte first: 0x12345678 becomes "78563412".
    const quint8 b[4] = {quint8(v), quint8(v >> 8), quint8(v >> 16), quint8(v >> 24)};
    return HexBytes(b, 4);
}

inline QString HexSingle(float f)
{
    // memcpy moves the float's bit pattern unchanged, so 1.0f (bits 0x3F800000) gives "0000803F".
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return HexLE32(bits);
}

// Date bytes: second, minute, hour, day, month, year - 2000.
using DateBytes = std::array<quint8, 6>;
inline const DateBytes kJuly15 = {10, 30, 12, 15, 7, 24}; // 15.07.2024 12:30:10

// 160-byte header. The series name is stored last character first.
struct HeaderFields {
    QString name;
    DateBytes date = kJuly15;
    qint16 samples = 0;
    qint16 intervalMs = 0;
    float min = 0, max = 0, mean = 0, stddev = 0, pulse = 0;
};

inline QString Header(const HeaderFields& h)
{
    // Zero-initialised, so every byte not set below is written as 00, including bytes 0-7 and the
    // gaps at 144-147 and 152-155.
    quint8 b[160] = {};
    const QByteArray name = h.name.toLatin1();
    // The name fills bytes 8 to 121 in reverse order: character 0 goes to byte 121, character 1 to
    // byte 120; characters past the 114th are dropped.
    for (int i = 0; i < name.size() && i < 114; ++i)
        b[8 + 113 - i] = static_cast<quint8>(name[i]);
    for (int i = 0; i < 6; ++i)
        b[122 + i] = h.date[static_cast<size_t>(i)];
    // Little-endian 16-bit values; the cast to quint16 before the shift keeps a negative value's
    // high byte, so -1 gives FF FF.
    b[128] = quint8(h.samples);
    b[129] = quint8(quint16(h.samples) >> 8);
    b[130] = quint8(h.intervalMs);
    b[131] = quint8(quint16(h.intervalMs) >> 8);
    auto put = [&](int at, float f) {
        quint32 bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i)
            b[at + i] = quint8(bits >> (8 * i));
    };
    put(132, h.min);
    put(136, h.max);
    put(140, h.mean);
    put(148, h.stddev);
    put(156, h.pulse);
    return HexBytes(b, 160);
}

// 16-byte series record.
inline QString Record(quint8 flag, float value, qint32 number, const DateBytes& date = kJuly15)
{
    // Byte 0 stays zero, byte 1 holds the flag and bytes 2-7 the date; after these 8 bytes come
    // the value as four float bytes and the number as four bytes, 32 hex digits in all.
    quint8 b[16] = {};
    b[1] = flag;
    for (int i = 0; i < 6; ++i)
        b[2 + i] = date[static_cast<size_t>(i)];
    return HexBytes(b, 8) + HexSingle(value) + HexLE32(static_cast<quint32>(number));
}

// Fixed-column live answer: number 1-4, value 7-16, unit 18-21, type 23-25, date 27-45.
inline QString ColumnAnswer(const QString& number, const QString& value, const QString& unit,
                            const QString& type, const QString& date)
{
    // rightJustified and leftJustified pad but do not cut, so a field wider than its column shifts
    // every column after it.
    return number.rightJustified(4, ' ') + "  " + value.rightJustified(10, ' ') + " " + unit.leftJustified(4, ' ')
        + " " + type.leftJustified(3, ' ') + " " + date + "\r\n";
}

} // namespace oxel::test
