/*
 * Turns checklists into JSON text and back. Decoding first tries a hand-written reader that walks
 * the bytes once and fills the items in place; when that gives up, the same bytes go through the
 * general JSON parser and the item codec below. The codec keeps an entry it cannot read as its raw
 * value, and encoding writes that value out again, so a load and save does not lose it.
 */
#include "notes/records/NoteChecklistItem.h"

#include "notes/records/NotesJsonEscapes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace murmela {

QString NoteChecklistItem::encodeList(const NoteChecklist &checklist)
{
    return QString::fromUtf8(QJsonDocument(json::encodeValue(checklist).toArray()).toJson(QJsonDocument::Compact));
}

namespace {

// Reads the plain form of a checklist straight from its bytes: an array of objects whose keys are
// "id", "text", "checked" and "remind_at" alone, each once, with the types a line that reads has.
// Whatever else it meets (another key, a number, an escaped key, a surrogate, bytes that are not
// UTF-8) makes it give up, and the document reader decides, so both always agree.
class PlainChecklistReader
{
public:
    // Holds only pointers into the caller's bytes, which must outlive the reader. One object
    // serves one read, since the position only moves forward.
    explicit PlainChecklistReader(QByteArrayView utf8)
        : m_at(reinterpret_cast<const uchar *>(utf8.data()))
        , m_end(m_at + utf8.size())
    {
    }

    // Gives the whole list or none: items filled before a failure are dropped with it. "[]" is a
    // successful empty list, not a failure.
    std::optional<NoteChecklist> read()
    {
        NoteChecklist list;
        if (!take('['))
            return std::nullopt;
        if (!take(']')) {
            do {
                // The item is built inside the list to save a copy. After a comma another object
                // must follow, so "[{...},]" fails here.
                if (!item(list.emplaceBack()))
                    return std::nullopt;
            } while (take(','));
            if (!take(']'))
                return std::nullopt;
        }
        space();
        // Anything but white space after the closing bracket makes the reader give up.
        if (m_at != m_end)
            return std::nullopt;
        return list;
    }

private:
    void space()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    // Skips white space, then consumes the byte only if it matches. On a mismatch the position
    // stays at the next token, so callers can try another one.
    bool take(uchar c)
    {
        space();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    bool word(QByteArrayView text)
    {
        space();
        // The length is compared first, so the view never reaches past the end.
        if (m_end - m_at < text.size() || QByteArrayView(m_at, text.size()) != text)
            return false;
        m_at += text.size();
        return true;
    }

    bool item(NoteChecklistItem &item)
    {
        if (!take('{'))
            return false;
        // One bit per key: "seen" catches repeated keys and, at the end, missing ones.
        enum : unsigned { id = 1, text = 2, checked = 4, remindAt = 8 };
        unsigned seen = 0;
        do {
            if (!take('"'))
                return false;
            // A key is read as its bytes: one with an escape is left to the document reader.
            const uchar *start = m_at;
            while (m_at != m_end && *m_at != '"' && *m_at != '\\')
                ++m_at;
            if (m_at == m_end || *m_at != '"')
                return false;
            // The key must be measured before the closing quote is stepped over.
            const QByteArrayView key(start, m_at - start);
            ++m_at;
            if (!take(':'))
                return false;
            unsigned which = 0;
            if (key == "id")
                which = id;
            else if (key == "text")
                which = text;
            else if (key == "checked")
                which = checked;
            else if (key == "remind_at")
                which = remindAt;
            if (which == 0 || (seen & which) != 0)
                return false;
            seen |= which;
            bool read = false;
            if (which == id) {
                read = string(item.id);
            } else if (which == text) {
                read = string(item.text);
            } else if (which == checked) {
                // The assignment is meant: "true" sets the flag, and otherwise it is already false
                // when "false" is tried. Any other value fails both.
                read = (item.checked = word("true")) || word("false");
            } else if (word("null")) {
                item.remindAt.reset();
                read = true;
            } else {
                read = string(item.remindAt.emplace());
            }
            if (!read)
                return false;
        } while (take(','));
        // Only "remind_at" may be missing. The first three keys give 1 + 2 + 4 = 7; with the
        // reminder "seen" is 15, and masked it is 7 again.
        return take('}') && (seen & (id | text | checked)) == (id | text | checked);
    }

    // The next string, its escapes undone; false for one the document reader might read otherwise.
    bool string(QString &out)
    {
        if (!take('"'))
            return false;
        out.clear();
        for (;;) {
            const uchar *start = m_at;
            bool ascii = true;
            // Stops at a quote, a backslash or a control byte. All are ASCII, so a run never ends
            // inside a well-formed multi-byte character.
            while (m_at != m_end && *m_at != '"' && *m_at != '\\' && *m_at >= 0x20) {
                ascii = ascii && *m_at < 0x80;
                ++m_at;
            }
            if (m_at == m_end || *m_at < 0x20)
                return false;
            const auto run = qsizetype(m_at - start);
            if (run > 0) {
                if (!ascii && !plainUtf8(start, m_at))
                    return false;
                // A string without escapes is one run and is assigned directly; the pieces around
                // escapes are appended.
                if (out.isEmpty() && *m_at == '"')
                    out = ascii ? QString::fromLatin1(reinterpret_cast<const char *>(start), run)
                                : QString::fromUtf8(reinterpret_cast<const char *>(start), run);
                else if (ascii)
                    out.append(QLatin1String(reinterpret_cast<const char *>(start), run));
                else
                    out.append(QString::fromUtf8(reinterpret_cast<const char *>(start), run));
            }
            if (*m_at == '"') {
                ++m_at;
                return true;
            }
            if (!escape(out))
                return false;
        }
    }

    // Appends the one character an escape stands for and moves past it; false when it is cut short
    // or unknown.
    bool escape(QString &out)
    {
        // At the backslash.
        if (m_end - m_at < 2)
            return false;
        const uchar c = m_at[1];
        m_at += 2;
        if (const char16_t character = NotesJsonEscapes::characterFor(char(c))) {
            out.append(QChar(character));
            return true;
        }
        if (c != 'u' || m_end - m_at < 4)
            return false;
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const uchar h = m_at[i];
            const int digit = h >= '0' && h <= '9' ? h - '0'
                : h >= 'a' && h <= 'f'             ? h - 'a' + 10
                : h >= 'A' && h <= 'F'             ? h - 'A' + 10
                                                   : -1;
            if (digit < 0)
                return false;
            // Four hex digits, highest first: "00e9" goes 0, 0, 14, then 14 * 16 + 9 = 233, which
            // is U+00E9.
            unit = char16_t(unit * 16 + digit);
        }
        m_at += 4;
        // Surrogates, paired or not, and noncharacters are left to the document reader.
        if (QChar::isSurrogate(unit) || QChar::isNonCharacter(unit))
            return false;
        out.append(QChar(unit));
        return true;
    }

