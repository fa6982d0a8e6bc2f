#include "osa/Script.h"

#include "osa/internal/Compiler.h"
#include "osa/internal/Interpreter.h"
#include "osa/internal/Parser.h"

#include <QFile>
#include <QStringDecoder>

#include <condition_variable>
#include <mutex>

namespace lumarel::osa {

struct Script::Impl
{
    explicit Impl(ScriptEnvironment env)
        : environment(std::move(env))
    { }
    ScriptEnvironment environment;
    QString source;
    QString originPath;
    ScriptLimits limits;
    std::function<void(const Value&)> logHook;
    std::function<void(const Progress&)> progressHook;
    std::optional<internal::Program> program;
    internal::ScriptState state;
    std::atomic<bool> cancelled {false};
    std::mutex mutex; // guards progress and the delay wait
    std::condition_variable wake;
    Progress progress;
};

Script::Script(ScriptEnvironment environment, QString source, QString originPath)
    : d(std::make_unique<Impl>(std::move(environment)))
{
    d->source = std::move(source);
    d->originPath = std::move(originPath);
}

Script::~Script() = default;

std::unique_ptr<Script> Script::fromFile(
    ScriptEnvironment environment, const QString& path, ScriptError* error)
{
    QFile file(path);
    if (!file.exists()) {
        if (error)
            *error = makeError(errors::fileNotFound, QStringLiteral("File %1 wasn’t found.").arg(path));
        return nullptr;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = makeError(-54, QStringLiteral("File %1 could not be read.").arg(path));
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        if (error)
            *error
                = makeError(errors::general, QStringLiteral("The file %1 is not a script text.").arg(path));
        return nullptr;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return std::make_unique<Script>(std::move(environment), std::move(text), path);
}

const QString& Script::source() const
{
    return d->source;
}

const QString& Script::originPath() const
{
    return d->originPath;
}

void Script::setLimits(const ScriptLimits& limits)
{
    d->limits = limits;
}

void Script::setLogHook(std::function<void(const Value&)> hook)
{
    d->logHook = std::move(hook);
}

void Script::setProgressHook(std::function<void(const Progress&)> hook)
{
    d->progressHook = std::move(hook);
}

std::optional<ScriptError> Script::compile()
{
    try {
        internal::ParseLimits parseLimits;
        parseLimits.maxDepth = d->limits.maxParseDepth > 0 ? d->limits.maxParseDepth : 200;
        internal::Program program = internal::parseProgram(d->source, parseLimits);
        internal::CompileServices services;
        const ApplicationRegistry* applications = d->environment.applications;
        services.applicationExists = [applications](const QString& name, bool byId) {
            return byId ? applications->byId(name) != nullptr : applications->byName(name) != nullptr;
        };
        services.libraryExists = d->environment.libraryExists;
        internal::resolveProgram(program, services);
        d->program = std::move(program);
        d->state = {};
        return std::nullopt;
    } catch (const ScriptException& e) {
        d->program.reset();
        return e.error();
    } catch (const std::bad_alloc&) {
        d->program.reset();
        return makeError(errors::outOfMemory, QStringLiteral("Out of memory."));
    }
}

bool Script::isCompiled() const
{
    return d->program.has_value();
}

RunResult Script::execute(const QStringList& arguments)
{
    if (!d->program) {
        if (std::optional<ScriptError> error = compile()) {
            RunResult result;
            result.error = std::move(error);
            return result;
        }
    }
    d->cancelled.store(false);
    internal::RuntimeServices services;
    services.applications = d->environment.applications;
    services.cancelled = &d->cancelled;
    services.originPath = d->originPath;
    services.limits = d->limits;
    services.log = d->logHook;
    Impl* impl = d.get();
    const std::optional<double> maxDelay = d->limits.maxDelaySeconds;
    services.delay = [impl, maxDelay](double seconds) {
        if (maxDelay)
            seconds = std::min(seconds, *maxDelay);
        std::unique_lock lock(impl->mutex);
        impl->wake.wait_for(lock, std::chrono::duration<double>(std::min(seconds, 1e7)),
            [impl] { return impl->cancelled.load(); });
    };
    services.progress = [impl] {
        std::lock_guard lock(impl->mutex);
        return impl->progress;
    };
    services.setProgress = [impl](const Progress& p) {
        {
            std::lock_guard lock(impl->mutex);
            impl->progress = p;
        }
        if (impl->progressHook)
            impl->progressHook(p);
    };
    return internal::runProgram(*d->program, d->state, services, arguments);
}

void Script::cancel()
{
    {
        std::lock_guard lock(d->mutex);
        d->cancelled.store(true);
    }
    d->wake.notify_all();
}

Progress Script::progress() const
{
    std::lock_guard lock(d->mutex);
    return d->progress;
}

void Script::setProgress(const Progress& progress)
{
    std::lock_guard lock(d->mutex);
    d->progress = progress;
}

} // namespace lumarel::osa
