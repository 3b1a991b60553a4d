// A GTK 3 window that end-to-end tests type into: a one-line entry, or a multi-line text view
// with "text" as the second argument. Like the Qt target it writes its text, caret position and
// paste count to the file named by its first argument after every change, so that a test sees
// exactly what a GTK application received (GTK erases, selects and pastes by its own rules).

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <string>

namespace {

struct Target {
    std::string statePath;
    GtkWidget* entry = nullptr;
    GtkTextBuffer* buffer = nullptr;
    int pastes = 0;
};

std::string jsonString(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            g_snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void writeState(Target* target)
{
    gchar* text = nullptr;
    int caret = 0;
    if (target->entry) {
        text = g_strdup(gtk_entry_get_text(GTK_ENTRY(target->entry)));
        caret = gtk_editable_get_position(GTK_EDITABLE(target->entry));
    } else {
        GtkTextIter start, end, insert;
        gtk_text_buffer_get_bounds(target->buffer, &start, &end);
        text = gtk_text_buffer_get_text(target->buffer, &start, &end, FALSE);
        gtk_text_buffer_get_iter_at_mark(target->buffer, &insert, gtk_text_buffer_get_insert(target->buffer));
        caret = gtk_text_iter_get_offset(&insert);
    }
    const std::string state = "{\"text\":" + jsonString(text) + ",\"caret\":" + std::to_string(caret)
        + ",\"pastes\":" + std::to_string(target->pastes) + ",\"formats\":[]}";
    g_free(text);
    // Replaced whole, so that a reader never sees half of it, but not synced to disk: a sync after
    // every key stalls the window for seconds on a machine busy writing, and a test would see a
    // slow target where there is none.
    const std::string written = target->statePath + ".new";
    if (g_file_set_contents_full(written.c_str(), state.c_str(), static_cast<gssize>(state.size()), G_FILE_SET_CONTENTS_NONE,
                                 0644, nullptr))
        g_rename(written.c_str(), target->statePath.c_str());
}

void changed(gpointer, gpointer data)
{
    writeState(static_cast<Target*>(data));
}

void caretMoved(GObject*, GParamSpec*, gpointer data)
{
    writeState(static_cast<Target*>(data));
}

void markSet(GtkTextBuffer*, GtkTextIter*, GtkTextMark*, gpointer data)
{
    writeState(static_cast<Target*>(data));
}

void pasted(gpointer, gpointer data)
{
    auto* target = static_cast<Target*>(data);
    ++target->pastes;
    writeState(target);
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    if (argc < 2)
        return 2;
    Target target;
    target.statePath = argv[1];
    const bool multiLine = argc > 2 && std::string(argv[2]) == "text";

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quillmark E2E GTK Target");
    gtk_window_set_default_size(GTK_WINDOW(window), 600, multiLine ? 300 : 40);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* field = nullptr;
    if (multiLine) {
        field = gtk_text_view_new();
        target.buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(field));
        g_signal_connect(target.buffer, "changed", G_CALLBACK(changed), &target);
        g_signal_connect(target.buffer, "mark-set", G_CALLBACK(markSet), &target);
    } else {
        field = gtk_entry_new();
        target.entry = field;
        g_signal_connect(field, "changed", G_CALLBACK(changed), &target);
        g_signal_connect(field, "notify::cursor-position", G_CALLBACK(caretMoved), &target);
    }
    g_signal_connect(field, "paste-clipboard", G_CALLBACK(pasted), &target);
    gtk_container_add(GTK_CONTAINER(window), field);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(field);
    gtk_window_present(GTK_WINDOW(window));
    writeState(&target);
    gtk_main();
    return 0;
}
