// The GTK 3 counterpart of TestFieldApp.cpp: an entry and a multi-line text view in one window,
// accessible over AT-SPI through GTK's own bridge. Reads one command a line on stdin and answers
// one line on stdout, as the Qt one does:
//   show entry|view                 shows the window and focuses that field -> "ready"
//   set {"text":..,"start":n,"length":n}  fills the shown field, selects (code points) -> "ok"
//   text                            the shown field's text as a JSON string      -> "text {...}"
//   copy {"text":..,"secret":bool}  owns the clipboard with the text (and, when secret, the
//                                   password managers' hint "secret")            -> "ok"
#include <cstdio>

#include <gtk/gtk.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

struct Fields
{
    GtkWidget *window = nullptr;
    GtkWidget *entry = nullptr;
    GtkWidget *view = nullptr;
    // Points at `entry` or `view`, and is set before the main loop runs, so that "set" and "text"
    // have a field even before the first "show".
    GtkWidget *current = nullptr;
};

QString textOf(GtkWidget *widget)
{
    if (GTK_IS_ENTRY(widget))
        return QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(widget)));
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // This is a copy the caller must free, unlike the entry's text above, which stays the widget's
    // own. FALSE leaves out invisible text.
    gchar *text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// Both kinds of field count the selection in characters, not UTF-8 bytes: with "añb", start 1 and
// length 1 select "ñ", though it takes two bytes. Missing numbers read as 0, which leaves just the
// cursor at the start.
void fill(GtkWidget *widget, const QJsonObject &command)
{
    const QByteArray text = command.value(QStringLiteral("text")).toString().toUtf8();
    const int start = int(command.value(QStringLiteral("start")).toInteger());
    const int length = int(command.value(QStringLiteral("length")).toInteger());
    if (GTK_IS_ENTRY(widget)) {
        gtk_entry_set_text(GTK_ENTRY(widget), text.constData());
        gtk_editable_select_region(GTK_EDITABLE(widget), start, start + length);
        return;
    }
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
    gtk_text_buffer_set_text(buffer, text.constData(), -1);
    GtkTextIter from;
    GtkTextIter to;
    // Taken only after the text is set, since changing a buffer invalidates its iterators. An
    // offset past the end gives the end.
    gtk_text_buffer_get_iter_at_offset(buffer, &from, start);
    gtk_text_buffer_get_iter_at_offset(buffer, &to, start + length);
    // The insertion point is the first argument, so the cursor lands at the end of the selection,
    // as it does in the entry.
    gtk_text_buffer_select_range(buffer, &to, &from);
}

// What this application offers on the clipboard while it owns it.
struct Copy
{
    QByteArray text;
    bool secret = false;
};

// Outlives copy(), because GTK asks for the data only when someone pastes, through provide().
Copy g_copy;

// Handed to GTK with each target and given back to provide() as `info`, which tells the two kinds
// of request apart.
enum Target : guint { Utf8Text, PasswordHint };

void provide(GtkClipboard *, GtkSelectionData *selection, guint info, gpointer)
{
    if (info == PasswordHint) {
        // Units of 8 bits, six of them: "secret" goes out without its terminating zero.
        gtk_selection_data_set(
            selection, gtk_selection_data_get_target(selection), 8, reinterpret_cast<const guchar *>("secret"), 6);
        return;
    }
    gtk_selection_data_set_text(selection, g_copy.text.constData(), int(g_copy.text.size()));
}

// Must not clear g_copy: GTK also calls this when a second copy() replaces the first, and by then
// g_copy holds the new text.
void release(GtkClipboard *, gpointer) { }

void copy(const QJsonObject &command)
{
    g_copy.text = command.value(QStringLiteral("text")).toString().toUtf8();
    g_copy.secret = command.value(QStringLiteral("secret")).toBool();
    GtkTargetList *list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, Utf8Text);
    // The hint is offered only for a secret, so a clipboard reader can tell from the list of
    // targets alone.
    if (g_copy.secret)
        gtk_target_list_add(list, gdk_atom_intern_static_string("x-kde-passwordManagerHint"), 0, PasswordHint);
    gint count = 0;
    GtkTargetEntry *targets = gtk_target_table_new_from_list(list, &count);
    GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // GTK keeps its own copy of the targets, so the table and the list can be freed right after.
    gtk_clipboard_set_with_data(clipboard, targets, guint(count), provide, release, nullptr);
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
}

void answer(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    // Standard output to a pipe is buffered in blocks; without the flush the test would wait for
    // an answer still held here.
    std::fflush(stdout);
}

// Called by the main loop when stdin has something to read; takes one line a call, and TRUE keeps
// the watch for the next. A line that matches no command gets no answer.
gboolean onCommand(GIOChannel *channel, GIOCondition, gpointer data)
{
    auto *fields = static_cast<Fields *>(data);
    gchar *raw = nullptr;
    // The end of input lands here too, so closing this program's stdin is how to end it.
    if (g_io_channel_read_line(channel, &raw, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        gtk_main_quit();
        return FALSE;
    }
    // The line still carries its newline, which would keep "text" below from matching.
    const QString line = QString::fromUtf8(raw).trimmed();
    g_free(raw);
    if (line.startsWith(QLatin1String("show "))) {
        fields->current = line.mid(5) == QLatin1String("view") ? fields->view : fields->entry;
        gtk_widget_show_all(fields->window);
        gtk_window_present(GTK_WINDOW(fields->window));
        gtk_widget_grab_focus(fields->current);
        // Says that the focus was asked for; the window system may grant it later.
        answer("ready");
    } else if (line.startsWith(QLatin1String("set "))) {
        fill(fields->current, QJsonDocument::fromJson(line.mid(4).toUtf8()).object());
        answer("ok");
    } else if (line.startsWith(QLatin1String("copy "))) {
        copy(QJsonDocument::fromJson(line.mid(5).toUtf8()).object());
        answer("ok");
    } else if (line == QLatin1String("text")) {
        // JSON escapes line breaks, so a text of several lines still makes a one-line answer.
        const QJsonDocument doc(QJsonObject {{QStringLiteral("text"), textOf(fields->current)}});
        answer("text " + doc.toJson(QJsonDocument::Compact));
    }
    return TRUE;
}

} // namespace

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    Fields fields;
    fields.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(fields.window), "GTK test field");
    gtk_window_set_default_size(GTK_WINDOW(fields.window), 500, 300);
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    fields.entry = gtk_entry_new();
    fields.view = gtk_text_view_new();
    gtk_box_pack_start(GTK_BOX(box), fields.entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), fields.view, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(fields.window), box);
    fields.current = fields.entry;
    // Closing the window hides it instead of destroying it, so the pointers in `fields` stay valid
    // and a later "show" brings it back.
    g_signal_connect(fields.window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);

    GIOChannel *input = g_io_channel_unix_new(0);
    // `fields` lives on this stack frame, which lasts until gtk_main() returns. G_IO_HUP lets a
    // closed pipe reach onCommand(), which then quits the loop.
    g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), onCommand, &fields);
    gtk_main();
    g_io_channel_unref(input);
    return 0;
}
