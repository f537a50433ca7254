/*
 * Adds, finds and removes a GNOME custom keyboard shortcut that runs the toggle command, through
 * GSettings. Such a shortcut lives in two places: its path in the media-keys list, and its name,
 * command and binding stored under that path. Entries are recognised by their command, not by a
 * stored path, so each operation reads the list afresh. Keys are compared in a normalized form,
 * and both adding and removing judge their success by reading the settings back.
 */
#include "platform/linux/GnomeCustomShortcuts.h"

#include <algorithm>

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>

#include <gio/gio.h>

#include "base/MurmelaLog.h"

namespace murmela {

namespace {

constexpr const char *kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char *kCustomSchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char *kListKey = "custom-keybindings";
const QString kPathPrefix = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom");
// Also the mark by which pathsRunning recognises entries: after a change here, entries written
// with the old argument would no longer be found.
const QString kToggleArgument = QStringLiteral("--toggle-dictation");

// Where the desktop's own keys are kept: a key of ours must be none of theirs.
constexpr const char *kKeySchemas[] = {"org.gnome.desktop.wm.keybindings", "org.gnome.shell.keybindings",
    "org.gnome.mutter.keybindings", "org.gnome.mutter.wayland.keybindings", kMediaKeys};

struct Unref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, Unref>;

// A schema is not a GObject and has its own reference count function, hence a second deleter.
struct SchemaUnref
{
    void operator()(GSettingsSchema *schema) const { g_settings_schema_unref(schema); }
};
using Schema = std::unique_ptr<GSettingsSchema, SchemaUnref>;

Schema schemaNamed(const char *id)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    // TRUE searches the parent sources too. The result is null for a schema that is not installed,
    // which callers use as the test for it.
    return Schema(source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr);
}

// Returns null for a missing schema, where g_settings_new would end the program. The path is for
// the custom entry schema, which has no fixed place of its own; the other schemas are opened
// without one.
Settings settingsOf(const char *id, const QString &path = {})
{
    const Schema schema = schemaNamed(id);
    if (!schema)
        return {};
    const QByteArray utf8 = path.toUtf8();
    return Settings(g_settings_new_full(schema.get(), nullptr, path.isEmpty() ? nullptr : utf8.constData()));
}

// The key must exist in the schema and hold a string, or GLib aborts.
QString stringOf(GSettings *settings, const char *key)
{
    gchar *value = g_settings_get_string(settings, key);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

// Accepts a single string or an array of strings, since keybinding schemas can hold either; a
// value of another type gives an empty list.
QStringList stringsOf(GVariant *value)
{
    QStringList strings;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        strings.append(QString::fromUtf8(g_variant_get_string(value, nullptr)));
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
        gsize count = 0;
        const gchar **items = g_variant_get_strv(value, &count);
        for (gsize i = 0; i < count; ++i)
            strings.append(QString::fromUtf8(items[i]));
        // Only the array is ours to free; the strings belong to the variant and were copied above.
        g_free(items);
    }
    return strings;
}

QStringList listOf(GSettings *mediaKeys)
{
    GVariant *value = g_settings_get_value(mediaKeys, kListKey);
    const QStringList paths = stringsOf(value);
    g_variant_unref(value);
    return paths;
}

bool setList(GSettings *mediaKeys, const QStringList &paths)
{
    std::vector<QByteArray> utf8;
    utf8.reserve(paths.size());
    std::vector<const gchar *> items;
    // The items point into the byte arrays held by utf8, which therefore has to live until the
    // settings call is done.
    for (const QString &path : paths)
        items.push_back(utf8.emplace_back(path.toUtf8()).constData());
    items.push_back(nullptr);
    return g_settings_set_strv(mediaKeys, kListKey, items.data());
}

// The program and arguments of a command as the settings daemon splits it; empty where the
// shell would not parse it.
QStringList argumentsOf(const QString &command)
{
    gchar **argv = nullptr;
    // Splits by shell quoting, so "'/opt/my app/murmela' --toggle-dictation" gives two arguments,
    // not three.
    if (!g_shell_parse_argv(command.toUtf8().constData(), nullptr, &argv, nullptr))
        return {};
    QStringList arguments;
    for (gchar **at = argv; *at; ++at)
        arguments.append(QString::fromUtf8(*at));
    g_strfreev(argv);
    return arguments;
}

// A modifier set and a key, so that "<Primary><Alt>Space" and "<Alt><Control>space" are one.
QString normalized(const QString &accelerator)
{
    // "<Primary><Alt>Space" collects control and alt, sorts them and becomes "alt+control|space";
    // "<Alt><Control>space" ends as the same text.
    QStringList modifiers;
    QString rest = accelerator.trimmed();
    while (rest.startsWith(u'<')) {
        const qsizetype close = rest.indexOf(u'>');
        // An unclosed bracket ends the modifiers, and the remaining text counts as the key.
        if (close < 0)
            break;
        QString modifier = rest.mid(1, close - 1).toLower();
        if (modifier == u"ctrl" || modifier == u"primary")
            modifier = QStringLiteral("control");
        else if (modifier == u"mod1")
            modifier = QStringLiteral("alt");
        else if (modifier == u"mod4")
            modifier = QStringLiteral("super");
        if (!modifiers.contains(modifier))
            modifiers.append(modifier);
        rest = rest.mid(close + 1);
    }
    // An empty binding, or modifiers with no key, gives an empty string, which callers read as no
    // key at all.
    if (rest.isEmpty())
        return {};
    modifiers.sort();
    return modifiers.join(u'+') + u'|' + rest.toLower();
}

// Holds normalized forms, so a lookup has to normalize its key first.
QSet<QString> takenKeys()
{
    QSet<QString> taken;
    const auto take = [&taken](const QStringList &accelerators) {
        for (const QString &accelerator : accelerators) {
            if (const QString key = normalized(accelerator); !key.isEmpty())
                taken.insert(key);
        }
    };
    for (const char *id : kKeySchemas) {
        const Schema schema = schemaNamed(id);
        if (!schema)
            continue;
        const Settings settings = settingsOf(id);
        gchar **keys = g_settings_schema_list_keys(schema.get());
        for (gchar **key = keys; *key; ++key) {
            GVariant *value = g_settings_get_value(settings.get(), *key);
            // Every key of the schema is read, whatever it is for. Strings that are not
            // accelerators, such as the paths in the custom list, land in the set too but match no
            // candidate.
            take(stringsOf(value));
            g_variant_unref(value);
        }
        g_strfreev(keys);
    }
    // Bindings of custom entries are stored under their own paths, so the loop over the schemas
    // does not see them.
    if (const Settings mediaKeys = settingsOf(kMediaKeys)) {
        for (const QString &path : listOf(mediaKeys.get())) {
            if (const Settings entry = settingsOf(kCustomSchema, path))
                take({stringOf(entry.get(), "binding")});
        }
    }
    return taken;
}

// A path under the list's prefix that no entry has, the lowest number first, as GNOME's own
// settings pick them.
QString freePath(const QStringList &paths)
{
    // With custom0 and custom2 in the list this gives custom1. The closing slash is part of the
    // path, as GSettings requires.
    for (int number = 0;; ++number) {
        const QString path = kPathPrefix + QString::number(number) + u'/';
        if (!paths.contains(path))
            return path;
    }
}

} // namespace

