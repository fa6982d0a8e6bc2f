#pragma once

#include "model/AppSettings.h"
#include "store/internal/SettingsFileEncoder.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace lumarel {

// Encodes and writes the settings file on a thread of its own, so that a change that saves at once does
// not wait for the encoding, the disk and its syncs. Writes happen in the order they were handed over,
// each replacing the file atomically; a record still waiting when a newer one comes is dropped for the
// newer, which holds every change it held.
class SettingsFileWriter
{
public:
    // `finished` runs on the writer's thread after each write.
    SettingsFileWriter(QString path, std::function<void()> finished);
    // Writes what is still waiting, then stops.
    ~SettingsFileWriter();

    SettingsFileWriter(const SettingsFileWriter&) = delete;
    SettingsFileWriter& operator=(const SettingsFileWriter&) = delete;

    void write(AppSettings settings);
    // Returns once every record handed over so far is written: whether the last write worked.
    bool wait();
    // The reasons of failed writes not taken yet, oldest first ("Lumarel save error: " lines).
    QStringList takeErrors();

private:
    void run();
    Result<void> writeFile(const AppSettings& settings);

    const QString m_path;
    const std::function<void()> m_finished;
    SettingsFileEncoder m_encoder; // the writer thread's only

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<AppSettings> m_waiting;
    std::uint64_t m_handedOver = 0; // records handed over
    std::uint64_t m_done = 0; // the newest record written (or dropped for a newer one)
    bool m_lastResult = true;
    bool m_stopping = false;
    QStringList m_errors;
    std::thread m_thread;
};

} // namespace lumarel
