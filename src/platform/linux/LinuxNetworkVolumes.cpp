/*
 * Mounts a network share through GIO and returns the local folder it appears under. mount() blocks
 * its thread: it starts GIO's asynchronous mount and runs a private main loop until the callback
 * reports the end. The callbacks share one MountWait on mount()'s stack, which carries the
 * credentials in and the outcome out.
 */
#include "platform/NetworkVolumes.h"

#include "platform/linux/GioSupport.h"

namespace lumarel {

namespace {

// Must stay alive until mounted() has run, as GIO holds its address until then.
struct MountWait
{
    QByteArray user;
    QByteArray password;
    int asked = 0;
    bool done = false;
    gio::Error error;
};

// Gives the credentials once. A second request means the server refused them, so it is aborted
// instead of answered again without end; with neither user nor password the first request is
// aborted too.
void askPassword(
    GMountOperation* operation, const char*, const char*, const char*, GAskPasswordFlags, gpointer data)
{
    auto* wait = static_cast<MountWait*>(data);
    const gio::Functions& g = *gio::functions();
    if (wait->asked++ > 0 || (wait->user.isEmpty() && wait->password.isEmpty())) {
        g.g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
        return;
    }
    g.g_mount_operation_set_username(operation, wait->user.constData());
    g.g_mount_operation_set_password(operation, wait->password.constData());
    g.g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
}

// Questions (an unknown host key, a certificate) are the user's to answer, not a script's.
void askQuestion(GMountOperation* operation, const char*, const char**, gpointer)
{
    gio::functions()->g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
}

// The finish call hands over a GError on failure, which wait->error then owns. Setting done is
// what ends the loop in mount().
void mounted(GObject* file, GAsyncResult* result, gpointer data)
{
    auto* wait = static_cast<MountWait*>(data);
    GError* error = nullptr;
    if (!gio::functions()->g_file_mount_enclosing_volume_finish(G_FILE(file), result, &error))
        wait->error.reset(error);
    wait->done = true;
}

} // namespace

// Blocks until GIO reports back. stop may be empty; otherwise it is called on this thread between
// the waits, and true cancels the mount, which then comes back as a failure.
Result<QString> NetworkVolumes::mount(
    const QUrl& address, const QString& user, const QString& password, const std::function<bool()>& stop)
{
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty())
        return fail(QStringLiteral("“%1” isn’t the address of a file server.").arg(address.toString()));
    const gio::Functions* functions = gio::functions();
    if (!functions)
        return fail(QStringLiteral("%1 can’t be mounted: GIO could not be loaded.")
                        .arg(address.toString(QUrl::RemovePassword)));
    const gio::Functions& g = *functions;
    const QByteArray uri = address.toEncoded();
    gio::Object<GFile> file(g.g_file_new_for_uri(uri.constData()));
    gio::Object<GMountOperation> operation(g.g_mount_operation_new());
    MountWait wait;
    wait.user = user.toUtf8();
    wait.password = password.toUtf8();
    g.g_signal_connect_data(
        operation.get(), "ask-password", G_CALLBACK(askPassword), &wait, nullptr, GConnectFlags(0));
    g.g_signal_connect_data(
        operation.get(), "ask-question", G_CALLBACK(askQuestion), &wait, nullptr, GConnectFlags(0));
    gio::Object<GCancellable> cancellable(g.g_cancellable_new());
    // A context of its own, so that nothing else of the thread runs meanwhile.
    GMainContext* context = g_main_context_new();
    // Has to come before the mount call: GIO delivers the result to the context that is the
    // thread's default when the operation starts.
    g_main_context_push_thread_default(context);
    g.g_file_mount_enclosing_volume(
        file.get(), G_MOUNT_MOUNT_NONE, operation.get(), cancellable.get(), mounted, &wait);
    // Goes on after a cancel as well, until mounted() has been called, because leaving earlier
    // would let it write to a MountWait that is gone.
    while (!wait.done) {
        if (stop && stop() && !g.g_cancellable_is_cancelled(cancellable.get()))
            g.g_cancellable_cancel(cancellable.get());
        // Wakes at least every tenth of a second to look at `stop`.
        GSource* tick = g_timeout_source_new(100);
        g_source_set_callback(
            tick, [](gpointer) { return gboolean(G_SOURCE_REMOVE); }, nullptr, nullptr);
        g_source_attach(tick, context);
        g_main_context_iteration(context, TRUE);
        // Another event may have woken the loop before the tick fired, so it is removed here;
        // otherwise old ticks would pile up in the context.
        g_source_destroy(tick);
        g_source_unref(tick);
    }
    // Both handlers were connected with &wait as their data, so one call by data removes the two.
    g.g_signal_handlers_disconnect_matched(
        operation.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &wait);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    wait.password.fill('\0');
    // A share that is already mounted counts as success, and its folder is looked up below like
    // that of a new mount.
    if (wait.error && !g_error_matches(wait.error.get(), g.g_io_error_quark(), G_IO_ERROR_ALREADY_MOUNTED))
        return fail(QStringLiteral("%1 can’t be mounted: %2")
                        .arg(address.toString(QUrl::RemovePassword), QString::fromUtf8(wait.error->message)));
    // GVfs shows its mounts as local folders.
    const QString path = gio::takeString(g.g_file_get_path(file.get()));
    if (path.isEmpty())
        return fail(
            QStringLiteral("The share at %1 was mounted but has no local folder.").arg(address.toString()));
    return path;
}

} // namespace lumarel
