#pragma once

// GLib and GIO for the freedesktop formats (key files, desktop entries, mimeapps.list), only inside
// the Linux platform layer. GIO's headers use "signals" as a field name, which Qt defines as a macro.
#include <QByteArray>
#include <QString>

#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace lumarel::gio {

struct KeyFileDeleter
{
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct ObjectDeleter
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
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
