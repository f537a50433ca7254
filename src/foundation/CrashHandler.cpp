/*
 * Turns a fatal signal into a report file, then lets the process die of that signal. The work that
 * may allocate happens in install(): it fills fixed globals with the folder and identifier, opens
 * the symbol pipe and registers the alternate stack. On a signal, onFatalSignal calls writeReport,
 * which formats through Writer into stack buffers, writes to a raw descriptor and renames the
 * finished file. In between, writeFrames sends the symbol text through the pipe back to this same
 * process and turns it into JSON. The handler reads the globals without locks, so install() must
 * fill them before it registers the handlers.
 */
#include "foundation/CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <QUuid>

#include "base/Paths.h"

namespace murmela {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;

// Prepared at install time; the handler only reads them.
char g_directory[PATH_MAX];
// A UUID without braces has 36 characters, so with its terminator it takes 37 of these 40 bytes.
char g_incident[40];
// Read end first, write end second. Both stay -1 when there is no pipe, and the report then has an
// empty frame list.
int g_symbolPipe[2] = {-1, -1};
// Set by the first fatal signal and not cleared again, so a process writes at most one report.
std::atomic<bool> g_handling {false};
// Static because it is as large as the whole alternate stack the handler may be running on.
char g_symbolText[64 * 1024];
// When the handler runs here, its locals must fit too, among them two path buffers of PATH_MAX +
// 64 bytes.
alignas(16) char g_alternateStack[64 * 1024];

// A fixed buffer that formats text without allocating.
class Writer
{
public:
    // The buffer belongs to the caller and must outlive the writer; the capacity must be at least
    // 1, since terminated() needs room for a zero byte.
    explicit Writer(char *buffer, size_t capacity)
        : m_buffer(buffer)
        , m_capacity(capacity)
    {
    }

    Writer &text(const char *value)
    {
        while (*value)
            put(*value++);
        return *this;
    }
    Writer &number(unsigned long value, int width = 0)
    {
        // The digits come out lowest first and are printed backwards after the padding: number(7,
        // 3) stores "7", puts two zeros and gives "007". The width is a minimum, so number(2025,
        // 2) still gives "2025".
        char digits[24];
        int count = 0;
        // The body runs once even for zero, which therefore prints as "0" and not as nothing.
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value && count < 24);
        for (int i = count; i < width; ++i)
            put('0');
        while (count)
            put(digits[--count]);
        return *this;
    }
    // A JSON string body: quotes, backslashes and control bytes escaped, other non-ASCII bytes
    // replaced so that the report stays valid UTF-8 whatever the paths hold.
    Writer &jsonText(const char *value, size_t length)
    {
        static const char hex[] = "0123456789abcdef";
        for (size_t i = 0; i < length; ++i) {
            // Where char is signed, bytes from 0x80 up would be negative and fall into the control
            // byte branch without this cast.
            const unsigned char c = static_cast<unsigned char>(value[i]);
            if (c == '"' || c == '\\') {
                put('\\');
                put(char(c));
            } else if (c < 0x20) {
                text("\\u00");
                put(hex[c >> 4]);
                put(hex[c & 0xf]);
            } else if (c >= 0x80) {
                put('?');
            } else {
                put(char(c));
            }
        }
        return *this;
    }
    const char *data() const { return m_buffer; }
    size_t size() const { return m_size; }
    const char *terminated()
    {
        m_buffer[m_size < m_capacity ? m_size : m_capacity - 1] = '\0';
        return m_buffer;
    }
    void clear() { m_size = 0; }

private:
    void put(char c)
    {
        // One byte is held back for the terminator, so a 1024-byte buffer takes 1023 characters.
        // Whatever comes after that is dropped without notice.
        if (m_size + 1 < m_capacity)
            m_buffer[m_size++] = c;
    }

    char *m_buffer;
    size_t m_capacity;
    size_t m_size = 0;
};

void writeAll(int fd, const char *data, size_t size)
{
    // write() may take only part of the data, so the loop goes on from where it stopped. An
    // interrupted call is repeated; another error ends the attempt silently, as the handler has
    // nobody to report it to.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= size_t(written);
    }
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    }
    return "UNKNOWN";
}

struct CivilTime
{
    unsigned long year, month, day, hour, minute, second, millisecond;
};

