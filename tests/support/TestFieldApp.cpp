// A small application whose text fields other processes write into, for the insertion tests.
// Accessible over AT-SPI when started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Reads one command
// a line on stdin and answers one line on stdout:
//   show field|line|password|terminal|crowd   shows and focuses that field's window -> "ready"
//   set {"text":..,"start":n,"length":n}  fills the shown field, selects (code points) -> "ok"
//   text                            the shown field's text as a JSON string      -> "text \"...\""
// `--class NAME` gives the field's window that WM_CLASS class, `--terminal-class NAME` the
// terminal's (by default "XTerm"). "line" is a second field in the field's window; "crowd" a field
// amid 3,000 accessible labels in a window of its own, made on first use, as large applications have.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

void setWindowClass(QWidget *window, const QByteArray &instance, const QByteArray &className);

// Pastes on Ctrl+Shift+V only; Ctrl+V puts the control character a terminal would see.
class TerminalFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_V || !(key->modifiers() & Qt::ControlModifier))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        auto *edit = static_cast<QPlainTextEdit *>(watched);
        if (key->modifiers() & Qt::ShiftModifier)
            edit->paste();
        else
            edit->insertPlainText(QStringLiteral("^V"));
        return true;
    }
};

QString textOf(QWidget *widget)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    return static_cast<QPlainTextEdit *>(widget)->toPlainText();
}

qsizetype utf16Index(const QString &text, qint64 offset)
{
    const QList<uint> codePoints = text.toUcs4();
    qsizetype index = 0;
    for (qint64 n = 0; n < offset && n < codePoints.size(); ++n)
        index += QChar::requiresSurrogates(codePoints.at(n)) ? 2 : 1;
    return index;
}

void fill(QWidget *widget, const QJsonObject &command)
{
    const QString text = command.value(QStringLiteral("text")).toString();
    const qint64 start = command.value(QStringLiteral("start")).toInteger();
    const qint64 length = command.value(QStringLiteral("length")).toInteger();
    const qsizetype from = utf16Index(text, start);
    const qsizetype to = utf16Index(text, start + length);
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        line->setText(text);
        line->setSelection(int(from), int(to - from));
        if (length == 0)
            line->setCursorPosition(int(from));
        return;
    }
    auto *edit = static_cast<QPlainTextEdit *>(widget);
    edit->setPlainText(text);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

// Half of the labels come before the field in the accessible tree, half after it.
std::unique_ptr<QWidget> crowdedWindow(QPlainTextEdit *&field)
{
    constexpr int labels = 3000;
    constexpr int columns = 60;
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Crowded window"));
    auto *grid = new QGridLayout(window.get());
    grid->setSpacing(0);
    for (int n = 0; n < labels; ++n) {
        if (n == labels / 2) {
            field = new QPlainTextEdit(window.get());
            grid->addWidget(field, grid->rowCount(), 0, 1, columns);
        }
        const int row = n < labels / 2 ? n / columns : n / columns + 2;
        grid->addWidget(new QLabel(QString::number(n), window.get()), row, n % columns);
    }
    window->resize(1200, 760);
    window->move(0, 0);
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("murmela-testfield"));
    QByteArray fieldClass = "MurmelaTestField";
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--class")); at >= 0 && at + 1 < args.size())
        fieldClass = args.at(at + 1).toUtf8();
    QByteArray terminalClass = "XTerm";
    if (const qsizetype at = args.indexOf(QStringLiteral("--terminal-class")); at >= 0 && at + 1 < args.size())
        terminalClass = args.at(at + 1).toUtf8();

    QWidget fieldWindow;
    fieldWindow.setWindowTitle(QStringLiteral("Test field"));
    auto *layout = new QVBoxLayout(&fieldWindow);
    auto *field = new QPlainTextEdit(&fieldWindow);
    auto *lineField = new QLineEdit(&fieldWindow);
    auto *password = new QLineEdit(&fieldWindow);
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(field);
    layout->addWidget(lineField);
    layout->addWidget(password);
    fieldWindow.resize(500, 300);
    setWindowClass(&fieldWindow, fieldClass.toLower(), fieldClass);

    QWidget terminalWindow;
    terminalWindow.setWindowTitle(QStringLiteral("Test terminal"));
    auto *terminalLayout = new QVBoxLayout(&terminalWindow);
    auto *terminal = new QPlainTextEdit(&terminalWindow);
    terminal->installEventFilter(new TerminalFilter(terminal));
    terminalLayout->addWidget(terminal);
    terminalWindow.resize(500, 300);
    terminalWindow.move(520, 0);
    setWindowClass(&terminalWindow, terminalClass.toLower(), terminalClass);

    std::unique_ptr<QWidget> crowdWindow;
    QPlainTextEdit *crowdField = nullptr;

    QWidget *current = field;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QTextStream out(stdout);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[65536];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            app.quit();
            return;
        }
        const QString line = QString::fromUtf8(buffer).trimmed();
        if (line.startsWith(QLatin1String("show "))) {
            const QString which = line.mid(5);
            QWidget *window = &fieldWindow;
            current = field;
            if (which == QLatin1String("terminal")) {
                window = &terminalWindow;
                current = terminal;
            } else if (which == QLatin1String("crowd")) {
                if (!crowdWindow)
                    crowdWindow = crowdedWindow(crowdField);
                window = crowdWindow.get();
                current = crowdField;
            } else if (which == QLatin1String("line")) {
                current = lineField;
            } else if (which == QLatin1String("password")) {
                current = password;
            }
            window->show();
            window->raise();
            window->activateWindow();
            current->setFocus();
            out << "ready" << Qt::endl;
        } else if (line.startsWith(QLatin1String("set "))) {
            fill(current, QJsonDocument::fromJson(line.mid(4).toUtf8()).object());
            out << "ok" << Qt::endl;
        } else if (line == QLatin1String("text")) {
            const QJsonDocument doc(QJsonObject {{QStringLiteral("text"), textOf(current)}});
            out << "text " << QString::fromUtf8(doc.toJson(QJsonDocument::Compact)) << Qt::endl;
        }
    });
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    return app.exec();
}

// X headers last: their macros (KeyPress, None) would break the Qt code above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

void setWindowClass(QWidget *window, const QByteArray &instance, const QByteArray &className)
{
    // A native Wayland window has no X class.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XClassHint hint {const_cast<char *>(instance.constData()), const_cast<char *>(className.constData())};
    XSetClassHint(display, Window(window->winId()), &hint);
    XFlush(display);
    XCloseDisplay(display);
}

} // namespace