    // Well-formed UTF-8 of no noncharacter: the bytes read as the same characters by either reader.
    static bool plainUtf8(const uchar *at, const uchar *end)
    {
        while (at != end) {
            const uchar lead = *at;
            if (lead < 0x80) {
                ++at;
                continue;
            }
            int more = 0;
            char32_t code = 0;
            // C0 and C1 could only start overlong forms, and leads above F4 lie past U+10FFFF.
            if (lead >= 0xC2 && lead <= 0xDF) {
                more = 1;
                code = lead & 0x1F;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                more = 2;
                code = lead & 0x0F;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                more = 3;
                code = lead & 0x07;
            } else {
                return false;
            }
            // The lead and its followers need more + 1 bytes, so a sequence cut off by the end of
            // the run fails before it is read.
            if (end - at <= more)
                return false;
            for (int i = 1; i <= more; ++i) {
                if ((at[i] & 0xC0) != 0x80)
                    return false;
                // Each follower adds six bits: E2 82 AC goes 2, then 130, then 8364, which is
                // U+20AC.
                code = (code << 6) | (at[i] & 0x3F);
            }
            // The shortest form only, no surrogate, nothing past the last plane.
            const char32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
            // E0 80 80 has valid followers but yields 0, below the 0x800 least for three bytes,
            // and is refused.
            if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF || QChar::isNonCharacter(code))
                return false;
            at += more + 1;
        }
        return true;
    }

    const uchar *m_at;
    const uchar *m_end;
};

} // namespace

// None here means only that the plain reader gave up; the text may still be a valid checklist.
std::optional<NoteChecklist> NoteChecklistItem::decodePlainList(QByteArrayView utf8)
{
    return PlainChecklistReader(utf8).read();
}

std::optional<NoteChecklist> NoteChecklistItem::decodeList(QByteArrayView utf8)
{
    // Tests for a result, not for items: an empty list returns here too.
    if (auto plain = decodePlainList(utf8))
        return plain;
    const auto array = json::parseArray(utf8.toByteArray());
    if (!array)
        return std::nullopt;
    return json::decodeValue<NoteChecklist>(*array);
}

std::optional<NoteChecklist> NoteChecklistItem::decodeList(const QString &text)
{
    // The temporary bytes live until the call returns, and the decoded strings are copies, so
    // nothing points into them afterwards.
    return decodeList(QByteArrayView(text.toUtf8()));
}

// A single bad entry does not fail the list: it becomes an item that carries its raw value.
std::optional<NoteChecklistItem> json::Codec<NoteChecklistItem>::decode(const QJsonValue &value, DateCoding)
{
    if (value.isUndefined())
        return std::nullopt;
    if (value.isObject()) {
        if (auto item = json::decode<NoteChecklistItem>(value.toObject()))
            return item;
    }
    NoteChecklistItem kept;
    kept.unread = value;
    // For a value that is no object this is empty, so the id and text stay empty and checked
    // false. Fields of the wrong type fall back the same way.
    const QJsonObject object = value.toObject();
    kept.id = object.value(QLatin1String("id")).toString();
    kept.text = object.value(QLatin1String("text")).toString();
    kept.checked = object.value(QLatin1String("checked")).toBool();
    return kept;
}

QJsonValue json::Codec<NoteChecklistItem>::encode(const NoteChecklistItem &item, DateCoding)
{
    // The raw value wins: while it is set, changes to the item's other fields are not written.
    return item.unread ? *item.unread : QJsonValue(json::encode(item));
}

} // namespace murmela