// UTC calendar fields from the epoch seconds, by arithmetic alone (gmtime is not signal-safe).
CivilTime civilTime(const timespec &now)
{
    const long long seconds = now.tv_sec;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds towards zero, so times before 1970 need a correction: -1 second gives day 0
    // and rest -1, which becomes day -1 and second 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Moves day 0 from 1970-01-01 to 0000-03-01. With years starting in March, the leap day is the
    // last day of its year and shifts no month. Example: 2000-03-01 is day 11017, which becomes
    // 730485, exactly 5 eras of 146097 days (400 years each).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. Day 1460 of an era gives (1460 - 1) / 365 =
    // 3 and so day 365 of year 3, which the lines below turn into 29 February.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and five of them from March on make 153 days. Parts 10 and 11
    // are January and February, which belong to the next calendar year, hence the 1 added to the
    // year.
    const long long monthPart = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthPart + 2) / 5 + 1;
    const long long month = monthPart < 10 ? monthPart + 3 : monthPart - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<unsigned long>(year), static_cast<unsigned long>(month), static_cast<unsigned long>(day),
        static_cast<unsigned long>(rest / 3600), static_cast<unsigned long>(rest % 3600 / 60),
        static_cast<unsigned long>(rest % 60), static_cast<unsigned long>(now.tv_nsec / 1000000)};
}

// Gives "2025-03-04 05:06:07.089 +0000", a form that CrashReportScanner::parseHeaderTimestamp
// accepts; the two must change together.
void writeTimestamp(Writer &out, const CivilTime &t)
{
    out.number(t.year, 4).text("-").number(t.month, 2).text("-").number(t.day, 2).text(" ");
    out.number(t.hour, 2).text(":").number(t.minute, 2).text(":").number(t.second, 2).text(".");
    out.number(t.millisecond, 3).text(" +0000");
}

void drainSymbolPipe()
{
    char scratch[512];
    // Ends when the pipe is empty, because a non-blocking read then fails instead of waiting.
    while (::read(g_symbolPipe[0], scratch, sizeof scratch) > 0) { }
}

// The frames of the crashing thread, one {"symbol": …} object each. A glibc line reads
// "path(symbol+0xoffset) [0xaddress]"; the symbol alone is kept when there is one.
void writeFrames(int fd)
{
    void *frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    size_t length = 0;
    if (g_symbolPipe[1] >= 0 && count > 1) {
        drainSymbolPipe();
        // Frame 0 is this handler.
        backtrace_symbols_fd(frames + 1, count - 1, g_symbolPipe[1]);
        // This thread is both writer and reader, so the pipe has to hold all the text in between.
        // Being non-blocking, it fails a write when full rather than hanging the dying process.
        ssize_t got;
        while (length < sizeof g_symbolText
            && (got = ::read(g_symbolPipe[0], g_symbolText + length, sizeof g_symbolText - length)) > 0)
            length += size_t(got);
    }

    char buffer[1024];
    Writer out(buffer, sizeof buffer);
    bool first = true;
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && g_symbolText[end] != '\n')
            ++end;
        const char *line = g_symbolText + start;
        size_t lineLength = end - start;
        const char *open = static_cast<const char *>(memchr(line, '(', lineLength));
        if (open) {
            const char *name = open + 1;
            const char *stop = name;
            // From "lib.so(run+0x1c) [0x7f10]" this keeps "run". With "lib.so(+0x1c) [0x7f10]" the
            // stop is at the name's first character, so the whole line is kept.
            while (stop < line + lineLength && *stop != '+' && *stop != ')')
                ++stop;
            if (stop > name) {
                line = name;
                lineLength = size_t(stop - name);
            }
        }
        if (lineLength > 0) {
            out.clear();
            out.text(first ? "\n    " : ",\n    ").text("{\"symbol\" : \"").jsonText(line, lineLength).text("\"}");
            writeAll(fd, out.data(), out.size());
            first = false;
        }
        start = end + 1;
    }
}

