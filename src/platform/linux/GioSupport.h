#pragma once

// GLib and GIO for the freedesktop formats (key files, desktop entries, mimeapps.list), only inside
// the Linux platform layer. GIO's headers use "signals" as a field name, which Qt defines as a macro.
#include <QByteArray>
#include <QString>

// Casts are plain: a checked one calls into GObject, which the core layer loads only when it is used.
#ifndef G_DISABLE_CAST_CHECKS
#define G_DISABLE_CAST_CHECKS
#endif
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace lumarel::gio {

// GIO and GObject as the core layer calls them: loaded on first use rather than at start, since most
// runs of the command-line tools never need them and loading them (with libmount, libselinux and the
// rest) takes a good part of such a run. GLib itself comes with Qt.
#define LUMAREL_GIO_FUNCTIONS(X)                                                                             \
    X(g_app_info_get_default_for_type)                                                                       \
    X(g_app_info_get_id)                                                                                     \
    X(g_app_info_get_recommended_for_type)                                                                   \
    X(g_cancellable_cancel)                                                                                  \
    X(g_cancellable_is_cancelled)                                                                            \
    X(g_cancellable_new)                                                                                     \
    X(g_desktop_app_info_get_filename)                                                                       \
    X(g_desktop_app_info_get_is_hidden)                                                                      \
    X(g_desktop_app_info_get_type)                                                                           \
    X(g_desktop_app_info_new)                                                                                \
    X(g_file_get_path)                                                                                       \
    X(g_file_mount_enclosing_volume)                                                                         \
    X(g_file_mount_enclosing_volume_finish)                                                                  \
    X(g_file_new_for_uri)                                                                                    \
    X(g_io_error_quark)                                                                                      \
    X(g_mount_operation_new)                                                                                 \
    X(g_mount_operation_reply)                                                                               \
    X(g_mount_operation_set_password)                                                                        \
    X(g_mount_operation_set_username)
#define LUMAREL_GOBJECT_FUNCTIONS(X)                                                                         \
    X(g_object_unref)                                                                                        \
    X(g_signal_connect_data)                                                                                 \
    X(g_signal_handlers_disconnect_matched)                                                                  \
    X(g_type_check_instance_is_a)

struct Functions
{
#define LUMAREL_GIO_POINTER(name) decltype(&::name) name = nullptr;
    LUMAREL_GIO_FUNCTIONS(LUMAREL_GIO_POINTER)
    LUMAREL_GOBJECT_FUNCTIONS(LUMAREL_GIO_POINTER)
#undef LUMAREL_GIO_POINTER
};

// The functions, loaded once for every thread; null when the libraries cannot be loaded.
const Functions* functions();

struct KeyFileDeleter
{
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct ObjectDeleter
{
    void operator()(gpointer object) const
    {
        // Only GIO makes objects: it is loaded by then.
        if (object)
            functions()->g_object_unref(object);
    }
};
template <typename T> using Object = std::unique_ptr<T, ObjectDeleter>;

struct ErrorDeleter
{
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorDeleter>;

// Takes ownership of a string GLib allocated.
inline QString takeString(gchar* text)
{
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

// A key file parsed from bytes already read (with our own checks on the file); nothing when it is
// not one. Translations are kept so that any language can be looked up.
inline KeyFile loadKeyFile(const QByteArray& data)
{
    KeyFile file(g_key_file_new());
    if (!g_key_file_load_from_data(
            file.get(), data.constData(), gsize(data.size()), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        return {};
    return file;
}

} // namespace lumarel::gio