// Keeps the settings object alive for as long as its signal is wanted. The signal carries a bare
// pointer to this struct, so the struct must not move while connected.
struct GnomeCustomShortcuts::Watch
{
    Settings mediaKeys;
    std::function<void()> changed;
    gulong handler = 0;

    static void onChanged(GSettings *, gchar *, gpointer self)
    {
        if (const auto &changed = static_cast<Watch *>(self)->changed)
            changed();
    }

    ~Watch()
    {
        // Runs before the members are destroyed, so mediaKeys is still there to disconnect from.
        if (handler)
            g_signal_handler_disconnect(mediaKeys.get(), handler);
    }
};

GnomeCustomShortcuts::GnomeCustomShortcuts(QString command, QString name)
    : m_command(std::move(command))
    , m_name(std::move(name))
{
}

GnomeCustomShortcuts::~GnomeCustomShortcuts() = default;

QString GnomeCustomShortcuts::toggleCommand(const QString &program)
{
    const QString name = QFileInfo(program).fileName();
    const QString found = QStandardPaths::findExecutable(name);
    // The short name is used only when the search path leads to this very file, links resolved. So
    // /usr/bin/murmela becomes "murmela --toggle-dictation", while a program elsewhere is written
    // with its full path in quotes.
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == QFileInfo(program).canonicalFilePath())
        return name + u' ' + kToggleArgument;
    gchar *quoted = g_shell_quote(program.toUtf8().constData());
    const QString command = QString::fromUtf8(quoted) + u' ' + kToggleArgument;
    g_free(quoted);
    return command;
}