void writeReport(int signal, const siginfo_t *info)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime t = civilTime(now);
    const unsigned long pid = static_cast<unsigned long>(getpid());

    char pathBuffer[PATH_MAX + 64];
    Writer name(pathBuffer, sizeof pathBuffer);
    name.text(g_directory).text("/Murmela-").number(t.year, 4).text("-").number(t.month, 2).text("-");
    name.number(t.day, 2).text("-").number(t.hour, 2).number(t.minute, 2).number(t.second, 2);
    name.text("-").number(pid).text(".ips");
    const char *finalPath = name.terminated();

    // Written under a hidden name first, so that the scanner never sees half a report.
    char temporaryBuffer[PATH_MAX + 64];
    Writer temporary(temporaryBuffer, sizeof temporaryBuffer);
    // In the same folder as the final name, so that rename() stays within one filesystem and the
    // report appears in one step.
    temporary.text(g_directory).text("/.crash-").number(pid).text(".tmp");
    const char *temporaryPath = temporary.terminated();

    const int fd = ::open(temporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    char buffer[2048];
    Writer out(buffer, sizeof buffer);
    out.text("{\"app_name\":\"Murmela\",\"name\":\"murmela\",\"bug_type\":\"309\",\"os_version\":\"Linux\",");
    out.text("\"timestamp\":\"");
    writeTimestamp(out, t);
    out.text("\",\"incident_id\":\"").text(g_incident).text("\"}\n");
    // The scanner finds the body by this exact opening, brace, line break, two spaces and
    // "procName", and takes the line before it as the header. Changed spacing here makes reports
    // unreadable to it.
    out.text("{\n  \"procName\" : \"murmela\",\n  \"pid\" : ").number(pid);
    out.text(",\n  \"incident\" : \"").text(g_incident).text("\",\n  \"captureTime\" : \"");
    writeTimestamp(out, t);
    out.text("\",\n  \"exception\" : {\"type\" : \"").text(CrashHandler::exceptionType(signal));
    out.text("\", \"signal\" : \"").text(signalName(signal)).text("\", \"code\" : ");
    // number() takes an unsigned value, so a negative code would print as a huge one; it is
    // written as 0.
    out.number(static_cast<unsigned long>(info ? (info->si_code < 0 ? 0 : info->si_code) : 0));
    out.text("},\n  \"threads\" : [{\"triggered\" : true, \"frames\" : [");
    // Must go out before writeFrames, which writes to the descriptor directly and not through this
    // buffer.
    writeAll(fd, out.data(), out.size());
    writeFrames(fd);
    static const char closing[] = "\n  ]}]\n}\n";
    writeAll(fd, closing, sizeof closing - 1);
    ::close(fd);
    ::rename(temporaryPath, finalPath);

    out.clear();
    out.text("Murmela crashed (").text(signalName(signal)).text("); report written to ").text(finalPath).text("\n");
    writeAll(STDERR_FILENO, out.data(), out.size());
}

void onFatalSignal(int signal, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    // A second crash while writing (or on another thread) goes straight to the default action.
    if (!g_handling.exchange(true))
        writeReport(signal, info);
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    // Has to precede raise(), or the raised signal would come back to this handler.
    sigaction(signal, &fallback, nullptr);
    errno = savedErrno;
    // Pending until this handler returns; a hardware fault also recurs at the faulting instruction.
    raise(signal);
}

} // namespace

const char *CrashHandler::exceptionType(int signal)
{
    // Also called inside the handler, so it returns literals and allocates nothing.
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
        return "EXC_BAD_ACCESS";
    case SIGABRT:
        return "EXC_CRASH";
    case SIGILL:
        return "EXC_BAD_INSTRUCTION";
    case SIGFPE:
        return "EXC_ARITHMETIC";
    }
    return "EXC_CRASH";
}

bool CrashHandler::install(const QString &directory)
{
    if (!Paths::ensureDir(directory))
        return false;
    const QByteArray path = directory.toLocal8Bit();
    // The extra byte is the terminator. A path that does not fit is refused, not cut, as a cut
    // path would name another folder.
    if (path.size() + 1 > qsizetype(sizeof g_directory))
        return false;
    memcpy(g_directory, path.constData(), size_t(path.size()) + 1);
    // Made here because creating a UUID string allocates, which the handler must not do.
    const QByteArray incident = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    memcpy(g_incident, incident.constData(), size_t(qMin(incident.size() + 1, qsizetype(sizeof g_incident))));
    g_incident[sizeof g_incident - 1] = '\0';

    // A second install keeps the existing pipe. Failing to get one does not fail the install;
    // reports then lack frames.
    if (g_symbolPipe[0] < 0 && pipe2(g_symbolPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_symbolPipe[0] = g_symbolPipe[1] = -1;

    // The first backtrace loads the unwinder, which allocates: do it now, not in the handler.
    void *frames[4];
    backtrace(frames, 4);

    // A stack overflow leaves no stack to run the handler on.
    stack_t alternate {};
    alternate.ss_sp = g_alternateStack;
    alternate.ss_size = sizeof g_alternateStack;
    sigaltstack(&alternate, nullptr);

    struct sigaction action
    {
    };
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Comes last, when everything the handler reads is ready.
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
    return true;
}

} // namespace murmela
