/*
 * Works out the fingerprint, kind and language of a copied text. detectKind trims the text and
 * runs the tests of the unnamed namespace in a fixed order where the first hit wins, so a text
 * that satisfies several gets the kind tested first. Those tests look at the text alone, except
 * the phone test, which also depends on the system locale. detectLanguage turns short texts away,
 * then goes through a recogniser that the process loads once and uses under a lock.
 */
#include "clipboard/ClipboardContentDetector.h"

#include <memory>
#include <mutex>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include <libexttextcat/textcat.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include "clipboard/ClipboardEntry.h"

#ifndef MURMELA_TEXTCAT_DIR
// Has to be a string literal ending in a slash, since "fpdb.conf" is joined straight onto it.
#define MURMELA_TEXTCAT_DIR "/usr/share/libexttextcat/"
#endif

namespace murmela::ClipboardContentDetector {

namespace {

// The pieces are views into the caller's text, which must outlive them. There is always one piece
// more than there are newline characters, so an empty text gives one empty piece.
QList<QStringView> lines(QStringView text)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewlineCharacter(text[i])) {
            pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(text.mid(start));
    return pieces;
}

// White space other than the newline characters, trimmed from both ends.
QStringView trimmedLine(QStringView line)
{
    qsizetype from = 0;
    qsizetype to = line.size();
    while (from < to && line[from].isSpace() && !isNewlineCharacter(line[from]))
        ++from;
    while (to > from && line[to - 1].isSpace() && !isNewlineCharacter(line[to - 1]))
        --to;
    return line.mid(from, to - from);
}

bool looksLikeCode(const QString &text)
{
    static const char *const kMarkers[] = {"function ", "const ", "let ", "var ", "import ", "class ", "def ",
        "public ", "private ", "struct ", "enum ", "interface ", "return ", "#include", "package ", "fn ", "async ",
        "await ", "=>", "->", "{}", "[]", "();"};
    const QString lower = text.toLower();
    int found = 0;
    for (const char *marker : kMarkers) {
        // Each marker counts once however often it occurs: "return home" has one and goes on to
        // the later tests, "x => {}" has two and is code.
        if (lower.contains(QLatin1String(marker)) && ++found >= 2)
            return true;
    }
    // Catches JSON and style sheets, which may hold no marker: {"a": 1} passes by its braces and
    // colon.
    if (text.contains(u'{') && text.contains(u'}') && (text.contains(u';') || text.contains(u':')))
        return true;
    const QList<QStringView> pieces = lines(text);
    qsizetype indented = 0;
    for (QStringView line : pieces) {
        if (line.startsWith(QLatin1String("    ")) || line.startsWith(u'\t'))
            ++indented;
    }
    // The division rounds down: of three lines, one indented line is enough. Without the size
    // check a single line would pass as well, since 1 / 2 is 0.
    return pieces.size() > 1 && indented >= pieces.size() / 2;
}

bool isWebLink(const QString &text)
{
    for (QChar c : text) {
        if (c.isSpace())
            return false;
    }
    QString candidate = text;
    const QString lower = text.toLower();
    if (lower.startsWith(QLatin1String("www.")))
        candidate.prepend(QLatin1String("http://"));
    else if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        return false;
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || !url.scheme().startsWith(QLatin1String("http")))
        return false;
    const QString host = url.host();
    return !host.isEmpty() && (host.contains(u'.') || host == QLatin1String("localhost"));
}

std::string phoneRegion()
{
    // "de_DE" gives "DE"; "C" has no underscore and ends as "ZZ", the library's unknown region.
    const QString name = QLocale::system().name();
    const qsizetype cut = name.indexOf(u'_');
    const QString region = cut < 0 ? QString() : name.mid(cut + 1, 2);
    // Without a country only numbers in international form are read.
    return region.size() == 2 ? region.toUpper().toStdString() : std::string("ZZ");
}

