#include "app/TextCodec.h"
#include "app/LocalFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace oxel {

// Windows-1252 bytes 0x80..0x9F; the rest of the code page equals Latin-1.
static const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeWindows1252(const QByteArray& bytes)
{
    // A table of our own: it cannot fail and maps every byte to one character,
    // which the position arithmetic of the answer parsing relies on.
    QString out;
    out.resize(bytes.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

// One unit through the code page; '?' where it has no such character.
static char Windows1252Unit(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == u)
            return static_cast<char>(0x80 + k);
    return '?';
}

QByteArray EncodeWindows1252(const QString& text)
{
    // The code page equals Latin-1 except for 0x80..0x9F. Files of thousands
    // of lines go through here in one pass: units are narrowed a group at a
    // time where none of the group lies beyond U+00FF or in U+0080..U+009F,
    // and one by one through the table where one does.
    if (text.isEmpty())
        return QByteArray(0, Qt::Uninitialized);  // empty, never null, as always
    QByteArray out;
    AppendWindows1252(out, text);
    return out;
}

void AppendWindows1252(QByteArray& out, QStringView text)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    const qsizetype start = out.size();
    out.resize(start + n);
    char* p = out.data() + start;
    qsizetype i = 0;
#ifdef __SSE2__
    // Eight units at a time where SSE2 is there (every x86-64).
    const __m128i highBytes = _mm_set1_epi16(short(0xFF00));
    const __m128i top11 = _mm_set1_epi16(short(0xFFE0));
    const __m128i c1 = _mm_set1_epi16(0x0080);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i latin1 = _mm_cmpeq_epi16(_mm_and_si128(v, highBytes), zero); // lanes within Latin-1
        const __m128i control = _mm_cmpeq_epi16(_mm_and_si128(v, top11), c1);     // lanes in U+0080..U+009F
        if (_mm_movemask_epi8(latin1) == 0xFFFF && _mm_movemask_epi8(control) == 0) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(v, v));
        } else {
            for (qsizetype k = i; k < i + 8; ++k)
                p[k] = Windows1252Unit(s[k]);
        }
    }
#endif
    // Four units per 64-bit word elsewhere (fast at any optimisation level).
    constexpr quint64 kHighBytes = 0xFF00FF00FF00FF00ULL;
    constexpr quint64 kTop3 = 0x00E000E000E000E0ULL;
    constexpr quint64 kC1 = 0x0080008000800080ULL;
    constexpr quint64 kOnes = 0x0001000100010001ULL;
    constexpr quint64 kSigns = 0x8000800080008000ULL;
    for (; i + 4 <= n; i += 4) {
        quint64 w;
        std::memcpy(&w, s + i, sizeof w);
        // A unit in U+0080..U+009F (high byte 0, low byte 100xxxxx) gives a
        // zero lane in y; the usual test finds whether any lane is zero.
        const quint64 y = (w & kTop3) ^ kC1;
        const bool plain = ((w & kHighBytes) | ((y - kOnes) & ~y & kSigns)) == 0;
        for (qsizetype k = i; k < i + 4; ++k)
            p[k] = plain ? static_cast<char>(s[k]) : Windows1252Unit(s[k]);
    }
    for (; i < n; ++i)
        p[i] = Windows1252Unit(s[i]);
}

QString DecodeDeviceBytes(const QByteArray& bytes) { return DecodeWindows1252(bytes); }
QByteArray EncodeDeviceText(const QString& text) { return EncodeWindows1252(text); }

QString DecodeTextFile(const QByteArray& bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return DecodeWindows1252(data);
}

bool ReadTextFile(const QString& path, QString* text, QString* error, qint64 maxBytes, int language)
{
    const LocalFileRead read = ReadLocalFile(path, maxBytes);
    if (!read.ok()) {
        if (error)
            *error = LocalFileFaultText(read, maxBytes, language);
        return false;
    }
    if (text)
        *text = DecodeTextFile(read.bytes);
    return true;
}

QStringList SplitLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool WriteTextFileAtomic(const QString& path, const QString& text, QString* error)
{
    return WriteFileAtomic(path, EncodeWindows1252(text), error);
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    const bool written = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    if (!written || !f.commit()) {
        if (error)
            *error = f.errorString();
        if (!written)
            f.cancelWriting();
        return false;
    }
    return true;
}

} // namespace oxel
