/*
 * Checks that GnomeCustomShortcuts adds, finds and removes a desktop shortcut in GNOME's settings,
 * reading and writing the same keys through GSettings objects of the test's own. The media-keys
 * schema holds a list of paths, and each path holds the name, command and binding of one shortcut;
 * list, setList, entryValue and addEntry work on these two levels. The in-memory backend has to be
 * chosen before the first GSettings object, and its contents live as long as the process, so init
 * clears what the tests depend on.
 */
#include <memory>

#include <QtTest>

#include <gio/gio.h>

#include "platform/linux/GnomeCustomShortcuts.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::DesktopShortcuts;
using murmela::GnomeCustomShortcuts;

namespace {

const char *const kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
// A relocatable schema: it has no path of its own, so an object of it can only be made together
// with the path of one shortcut.
const char *const kCustom = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
// Completed with a number and a slash, as in ".../custom0/"; GSettings accepts only paths that end
// in a slash.
const QString kPrefix = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom");
const QString kCommand = QStringLiteral("murmela --toggle-dictation");

// Lets a unique_ptr give back the GObject reference, also when a failed check leaves a test early.
struct Unref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, Unref>;

// What GNOME's own programs read, through GSettings objects of the test's own.
Settings settings(const char *id, const QString &path = {})
{
    // Looked up by hand because GSettings ends the whole process when asked for a schema that is
    // not installed; this way the caller gets an empty pointer and initTestCase can say what is
    // absent.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
    if (!schema)
        return {};
    const QByteArray utf8 = path.toUtf8();
    // A null path stands for the schema's own; only the relocatable schema is given one.
    Settings made(g_settings_new_full(schema, nullptr, path.isEmpty() ? nullptr : utf8.constData()));
    // The settings object holds its own reference to the schema, so the one from the lookup can
    // go.
    g_settings_schema_unref(schema);
    return made;
}

QStringList list()
{
    gchar **paths = g_settings_get_strv(settings(kMediaKeys).get(), "custom-keybindings");
    QStringList read;
    for (gchar **at = paths; *at; ++at)
        read.append(QString::fromUtf8(*at));
    // Frees the strings as well as the array, which is why they are copied into the QStringList
    // first.
    g_strfreev(paths);
    return read;
}

void setList(const QStringList &paths)
{
    // Owns the bytes that items only points to, so it has to live until the list has been set.
    std::vector<QByteArray> utf8;
    std::vector<const gchar *> items;
    for (const QString &path : paths)
        utf8.push_back(path.toUtf8());
    for (const QByteArray &path : utf8)
        items.push_back(path.constData());
    // The array ends at a null pointer, not at a count; with no paths the null alone sets an empty
    // list.
    items.push_back(nullptr);
    g_settings_set_strv(settings(kMediaKeys).get(), "custom-keybindings", items.data());
}

QString entryValue(const QString &path, const char *key)
{
    // A key nobody has written reads as the schema's default, which is how the tests see that a
    // removed shortcut was also wiped.
    gchar *value = g_settings_get_string(settings(kCustom, path).get(), key);
    const QString read = QString::fromUtf8(value);
    g_free(value);
    return read;
}

// A custom shortcut as GNOME's keyboard settings make one, listed last.
void addEntry(const QString &path, const QString &command, const QString &binding)
{
    const Settings entry = settings(kCustom, path);
    g_settings_set_string(entry.get(), "name", "Made by hand");
    g_settings_set_string(entry.get(), "command", command.toUtf8().constData());
    g_settings_set_string(entry.get(), "binding", binding.toUtf8().constData());
    // Listed only once its three values are written, so whoever reacts to the list finds a
    // complete shortcut.
    setList(list() << path);
}

} // namespace

class TestGnomeCustomShortcuts : public QObject
{
    Q_OBJECT