// Turns "<Control><Alt>space" into "Ctrl+Alt+Space", by way of "alt+control|space". The table
// below sets the order, because the normalized modifiers are sorted by name.
QString GnomeCustomShortcuts::displayName(const QString &accelerator)
{
    const QString key = normalized(accelerator);
    if (key.isEmpty())
        return {};
    const qsizetype bar = key.indexOf(u'|');
    // A key without modifiers, such as "|f5", has nothing before the bar; skipping empty parts
    // leaves it as "F5".
    const QStringList modifiers = key.left(bar).split(u'+', Qt::SkipEmptyParts);
    QStringList parts;
    // In the order the application names its own keys.
    static const std::pair<QLatin1String, QLatin1String> kNames[]
        = {{QLatin1String("control"), QLatin1String("Ctrl")}, {QLatin1String("shift"), QLatin1String("Shift")},
            {QLatin1String("alt"), QLatin1String("Alt")}, {QLatin1String("super"), QLatin1String("Super")},
            {QLatin1String("meta"), QLatin1String("Meta")}, {QLatin1String("hyper"), QLatin1String("Hyper")}};
    for (const auto &[modifier, shown] : kNames) {
        if (modifiers.contains(modifier))
            parts.append(shown);
    }
    QString name = key.mid(bar + 1);
    // There is always a first character: normalized gives no result when the key part is empty.
    name[0] = name[0].toUpper();
    parts.append(name);
    return parts.join(u'+');
}

QStringList GnomeCustomShortcuts::candidateKeys()
{
    // In order of preference: add takes the first that is free.
    return {QStringLiteral("<Control><Alt>space"), QStringLiteral("<Control><Super>space"),
        QStringLiteral("<Shift><Control><Alt>space")};
}

bool GnomeCustomShortcuts::canAdd() const
{
    // The variable can list several names separated by colons: "ubuntu:GNOME" counts as GNOME.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    const bool gnome = std::any_of(desktops.cbegin(), desktops.cend(),
        [](const QString &desktop) { return desktop.compare(u"GNOME", Qt::CaseInsensitive) == 0; });
    return gnome && schemaNamed(kMediaKeys) && schemaNamed(kCustomSchema);
}

namespace {

// The entries that run `command`'s program with the toggle argument, by path: ours, or one the
// user made by hand for the same program.
QStringList pathsRunning(GSettings *mediaKeys, const QString &command)
{
    // Programs are compared after parsing, so differences in quoting do not matter.
    const QStringList own = argumentsOf(command);
    const QString program = own.isEmpty() ? QString() : own.first();
    QStringList found;
    for (const QString &path : listOf(mediaKeys)) {
        const Settings entry = settingsOf(kCustomSchema, path);
        if (!entry)
            continue;
        const QStringList arguments = argumentsOf(stringOf(entry.get(), "command"));
        // At least two arguments are needed, so the toggle argument alone is no match. Besides the
        // same program, any file named murmela counts: "/usr/local/bin/murmela --toggle-dictation"
        // is found even if our command names another path.
        if (arguments.size() >= 2 && arguments.last() == kToggleArgument
            && (arguments.first() == program || QFileInfo(arguments.first()).fileName() == u"murmela"))
            found.append(path);
    }
    return found;
}

} // namespace

QString GnomeCustomShortcuts::boundKey() const
{
    const Settings mediaKeys = settingsOf(kMediaKeys);
    if (!mediaKeys || !schemaNamed(kCustomSchema))
        return {};
    // Entries without a binding are passed over, so the first usable key wins. The entry needs no
    // null check, as pathsRunning returns only paths it could open.
    for (const QString &path : pathsRunning(mediaKeys.get(), m_command)) {
        const Settings entry = settingsOf(kCustomSchema, path);
        if (const QString key = displayName(stringOf(entry.get(), "binding")); !key.isEmpty())
            return key;
    }
    return {};
}

