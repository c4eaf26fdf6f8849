#pragma once
// Writing the lines of texts with thousands of rows (reports, .mes and CSV
// files) in place at the end of a QString.
#include "app/TextCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>

namespace oxel {

// The end of a text, grown in large steps; lines are written into room made
// for them and the text is cut to what was written when the tail ends.
// Given a file's bytes as well, the lines pass through the text in blocks
// into those Windows-1252 bytes instead: the whole table as UTF-16 would be
// twice the file, written and read again.
class TextTail {
public:
    explicit TextTail(QString& text, QByteArray* bytes = nullptr)
        : m_text(text)
        , m_bytes(bytes)
        , m_used(text.size())
    {
    }
    ~TextTail()
    {
        passOn(0);
        m_text.resize(m_used);
    }
    TextTail(const TextTail&) = delete;
    TextTail& operator=(const TextTail&) = delete;

    // About n more units to come, all told.
    void expect(qsizetype n)
    {
        if (m_bytes) {
            m_bytes->reserve(m_bytes->size() + n);
            m_text.reserve(m_used + Block + 512);
        } else {
            m_text.reserve(m_used + n);
        }
    }
    // Units a Cursor may write beyond what it was asked to (blanks go in
    // eights).
    static constexpr qsizetype Slack = 8;
    // Room for n units at the end, and Slack more; valid until the next call.
    char16_t* room(qsizetype n)
    {
        if (m_text.size() - m_used < n + Slack)
            m_text.resize(std::max(2 * m_text.size(), m_used + n + Slack));
        return reinterpret_cast<char16_t*>(m_text.data()) + m_used;
    }
    // The end of what was written into the last room.
    void wrote(const char16_t* end) { m_used = end - reinterpret_cast<const char16_t*>(m_text.constData()); }
    // After a line: a full block goes on into the bytes.
    void lineDone() { passOn(Block); }

private:
    static constexpr qsizetype Block = 4096;
    void passOn(qsizetype atLeast)
    {
        if (m_bytes && m_used > 0 && m_used >= atLeast) {
            AppendWindows1252(*m_bytes, QStringView(m_text.constData(), m_used));
            m_used = 0;
        }
    }

    QString& m_text;
    QByteArray* m_bytes;
    qsizetype m_used;
};

// n units from src to dst without a call for the few units of a field: two
// loads and two stores that overlap where n is not a power of two.
inline void CopyShort(char16_t* dst, const char16_t* src, qsizetype n)
{
    auto pair = [&](auto word) {
        using Word = decltype(word);
        constexpr qsizetype units = sizeof(Word) / sizeof(char16_t);
        Word head, tail;
        std::memcpy(&head, src, sizeof head);
        std::memcpy(&tail, src + n - units, sizeof tail);
        std::memcpy(dst, &head, sizeof head);
        std::memcpy(dst + n - units, &tail, sizeof tail);
    };
    struct Word128 {
        quint64 a, b;
    };
    if (n >= 8 && n <= 16)
        pair(Word128{});
    else if (n >= 4 && n < 8)
        pair(quint64{});
    else if (n >= 2 && n < 4)
        pair(quint32{});
    else if (n == 1)
        *dst = *src;
    else if (n > 16)
        std::memcpy(dst, src, size_t(n) * sizeof(char16_t));
}

// Writes into room a TextTail has made.
struct Cursor {
    static constexpr int BlankRun = 8;
    char16_t* p;
    void put(char16_t c) { *p++ = c; }
    void text(QStringView s)
    {
        CopyShort(p, s.utf16(), s.size());
        p += s.size();
    }
    // Written eight at a time (one store each), where a loop per blank or a
    // fill call costs more; up to seven land past the end, in the room's slack.
    void blanks(qsizetype n)
    {
        if (n <= 0)
            return;
        char16_t* const end = p + n;
        do {
            char16_t run[BlankRun];
            std::fill_n(run, BlankRun, u' ');
            std::memcpy(p, run, sizeof run);
            p += BlankRun;
        } while (p < end);
        p = end;
    }
};
static_assert(Cursor::BlankRun <= TextTail::Slack);

} // namespace oxel
