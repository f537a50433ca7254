#include "dictation/insertion/ApplicationTable.h"

#include <QStringList>

namespace murmela {

namespace {

// Application ids begin with these (lower case): the WM_CLASS classes and Wayland ids of the
// browsers and Electron editors that paste only.
const QStringList &clipboardPastePrefixes()
{
    static const QStringList prefixes {QStringLiteral("code"), QStringLiteral("cursor"), QStringLiteral("windsurf"),
        QStringLiteral("vscodium"), QStringLiteral("com.visualstudio.code"), QStringLiteral("google-chrome"),
        QStringLiteral("chromium"), QStringLiteral("firefox"), QStringLiteral("org.mozilla.firefox"),
        QStringLiteral("brave-browser"), QStringLiteral("vivaldi"), QStringLiteral("discord"), QStringLiteral("slack"),
        QStringLiteral("notion"), QStringLiteral("figma-linux"), QStringLiteral("microsoft-edge"),
        QStringLiteral("yandex-browser"), QStringLiteral("chatgpt"), QStringLiteral("linear"),
        QStringLiteral("thunderbird"), QStringLiteral("libreoffice")};
    return prefixes;
}

// The first entries of the list above: the Electron editors.
constexpr int unicodeTypingEntries = 5;

const QStringList &terminals()
{
    static const QStringList ids {QStringLiteral("xterm"), QStringLiteral("uxterm"), QStringLiteral("urxvt"),
        QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"), QStringLiteral("org.gnome.terminal"),
        QStringLiteral("org.gnome.console"), QStringLiteral("kgx"), QStringLiteral("org.gnome.ptyxis"),
        QStringLiteral("konsole"), QStringLiteral("org.kde.konsole"), QStringLiteral("yakuake"),
        QStringLiteral("alacritty"), QStringLiteral("kitty"), QStringLiteral("foot"), QStringLiteral("footclient"),
        QStringLiteral("terminator"), QStringLiteral("tilix"), QStringLiteral("com.gexperts.tilix"),
        QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"), QStringLiteral("lxterminal"),
        QStringLiteral("qterminal"), QStringLiteral("terminology"), QStringLiteral("st-256color"),
        QStringLiteral("wezterm"), QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("com.mitchellh.ghostty"),
        QStringLiteral("tabby"), QStringLiteral("hyper"), QStringLiteral("guake"), QStringLiteral("tilda")};
    return ids;
}

bool containsAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts)
        if (text.contains(QLatin1String(part)))
            return true;
    return false;
}

} // namespace

bool ApplicationTable::prefersClipboardPaste(const QString &appId)
{
    const QString id = appId.trimmed().toLower();
    if (id.isEmpty())
        return false;
    // A terminal's accessible text is its screen, not an input line: only a paste reaches the shell.
    if (isTerminal(id))
        return true;
    for (const QString &prefix : clipboardPastePrefixes())
        if (id.startsWith(prefix))
            return true;
    return false;
}

bool ApplicationTable::prefersUnicodeTyping(const QString &appId)
{
    const QString id = appId.toLower();
    if (id.isEmpty())
        return false;
    for (int i = 0; i < unicodeTypingEntries; ++i)
        if (id.startsWith(clipboardPastePrefixes().at(i)))
            return true;
    return false;
}

bool ApplicationTable::isTerminal(const QString &appId)
{
    return terminals().contains(appId.trimmed().toLower());
}

bool ApplicationTable::takesTypingOnly(const QString &appId)
{
    const QString id = appId.trimmed().toLower();
    return id == QLatin1String("xterm") || id == QLatin1String("uxterm");
}

QString ApplicationTable::categorize(const QString &appId, const QString &name)
{
    // The rules in order, each a substring test; ids of Linux applications stand beside the
    // reverse-domain ones.
    const QString id = appId.toLower();
    const QString title = name.toLower();
    if (containsAny(id, {"mail", "thunderbird", "evolution", "geary", "betterbird"}))
        return QStringLiteral("email");
    if (title.contains(QLatin1String("outlook")))
        return QStringLiteral("email");
    if (containsAny(id, {"slack", "telegram", "messages", "signal", "discord", "element", "whatsapp"}))
        return QStringLiteral("personal");
    if (containsAny(id,
            {"cursor", "vscode", "visualstudio", "xcode", "zed", "sublime", "jetbrains", "androidstudio", "fleet",
                "vscodium", "code-oss", "kdevelop", "gnome-builder", "qtcreator"})
        || id == QLatin1String("code"))
        return QStringLiteral("code");
    if (containsAny(title, {"visual studio", "intellij", "webstorm", "pycharm", "rider", "goland"}))
        return QStringLiteral("code");
    if (id.contains(QLatin1String("notion")))
        return QStringLiteral("work");
    if (containsAny(id, {"docs", "libreoffice"}))
        return QStringLiteral("work");
    return QStringLiteral("other");
}

} // namespace murmela