DesktopShortcuts::Added GnomeCustomShortcuts::add()
{
    if (!canAdd())
        return {{}, Failure::unsupported};
    // A shortcut that already works is returned as it is, so adding twice makes no second entry.
    if (const QString key = boundKey(); !key.isEmpty())
        return {key, Failure::none};
    const Settings mediaKeys = settingsOf(kMediaKeys);
    const QSet<QString> taken = takenKeys();
    const QStringList candidates = candidateKeys();
    // "<Control><Alt>space" is refused when the desktop holds "<Primary><Alt>Space", since both
    // normalize alike.
    const auto free = std::find_if(candidates.cbegin(), candidates.cend(),
        [&taken](const QString &candidate) { return !taken.contains(normalized(candidate)); });
    if (free == candidates.cend()) {
        MurmelaLog::info(QStringLiteral("GNOME shortcut not added: every key offered is taken"));
        return {{}, Failure::everyKeyTaken};
    }
    // An entry of ours left without a key gets one; else a new entry, written before the list
    // names it so that the settings daemon never reads half of it.
    QStringList paths = listOf(mediaKeys.get());
    const QStringList ours = pathsRunning(mediaKeys.get(), m_command);
    // boundKey found nothing above, so any entry in ours has no key and can be given one.
    const QString path = ours.isEmpty() ? freePath(paths) : ours.first();
    const Settings entry = settingsOf(kCustomSchema, path);
    // The chain stops at the first write that is refused, and the list is then left as it was.
    bool written = g_settings_set_string(entry.get(), "name", m_name.toUtf8().constData())
        && g_settings_set_string(entry.get(), "command", m_command.toUtf8().constData())
        && g_settings_set_string(entry.get(), "binding", free->toUtf8().constData());
    if (written && !paths.contains(path)) {
        paths.append(path);
        written = setList(mediaKeys.get(), paths);
    }
    // Writes go out asynchronously; this waits for them, so that the reading below sees what was
    // really stored.
    g_settings_sync();
    const QString key = boundKey();
    // Accepted writes alone do not count as success: the key must also be found again through the
    // list. Both sides are in display form, so spelling differences do not matter.
    if (!written || key != displayName(*free)) {
        MurmelaLog::error(QStringLiteral("GNOME shortcut not kept: the settings read back %1")
                              .arg(key.isEmpty() ? QStringLiteral("none") : key));
        return {{}, Failure::notKept};
    }
    MurmelaLog::info(QStringLiteral("GNOME shortcut added: %1 at %2").arg(key, path));
    return {key, Failure::none};
}

// Takes out every entry that pathsRunning recognises, including ones the user made. True means
// none is left, which also holds when there was none or the schemas are missing.
bool GnomeCustomShortcuts::remove()
{
    const Settings mediaKeys = settingsOf(kMediaKeys);
    if (!mediaKeys || !schemaNamed(kCustomSchema))
        return true;
    QStringList paths = listOf(mediaKeys.get());
    const QStringList ours = pathsRunning(mediaKeys.get(), m_command);
    if (ours.isEmpty())
        return true;
    for (const QString &path : ours) {
        paths.removeAll(path);
        const Settings entry = settingsOf(kCustomSchema, path);
        // Dropping the path from the list would leave its values stored, and freePath may hand out
        // the same path again.
        for (const char *key : {"name", "command", "binding"})
            g_settings_reset(entry.get(), key);
    }
    setList(mediaKeys.get(), paths);
    g_settings_sync();
    const Settings readBack = settingsOf(kMediaKeys);
    // Decides the result: a refused write shows up here as an entry still listed.
    const bool gone = pathsRunning(readBack.get(), m_command).isEmpty();
    if (gone)
        MurmelaLog::info(QStringLiteral("GNOME shortcut removed"));
    else
        MurmelaLog::error(QStringLiteral("GNOME shortcut not removed: the settings still list it"));
    return gone;
}

void GnomeCustomShortcuts::setChangedHandler(std::function<void()> changed)
{
    // The old watch goes first, so an empty function simply turns watching off.
    m_watch.reset();
    Settings mediaKeys = settingsOf(kMediaKeys);
    if (!changed || !mediaKeys)
        return;
    m_watch = std::make_unique<Watch>();
    m_watch->mediaKeys = std::move(mediaKeys);
    m_watch->changed = std::move(changed);
    // The detail after the colons limits the signal to the list key: adding or removing an entry
    // is reported, a new binding inside an existing entry is not. It has to name the same key as
    // kListKey.
    m_watch->handler = g_signal_connect(
        m_watch->mediaKeys.get(), "changed::custom-keybindings", G_CALLBACK(&Watch::onChanged), m_watch.get());
    // GSettings tells of a change only to an object that has read the key since connecting.
    listOf(m_watch->mediaKeys.get());
}

} // namespace murmela