    std::unique_ptr<murmela::test::TempHome> m_home;

private Q_SLOTS:
    void initTestCase()
    {
        // Before the first GSettings object: the process's backend is chosen once, and nothing
        // here may reach the user's own dconf database.
        qputenv("GSETTINGS_BACKEND", "memory");
        // Both schemas are tried here once, so the helpers can use the result of settings without
        // testing it for null.
        QVERIFY2(settings(kMediaKeys) && settings(kCustom, kPrefix + QStringLiteral("0/")),
            "GNOME's settings daemon schemas are not installed (Debian: gnome-settings-daemon-common)");
    }

    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        // Sets a GNOME session for each test; isOfferedOnlyOnGnome overrides it afterwards.
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        setList({});
        const Settings wm = settings("org.gnome.desktop.wm.keybindings");
        // An earlier data row may have bound this key, which would make an offered key look taken
        // in the next one.
        g_settings_reset(wm.get(), "activate-window-menu");
    }

    void cleanup() { m_home.reset(); }

    // The first free key of the few offered, written where GNOME's settings daemon reads it,
    // found again, never made twice, and removed leaving the user's own shortcuts as they were.
    void addsOnTheFirstFreeKeyAndRemovesOnlyItsOwn_data()
    {
        QTest::addColumn<QString>("windowMenuKey"); // the window manager's own key, set to this
        QTest::addColumn<QStringList>("handMadeKeys"); // the user's shortcuts, at custom0, custom1...
        QTest::addColumn<QString>("expectedKey");
        QTest::addColumn<QString>("expectedPath");
        QTest::newRow("nothing taken") << QString() << QStringList() << QStringLiteral("Ctrl+Alt+Space")
                                       << kPrefix + QStringLiteral("0/");
        // <Primary> is GTK's other name for Control, and "Space" differs in case from the usual
        // spelling; the key must still be seen as taken, so the next one offered is used.
        QTest::newRow("the window manager holds it, named otherwise")
            << QStringLiteral("<Primary><Alt>Space") << QStringList() << QStringLiteral("Ctrl+Super+Space")
            << kPrefix + QStringLiteral("0/");
        // The same key with its modifiers in another order. The user's shortcut sits at custom0,
        // so the new one has to go to custom1.
        QTest::newRow("a shortcut of the user's holds it")
            << QString() << QStringList {QStringLiteral("<Alt><Control>space")} << QStringLiteral("Ctrl+Super+Space")
            << kPrefix + QStringLiteral("1/");
        // The window manager holds Ctrl+Super+Space and the user the other two, with and without
        // Shift, so none is left. The empty expected key marks this row as the one that must fail.
        QTest::newRow("every key offered is taken")
            << QStringLiteral("<Control><Super>space")
            << QStringList {QStringLiteral("<Control><Alt>space"), QStringLiteral("<Shift><Control><Alt>space")}
            << QString() << QString();
    }

    void addsOnTheFirstFreeKeyAndRemovesOnlyItsOwn()
    {
        QFETCH(QString, windowMenuKey);
        QFETCH(QStringList, handMadeKeys);
        QFETCH(QString, expectedKey);
        QFETCH(QString, expectedPath);
        if (!windowMenuKey.isEmpty()) {
            const QByteArray key = windowMenuKey.toUtf8();
            // String lists end in a null pointer for GSettings, and key keeps the bytes alive
            // until the call.
            const gchar *keys[] = {key.constData(), nullptr};
            g_settings_set_strv(settings("org.gnome.desktop.wm.keybindings").get(), "activate-window-menu", keys);
        }
        for (qsizetype i = 0; i < handMadeKeys.size(); ++i)
            addEntry(kPrefix + QString::number(i) + u'/', QStringLiteral("gnome-terminal"), handMadeKeys.at(i));
        const QStringList before = list();

        GnomeCustomShortcuts shortcuts(kCommand, QStringLiteral("Murmela dictation"));
        QVERIFY(shortcuts.canAdd());
        QCOMPARE(shortcuts.boundKey(), QString());
        const DesktopShortcuts::Added added = shortcuts.add();
        QCOMPARE(added.key, expectedKey);
        // With every key taken, add has to report it and leave the list as it was; the rest of the
        // test needs a shortcut that was made.
        if (expectedKey.isEmpty()) {
            QCOMPARE(added.failure, DesktopShortcuts::Failure::everyKeyTaken);
            QCOMPARE(list(), before);
            return;
        }
        QCOMPARE(added.failure, DesktopShortcuts::Failure::none);
        // The new path goes last, after the user's own, whose order does not change.
        QCOMPARE(list(), QStringList(before) << expectedPath);
        QCOMPARE(entryValue(expectedPath, "name"), QStringLiteral("Murmela dictation"));
        QCOMPARE(entryValue(expectedPath, "command"), kCommand);
        QCOMPARE(GnomeCustomShortcuts::displayName(entryValue(expectedPath, "binding")), expectedKey);
        // A new object with an empty name finds it too: the shortcut is recognised by its command
        // in the settings, not by its name or by what the first object remembers.
        QCOMPARE(GnomeCustomShortcuts(kCommand, QString()).boundKey(), expectedKey);

        // Asked again, the shortcut that is there is the answer.
        QCOMPARE(shortcuts.add().key, expectedKey);
        QCOMPARE(list().size(), before.size() + 1);

        QVERIFY(shortcuts.remove());
        QCOMPARE(list(), before);
        QCOMPARE(shortcuts.boundKey(), QString());
        // Taking the path off the list is not enough: the values under it have to be gone as well.
        QCOMPARE(entryValue(expectedPath, "command"), QString());
        for (qsizetype i = 0; i < handMadeKeys.size(); ++i)
            QCOMPARE(entryValue(kPrefix + QString::number(i) + u'/', "binding"), handMadeKeys.at(i));
    }

    // A shortcut the user made for the same command by hand is the one shown and removed; one
    // for another program, or for murmela without the toggle, is not ours.
    void findsAShortcutRunningTheToggleCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("ours");
        QTest::newRow("by name") << QStringLiteral("murmela --toggle-dictation") << true;
        // The space in the path makes the quotes necessary; the command has to be split as a shell
        // would before the program's name can be compared.
        QTest::newRow("by a quoted path") << QStringLiteral("'/opt/My Apps/murmela' --toggle-dictation") << true;
        QTest::newRow("murmela alone") << QStringLiteral("murmela") << false;
        QTest::newRow("another program") << QStringLiteral("notmurmela --toggle-dictation") << false;
        // The quote is never closed, so this cannot be split into words and must count as somebody
        // else's.
        QTest::newRow("not a command") << QStringLiteral("murmela '--toggle-dictation") << false;
    }

    void findsAShortcutRunningTheToggleCommand()
    {
        QFETCH(QString, command);
        QFETCH(bool, ours);
        // Number 3 with nothing at 0 to 2: shortcuts have to be found through the list, not by
        // counting up from zero.
        const QString path = kPrefix + QStringLiteral("3/");
        addEntry(path, command, QStringLiteral("<Super>d"));
        GnomeCustomShortcuts shortcuts(kCommand, QStringLiteral("Murmela dictation"));
        QCOMPARE(shortcuts.boundKey(), ours ? QStringLiteral("Super+D") : QString());
        // True even when none of the shortcuts is ours: having nothing to remove is a success, and
        // the foreign one stays listed.
        QVERIFY(shortcuts.remove());
        QCOMPARE(list().contains(path), !ours);
    }

    // Offered only in a GNOME session; elsewhere nothing is written.
    void isOfferedOnlyOnGnome_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<bool>("offered");
        QTest::newRow("GNOME") << QStringLiteral("GNOME") << true;
        QTest::newRow("Ubuntu's GNOME") << QStringLiteral("ubuntu:GNOME") << true;
        QTest::newRow("Plasma") << QStringLiteral("KDE") << false;
        QTest::newRow("none named") << QString() << false;
    }

    void isOfferedOnlyOnGnome()
    {
        QFETCH(QString, desktop);
        QFETCH(bool, offered);
        // Set before the object is made, in place of the GNOME session from init.
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        GnomeCustomShortcuts shortcuts(kCommand, QStringLiteral("Murmela dictation"));
        QCOMPARE(shortcuts.canAdd(), offered);
        const DesktopShortcuts::Added added = shortcuts.add();
        // Calling add without asking canAdd first has to be harmless elsewhere: it reports
        // unsupported and the list stays empty.
        QCOMPARE(added.failure, offered ? DesktopShortcuts::Failure::none : DesktopShortcuts::Failure::unsupported);
        QCOMPARE(list().size(), offered ? 1 : 0);
    }

    // A change made elsewhere (GNOME's keyboard settings) is told.
    void tellsOfAChangeMadeElsewhere()
    {
        GnomeCustomShortcuts shortcuts(kCommand, QStringLiteral("Murmela dictation"));
        int told = 0;
        shortcuts.setChangedHandler([&told] { ++told; });
        addEntry(kPrefix + QStringLiteral("0/"), kCommand, QStringLiteral("<Super>m"));
        // Only more than zero is asked for, because one shortcut made by hand is several writes
        // and may be told more than once.
        QTRY_VERIFY(told > 0);
        QCOMPARE(shortcuts.boundKey(), QStringLiteral("Super+M"));
    }

    void namesTheCommandAndTheKeys_data()
    {
        QTest::addColumn<QString>("accelerator");
        QTest::addColumn<QString>("shown");
        QTest::newRow("as offered") << QStringLiteral("<Control><Alt>space") << QStringLiteral("Ctrl+Alt+Space");
        // The modifiers are shown in a fixed order, whatever the accelerator says:
        // <Alt><Primary>Space reads Ctrl+Alt+Space, and <Super><Shift>d below reads Shift+Super+D.
        QTest::newRow("GTK's other names") << QStringLiteral("<Alt><Primary>Space") << QStringLiteral("Ctrl+Alt+Space");
        QTest::newRow("a letter") << QStringLiteral("<Super><Shift>d") << QStringLiteral("Shift+Super+D");
        QTest::newRow("no key") << QString() << QString();
    }

    void namesTheCommandAndTheKeys()
    {
        QFETCH(QString, accelerator);
        QFETCH(QString, shown);
        QCOMPARE(GnomeCustomShortcuts::displayName(accelerator), shown);
    }

    // By name where the search path finds this very program, else by its path, quoted.
    void runsThisProgram()
    {
        // The space in the directory name shows that the path really gets quoted.
        const QString bin = m_home->filePath(QStringLiteral("my bin"));
        QVERIFY(QDir().mkpath(bin));
        const QString program = bin + QStringLiteral("/murmela");
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // A search of PATH passes over files that are not executable. The script itself is not
        // run.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // The directory is not in PATH yet, so the command has to name the program by its full
        // path.
        QCOMPARE(GnomeCustomShortcuts::toggleCommand(program), QStringLiteral("'%1' --toggle-dictation").arg(program));
        // Put in front, so this file is found before a murmela that may be installed on the
        // machine.
        qputenv("PATH", bin.toUtf8() + ':' + path);
        QCOMPARE(GnomeCustomShortcuts::toggleCommand(program), kCommand);
        // The environment belongs to the whole process, so the old search path is put back.
        qputenv("PATH", path);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestGnomeCustomShortcuts)
#include "tst_gnomecustomshortcuts.moc"