bool isPhoneNumber(const QString &text)
{
    using i18n::phonenumbers::PhoneNumberMatch;
    using i18n::phonenumbers::PhoneNumberMatcher;
    using i18n::phonenumbers::PhoneNumberUtil;
    const std::string utf8 = text.toStdString();
    PhoneNumberMatcher matcher(*PhoneNumberUtil::GetInstance(), utf8, phoneRegion(), PhoneNumberMatcher::VALID, 2);
    PhoneNumberMatch match;
    int matches = 0;
    bool whole = false;
    while (matcher.HasNext() && matcher.Next(&match)) {
        ++matches;
        whole = match.raw_string() == utf8;
    }
    // One match must cover the whole text, so a number inside a sentence doesn't count.
    return matches == 1 && whole;
}

bool isEmail(const QString &text)
{
    if (!text.contains(u'@') || !text.contains(u'.'))
        return false;
    const QStringList pieces = text.split(u'@', Qt::SkipEmptyParts);
    return pieces.size() == 2 && pieces[1].contains(u'.');
}

bool isNumber(const QString &text)
{
    // One separator at most: "-1,5" matches, "1,234.5" does not.
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
    return graphemeCount(text) <= 31 && pattern.match(text).hasMatch();
}

// The fingerprints take a moment to load: one recogniser for the process, used by one caller
// at a time, since it keeps its working buffers in its handle.
class LanguageRecogniser final
{
public:
    static LanguageRecogniser &shared()
    {
        static LanguageRecogniser recogniser;
        return recogniser;
    }

    std::optional<QString> classify(const QByteArray &utf8)
    {
        std::lock_guard lock(m_mutex);
        if (!m_handle)
            return std::nullopt;
        const char *result = textcat_Classify(m_handle, utf8.constData(), size_t(utf8.size()));
        // Answers such as "UNKNOWN" or "SHORT" carry no bracket and name no language.
        if (!result || result[0] != '[')
            return std::nullopt;
        // "[en--utf8][de--utf8]": the first is the best.
        const QString best = QString::fromUtf8(result + 1).section(u']', 0, 0);
        const QString code = best.section(u'-', 0, 0).toLower();
        if (code.isEmpty())
            return std::nullopt;
        return code;
    }

private:
    LanguageRecogniser()
    {
        // A failed load leaves the handle null and is not retried: every later classify() then
        // returns none.
        m_handle = special_textcat_Init(MURMELA_TEXTCAT_DIR "fpdb.conf", MURMELA_TEXTCAT_DIR);
        if (m_handle)
            textcat_SetProperty(m_handle, TCPROP_MINIMUM_DOCUMENT_SIZE, 8);
    }
    ~LanguageRecogniser()
    {
        if (m_handle)
            textcat_Done(m_handle);
    }

    std::mutex m_mutex;
    void *m_handle = nullptr;
};

} // namespace

QString hash(const QString &text)
{
    // Stored entries are looked up by this digest, so trimming the text here or changing the
    // algorithm would stop new copies from matching them.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

ClipboardContentKind detectKind(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return ClipboardContentKind::Text;
    qsizetype nonBlank = 0;
    for (QStringView line : lines(trimmed)) {
        if (!trimmedLine(line).isEmpty())
            ++nonBlank;
    }
    // Goes before the line count, or code of three lines and more would come out as Multiline.
    if (looksLikeCode(trimmed))
        return ClipboardContentKind::Code;
    if (nonBlank >= 3)
        return ClipboardContentKind::Multiline;
    if (isWebLink(trimmed))
        return ClipboardContentKind::Link;
    // Goes before isNumber, so that bare digits forming a valid number in the system's region are
    // Phone.
    if (isPhoneNumber(trimmed))
        return ClipboardContentKind::Phone;
    if (isEmail(trimmed))
        return ClipboardContentKind::Email;
    if (isNumber(trimmed))
        return ClipboardContentKind::Number;
    return nonBlank == 2 ? ClipboardContentKind::Multiline : ClipboardContentKind::Text;
}

std::optional<QString> detectLanguage(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The recogniser guesses wildly on a few words (a short English phrase comes out as Scots or
    // Lithuanian): a text shorter than a sentence gets no language.
    if (graphemeCount(trimmed) < kLanguageMinimumLength)
        return std::nullopt;
    return LanguageRecogniser::shared().classify(trimmed.toUtf8());
}

} // namespace murmela::ClipboardContentDetector
