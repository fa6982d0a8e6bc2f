#include "store/internal/SettingsFileWriter.h"

#include "store/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

namespace lumarel {

SettingsFileWriter::SettingsFileWriter(QString path, std::function<void()> finished)
    : m_path(std::move(path))
    , m_finished(std::move(finished))
    , m_thread([this] { run(); })
{ }

SettingsFileWriter::~SettingsFileWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SettingsFileWriter::write(AppSettings settings)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting = std::move(settings);
        ++m_handedOver;
    }
    m_changed.notify_all();
}

bool SettingsFileWriter::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_done == m_handedOver; });
    return m_lastResult;
}

QStringList SettingsFileWriter::takeErrors()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_errors, {});
}

void SettingsFileWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_waiting || m_stopping; });
        if (!m_waiting)
            return; // stopping with nothing left to write
        const AppSettings settings = std::move(*m_waiting);
        m_waiting.reset();
        const std::uint64_t number = m_handedOver;
        lock.unlock();

        const Result<void> written = writeFile(settings);

        lock.lock();
        m_done = number;
        m_lastResult = written.ok();
        if (!written)
            m_errors.append(QStringLiteral("Lumarel save error: ") + written.error());
        lock.unlock();
        m_changed.notify_all();
        if (m_finished)
            m_finished();
        lock.lock();
    }
}

Result<void> SettingsFileWriter::writeFile(const AppSettings& settings)
{
    const Result<QByteArray> bytes = m_encoder.encode(settings);
    if (!bytes)
        return fail(bytes.error());
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(
            QStringLiteral("The folder \"%1\" couldn't be created.").arg(QFileInfo(folder).fileName()));
    const StoreResult<void> written = AtomicFile::write(m_path, *bytes, true);
    if (!written)
        return fail(written.error().message);
    return {};
}

} // namespace lumarel
